#include "PageRequestHandler.h"

#include <QString>
#include <QUrl>

#include "WebAddress.h"
#include "engine/MidiEngine.h"

namespace padchorus {

namespace {

const char* const kConfigEvent = "padchorus-config";
const char* const kPresetsEvent = "padchorus-presets";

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

PageRequestHandler::PageRequestHandler(MidiEngine& engine, PageSink& sink)
    : engine_(engine), sink_(sink) {}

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

void PageRequestHandler::importConfigText(const std::string& text) {
    if (applyConfigText(text)) sendConfig();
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
    sink_.emitPageEvent(kConfigEvent, {{"config", engine_.resetConfig()}});
}

void PageRequestHandler::getMidiDevices(const PagePayload&) {
    sink_.emitPageEvent("padchorus-devices", {{"devices", engine_.getDeviceListJson()}});
}

void PageRequestHandler::exportConfig(const PagePayload& payload) {
    sink_.exportText(
        {"Export PadChorus Config", "padchorus-config.json", textField(payload, "json")});
}

void PageRequestHandler::importConfig(const PagePayload&) {
    sink_.importText("Import PadChorus Config",
                     [this](const std::string& text) { importConfigText(text); });
}

void PageRequestHandler::exportMap(const PagePayload& payload) {
    std::string fileName = textField(payload, "filename");
    if (fileName.empty()) fileName = "padchorus-map.json";
    sink_.exportText({"Export Note Map", fileName, textField(payload, "json")});
}

void PageRequestHandler::importMap(const PagePayload&) {
    sink_.importText("Import Note Map", [this](const std::string& text) { importMapText(text); });
}

void PageRequestHandler::listPresets(const PagePayload&) {
    sendPresets();
}

void PageRequestHandler::savePreset(const PagePayload& payload) {
    const std::string name = trimmed(textField(payload, "name"));
    if (name.empty()) return;
    engine_.savePreset(name, textField(payload, "description"));
    sendPresets();
}

void PageRequestHandler::loadPreset(const PagePayload& payload) {
    const std::string name = textField(payload, "name");
    if (!engine_.loadPreset(name)) return;
    sink_.presetLoaded(name);
    sendConfig();
    sendPresets();
}

void PageRequestHandler::deletePreset(const PagePayload& payload) {
    engine_.deletePreset(textField(payload, "name"));
    sendPresets();
}

void PageRequestHandler::updatePresetDescription(const PagePayload& payload) {
    engine_.updatePresetDescription(textField(payload, "name"), textField(payload, "description"));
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
        isDocument ? engine_.setConfigJson(text) : ConfigChangeResult{};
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

void PageRequestHandler::sendConfig() {
    sink_.emitPageEvent(kConfigEvent, {{"config", engine_.getConfigJson()}});
}

void PageRequestHandler::sendPresets() {
    sink_.emitPageEvent(kPresetsEvent, {{"presets", engine_.listPresets()}});
}

}  // namespace padchorus
