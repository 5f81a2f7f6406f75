#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace padchorus {

// One release offered by an appcast feed: an RSS document whose items carry a version (the
// sparkle:version attribute of the enclosure, or a sparkle:version element), a release notes
// link and a download page (the item's link, else the enclosure's address).
struct AppcastRelease {
    QString version;
    QUrl releaseNotes;
    QUrl downloadPage;
};

// The newest release in the feed; nothing when the text is not XML or holds no item with a
// version. Addresses other than http and https are dropped, so nothing else is ever opened.
std::optional<AppcastRelease> newestAppcastRelease(const QByteArray& feed);

// Compares dotted version numbers part by part ("0.187.10" is newer than "0.187.9"); a missing
// part counts as 0 and anything after the digits of a part is ignored.
int compareVersions(const QString& left, const QString& right);

}  // namespace padchorus
