#pragma once

#include <optional>

#include "remote/ListenAddress.h"

namespace padchorus {

// The program without a desktop: the engine and its MIDI ports, and the remote editor when an
// address is given. Prints one status line, runs until SIGINT or SIGTERM and returns the
// process's exit status.
int runHeadlessProgram(int argc, char** argv, const std::optional<ListenAddress>& remoteEditor);

}  // namespace padchorus
