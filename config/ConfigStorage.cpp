#include "ConfigStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ConfigJson.h"
#include "ConfigPaths.h"
#include "TextFile.h"

namespace padchorus {

namespace {

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Copies are numbered, so a copy from an earlier start is never overwritten; a start that finds
// the same unreadable file again reuses the copy that already holds it.
QString unreadableCopyName(int number) {
    const QString base = configFilePath() + QStringLiteral(".unreadable");
    return number == 1 ? base : base + QLatin1Char('.') + QString::number(number);
}

QString existingCopyOf(const QByteArray& bytes) {
    for (int number = 1; QFileInfo::exists(unreadableCopyName(number)); ++number) {
        if (fileBytes(unreadableCopyName(number)) == bytes) return unreadableCopyName(number);
    }
    return {};
}

void keepUnreadableCopy() {
    const QByteArray bytes = fileBytes(configFilePath());
    if (!existingCopyOf(bytes).isEmpty()) return;
    int number = 1;
    while (QFileInfo::exists(unreadableCopyName(number))) ++number;
    QFile::copy(configFilePath(), unreadableCopyName(number));
}

}  // namespace

ConfigLoadResult loadConfigAtStart(Config& config) {
    config.resetToDefaults();
    const QString path = configFilePath();
    if (!QFileInfo(path).isFile()) return ConfigLoadResult::NoFile;
    std::string text;
    if (!readTextFile(path, text) || !readConfigJson(config, text.c_str())) {
        // The next save replaces the file with the defaults plus that edit: keep what the
        // user wrote before anything can overwrite it.
        keepUnreadableCopy();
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
    QString text = QStringLiteral(
                       "PadChorus could not parse your config file. Default settings have been "
                       "loaded.\n\nYour config file may be corrupt. Check:\n") +
                   homeRelativePath(configFilePath());
    const QString copy = unreadableConfigCopyPath();
    if (!copy.isEmpty()) {
        text += QStringLiteral("\n\nA copy of it is kept as:\n") + homeRelativePath(copy);
    }
    return {QStringLiteral("Config Load Error"), text, QStringLiteral("OK")};
}

QString unreadableConfigCopyPath() {
    const QString path = configFilePath();
    return QFileInfo::exists(path) ? existingCopyOf(fileBytes(path)) : QString();
}

}  // namespace padchorus
