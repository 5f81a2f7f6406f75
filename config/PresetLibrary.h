#pragma once

#include <QString>
#include <functional>
#include <string>

#include "Config.h"

// Named snapshots of the configuration, one "<name>.json" file each in the presets folder:
// the configuration document plus a trailing "_meta" object {savedAt, description},
// pretty-printed with CRLF line ends. Every operation reports failure only by its result.
//
// For the caller (the engine host), all on the message thread, one at a time:
// - savePreset reads the Config: hold the engine lock for the call, or pass a copy taken
//   under the lock so the file is written outside it.
// - loadPreset reads the file outside the lock and hands its text to applyText, which must
//   take the engine lock, readConfigJson the text over the live Config (returning false,
//   with nothing changed, when that fails), rebuild the engine (panic, clear the chord set,
//   looper, core, bass voices), saveConfigFile, and return true.
// - listPresets, deletePreset and updatePresetDescription touch no engine state.
//
// A name is used unchanged as the file's base name. Names that could reach outside the
// presets folder (empty, ".", "..", or holding '/' or a zero character) are refused.
namespace padchorus {

bool isValidPresetName(const QString& name);

// The preset list for the page: a JSON array of {name, savedAt, description}, in the order
// the folder lists the files; a file that is not a readable preset is listed with savedAt 0
// and an empty description.
std::string listPresets();

bool savePreset(const QString& name, const QString& description, const Config& config);

bool loadPreset(const QString& name, const std::function<bool(const std::string&)>& applyText);

bool deletePreset(const QString& name);

// Sets _meta.description, keeping every other key and its place.
bool updatePresetDescription(const QString& name, const QString& description);

}  // namespace padchorus
