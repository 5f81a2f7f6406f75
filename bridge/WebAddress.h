#pragma once

#include <QUrl>

namespace padchorus {

// http and https addresses with a host, the only ones handed to a browser: a file:,
// javascript: or custom-scheme address handed to the desktop could open local files or
// start programs on behalf of whatever text reached the page.
bool isWebAddress(const QUrl& url);

}  // namespace padchorus
