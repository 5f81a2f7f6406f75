#include <cstring>

#include "ConfigFieldVisit.h"
#include "ConfigJson.h"
#include "JsonFields.h"
#include "JsonParse.h"

namespace padchorus {

namespace {

using namespace jsonfields;

constexpr uint8_t kApproachThresholdOfLegacyApproach = 64;
constexpr uint16_t kDefaultBassNoteDurationMs = 500;
constexpr uint16_t kDefaultBassPedalDurationMs = 5000;

template <typename Record>
void readRecord(const Json& element, Record& record, const ListContext& context);

// Reads the members of one JSON value into a record by its field table. The value may be
// anything: a non-object simply has every key missing.
template <typename Record>
class RecordReader {
public:
    RecordReader(const Json& element, Record& record, const ListContext& context)
        : element_(element), record_(record), context_(context) {}

    template <typename Field, typename Default>
    void field(rule::Keep, const FieldInfo& info, Field Record::*slot, Default) {
        keep(element_, info.key, record_.*slot, info.lo, info.hi);
    }

    template <typename Field, typename Default>
    void field(rule::Ranged, const FieldInfo& info, Field Record::*slot, Default readerDefault) {
        record_.*slot = ranged(element_, info.key, info.lo, info.hi,
                               static_cast<Field>(readerDefault(record_, context_)));
    }

    template <typename Default>
    void field(rule::Wrapped, const FieldInfo& info, uint8_t Record::*slot, Default readerDefault) {
        record_.*slot =
            wrapped(element_, info.key, static_cast<uint8_t>(readerDefault(record_, context_)));
    }

    template <typename Default>
    void field(rule::Flag, const FieldInfo& info, bool Record::*slot, Default readerDefault) {
        record_.*slot = flag(element_, info.key, readerDefault(record_, context_));
    }

    template <size_t N, typename Default>
    void field(rule::Text, const FieldInfo& info, char (Record::*slot)[N], Default readerDefault) {
        text(element_, info.key, record_.*slot, readerDefault(record_, context_));
    }

    template <typename Enum, typename Default>
    void field(rule::Named, const FieldInfo& info, Enum Record::*slot, Default readerDefault) {
        record_.*slot = name(element_, info.key, readerDefault(record_, context_));
    }

    template <typename Default>
    void field(rule::Thresholds, const FieldInfo& info, ZoneThresholds Record::*slot,
               Default readerDefault) {
        ZoneThresholds& thresholds = record_.*slot;
        std::memcpy(thresholds, readerDefault(record_, context_), sizeof thresholds);
        const Json* array = member(element_, info.key);
        if (array == nullptr || !array->is_array()) return;
        for (size_t i = 0; i < array->size() && i < kZoneThresholdCount; ++i) {
            thresholds[i] = looseByte((*array)[i]);
        }
    }

    template <size_t N, typename Default>
    void field(rule::MapNameOrLegacy, const FieldInfo& info, char (Record::*slot)[N],
               Default readerDefault) {
        if (!textIfString(element_, info.key, record_.*slot, N) &&
            !textIfString(element_, "noteMapName", record_.*slot, N)) {
            setText(record_.*slot, readerDefault(record_, context_));
        }
    }

    template <typename Default>
    void field(rule::ProbabilityOrSkipPct, const FieldInfo& info, uint8_t Record::*slot, Default) {
        std::optional<int32_t> given = integerWithin(element_, info.key, info.lo, info.hi);
        record_.*slot = given ? static_cast<uint8_t>(*given) : wrapped(element_, "skipPct", 0);
    }

