#include "ConfigSession.h"

#include <memory>

#include "ConfigJson.h"
#include "ConfigPaths.h"
#include "ConfigStorage.h"
#include "PresetLibrary.h"

namespace padchorus {

namespace {

std::string configFileShownToUser() {
    return homeRelativePath(configFilePath()).toStdString();
}

std::string saveFailedText() {
    return "The configuration could not be saved to " + configFileShownToUser() +
           "; the file keeps the last configuration that was saved.";
}

std::string deleteFailedText() {
    return "The configuration file " + configFileShownToUser() +
           " could not be removed; it will be loaded again at the next start.";
}

}  // namespace

ConfigSession::ConfigSession(ConfigTarget& target) : target_(target) {}

void ConfigSession::setOnSaveFailed(SaveFailedCallback callback) {
    onSaveFailed_ = std::move(callback);
}

std::string ConfigSession::json() const {
    return getConfigJson(target_.configuration());
}

ConfigChangeResult ConfigSession::applyJson(const std::string& text) {
    auto next = std::make_unique<Config>(target_.configuration());
    if (!readConfigJson(*next, text.data(), text.size())) {
        return {ConfigChangeResult::Status::Refused, "The configuration is not valid JSON."};
    }
    target_.changeConfiguration(*next);
    return saveAfterChange(*next);
}

// The file is removed first; the defaults then apply and nothing is written until the next
// change, so a reset that could not remove the file is reported like a failed save.
std::string ConfigSession::reset() {
    const bool removed = deleteConfigFile();
    const auto defaults = std::make_unique<Config>();
    defaults->resetToDefaults();
    target_.changeConfiguration(*defaults);
    if (!removed) reportSaveFailure(deleteFailedText());
    return json();
}

bool ConfigSession::savePreset(const std::string& name, const std::string& description) {
    return padchorus::savePreset(QString::fromStdString(name), QString::fromStdString(description),
                                 target_.configuration());
}

ConfigChangeResult ConfigSession::loadPreset(const std::string& name) {
    ConfigChangeResult result{ConfigChangeResult::Status::Refused, "The preset could not be read."};
    padchorus::loadPreset(QString::fromStdString(name), [&](const std::string& text) {
        result = applyJson(text);
        return result.applied();
    });
    return result;
}

ConfigChangeResult ConfigSession::saveAfterChange(const Config& applied) {
    if (saveConfigFile(applied)) return {ConfigChangeResult::Status::Saved, {}};
    const std::string error = saveFailedText();
    reportSaveFailure(error);
    return {ConfigChangeResult::Status::AppliedNotSaved, error};
}

void ConfigSession::reportSaveFailure(const std::string& error) {
    if (onSaveFailed_) onSaveFailed_(error);
}

}  // namespace padchorus
