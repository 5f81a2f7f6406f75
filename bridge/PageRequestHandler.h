#pragma once

#include <functional>
#include <string>

#include "PagePayload.h"
#include "PageSink.h"

namespace padchorus {

class ConfigSession;
class MidiEngine;

// The native side of the editor page's requests, whatever carries them: each named request
// becomes engine, configuration or preset operations, and its answers go back as page events
// through the sink. The configuration and the presets are reached through the configuration
// layer, the ports, learn, trace and pads through the engine. Holds no state between
// requests.
//
// Threads: message thread only, like the engine and configuration operations it calls.
class PageRequestHandler {
public:
    PageRequestHandler(MidiEngine& engine, ConfigSession& configuration, PageSink& sink);

    // Unknown names are ignored; a payload that is not a JSON object reads as an empty one.
    void handleRequest(const std::string& name, const std::string& payloadJson);
    void handleRequest(const std::string& name, const PagePayload& payload);

    // Applies a configuration text chosen by the user, as the importConfig dialog does.
    void importConfigText(const std::string& text);
    // Hands a note-map text chosen by the user to the page, unchecked: the page checks it.
    void importMapText(const std::string& text);

private:
    using Request = void (PageRequestHandler::*)(const PagePayload&);
    struct RequestEntry {
        const char* name;
        Request request;
    };
    static const RequestEntry kRequests[];

    void getConfig(const PagePayload&);
    void setConfig(const PagePayload& payload);
    void panic(const PagePayload&);
    void refreshMidi(const PagePayload&);
    void deleteConfig(const PagePayload&);
    void getMidiDevices(const PagePayload&);
    void exportConfig(const PagePayload& payload);
    void importConfig(const PagePayload&);
    void exportMap(const PagePayload& payload);
    void importMap(const PagePayload&);
    void listPresets(const PagePayload&);
    void savePreset(const PagePayload& payload);
    void loadPreset(const PagePayload& payload);
    void deletePreset(const PagePayload& payload);
    void updatePresetDescription(const PagePayload& payload);
    void openUrl(const PagePayload& payload);
    void midiLearnStart(const PagePayload& payload);
    void midiLearnCancel(const PagePayload&);
    void midiTraceEnable(const PagePayload&);
    void midiTraceDisable(const PagePayload&);
    void padTest(const PagePayload& payload);

    // Applies the text, then tells the page whether it was taken and stored.
    bool applyConfigText(const std::string& text);
    void sendConfig();
    void sendPresets();
    // Tells the page that a request did nothing it asked for, in words for the musician.
    void reportFailure(const std::string& request, const std::string& error);
    std::function<void(bool written)> exportFailureReport(const std::string& request);

    MidiEngine& engine_;
    ConfigSession& configuration_;
    PageSink& sink_;
};

}  // namespace padchorus
