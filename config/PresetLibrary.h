#pragma once

#include <QString>
#include <functional>
#include <string>

#include "Config.h"

// Named snapshots of the configuration, one "<name>.json" file each in the presets folder:
// the configuration document plus a trailing "_meta" object {savedAt, description},
// pretty-printed with CRLF line ends. Every operation reports failure only by its result.
//
// For the caller (ConfigSession, and the bridge for the list, deletes and descriptions), all on
// the message thread, one at a time and outside the engine lock (these read and write files):
// - savePreset reads the Config it is given; the session passes the configuration in use,
//   which only the message thread changes, so no other thread changes it during the call.
// - loadPreset reads the file and hands its text to applyText, which applies it as a
//   configuration from the page is applied (read over a copy, swapped in under the lock, the
//   engine rebuilt, the configuration file saved) and returns false, with nothing changed,
//   when the text cannot be read.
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
