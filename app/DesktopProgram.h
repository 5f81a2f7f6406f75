#pragma once

#include <optional>

#include "remote/ListenAddress.h"

namespace padchorus {

// The desktop program: one instance per session, tray icon, splash and configuration window.
// Returns the process's exit status; 0 also when another instance already runs. With a
// remote editor address the editor page is also served to browsers on other devices. Verbose
// lets the web engine's start-up messages through to standard error.
int runDesktopProgram(int argc, char** argv, const std::optional<ListenAddress>& remoteEditor,
                      bool verbose);

// True when a graphical session can be reached (a display, or a Qt platform chosen outright);
// without one the program runs headless.
bool isDisplayAvailable();

}  // namespace padchorus
