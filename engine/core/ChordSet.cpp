#include "ChordSet.h"

namespace padchorus {

void ChordSet::rebuild() {
    size = 0;
    for (int n = 0; n < 128 && size < kMaxNotes; ++n) {
        if (marks[n]) notes[size++] = static_cast<uint8_t>(n);
    }
    iteratorIndex = 0;
    lastRandomPick = -1;
}

bool ChordSet::add(uint8_t n) {
    if (n > 127 || marks[n]) return false;
    marks[n] = true;
    rebuild();
    return true;
}

bool ChordSet::remove(uint8_t n) {
    if (n > 127 || !marks[n]) return false;
    marks[n] = false;
    rebuild();
    return true;
}

void ChordSet::mark(uint8_t n) {
    if (n <= 127) marks[n] = true;
}

void ChordSet::unmark(uint8_t n) {
    if (n <= 127) marks[n] = false;
}

int ChordSet::markedCount() const {
    int count = 0;
    for (bool marked : marks) count += marked ? 1 : 0;
    return count;
}

void ChordSet::transpose(int d) {
    bool moved[128] = {};
    for (int i = 0; i < size; ++i) {
        const int n = notes[i] + d;
        if (n >= 0 && n <= 127) moved[n] = true;
    }
    replace(moved);
}

void ChordSet::replace(const bool newMarks[128]) {
    for (int n = 0; n < 128; ++n) marks[n] = newMarks[n];
    rebuild();
}

void ChordSet::clear() {
    for (bool& marked : marks) marked = false;
    size = 0;
    iteratorIndex = 0;
    lastRandomPick = -1;
}

bool ChordSet::contains(uint8_t n) const {
    for (int i = 0; i < size; ++i) {
        if (notes[i] == n) return true;
    }
    return false;
}

}  // namespace padchorus
