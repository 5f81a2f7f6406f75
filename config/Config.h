#pragma once

#include <cstddef>
#include <cstdint>

#include "ConfigEnums.h"
#include "ConfigFields.h"

namespace padchorus {

// The one live configuration: plain fixed-size data the engine core reads in place on every
// MIDI event and tick, so it holds no pointers, no heap memory and nothing that can throw.
// Lists are arrays with explicit counts; records beyond a count keep stale content and are
// never read. Fields are named by their JSON keys. The members are declared by the field
// tables of ConfigFields.h, in the document's order.

constexpr uint8_t kNoNote = 255;
constexpr const char* kDefaultDeviceName = "PadChorus";

// Copies text into a fixed buffer, cut byte-wise to size - 1 bytes (a UTF-8 sequence may be
// split); the buffer always ends in a zero byte. A zero byte inside text ends it early.
void setText(char* buffer, size_t size, const char* text, size_t length);
void setText(char* buffer, size_t size, const char* text);

template <size_t N>
void setText(char (&buffer)[N], const char* text) {
    setText(buffer, N, text);
}

template <size_t N>
void setText(char (&buffer)[N], const char* text, size_t length) {
    setText(buffer, N, text, length);
}

// A record slot starts at the model default column; a constructed Config is all zero until
// resetToDefaults gives it the default configuration.
#define PADCHORUS_SLOT_FIELD(key, type, rule, lo, hi, model, reader, io, sound, page) \
    type key = model;
#define PADCHORUS_ZEROED_FIELD(key, type, rule, lo, hi, model, reader, io, sound, page) type key{};
#define PADCHORUS_LIST_MEMBERS(key, Element, Count, countKey, capacity, missing, when, sound, \
                               context)                                                       \
    Element key[capacity] = {};                                                               \
    Count countKey = 0;

struct PadConfig {
    PADCHORUS_PAD_FIELDS(PADCHORUS_SLOT_FIELD, PADCHORUS_LIST_MEMBERS)
};

struct Connection {
    PADCHORUS_CONNECTION_FIELDS(PADCHORUS_SLOT_FIELD, PADCHORUS_LIST_MEMBERS)
};

struct CCRoute {
    PADCHORUS_CC_ROUTE_FIELDS(PADCHORUS_SLOT_FIELD, PADCHORUS_LIST_MEMBERS)
};

struct NoteToCCRule {
    PADCHORUS_NOTE_TO_CC_RULE_FIELDS(PADCHORUS_SLOT_FIELD, PADCHORUS_LIST_MEMBERS)
};

struct CCToNoteRule {
    PADCHORUS_CC_TO_NOTE_RULE_FIELDS(PADCHORUS_SLOT_FIELD, PADCHORUS_LIST_MEMBERS)
};

struct ControllerConfig {
    PADCHORUS_CONTROLLER_FIELDS(PADCHORUS_SLOT_FIELD, PADCHORUS_LIST_MEMBERS)
};

struct NoteMapEntry {
    PADCHORUS_NOTE_MAP_ENTRY_FIELDS(PADCHORUS_SLOT_FIELD, PADCHORUS_LIST_MEMBERS)
};

struct NoteMap {
    PADCHORUS_NOTE_MAP_FIELDS(PADCHORUS_SLOT_FIELD, PADCHORUS_LIST_MEMBERS)
};

struct LooperControl {
    PADCHORUS_LOOPER_CONTROL_FIELDS(PADCHORUS_SLOT_FIELD, PADCHORUS_LIST_MEMBERS)
};

struct Config {
    PADCHORUS_CONFIG_FIELDS(PADCHORUS_ZEROED_FIELD, PADCHORUS_LIST_MEMBERS)

    // Replaces the whole value with the default configuration: the global defaults and the
    // two starter controllers "Strumming Keyboard" and "Generic eDrums".
    void resetToDefaults();
};

#undef PADCHORUS_SLOT_FIELD
#undef PADCHORUS_ZEROED_FIELD
#undef PADCHORUS_LIST_MEMBERS

// Takes the slot at controllerCount and sets the fields a new controller starts with; the
// slot's other fields keep what they held. Returns nullptr when all slots are in use.
ControllerConfig* addController(Config& config, const char* name, uint8_t inputChannel,
                                uint8_t outputChannel, DurationMode durationMode,
                                MappingMode mappingMode, uint8_t zoneCC);

// Takes the slot at padCount; minVelocity keeps the slot's value. Returns nullptr, changing
// nothing, when the controller already has kMaxPads pads.
PadConfig* addPad(ControllerConfig& controller, const char* name, uint8_t note, PadAction action,
                  uint8_t position, uint8_t alternate);

inline bool isBassPad(const PadConfig& pad) {
    return isBassPadAction(pad.action);
}

// Whether the controller gets a bass voice.
bool hasBassPad(const ControllerConfig& controller);

}  // namespace padchorus
