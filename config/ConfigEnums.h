#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace padchorus {

// Every enumeration is stored in the model as an 8-bit code and carried in JSON as the
// enumerator's own spelling, so the enumerators are named exactly like their JSON strings.

enum class DurationMode : uint8_t { PASSTHROUGH = 0, GATE = 1, EXPRESSIVE = 2 };

enum class MappingMode : uint8_t { DRUM_MAP = 0, KEYBOARD_MAP = 1 };

enum class ActionCategory : uint8_t {
    PADCHORUS = 0,
    NOTE_REMAP = 1,
    CC_STRUM = 2,
    CHORD_MIRROR = 3,
    CC_ROUTER = 4,
    CHORD_CTRL = 5,
    NOTE_CC_CONVERT = 6,
};

enum class AftertouchMode : uint8_t { OFF = 0, CHORD_CHANNEL = 1, OUTPUT_CHANNEL = 2 };

enum class OctaveShift : int8_t { NONE = 0, UP_1 = 1, UP_2 = 2, DOWN_1 = -1, DOWN_2 = -2 };

enum class ChordLoopMode : uint8_t { OUTPUT = 0, INPUT = 1, BOTH = 2 };

enum class LooperAction : uint8_t {
    RECORD_TOGGLE = 0,
    STOP = 1,
    CLEAR = 2,
    UNDO = 3,
    TRANSPOSE_TOGGLE = 4,
    PANIC = 5,
    FRIPPERTRONICS_TOGGLE = 6,
    NONE = 255,
};

// Lower case on purpose: these are the strings the editor page stores.
enum class NoteMapRole : uint8_t { input = 0, output = 1, both = 2 };

enum class PadAction : uint8_t {
    POSITION = 0,
    PLAY_ALL,
    UPSTROKE_ALL,
    DOWNSTROKE_ALL,
    UP,
    DOWN,
    RANDOM,
    VELOCITY_STRUM,
    BASS_ROOT,
    BASS_ROOT_FIFTH,
    BASS_WALKING_DIATONIC,
    BASS_WALKING_CHROMATIC,
    BASS_PEDAL,
    BASS_NONE,
    BASS_VELOCITY_POSITION,
    BASS_WALKING_THIRDS_DIATONIC,
    BASS_WALKING_THIRDS_CHROMATIC,
    BASS_WALKING_PHRASE_DIATONIC,
    BASS_WALKING_PHRASE_CHROMATIC,
    BASS_APPROACH,
    PANIC,
    CHORD_BYPASS,
    CHORD_POWER,
    CHORD_MAJOR,
    CHORD_MINOR,
    CHORD_SUS2,
    CHORD_SUS4,
    CHORD_DOM7,
    CHORD_MIN7,
    CHORD_MAJ7,
    CHORD_DIM,
    CHORD_AUG,
    CHORD_DIM7,
    CHORD_ADD9,
    CHORD_MAJ6,
    CHORD_MIN6,
    CHORD_HALFDIM,
    CHORD_QUARTAL,
    CHORD_ITER1_UP,
    CHORD_ITER1_DOWN,
    CHORD_ITER2_UP,
    CHORD_ITER2_DOWN,
    CHORD_ITER3_UP,
    CHORD_ITER3_DOWN,
    CHORD_ITER4_UP,
    CHORD_ITER4_DOWN,
};

constexpr size_t kDurationModeCount = 3;
constexpr size_t kMappingModeCount = 2;
constexpr size_t kActionCategoryCount = 7;
constexpr size_t kAftertouchModeCount = 3;
constexpr size_t kOctaveShiftCount = 5;
constexpr size_t kChordLoopModeCount = 3;
constexpr size_t kLooperActionCount = 8;
constexpr size_t kNoteMapRoleCount = 3;
constexpr size_t kPadActionCount = 46;

static_assert(static_cast<size_t>(PadAction::CHORD_ITER4_DOWN) + 1 == kPadActionCount,
              "PadAction codes must run 0..45 without gaps");

// A bass pad gets a bass voice: every BASS_ action from BASS_ROOT to
// BASS_WALKING_PHRASE_CHROMATIC except BASS_NONE. BASS_APPROACH is not one of them because
// the JSON reader turns it into BASS_ROOT.
constexpr bool isBassPadAction(PadAction action) {
    return action >= PadAction::BASS_ROOT && action <= PadAction::BASS_WALKING_PHRASE_CHROMATIC &&
           action != PadAction::BASS_NONE;
}

