/*
 * Maintains the XDG autostart desktop entry that starts the program at log-in. The file's presence
 * is the setting: isEnabled checks only that the file exists, and setEnabled either writes the
 * text built by contents or removes the file.
 */
#include "AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace padchorus {

namespace {

// A path inside Exec= is quoted, and within the quotes ", `, $ and \ are escaped; the file
// format then escapes each backslash once more, and % stands for itself only when doubled.
QString quotedExecArgument(const QString& path) {
    QString quoted;
    for (const QChar character : path) {
        if (character == QLatin1Char('"') || character == QLatin1Char('`') ||
            character == QLatin1Char('$') || character == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        quoted += character;
    }
    // The doubling runs after the escapes above. A path backslash therefore ends up as four
    // backslashes, and /opt/my$app becomes /opt/my\\$app.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

AutostartEntry::AutostartEntry(QString program) : program_(std::move(program)) {}

QString AutostartEntry::filePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/") + QLatin1String(kApplicationId) +
           QStringLiteral(".desktop");
}

bool AutostartEntry::isEnabled() const {
    return QFileInfo::exists(filePath());
}

bool AutostartEntry::setEnabled(bool enabled) {
    const QString path = filePath();
    // Disabling succeeds at once when no file exists.
    if (!enabled) return !QFileInfo::exists(path) || QFile::remove(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    // QSaveFile replaces the entry only on a successful commit, so a failed write leaves any
    // earlier entry in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(contents().toUtf8());
    return file.commit();
}

QString AutostartEntry::contents() const {
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=PadChorus\n"
               "Comment=Turns drum pads, keys and controllers into chords\n"
               "Icon=%1\n"
               "Exec=%2\n"
               "Terminal=false\n"
               "Categories=AudioVideo;Audio;Midi;\n"
               "X-GNOME-Autostart-enabled=true\n")
        .arg(QLatin1String(kApplicationId), quotedExecArgument(program_));
}

}  // namespace padchorus
