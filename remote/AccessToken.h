#pragma once

#include <QByteArray>
#include <QString>

namespace padchorus {

// The secret a browser must show before the remote editor answers it. Anyone who can reach
// the port could otherwise rewrite the configuration or play notes in the middle of a set.
class AccessToken {
public:
    // A fresh random token of 128 bits, as 32 hexadecimal characters.
    static AccessToken generate();

    // The token kept in the configuration folder's token file, so a bookmarked address keeps
    // working across starts. The file is used only when it is a regular file that only its
    // owner can read and write and it holds at least kMinimumFileTokenLength characters from
    // A-Z, a-z, 0-9, "-" and "_" (surrounding white space is ignored), at least
    // kMinimumDistinctCharacters of them different, so "aaaa..." or "abab..." is not taken for
    // a secret. Otherwise returns a
    // generated token and, when the file exists, says in problem why it was not used.
    static AccessToken fromFileOrGenerated(const QString& path, QString* problem);

    // The token file's name in the configuration folder.
    static const char* const kFileName;
    static constexpr int kMinimumFileTokenLength = 22;
    static constexpr int kMinimumDistinctCharacters = 10;

    // Compares in time that depends only on the candidate's length, never on how much of it
    // matches, so timing answers cannot reveal the token character by character.
    bool matches(const QByteArray& candidate) const;

    const QByteArray& text() const { return text_; }

private:
    explicit AccessToken(QByteArray text) : text_(std::move(text)) {}

    QByteArray text_;
};

}  // namespace padchorus
