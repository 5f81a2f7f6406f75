#include "EngineStorage.h"
#include "MidiEngine.h"

namespace padchorus {

// The configuration record is written only here, on the message thread, and always under
// the lock; the message thread may therefore read it without the lock, which keeps parsing,
// serialising and file writing outside it.

// Nothing else runs yet, so no lock: MIDI input and the timer start after this.
void MidiEngine::loadConfigAtStart() {
    if (storage::loadAtStart(state_.config)) return;
    postSimpleReport(Report::Kind::ConfigLoadError);
}

std::string MidiEngine::getConfigJson() {
    return storage::toJson(state_.config);
}

ConfigChangeResult MidiEngine::setConfigJson(const std::string& text) {
    return applyText(text);
}

// The text is laid over a copy of the configuration in use, so that keys it leaves out keep
// their values exactly as before; a text that cannot be read changes nothing.
ConfigChangeResult MidiEngine::applyText(const std::string& text) {
    auto next = std::make_unique<Config>(state_.config);
    if (!storage::readJson(*next, text)) {
        return {ConfigChangeResult::Status::Refused, "The configuration is not valid JSON."};
    }
    replaceConfig(*next);
    return saveAfterChange(*next);
}

// The file is removed first; the defaults then apply and nothing is written until the next
// change, so a reset that could not remove the file is reported like a failed save.
std::string MidiEngine::resetConfig() {
    const bool removed = storage::deleteFile();
    const auto defaults = std::make_unique<Config>();
    defaults->resetToDefaults();
    replaceConfig(*defaults);
    if (!removed) reportSaveFailure(storage::deleteFailedText());
    return getConfigJson();
}

bool MidiEngine::saveConfigFile() {
    return saveAfterChange(state_.config).saved();
}

// The engine decides how much the change must be heard (nothing, for the same document);
// only this swap holds the lock.
void MidiEngine::replaceConfig(const Config& next) {
    {
        std::lock_guard<EngineLock> guard(lock_);
        state_.changeConfiguration(next);
        output_.resolveDevices(state_.config);
    }
    timer_->wakeUp();
    // Ports the new settings name open, ports none names any more close.
    if (running_) rescanDevices();
}

ConfigChangeResult MidiEngine::saveAfterChange(const Config& applied) {
    if (storage::saveFile(applied)) return {ConfigChangeResult::Status::Saved, {}};
    const std::string error = storage::saveFailedText();
    reportSaveFailure(error);
    return {ConfigChangeResult::Status::AppliedNotSaved, error};
}

void MidiEngine::reportSaveFailure(const std::string& error) {
    if (onConfigSaveFailed_) onConfigSaveFailed_(error);
}

std::string MidiEngine::listPresets() {
    return storage::listPresets();
}

bool MidiEngine::savePreset(const std::string& name, const std::string& description) {
    return storage::savePreset(name, description, state_.config);
}

// A preset is applied exactly like a configuration from the page, file included.
ConfigChangeResult MidiEngine::loadPreset(const std::string& name) {
    ConfigChangeResult result{ConfigChangeResult::Status::Refused, "The preset could not be read."};
    storage::loadPreset(name, [&](const std::string& text) {
        result = applyText(text);
        return result.applied();
    });
    return result;
}

bool MidiEngine::deletePreset(const std::string& name) {
    return storage::deletePreset(name);
}

bool MidiEngine::updatePresetDescription(const std::string& name, const std::string& description) {
    return storage::updatePresetDescription(name, description);
}

}  // namespace padchorus
