#pragma once

#include <cstdint>

namespace padchorus {

// The held chord: the lowest seven marked notes in ascending order, plus the state that
// all pads share (the up/down iterator and the last random pick). Marks may run ahead of
// the notes until the next rebuild; pads always play from the notes.
struct ChordSet {
    static constexpr int kMaxNotes = 7;

    uint8_t notes[kMaxNotes] = {};
    int size = 0;
    bool marks[128] = {};
    int iteratorIndex = 0;
    int lastRandomPick = -1;

    void rebuild();
    bool add(uint8_t n);
    bool remove(uint8_t n);
    void mark(uint8_t n);
    void unmark(uint8_t n);
    int markedCount() const;
    void transpose(int d);
    void replace(const bool newMarks[128]);
    void clear();

    bool empty() const { return size == 0; }
    bool contains(uint8_t n) const;
};

}  // namespace padchorus
