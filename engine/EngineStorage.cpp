#include "EngineStorage.h"

#include "config/ConfigJson.h"
#include "config/ConfigPaths.h"
#include "config/ConfigStorage.h"
#include "config/PresetLibrary.h"

namespace padchorus::storage {

namespace {

std::string configFileShownToUser() {
    return homeRelativePath(configFilePath()).toStdString();
}

}  // namespace

bool loadAtStart(Config& config) {
    return loadConfigAtStart(config) != ConfigLoadResult::LoadFailed;
}

std::string toJson(const Config& config) {
    return getConfigJson(config);
}

bool readJson(Config& config, const std::string& text) {
    return readConfigJson(config, text.data(), text.size());
}

bool saveFile(const Config& config) {
    return saveConfigFile(config);
}

bool deleteFile() {
    return deleteConfigFile();
}

std::string saveFailedText() {
    return "The configuration could not be saved to " + configFileShownToUser() +
           "; the file keeps the last configuration that was saved.";
}

std::string deleteFailedText() {
    return "The configuration file " + configFileShownToUser() +
           " could not be removed; it will be loaded again at the next start.";
}

std::string listPresets() {
    return padchorus::listPresets();
}

bool savePreset(const std::string& name, const std::string& description, const Config& config) {
    return padchorus::savePreset(QString::fromStdString(name), QString::fromStdString(description),
                                 config);
}

bool loadPreset(const std::string& name, const std::function<bool(const std::string&)>& apply) {
    return padchorus::loadPreset(QString::fromStdString(name), apply);
}

bool deletePreset(const std::string& name) {
    return padchorus::deletePreset(QString::fromStdString(name));
}

bool updatePresetDescription(const std::string& name, const std::string& description) {
    return padchorus::updatePresetDescription(QString::fromStdString(name),
                                              QString::fromStdString(description));
}

}  // namespace padchorus::storage
