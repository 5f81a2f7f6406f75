#pragma once

#include <string>
#include <vector>

#include "RenderTypes.h"

namespace padchorus {

// Reads a performance written one event per line:
//   <t> on <channel> <note> <velocity> [device]
//   <t> off <channel> <note> [velocity] [device]
//   <t> cc <channel> <controller> <value> [device]
//   <t> pressure <channel> <value> [device]
//   <t> polytouch <channel> <note> <value> [device]
//   <t> pad <controllerIndex> <padIndex>
//   <t> panic
//   <t> config <file>     a configuration document laid over the current one, as a save is
// Blank lines and lines starting with '#' are skipped; a device name holding spaces is written
// in double quotes, and "-" names the program's own port. Throws InputError naming `fileName`
// and the line for the first bad line.
std::vector<InputEvent> readEventText(const std::string& text, const std::string& fileName);

// One line per sent message, in send order: "<t> on <channel> <note> <velocity> <device>" and
// the same for off, cc and pressure; the default output is written as "-".
std::string writeEventText(const Rendering& rendering);

// The device field as both formats write it: "-" for the default port, quoted when it holds
// spaces or tabs.
std::string formatDeviceName(const std::string& name);

}  // namespace padchorus
