#pragma once

#include "config/Config.h"

namespace padchorus {

// What a new configuration changes for the engine. Decided in one place, by the sound column
// of the configuration's field tables, so that a save of the same document, a new label or a
// note map (editor data) changes nothing audible, and the chord is forgotten only where the
// held keys lose their meaning.
struct ConfigChange {
    // Some field the engine reads differs: sounding notes end and the engine rebuilds.
    bool changesPlaying = false;
    // The chord channel, chord input device or latch mode differs: the keys held now were
    // pressed under other rules, so the chord and the latch start afresh.
    bool movesChordInput = false;
};

ConfigChange compareConfigurations(const Config& before, const Config& after);

}  // namespace padchorus
