#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "Config.h"

// The configuration file: loading at start, saving after every applied change, reset, and
// the text transfers of export and import.
//
// None of this takes the engine lock or should be called under it: parsing, printing and file
// writing are slow next to a MIDI cycle. Everything runs on the message thread, on a Config
// that no other thread changes during the call: the engine host changes its configuration
// only on the message thread (a copy is read, then swapped in under a short lock), so it
// passes its own record or that copy.
// - loadConfigAtStart runs before MIDI input and the timer start; show the load-error alert
//   (configLoadAlert) on the message thread when it says so.
// - A change from the page: readConfigJson over a copy of the configuration in use, swap the
//   copy in and rebuild the engine, then saveConfigFile with that copy.
// - A reset: deleteConfigFile first, then the defaults are swapped in; nothing is written
//   until the next change.
// - Export and import are plain file transfers (writeTextFileSafely, readTextFile) that touch
//   no engine state; an imported text goes through the same path as a configuration set from
//   the page.
namespace padchorus {

enum class ConfigLoadResult : uint8_t {
    NoFile,      // first start: defaults in force, nothing written
    Loaded,      // the file was read over the defaults
    LoadFailed,  // empty, unreadable or not JSON: defaults in force, file left alone but
                 // copied beside it first (unreadableConfigCopyPath); alert
};

ConfigLoadResult loadConfigAtStart(Config& config);

// The configuration as compact JSON; every configuration has its document.
std::string getConfigJson(const Config& config);

// Writes the configuration file, creating its folder. Returns false (old file kept) when the
// folder or file cannot be written completely (permissions, a full disk, a size limit).
bool saveConfigFile(const Config& config);

// True when no configuration file remains (also when there was none).
bool deleteConfigFile();

struct ConfigLoadAlert {
    QString title;
    QString text;
    QString button;
};

// The warning shown once when loadConfigAtStart returns LoadFailed; names the real path.
ConfigLoadAlert configLoadAlert();

// The copy kept of the configuration file as it is now ("config.json.unreadable", numbered
// when an earlier copy holds something else); empty when there is none.
QString unreadableConfigCopyPath();

}  // namespace padchorus
