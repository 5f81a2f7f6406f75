#include "ConfigChange.h"

#include <cstring>

#include "config/ConfigFieldVisit.h"

namespace padchorus {

namespace {

template <typename Field>
bool sameValue(const Field& a, const Field& b) {
    return a == b;
}

template <size_t N>
bool sameValue(const char (&a)[N], const char (&b)[N]) {
    return std::strncmp(a, b, N) == 0;
}

bool sameValue(const ZoneThresholds& a, const ZoneThresholds& b) {
    return std::memcmp(a, b, sizeof a) == 0;
}

// Walks two records by their field table and notes what the engine would hear of the
// difference; fields marked Editor are labels and editor data it never reads. Entries past a
// list's count keep stale content and are never read, so only the counted ones are compared.
template <typename Record>
class ChangeFinder {
public:
    ChangeFinder(const Record& before, const Record& after, ConfigChange& change)
        : before_(before), after_(after), change_(change) {}

    template <typename Rule, typename Field, typename Default>
    void field(Rule, const FieldInfo& info, Field Record::*member, Default) {
        if (info.sound == Sound::Editor || sameValue(before_.*member, after_.*member)) return;
        note(info.sound);
    }

    template <typename Element, size_t Capacity, typename Count, typename When>
    void list(const ListInfo& info, Element (Record::*elements)[Capacity], Count Record::*count,
              When) {
        if (info.sound == Sound::Editor) return;
        if (before_.*count != after_.*count) {
            note(info.sound);
            return;
        }
        const int counted = countedEntries(before_.*count, static_cast<int>(Capacity));
        for (int i = 0; i < counted; ++i) {
            ChangeFinder<Element> entry((before_.*elements)[i], (after_.*elements)[i], change_);
            Fields<Element>::visit(entry);
        }
    }

private:
    void note(Sound sound) {
        change_.changesPlaying = true;
        if (sound == Sound::ChordInput) change_.movesChordInput = true;
    }

    const Record& before_;
    const Record& after_;
    ConfigChange& change_;
};

}  // namespace

ConfigChange compareConfigurations(const Config& before, const Config& after) {
    ConfigChange change;
    ChangeFinder<Config> finder(before, after, change);
    Fields<Config>::visit(finder);
    return change;
}

}  // namespace padchorus
