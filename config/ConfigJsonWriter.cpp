#include <cstring>
#include <string>
#include <type_traits>

#include "ConfigFieldVisit.h"
#include "ConfigJson.h"
#include "ConfigJsonDocument.h"

namespace padchorus {

namespace {

// The text of a full model is about 370 KB; reserving a generous guess from the table counts
// spares most regrowth copies without computing the size exactly.
size_t expectedDocumentSize(const Config& config) {
    size_t size = 2048 + 160 * static_cast<size_t>(config.looperControlCount) +
                  160 * static_cast<size_t>(config.looperDoubleTapCount);
    for (int i = 0; i < config.controllerCount && i < kMaxControllers; ++i) {
        const ControllerConfig& controller = config.controllers[i];
        size += 2048 + 48 * static_cast<size_t>(controller.connectionCount) +
                320 * static_cast<size_t>(controller.padCount > 0 ? controller.padCount : 0);
    }
    for (int i = 0; i < config.noteMapCount && i < kMaxNoteMaps; ++i) {
        size += 128 + 160 * static_cast<size_t>(config.noteMaps[i].entryCount);
    }
    return size;
}

template <typename Record>
void writeRecord(JsonTextWriter& out, const Record& record);

void writeValue(JsonTextWriter& out, bool value) {
    out.boolean(value);
}

template <typename Number, std::enable_if_t<std::is_integral_v<Number>, int> = 0>
void writeValue(JsonTextWriter& out, Number value) {
    out.integer(value);
}

template <typename Enum, std::enable_if_t<std::is_enum_v<Enum>, int> = 0>
void writeValue(JsonTextWriter& out, Enum code) {
    out.plainString(enumToString(code));
}

template <size_t N>
void writeValue(JsonTextWriter& out, const char (&text)[N]) {
    out.string(text, strnlen(text, N));
}

void writeValue(JsonTextWriter& out, const ZoneThresholds& thresholds) {
    out.beginArray();
    for (uint8_t threshold : thresholds) out.integer(threshold);
    out.endArray();
}

// Writes a record's keys by its field table. Each list is an array of exactly its count of
// objects, present even when empty, unless the table says the record does not carry it.
template <typename Record>
class RecordWriter {
public:
    RecordWriter(JsonTextWriter& out, const Record& record) : out_(out), record_(record) {}

    template <typename Rule, typename Field, typename Default>
    void field(Rule, const FieldInfo& info, Field Record::*member, Default) {
        if (info.io == Io::ReadOnly) return;
        out_.key(info.key);
        writeValue(out_, record_.*member);
    }

    template <typename Element, size_t Capacity, typename Count, typename When>
    void list(const ListInfo& info, Element (Record::*elements)[Capacity], Count Record::*count,
              When readsAndWrites) {
        if (!readsAndWrites(record_)) return;
        out_.key(info.key);
        out_.beginArray();
        const int written = countedEntries(record_.*count, static_cast<int>(Capacity));
        for (int i = 0; i < written; ++i) writeRecord(out_, (record_.*elements)[i]);
        out_.endArray();
    }

private:
    JsonTextWriter& out_;
    const Record& record_;
};

template <typename Record>
void writeRecord(JsonTextWriter& out, const Record& record) {
    out.beginObject();
    RecordWriter<Record> writer(out, record);
    Fields<Record>::visit(writer);
    out.endObject();
}

// Bass note lengths are read back only from the top-level "bass" object, which also applies
// them to every bass player; without it a restart would reset them to 500 and 5000 ms. The
// object carries no "enabled" so that no reader turns it into a legacy bass controller.
void writeBassNoteLengths(JsonTextWriter& out, const Config& config) {
    for (int i = 0; i < config.controllerCount && i < kMaxControllers; ++i) {
        const ControllerConfig& controller = config.controllers[i];
        if (!hasBassPad(controller)) continue;
        out.key("bass");
        out.beginObject();
        out.key("noteDurationMs");
        out.integer(controller.bassNoteDurationMs);
        out.key("pedalDurationMs");
        out.integer(controller.bassPedalDurationMs);
        out.endObject();
        return;
    }
}

}  // namespace

JsonTextWriter configDocumentWriter(int indent, const Config& config) {
    JsonTextWriter out(indent, expectedDocumentSize(config) * (indent > 0 ? 2 : 1));
    out.beginObject();
    RecordWriter<Config> writer(out, config);
    Fields<Config>::visit(writer);
    writeBassNoteLengths(out, config);
    return out;
}

std::string writeConfigJson(const Config& config) {
    JsonTextWriter out = configDocumentWriter(0, config);
    out.endObject();
    return out.take();
}

std::string writeConfigFileJson(const Config& config) {
    JsonTextWriter out = configDocumentWriter(kConfigFileIndent, config);
    out.endObject();
    std::string text = out.take();
    text += '\n';
    return text;
}

}  // namespace padchorus