template <typename Enum>
struct EnumName {
    Enum code;
    const char* name;
};

// EnumNames<Enum>::table lists every code with its JSON string; EnumNames<Enum>::fallback is
// what an unknown string reads as and how a code outside the enumeration is written.
template <typename Enum>
struct EnumNames;

#define PADCHORUS_ENUM_NAMES(Enum, Fallback, Count, ...)               \
    template <>                                                        \
    struct EnumNames<Enum> {                                           \
        static constexpr EnumName<Enum> table[] = {__VA_ARGS__};       \
        static constexpr Enum fallback = Enum::Fallback;               \
        static_assert(sizeof(table) / sizeof(table[0]) == Count,       \
                      #Enum " name table must list every enumerator"); \
    }

PADCHORUS_ENUM_NAMES(DurationMode, PASSTHROUGH, kDurationModeCount,
                     {DurationMode::PASSTHROUGH, "PASSTHROUGH"}, {DurationMode::GATE, "GATE"},
                     {DurationMode::EXPRESSIVE, "EXPRESSIVE"});

PADCHORUS_ENUM_NAMES(MappingMode, DRUM_MAP, kMappingModeCount, {MappingMode::DRUM_MAP, "DRUM_MAP"},
                     {MappingMode::KEYBOARD_MAP, "KEYBOARD_MAP"});

PADCHORUS_ENUM_NAMES(ActionCategory, PADCHORUS, kActionCategoryCount,
                     {ActionCategory::PADCHORUS, "PADCHORUS"},
                     {ActionCategory::NOTE_REMAP, "NOTE_REMAP"},
                     {ActionCategory::CC_STRUM, "CC_STRUM"},
                     {ActionCategory::CHORD_MIRROR, "CHORD_MIRROR"},
                     {ActionCategory::CC_ROUTER, "CC_ROUTER"},
                     {ActionCategory::CHORD_CTRL, "CHORD_CTRL"},
                     {ActionCategory::NOTE_CC_CONVERT, "NOTE_CC_CONVERT"});

PADCHORUS_ENUM_NAMES(AftertouchMode, OFF, kAftertouchModeCount, {AftertouchMode::OFF, "OFF"},
                     {AftertouchMode::CHORD_CHANNEL, "CHORD_CHANNEL"},
                     {AftertouchMode::OUTPUT_CHANNEL, "OUTPUT_CHANNEL"});

PADCHORUS_ENUM_NAMES(OctaveShift, NONE, kOctaveShiftCount, {OctaveShift::NONE, "NONE"},
                     {OctaveShift::UP_1, "UP_1"}, {OctaveShift::UP_2, "UP_2"},
                     {OctaveShift::DOWN_1, "DOWN_1"}, {OctaveShift::DOWN_2, "DOWN_2"});

PADCHORUS_ENUM_NAMES(ChordLoopMode, OUTPUT, kChordLoopModeCount, {ChordLoopMode::OUTPUT, "OUTPUT"},
                     {ChordLoopMode::INPUT, "INPUT"}, {ChordLoopMode::BOTH, "BOTH"});

PADCHORUS_ENUM_NAMES(LooperAction, RECORD_TOGGLE, kLooperActionCount,
                     {LooperAction::RECORD_TOGGLE, "RECORD_TOGGLE"}, {LooperAction::STOP, "STOP"},
                     {LooperAction::CLEAR, "CLEAR"}, {LooperAction::UNDO, "UNDO"},
                     {LooperAction::TRANSPOSE_TOGGLE, "TRANSPOSE_TOGGLE"},
                     {LooperAction::PANIC, "PANIC"},
                     {LooperAction::FRIPPERTRONICS_TOGGLE, "FRIPPERTRONICS_TOGGLE"},
                     {LooperAction::NONE, "NONE"});

PADCHORUS_ENUM_NAMES(NoteMapRole, both, kNoteMapRoleCount, {NoteMapRole::input, "input"},
                     {NoteMapRole::output, "output"}, {NoteMapRole::both, "both"});

PADCHORUS_ENUM_NAMES(
    PadAction, POSITION, kPadActionCount, {PadAction::POSITION, "POSITION"},
    {PadAction::PLAY_ALL, "PLAY_ALL"}, {PadAction::UPSTROKE_ALL, "UPSTROKE_ALL"},
    {PadAction::DOWNSTROKE_ALL, "DOWNSTROKE_ALL"}, {PadAction::UP, "UP"}, {PadAction::DOWN, "DOWN"},
    {PadAction::RANDOM, "RANDOM"}, {PadAction::VELOCITY_STRUM, "VELOCITY_STRUM"},
    {PadAction::BASS_ROOT, "BASS_ROOT"}, {PadAction::BASS_ROOT_FIFTH, "BASS_ROOT_FIFTH"},
    {PadAction::BASS_WALKING_DIATONIC, "BASS_WALKING_DIATONIC"},
    {PadAction::BASS_WALKING_CHROMATIC, "BASS_WALKING_CHROMATIC"},
    {PadAction::BASS_PEDAL, "BASS_PEDAL"}, {PadAction::BASS_NONE, "BASS_NONE"},
    {PadAction::BASS_VELOCITY_POSITION, "BASS_VELOCITY_POSITION"},
    {PadAction::BASS_WALKING_THIRDS_DIATONIC, "BASS_WALKING_THIRDS_DIATONIC"},
    {PadAction::BASS_WALKING_THIRDS_CHROMATIC, "BASS_WALKING_THIRDS_CHROMATIC"},
    {PadAction::BASS_WALKING_PHRASE_DIATONIC, "BASS_WALKING_PHRASE_DIATONIC"},
    {PadAction::BASS_WALKING_PHRASE_CHROMATIC, "BASS_WALKING_PHRASE_CHROMATIC"},
    {PadAction::BASS_APPROACH, "BASS_APPROACH"}, {PadAction::PANIC, "PANIC"},
    {PadAction::CHORD_BYPASS, "CHORD_BYPASS"}, {PadAction::CHORD_POWER, "CHORD_POWER"},
    {PadAction::CHORD_MAJOR, "CHORD_MAJOR"}, {PadAction::CHORD_MINOR, "CHORD_MINOR"},
    {PadAction::CHORD_SUS2, "CHORD_SUS2"}, {PadAction::CHORD_SUS4, "CHORD_SUS4"},
    {PadAction::CHORD_DOM7, "CHORD_DOM7"}, {PadAction::CHORD_MIN7, "CHORD_MIN7"},
    {PadAction::CHORD_MAJ7, "CHORD_MAJ7"}, {PadAction::CHORD_DIM, "CHORD_DIM"},
    {PadAction::CHORD_AUG, "CHORD_AUG"}, {PadAction::CHORD_DIM7, "CHORD_DIM7"},
    {PadAction::CHORD_ADD9, "CHORD_ADD9"}, {PadAction::CHORD_MAJ6, "CHORD_MAJ6"},
    {PadAction::CHORD_MIN6, "CHORD_MIN6"}, {PadAction::CHORD_HALFDIM, "CHORD_HALFDIM"},
    {PadAction::CHORD_QUARTAL, "CHORD_QUARTAL"}, {PadAction::CHORD_ITER1_UP, "CHORD_ITER1_UP"},
    {PadAction::CHORD_ITER1_DOWN, "CHORD_ITER1_DOWN"},
    {PadAction::CHORD_ITER2_UP, "CHORD_ITER2_UP"},
    {PadAction::CHORD_ITER2_DOWN, "CHORD_ITER2_DOWN"},
    {PadAction::CHORD_ITER3_UP, "CHORD_ITER3_UP"},
    {PadAction::CHORD_ITER3_DOWN, "CHORD_ITER3_DOWN"},
    {PadAction::CHORD_ITER4_UP, "CHORD_ITER4_UP"},
    {PadAction::CHORD_ITER4_DOWN, "CHORD_ITER4_DOWN"});

#undef PADCHORUS_ENUM_NAMES

// The JSON string of a code; a code outside the enumeration gives the fallback's string.
template <typename Enum>
const char* enumToString(Enum code) {
    for (const EnumName<Enum>& entry : EnumNames<Enum>::table) {
        if (entry.code == code) return entry.name;
    }
    return enumToString(EnumNames<Enum>::fallback);
}

// Exact, case-sensitive lookup; false leaves code untouched.
template <typename Enum>
bool enumFromString(std::string_view text, Enum& code) {
    for (const EnumName<Enum>& entry : EnumNames<Enum>::table) {
        if (text == entry.name) {
            code = entry.code;
            return true;
        }
    }
    return false;
}

// Lookup that reads every unknown string as the fallback.
template <typename Enum>
Enum enumFromStringOrFallback(std::string_view text) {
    Enum code = EnumNames<Enum>::fallback;
    enumFromString(text, code);
    return code;
}

}  // namespace padchorus
