#pragma once

#include <functional>
#include <string>

#include "config/Config.h"

namespace padchorus::storage {

// The engine's persistence in one place: the configuration document, its file and the
// preset library, in plain strings so that the host's MIDI code needs no Qt file classes.
// Message thread only; none of these touch engine state beyond the Config they are given.

// False when the file exists but cannot be read; the defaults then stay in force.
bool loadAtStart(Config& config);
std::string toJson(const Config& config);
// False, with config untouched, when the text is not a JSON document.
bool readJson(Config& config, const std::string& text);
// False when the file could not be written; the previous file then stays as it was.
bool saveFile(const Config& config);
bool deleteFile();
// What the user is told when saveFile or deleteFile failed; names the file.
std::string saveFailedText();
std::string deleteFailedText();

std::string listPresets();
bool savePreset(const std::string& name, const std::string& description, const Config& config);
bool loadPreset(const std::string& name, const std::function<bool(const std::string&)>& apply);
bool deletePreset(const std::string& name);
bool updatePresetDescription(const std::string& name, const std::string& description);

}  // namespace padchorus::storage
