#include "AccessToken.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace padchorus {

const char* const AccessToken::kFileName = "remote-editor-token";

namespace {

bool isTokenCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

bool isOwnerOnly(const QFileInfo& info) {
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (info.permissions() & others) == 0;
}

int distinctCharacters(const QByteArray& text) {
    bool seen[256] = {};
    int count = 0;
    for (const char c : text) {
        bool& mark = seen[static_cast<unsigned char>(c)];
        if (!mark) ++count;
        mark = true;
    }
    return count;
}

QString checkedFileToken(const QString& path, QByteArray& token) {
    const QFileInfo info(path);
    if (!info.isFile()) return QStringLiteral("it is not a regular file");
    if (!isOwnerOnly(info)) {
        return QStringLiteral("others may read it; make it private with chmod 600");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("it cannot be read");
    token = file.read(4096).trimmed();
    if (token.size() < AccessToken::kMinimumFileTokenLength) {
        return QStringLiteral("it holds fewer than %1 characters")
            .arg(AccessToken::kMinimumFileTokenLength);
    }
    for (char c : token) {
        if (!isTokenCharacter(c)) {
            return QStringLiteral("it holds characters other than A-Z, a-z, 0-9, - and _");
        }
    }
    if (distinctCharacters(token) < AccessToken::kMinimumDistinctCharacters) {
        return QStringLiteral("it holds fewer than %1 different characters")
            .arg(AccessToken::kMinimumDistinctCharacters);
    }
    return {};
}

}  // namespace

AccessToken AccessToken::generate() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(reinterpret_cast<const char*>(words), sizeof(words));
    return AccessToken(bytes.toHex());
}

AccessToken AccessToken::fromFileOrGenerated(const QString& path, QString* problem) {
    if (!QFileInfo::exists(path)) return generate();
    QByteArray token;
    const QString reason = checkedFileToken(path, token);
    if (reason.isEmpty()) return AccessToken(token);
    if (problem) *problem = QStringLiteral("the token file %1 is not used: %2").arg(path, reason);
    return generate();
}

bool AccessToken::matches(const QByteArray& candidate) const {
    unsigned difference = candidate.size() == text_.size() ? 0 : 1;
    for (qsizetype at = 0; at < candidate.size(); ++at) {
        const char expected = at < text_.size() ? text_[at] : 0;
        difference |= static_cast<unsigned char>(candidate[at] ^ expected);
    }
    return difference == 0;
}

}  // namespace padchorus
