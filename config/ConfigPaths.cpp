#include "ConfigPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace padchorus {

QString configFolderPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/PadChorus");
}

QString configFilePath() {
    return configFolderPath() + QStringLiteral("/config.json");
}

QString presetsFolderPath() {
    return configFolderPath() + QStringLiteral("/presets");
}

QString homeRelativePath(const QString& path) {
    const QString home = QDir::homePath();
    if (home.isEmpty() || home == QStringLiteral("/")) return path;
    if (path == home) return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

}  // namespace padchorus
