#include "ConfigStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ConfigJson.h"
#include "ConfigPaths.h"
#include "TextFile.h"

namespace padchorus {

ConfigLoadResult loadConfigAtStart(Config& config) {
    config.resetToDefaults();
    const QString path = configFilePath();
    if (!QFileInfo(path).isFile()) return ConfigLoadResult::NoFile;
    std::string text;
    if (!readTextFile(path, text) || !readConfigJson(config, text.c_str())) {
        return ConfigLoadResult::LoadFailed;
    }
    return ConfigLoadResult::Loaded;
}

std::string getConfigJson(const Config& config) {
    return writeConfigJson(config);
}

bool saveConfigFile(const Config& config) {
    return QDir().mkpath(configFolderPath()) &&
           writeTextFileSafely(configFilePath(), writeConfigJson(config));
}

bool deleteConfigFile() {
    const QString path = configFilePath();
    if (!QFileInfo::exists(path)) return true;
    return QFile::remove(path);
}

ConfigLoadAlert configLoadAlert() {
    return {
        QStringLiteral("Config Load Error"),
        QStringLiteral("PadChorus could not parse your config file. Default settings have been "
                       "loaded.\n\nYour config file may be corrupt. Check:\n") +
            homeRelativePath(configFilePath()),
        QStringLiteral("OK"),
    };
}

}  // namespace padchorus
