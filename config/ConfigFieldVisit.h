#pragma once

#include "Config.h"

namespace padchorus {

// One row of a field table as the code that walks the table sees it.
struct FieldInfo {
    const char* key;
    int64_t lo;
    int64_t hi;
    Io io;
    Sound sound;
};

struct ListInfo {
    const char* key;
    const char* countKey;
    int capacity;
    WhenMissing missing;
    Sound sound;
    ListContext context;
};

// Fields<Record>::visit(visitor) walks a record's table in the document's order, calling
//   visitor.field(rule::X{}, FieldInfo, &Record::member, readerDefault)
//       readerDefault(record, listContext) gives the row's reader default;
//   visitor.list(ListInfo, &Record::elements, &Record::count, readsAndWrites)
//       readsAndWrites(record) says whether the list is read and written at all.
// The reader, the writer, the test comparison and the engine's change check are visitors, so
// none of them names a field.
template <typename Record>
struct Fields;

#define PADCHORUS_VISIT_FIELD(key, type, readRule, lo, hi, model, reader, io, sound, page)       \
    visitor.field(rule::readRule{}, FieldInfo{#key, lo, hi, Io::io, Sound::sound}, &Record::key, \
                  []([[maybe_unused]] const Record& record,                                      \
                     [[maybe_unused]] const ListContext& list) { return reader; });
#define PADCHORUS_VISIT_LIST(key, Element, Count, countKey, capacity, missing, when, sound, \
                             context)                                                       \
    visitor.list(ListInfo{#key, #countKey, capacity, WhenMissing::missing, Sound::sound,    \
                          ListContext context},                                             \
                 &Record::key, &Record::countKey,                                           \
                 []([[maybe_unused]] const Record& record) { return static_cast<bool>(when); });
#define PADCHORUS_FIELDS_OF(RecordType, TABLE)                 \
    template <>                                                \
    struct Fields<RecordType> {                                \
        using Record = RecordType;                             \
        template <typename Visitor>                            \
        static void visit(Visitor& visitor) {                  \
            TABLE(PADCHORUS_VISIT_FIELD, PADCHORUS_VISIT_LIST) \
        }                                                      \
    };

PADCHORUS_FIELDS_OF(PadConfig, PADCHORUS_PAD_FIELDS)
PADCHORUS_FIELDS_OF(Connection, PADCHORUS_CONNECTION_FIELDS)
PADCHORUS_FIELDS_OF(CCRoute, PADCHORUS_CC_ROUTE_FIELDS)
PADCHORUS_FIELDS_OF(NoteToCCRule, PADCHORUS_NOTE_TO_CC_RULE_FIELDS)
PADCHORUS_FIELDS_OF(CCToNoteRule, PADCHORUS_CC_TO_NOTE_RULE_FIELDS)
PADCHORUS_FIELDS_OF(ControllerConfig, PADCHORUS_CONTROLLER_FIELDS)
PADCHORUS_FIELDS_OF(NoteMapEntry, PADCHORUS_NOTE_MAP_ENTRY_FIELDS)
PADCHORUS_FIELDS_OF(NoteMap, PADCHORUS_NOTE_MAP_FIELDS)
PADCHORUS_FIELDS_OF(LooperControl, PADCHORUS_LOOPER_CONTROL_FIELDS)
PADCHORUS_FIELDS_OF(Config, PADCHORUS_CONFIG_FIELDS)

#undef PADCHORUS_VISIT_FIELD
#undef PADCHORUS_VISIT_LIST
#undef PADCHORUS_FIELDS_OF

// The entries of a list that are meaningful: a count outside 0..capacity is clamped.
template <typename Count>
int countedEntries(Count count, int capacity) {
    const int asInt = static_cast<int>(count);
    return asInt < 0 ? 0 : (asInt > capacity ? capacity : asInt);
}

}  // namespace padchorus
