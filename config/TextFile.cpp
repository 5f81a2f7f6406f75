#include "TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace padchorus {

std::string withCrlfLineEnds(const std::string& text) {
    std::string converted;
    converted.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) converted += '\r';
        converted += text[i];
    }
    return converted;
}

bool writeTextFileSafely(const QString& path, const std::string& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const std::string converted = withCrlfLineEnds(text);
    const qint64 size = static_cast<qint64>(converted.size());
    // A short write (a full disk, a size limit) is not always flagged as an error, and
    // committing then would replace the old file with a truncated one.
    if (file.write(converted.data(), size) != size || !file.flush()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

bool readTextFile(const QString& path, std::string& text) {
    QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxTextFileBytes) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.read(kMaxTextFileBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxTextFileBytes) return false;
    text.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}

}  // namespace padchorus
