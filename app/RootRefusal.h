#pragma once

#include <sys/types.h>

#include <QByteArray>

namespace padchorus {

// The desktop program's web view is Chromium, which will not run as root with its sandbox
// on; rather than fail after seconds with Chromium's own message, the program refuses at
// once and says what to do. Headless needs no web view and runs as root.
class RootRefusal {
public:
    static constexpr int kExitStatus = 2;

    // True for root, unless the sandbox is switched off outright (QTWEBENGINE_DISABLE_SANDBOX
    // set to 1, as the test suites do for the web view they run as root).
    static bool applies(uid_t effectiveUser, const QByteArray& disableSandbox);
    static bool appliesToThisProcess();

    static const char* message();

    // The message on standard error and in a message box; returns kExitStatus once the box is
    // closed (or the message loop is told to end). Needs a QApplication.
    static int refuse();
};

}  // namespace padchorus
