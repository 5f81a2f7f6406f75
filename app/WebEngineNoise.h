#pragma once

namespace padchorus {

// Qt WebEngine prints a banner of GL and start-up parameters and Chromium logs GPU errors on
// every start, none of which a musician can act on. Unless verbose, both are kept off
// standard error: Qt's web engine logging is switched off and Chromium logs only fatal
// errors. Call before the first web view is created; flags the user already set in
// QTWEBENGINE_CHROMIUM_FLAGS and rules in QT_LOGGING_RULES still apply.
void quietenWebEngineStart(bool verbose);

// True when PADCHORUS_VERBOSE is set to anything but 0 or an empty value.
bool verboseRequestedByEnvironment();

}  // namespace padchorus
