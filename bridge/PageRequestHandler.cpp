#include "PageRequestHandler.h"

#include <QString>
#include <QUrl>

#include "PresetRequests.h"
#include "WebAddress.h"
#include "config/ConfigSession.h"
#include "config/PresetLibrary.h"
#include "engine/MidiEngine.h"

namespace padchorus {

namespace {

const char* const kConfigEvent = "padchorus-config";
const char* const kPresetsEvent = "padchorus-presets";
const char* const kFailedEvent = "padchorus-request-failed";

std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

}  // namespace

// The order of the page's own request list, so a reader can compare the two side by side.
const PageRequestHandler::RequestEntry PageRequestHandler::kRequests[] = {
    {"getConfig", &PageRequestHandler::getConfig},
    {"setConfig", &PageRequestHandler::setConfig},
    {"panic", &PageRequestHandler::panic},
    {"refreshMidi", &PageRequestHandler::refreshMidi},
    {"deleteConfig", &PageRequestHandler::deleteConfig},
    {"getMidiDevices", &PageRequestHandler::getMidiDevices},
    {"exportConfig", &PageRequestHandler::exportConfig},
    {"importConfig", &PageRequestHandler::importConfig},
    {"exportMap", &PageRequestHandler::exportMap},
    {"importMap", &PageRequestHandler::importMap},
    {"listPresets", &PageRequestHandler::listPresets},
    {"savePreset", &PageRequestHandler::savePreset},
    {"loadPreset", &PageRequestHandler::loadPreset},
    {"deletePreset", &PageRequestHandler::deletePreset},
    {"updatePresetDescription", &PageRequestHandler::updatePresetDescription},
    {"openURL", &PageRequestHandler::openUrl},
    {"midiLearnStart", &PageRequestHandler::midiLearnStart},
    {"midiLearnCancel", &PageRequestHandler::midiLearnCancel},
    {"midiTraceEnable", &PageRequestHandler::midiTraceEnable},
    {"midiTraceDisable", &PageRequestHandler::midiTraceDisable},
    {"padTest", &PageRequestHandler::padTest},
};

PageRequestHandler::PageRequestHandler(MidiEngine& engine, ConfigSession& configuration,
                                       PageSink& sink)
    : engine_(engine), configuration_(configuration), sink_(sink) {}

void PageRequestHandler::handleRequest(const std::string& name, const std::string& payloadJson) {
    handleRequest(name, parsePagePayload(payloadJson));
}

void PageRequestHandler::handleRequest(const std::string& name, const PagePayload& payload) {
    const PagePayload& object = payload.is_object() ? payload : PagePayload::object();
    for (const RequestEntry& entry : kRequests) {
        if (name == entry.name) {
            (this->*entry.request)(object);
            return;
        }
    }
}

// A file that is not a configuration document changes nothing and says so; it is not a
// failed save, so the page's unsaved edits stay as they are.
void PageRequestHandler::importConfigText(const std::string& text) {
    if (!PagePayload::parse(text, nullptr, false).is_object()) {
        reportFailure("importConfig",
                      "The file was not imported: it is not a PadChorus configuration (not a JSON "
                      "document). The settings in use are unchanged.");
        return;
    }
    const std::string cuts = readerCuts(text);
    if (!applyConfigText(text)) return;
    sendConfig();
    if (!cuts.empty()) reportFailure("importConfig", "The file was imported, but " + cuts);
}

void PageRequestHandler::importMapText(const std::string& text) {
    sink_.emitPageEvent("padchorus-map-imported", {{"json", text}});
}

void PageRequestHandler::getConfig(const PagePayload&) {
    sendConfig();
}

void PageRequestHandler::setConfig(const PagePayload& payload) {
    applyConfigText(textField(payload, "json"));
}

void PageRequestHandler::panic(const PagePayload&) {
    engine_.panic();
}

void PageRequestHandler::refreshMidi(const PagePayload&) {
    engine_.refreshMidiDevices();
}

void PageRequestHandler::deleteConfig(const PagePayload&) {
    sink_.emitPageEvent(kConfigEvent, {{"config", configuration_.reset()}});
}

void PageRequestHandler::getMidiDevices(const PagePayload&) {
    sink_.emitPageEvent("padchorus-devices", {{"devices", engine_.getDeviceListJson()}});
}

void PageRequestHandler::exportConfig(const PagePayload& payload) {
    sink_.exportText({"Export PadChorus Config", "padchorus-config.json",
                      textField(payload, "json"), exportFailureReport("exportConfig")});
}

void PageRequestHandler::importConfig(const PagePayload&) {
    sink_.importText("Import PadChorus Config",
                     [this](const std::string& text) { importConfigText(text); });
}

void PageRequestHandler::exportMap(const PagePayload& payload) {
    std::string fileName = textField(payload, "filename");
    if (fileName.empty()) fileName = "padchorus-map.json";
    sink_.exportText({"Export Note Map", fileName, textField(payload, "json"),
                      exportFailureReport("exportMap")});
}

void PageRequestHandler::importMap(const PagePayload&) {
    sink_.importText("Import Note Map", [this](const std::string& text) { importMapText(text); });
}

void PageRequestHandler::listPresets(const PagePayload&) {
    sendPresets();
}

// A preset is what the page shows: its document is stored as the preset without touching the
// live configuration, so unsaved edits stay unsaved. Without a document the live one is kept.
void PageRequestHandler::savePreset(const PagePayload& payload) {
    const std::string name = trimmed(textField(payload, "name"));
    if (name.empty()) return;
    std::string problem = presetNameProblem(name);
    const std::string description = textField(payload, "description");
    if (problem.empty() && payload.contains("json")) {
        problem = savePresetDocument(name, description, textField(payload, "json"));
    } else if (problem.empty() && !configuration_.savePreset(name, description)) {
        problem = kPresetNotWritten;
    }
    if (!problem.empty()) reportFailure("savePreset", presetFailure(name, "saved", problem));
    sendPresets();
}

void PageRequestHandler::loadPreset(const PagePayload& payload) {
    const std::string name = textField(payload, "name");
    const ConfigChangeResult result = configuration_.loadPreset(name);
    if (!result.applied()) {
        reportFailure("loadPreset", presetFailure(name, "loaded", presetLoadProblem(result.error)) +
                                        " The settings in use are unchanged.");
        return;
    }
    sink_.presetLoaded(name);
    sendConfig();
    sendPresets();
}

void PageRequestHandler::deletePreset(const PagePayload& payload) {
    const std::string name = textField(payload, "name");
    if (!padchorus::deletePreset(QString::fromStdString(name))) {
        reportFailure("deletePreset", presetFailure(name, "deleted", kPresetNotFound));
    }
    sendPresets();
}

void PageRequestHandler::updatePresetDescription(const PagePayload& payload) {
    const std::string name = textField(payload, "name");
    const QString description = QString::fromStdString(textField(payload, "description"));
    if (!padchorus::updatePresetDescription(QString::fromStdString(name), description)) {
        reportFailure("updatePresetDescription", "The description of preset \"" + name +
                                                     "\" was not saved: " + kPresetNotFound);
        sendPresets();
    }
}

void PageRequestHandler::openUrl(const PagePayload& payload) {
    const QUrl url(QString::fromStdString(textField(payload, "url")), QUrl::StrictMode);
    if (isWebAddress(url)) sink_.openExternalUrl(url);
}

void PageRequestHandler::midiLearnStart(const PagePayload& payload) {
    engine_.startMidiLearn(numberField(payload, "controllerIndex"),
                           numberField(payload, "padIndex"));
}

void PageRequestHandler::midiLearnCancel(const PagePayload&) {
    engine_.cancelMidiLearn();
}

void PageRequestHandler::midiTraceEnable(const PagePayload&) {
    engine_.setMidiTraceEnabled(true);
}

void PageRequestHandler::midiTraceDisable(const PagePayload&) {
    engine_.setMidiTraceEnabled(false);
}

void PageRequestHandler::padTest(const PagePayload& payload) {
    engine_.testPad(numberField(payload, "controllerId"), numberField(payload, "padIndex"));
}

// The page must not show a document as saved unless it is on disk, so every attempt is
// answered: refused (not a configuration document), or in use but not saved (the file could
// not be written), each with a text the musician can act on.
bool PageRequestHandler::applyConfigText(const std::string& text) {
    const bool isDocument = PagePayload::parse(text, nullptr, false).is_object();
    const ConfigChangeResult change =
        isDocument ? configuration_.applyJson(text) : ConfigChangeResult{};
    PagePayload result = {{"ok", change.saved()}};
    if (!change.applied()) {
        result["error"] = "The configuration is not a JSON document.";
    } else if (!change.saved()) {
        result["error"] =
            change.error.empty() ? "The configuration could not be saved." : change.error;
    }
    sink_.emitPageEvent("padchorus-save-result", result);
    return change.applied();
}

void PageRequestHandler::reportFailure(const std::string& request, const std::string& error) {
    sink_.emitPageEvent(kFailedEvent, {{"request", request}, {"error", error}});
}

// The report runs later, after the user chose a file; the handler lives as long as its sink.
std::function<void(bool)> PageRequestHandler::exportFailureReport(const std::string& request) {
    return [this, request](bool written) {
        if (!written) {
            reportFailure(request,
                          "The file was not written: the folder may be read-only or the disk "
                          "full. Choose another place.");
        }
    };
}

void PageRequestHandler::sendConfig() {
    sink_.emitPageEvent(kConfigEvent, {{"config", configuration_.json()}});
}

void PageRequestHandler::sendPresets() {
    sink_.emitPageEvent(kPresetsEvent, {{"presets", padchorus::listPresets()}});
}

}  // namespace padchorus
