#pragma once

#include <functional>
#include <string>

#include "Config.h"
#include "ConfigChangeResult.h"
#include "ConfigTarget.h"

namespace padchorus {

// The configuration in use as the editor changes it, with its file and the presets made from
// it. A change is read over a copy of the configuration in use and checked, then handed to the
// target, then written to disk; on a failed write the file keeps the last good configuration.
// Parsing and file writing stay outside the engine lock: only the target's swap takes it.
//
// Message thread only, like the target. The preset list, deleting a preset and its
// description need no configuration and are the preset library's own (PresetLibrary.h).
class ConfigSession {
public:
    using SaveFailedCallback = std::function<void(const std::string& error)>;

    explicit ConfigSession(ConfigTarget& target);

    // Called, besides the result, whenever a configuration could not be written to disk, and
    // when a reset could not remove the file.
    void setOnSaveFailed(SaveFailedCallback callback);

    // The configuration in use as a JSON document.
    std::string json() const;
    // The text is laid over a copy of the configuration in use, so that keys it leaves out
    // keep their values exactly as before; a text that cannot be read changes nothing.
    ConfigChangeResult applyJson(const std::string& text);
    // The defaults in use and the file removed; returns the JSON document of the defaults.
    std::string reset();

    // Stores the configuration in use as the preset.
    bool savePreset(const std::string& name, const std::string& description);
    // A preset is applied exactly like a configuration from the page, file included.
    ConfigChangeResult loadPreset(const std::string& name);

private:
    ConfigChangeResult saveAfterChange(const Config& applied);
    void reportSaveFailure(const std::string& error);

    ConfigTarget& target_;
    SaveFailedCallback onSaveFailed_;
};

}  // namespace padchorus
