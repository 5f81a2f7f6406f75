#include "ConfigStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ConfigJson.h"
#include "ConfigPaths.h"
#include "JsonParse.h"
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

// Read again for the alert: the file is left as it was found, and a start that failed on it
// is rare enough that reading it twice costs nothing.
QString whyTheFileFailed() {
    std::string text;
    if (!readTextFile(configFilePath(), text)) {
        return QStringLiteral("it cannot be opened, or is larger than a configuration can be");
    }
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        return QStringLiteral("it is empty");
    }
    const TextPosition error = findJsonSyntaxError(text.data(), text.size(), kConfigNestingLimit);
    if (error.line == 0) return QStringLiteral("its lists and groups nest too deep");
    return QStringLiteral("it is not valid JSON at line %1, column %2")
        .arg(error.line)
        .arg(error.column);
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
           writeTextFileSafely(configFilePath(), writeConfigFileJson(config));
}

bool deleteConfigFile() {
    const QString path = configFilePath();
    if (!QFileInfo::exists(path)) return true;
    return QFile::remove(path);
}

ConfigLoadAlert configLoadAlert() {
    QString text = QStringLiteral("PadChorus could not read your configuration file: ") +
                   whyTheFileFailed() +
                   QStringLiteral(
                       ".\n\nPadChorus is running with the default settings, and your next "
                       "change replaces the file. To get your settings back, quit PadChorus, "
                       "correct the file and start it again:\n") +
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
