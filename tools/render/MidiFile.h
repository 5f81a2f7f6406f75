#pragma once

#include <string>
#include <vector>

#include "RenderTypes.h"

namespace padchorus {

// Reads the channel messages of a Standard MIDI File of format 0 or 1, all tracks merged in
// time order (ties keep track order, then file order), with times in whole milliseconds after
// the file's tempo changes (120 bpm until the first one). Meta and system-exclusive events are
// skipped. Throws InputError naming `fileName` and the byte offset of the first fault.
std::vector<InputEvent> readMidiFile(const std::string& bytes, const std::string& fileName);

// True when `bytes` starts like a Standard MIDI File.
bool looksLikeMidiFile(const std::string& bytes);

// A format-1 file with one track per output port in order of first use, each named after its
// port (sends that name no device go to the "PadChorus" track), at 1000 ticks per quarter note and
// 60 bpm so that one tick is one millisecond. Bytes follow what a MIDI port would carry: data bytes
// masked to seven bits, velocities limited to 127, channels limited to 1-16.
std::string writeMidiFile(const Rendering& rendering);

}  // namespace padchorus
