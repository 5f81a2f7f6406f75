#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "remote/ListenAddress.h"

namespace padchorus {

class AutostartEntry;
class ConfigSession;
class ConfigWindow;
class MidiEngine;
class MidiPortSystem;
class Program;
class RemoteEditor;
class TrayIcon;
class UpdateChecker;
class UpdatePrompt;

// The desktop program: the program (engine, configuration, remote editor) with the desktop
// shell around it: the configuration window, the splash, the update checks and the tray icon,
// all torn down in a fixed order.
// Runs inside a QApplication; everything here is called on the message thread.
class PadChorusApp {
public:
    using PortSystemFactory = std::function<std::unique_ptr<MidiPortSystem>()>;

    // ports: the MIDI backend the engine gets at every initialise (tests pass a fake one).
    explicit PadChorusApp(PortSystemFactory ports);
    ~PadChorusApp();
    PadChorusApp(const PadChorusApp&) = delete;
    PadChorusApp& operator=(const PadChorusApp&) = delete;

    // Where initialise starts the remote editor; none by default.
    void setRemoteEditorAddress(const std::optional<ListenAddress>& address);

    static QString getApplicationName();
    static QString getApplicationVersion();

    // Program created and started, splash, update checks and tray icon, configuration window,
    // then the remote editor when an address was set.
    void initialise();
    // Update checks and tray icon, remote editor, configuration window, engine stop, engine.
    // Safe to call twice and without initialise.
    void shutdown();

    void openConfigWindow();
    void panic();
    // Ends the message loop; the caller of exec() then runs shutdown.
    void systemRequestedQuit();
    // Another padchorus was started: show the window, which may be the only way back to it
    // on a desktop without a tray.
    void anotherInstanceStarted();

    MidiEngine* engine() const;
    ConfigSession* configuration() const;
    ConfigWindow* configWindow() const { return configWindow_.get(); }
    TrayIcon* trayIcon() const { return trayIcon_.get(); }
    UpdatePrompt* updatePrompt() const { return updatePrompt_.get(); }
    RemoteEditor* remoteEditor() const;
    QMessageBox* configLoadAlert() const { return configLoadAlert_; }

private:
    void createUpdateCheckerAndTray();
    void destroyUpdateCheckerAndTray();
    void showConfigLoadAlert();
    void startRemoteEditor();
    void showSaveFailure(const std::string& error);

    PortSystemFactory ports_;
    std::unique_ptr<Program> program_;
    std::unique_ptr<ConfigWindow> configWindow_;
    std::optional<ListenAddress> remoteEditorAddress_;
    std::unique_ptr<AutostartEntry> autostart_;
    std::unique_ptr<UpdatePrompt> updatePrompt_;
    std::unique_ptr<UpdateChecker> updateChecker_;
    std::unique_ptr<TrayIcon> trayIcon_;
    QPointer<QMessageBox> configLoadAlert_;
    bool trayMissingReported_ = false;
    bool configLoadAlertPending_ = false;
};

}  // namespace padchorus
