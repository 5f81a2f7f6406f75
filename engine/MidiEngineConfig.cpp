#include <QString>

#include "MidiEngine.h"
#include "config/ConfigJson.h"
#include "config/ConfigStorage.h"
#include "config/PresetLibrary.h"

namespace padchorus {

// Nothing else runs yet, so no lock: MIDI input and the timer start after this.
void MidiEngine::loadConfigAtStart() {
    if (padchorus::loadConfigAtStart(state_.config) != ConfigLoadResult::LoadFailed) return;
    if (onConfigLoadError_) reports_.post(onConfigLoadError_);
}

std::string MidiEngine::getConfigJson() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return padchorus::getConfigJson(state_.config);
}

bool MidiEngine::setConfigJson(const std::string& text) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!readConfigJson(state_.config, text.data(), text.size())) return false;
    rebuildAfterConfigChange();
    saveConfigFile();
    return true;
}

// The file goes first and outside the lock; nothing is written again until the next change.
std::string MidiEngine::resetConfig() {
    deleteConfigFile();
    std::lock_guard<std::recursive_mutex> guard(lock_);
    state_.config.resetToDefaults();
    rebuildAfterConfigChange();
    return getConfigJson();
}

void MidiEngine::saveConfigFile() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    padchorus::saveConfigFile(state_.config);
}

// Notes that sound now were started under the old configuration; the rebuild forgets them,
// so they are silenced first or they would hang.
void MidiEngine::rebuildAfterConfigChange() {
    state_.core.panic();
    state_.applyConfiguration(output_);
    // A panic restarts a stopped loop, which the timer may be sleeping through.
    wakeUp();
}

std::string MidiEngine::listPresets() {
    return padchorus::listPresets();
}

// The snapshot is taken under the lock; the preset file is written outside it.
bool MidiEngine::savePreset(const std::string& name, const std::string& description) {
    std::unique_ptr<Config> snapshot;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        snapshot = std::make_unique<Config>(state_.config);
    }
    return padchorus::savePreset(QString::fromStdString(name), QString::fromStdString(description),
                                 *snapshot);
}

// A preset is applied exactly like a configuration from the page, file included.
bool MidiEngine::loadPreset(const std::string& name) {
    return padchorus::loadPreset(QString::fromStdString(name),
                                 [this](const std::string& text) { return setConfigJson(text); });
}

bool MidiEngine::deletePreset(const std::string& name) {
    return padchorus::deletePreset(QString::fromStdString(name));
}

bool MidiEngine::updatePresetDescription(const std::string& name, const std::string& description) {
    return padchorus::updatePresetDescription(QString::fromStdString(name),
                                              QString::fromStdString(description));
}

}  // namespace padchorus
