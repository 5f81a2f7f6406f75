#include "MidiEngine.h"
#include "config/ConfigJson.h"

namespace padchorus {

void MidiEngine::loadConfigAtStart() {
    state_.config.resetToDefaults();
}

std::string MidiEngine::getConfigJson() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::string buffer(kConfigJsonCapacity, '\0');
    if (!writeConfigJson(state_.config, buffer.data(), buffer.size())) return "{}";
    buffer.resize(std::char_traits<char>::length(buffer.data()));
    return buffer;
}

bool MidiEngine::setConfigJson(const std::string& text) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!readConfigJson(state_.config, text.data(), text.size())) return false;
    rebuildAfterConfigChange();
    return true;
}

std::string MidiEngine::resetConfig() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    state_.config.resetToDefaults();
    applyConfiguration();
    return getConfigJson();
}

void MidiEngine::rebuildAfterConfigChange() {
    state_.core.panic();
    state_.applyConfiguration(output_);
}

}  // namespace padchorus
