#pragma once

#include <QString>

namespace padchorus {

// Where the configuration lives: $XDG_CONFIG_HOME/PadChorus (usually ~/.config/PadChorus),
// holding config.json and the presets/ folder. Looked up on every call, so a changed
// environment (as in tests) takes effect at once.
QString configFolderPath();
QString configFilePath();
QString presetsFolderPath();

// The path as a user would type it: the home folder written as "~".
QString homeRelativePath(const QString& path);

// File names the export dialogs propose, in the Documents folder.
inline const char* const kConfigExportFileName = "padchorus-config.json";
inline const char* const kNoteMapExportFileName = "padchorus-map.json";

}  // namespace padchorus
