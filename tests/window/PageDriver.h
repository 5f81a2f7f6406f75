#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <string>

#include "ui/window/ConfigWebView.h"

namespace padchorus::test {

// Turns the Qt event loop until pred holds or the time is up; the web view works only while
// the loop turns.
bool waitFor(const std::function<bool()>& pred, int timeoutMs = 20000);

// Drives the editor page inside a configuration window the way the musician's clicks do, and
// watches what the page receives.
class PageDriver {
public:
    explicit PageDriver(ConfigWindow& window) : window_(window) {}

    // Runs the script in the page and returns its result (an invalid value on timeout).
    QVariant js(const QString& script);
    bool jsTrue(const QString& script) { return js(script).toBool(); }
    bool waitForJs(const QString& script, int timeoutMs = 20000);

    // Shows the window, waits until the page's bridge is connected, starts watching events
    // and waits for the configuration the page asks for.
    bool open();
    // Records every page event the page receives from now on in window.__seen.
    void watchEvents();
    // The payloads the page received for one event name, as JSON text.
    std::vector<std::string> seen(const char* eventName);

private:
    ConfigWindow& window_;
};

}  // namespace padchorus::test
