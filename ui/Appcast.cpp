/*
 * Reads an RSS appcast and picks its newest release. newestAppcastRelease streams through the
 * document and passes each item element to readItem, which collects the version, release notes
 * link and download page from the item's children. It keeps the item whose version compares
 * highest under compareVersions. Every address goes through webAddress, which turns anything but
 * an http or https URL with a host into an empty QUrl.
 */
#include "Appcast.h"

#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>

namespace padchorus {

namespace {

const QString kSparkleVersion = QStringLiteral("version");

QUrl webAddress(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme();
    const bool web = scheme == QLatin1String("https") || scheme == QLatin1String("http");
    return url.isValid() && web && !url.host().isEmpty() ? url : QUrl();
}

bool isSparkle(const QXmlStreamReader& reader) {
    // Either the "sparkle" prefix or a namespace URI containing "sparkle" counts, so a feed that
    // binds the namespace under another prefix still matches.
    return reader.prefix() == QLatin1String("sparkle") ||
           reader.namespaceUri().contains(QLatin1String("sparkle"));
}

// Reads the item the reader stands at, up to its end tag.
AppcastRelease readItem(QXmlStreamReader& reader) {
    AppcastRelease release;
    QUrl link;
    QUrl enclosure;
    // Each pass moves to the next child start element and returns false at the item's end tag.
    // Every branch consumes its child fully, so the loop stays at the item's level.
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        if (name == QLatin1String("enclosure")) {
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                const bool sparkle = attribute.prefix() == QLatin1String("sparkle") ||
                                     attribute.namespaceUri().contains(QLatin1String("sparkle"));
                // The attribute sets the version only while it is still empty, and a
                // sparkle:version element always overwrites it, so an element wins over the
                // attribute.
                if (sparkle && attribute.name() == kSparkleVersion && release.version.isEmpty()) {
                    release.version = attribute.value().trimmed().toString();
                }
            }
            enclosure = webAddress(reader.attributes().value(QLatin1String("url")).toString());
            reader.skipCurrentElement();
        } else if (name == kSparkleVersion && isSparkle(reader)) {
            release.version = reader.readElementText().trimmed();
        } else if (name == QLatin1String("releaseNotesLink") && isSparkle(reader)) {
            release.releaseNotes = webAddress(reader.readElementText());
        } else if (name == QLatin1String("link")) {
            link = webAddress(reader.readElementText());
        } else {
            reader.skipCurrentElement();
        }
    }
    // The item's link is preferred. A missing or rejected link falls back to the enclosure
    // address, which may itself be empty.
    release.downloadPage = link.isValid() ? link : enclosure;
    return release;
}

}  // namespace

std::optional<AppcastRelease> newestAppcastRelease(const QByteArray& feed) {
    QXmlStreamReader reader(feed);
    std::optional<AppcastRelease> newest;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != QLatin1String("item")) continue;
        AppcastRelease release = readItem(reader);
        // Items without a version are ignored. On equal versions the earlier item stays, because
        // only a strictly greater version replaces it.
        if (release.version.isEmpty()) continue;
        if (!newest || compareVersions(release.version, newest->version) > 0) newest = release;
    }
    // A parse error anywhere discards any release already found.
    if (reader.hasError()) return std::nullopt;
    return newest;
}

int compareVersions(const QString& left, const QString& right) {
    const QStringList leftParts = left.split(QLatin1Char('.'));
    const QStringList rightParts = right.split(QLatin1Char('.'));
    const auto number = [](const QStringList& parts, int index) {
        if (index >= parts.size()) return 0LL;
        const QString& part = parts[index];
        int digits = 0;
        while (digits < part.size() && digits < 9 && part[digits].isDigit()) ++digits;
        return part.left(digits).toLongLong();
    };
    // The loop runs to the longer list: "1.2" against "1.2.1" compares 0 with 1 at index 2 and
    // returns -1.
    for (int index = 0; index < std::max(leftParts.size(), rightParts.size()); ++index) {
        const long long difference = number(leftParts, index) - number(rightParts, index);
        if (difference != 0) return difference < 0 ? -1 : 1;
    }
    return 0;
}

}  // namespace padchorus