    // Every element, even one that is not an object, becomes one entry; elements beyond the
    // capacity are dropped.
    template <typename Element, size_t Capacity, typename Count, typename When>
    void list(const ListInfo& info, Element (Record::*elements)[Capacity], Count Record::*count,
              When readsAndWrites) {
        if (!readsAndWrites(record_)) {
            record_.*count = 0;
            return;
        }
        const Json* array = member(element_, info.key);
        if (array == nullptr || !array->is_array()) {
            if (info.missing == WhenMissing::EmptyList) record_.*count = 0;
            return;
        }
        int read = 0;
        for (const Json& item : *array) {
            if (read == static_cast<int>(Capacity)) break;
            readRecord(item, (record_.*elements)[read++], info.context);
        }
        record_.*count = static_cast<Count>(read);
    }

private:
    const Json& element_;
    Record& record_;
    const ListContext& context_;
};

// What a record's table cannot say: the conversions of older documents, run once the
// record's own keys are read.
template <typename Record>
void afterReading(const Json&, Record&) {}

void afterReading(const Json&, PadConfig& pad) {
    if (pad.action == PadAction::BASS_APPROACH) {
        pad.action = PadAction::BASS_ROOT;
        pad.approachThreshold = kApproachThresholdOfLegacyApproach;
    }
}

// Older documents kept one octave for all bass pads on the controller itself.
void afterReading(const Json& element, ControllerConfig& controller) {
    int8_t bassOctave = rangedI8(element, "bassOctave", 0);
    if (bassOctave != -2 && bassOctave != -1 && bassOctave != 1) return;
    for (int i = 0; i < controller.padCount; ++i) {
        PadConfig& pad = controller.pads[i];
        if (isBassPad(pad) && pad.octave == OctaveShift::NONE) {
            pad.octave = static_cast<OctaveShift>(bassOctave);
        }
    }
}

// Older documents described a single bass player at the top level; it becomes a controller.
void addLegacyBassController(const Json& root, Config& config) {
    const Json* bass = member(root, "bass");
    if (bass == nullptr || !bass->is_object()) return;
    const Json* enabled = member(*bass, "enabled");
    if (enabled == nullptr || !enabled->is_boolean() || !enabled->get<bool>()) return;
    if (config.controllerCount < 0 || config.controllerCount >= kMaxControllers) return;
    ControllerConfig& controller = config.controllers[config.controllerCount];
    controller = ControllerConfig();
    setText(controller.name, "Bass");
    controller.inputChannel = config.controllerCount == 0 ? 2 : config.controllers[0].inputChannel;
    controller.outputChannel = rangedU8(*bass, "outputChannel", 4);
    controller.actionCategory = ActionCategory::PADCHORUS;
    controller.enabled = true;
    controller.bassNoteDurationMs = rangedU16(*bass, "noteDurationMs", kDefaultBassNoteDurationMs);
    controller.bassPedalDurationMs =
        rangedU16(*bass, "pedalDurationMs", kDefaultBassPedalDurationMs);
    controller.padCount = 0;
    ++config.controllerCount;
}

// The bass note lengths travel in the top-level "bass" object, one pair for every bass player.
void applyBassNoteLengths(const Json& root, Config& config) {
    const Json noBass;
    const Json* bass = member(root, "bass");
    const Json& lengths = bass != nullptr ? *bass : noBass;
    uint16_t noteDurationMs = rangedU16(lengths, "noteDurationMs", kDefaultBassNoteDurationMs);
    uint16_t pedalDurationMs = rangedU16(lengths, "pedalDurationMs", kDefaultBassPedalDurationMs);
    for (int i = 0; i < config.controllerCount && i < kMaxControllers; ++i) {
        ControllerConfig& controller = config.controllers[i];
        if (!hasBassPad(controller)) continue;
        controller.bassNoteDurationMs = noteDurationMs;
        controller.bassPedalDurationMs = pedalDurationMs;
    }
}

void afterReading(const Json& root, Config& config) {
    addLegacyBassController(root, config);
    applyBassNoteLengths(root, config);
}

// After every afterReading overload, so that the record's own one is chosen.
template <typename Record>
void readRecord(const Json& element, Record& record, const ListContext& context) {
    RecordReader<Record> reader(element, record, context);
    Fields<Record>::visit(reader);
    afterReading(element, record);
}

}  // namespace

bool readConfigJson(Config& config, const char* text, size_t length) {
    Json document;
    if (!parseJsonValue(text, length, kConfigNestingLimit, document)) return false;
    readRecord(document, config, ListContext{});
    return true;
}

bool readConfigJson(Config& config, const char* text) {
    return readConfigJson(config, text, text != nullptr ? std::strlen(text) : 0);
}

}  // namespace padchorus
