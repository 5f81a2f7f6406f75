#pragma once

#include <functional>
#include <memory>
#include <string>

#include "config/ConfigSession.h"
#include "remote/ListenAddress.h"

namespace padchorus {

class MidiEngine;
class MidiPortSystem;
class RemoteEditor;
class ReportFanout;

// The program as both starts run it, desktop and headless: the engine on its MIDI ports, the
// configuration session that changes and saves what it plays, and the remote editor when one
// is asked for, with the order in which they start and stop. The desktop adds its shell
// around it. Message thread only.
class Program {
public:
    struct Notices {
        // The configuration file exists but could not be read at start; posted.
        std::function<void()> configLoadError;
        // A configuration in use could not be written to disk.
        ConfigSession::SaveFailedCallback configSaveFailed;
    };

    Program(std::unique_ptr<MidiPortSystem> ports, Notices notices);
    // stop().
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The configuration file read, the ports open, the engine playing.
    void start();
    // Serves the editor page to browsers, with the engine's reports; false, with the reason on
    // standard error, when it cannot.
    bool startRemoteEditor(const ListenAddress& address);
    // The remote editor and its reports go; the engine plays on.
    void stopRemoteEditor();
    // The remote editor, then the engine (all notes off). Safe to call twice.
    void stop();

    MidiEngine& engine() { return *engine_; }
    ConfigSession& configuration() { return configuration_; }
    RemoteEditor* remoteEditor() const { return remoteEditor_.get(); }
    // The engine's reports while the remote editor runs, for whoever else shows them; null
    // without a remote editor.
    ReportFanout* reports() const { return reports_.get(); }

private:
    std::unique_ptr<MidiEngine> engine_;
    ConfigSession configuration_;
    std::unique_ptr<RemoteEditor> remoteEditor_;
    std::unique_ptr<ReportFanout> reports_;
};

}  // namespace padchorus
