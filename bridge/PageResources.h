#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace padchorus {

struct PageResource {
    QByteArray bytes;
    QByteArray mimeType;
};

// The embedded editor page and icon by path below the page root ("/", "/config.html",
// "/icon.png"), compared exactly; any other path has no resource. The page carries the
// program's version. Each answer is a fresh copy. Any thread.
std::optional<PageResource> serveResource(const QString& path);

}  // namespace padchorus
