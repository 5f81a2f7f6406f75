#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "ChordSet.h"

namespace padchorus {
namespace {

std::vector<int> notesOf(const ChordSet& chord) {
    return std::vector<int>(chord.notes, chord.notes + chord.size);
}

ChordSet chordOf(std::initializer_list<uint8_t> notes) {
    ChordSet chord;
    for (uint8_t note : notes) chord.add(note);
    return chord;
}

TEST(ChordSet, KeepsItsNotesAscendingWhateverTheOrderTheyCameIn) {
    const ChordSet chord = chordOf({67, 60, 64});
    EXPECT_EQ(notesOf(chord), (std::vector<int>{60, 64, 67}));
}

TEST(ChordSet, OnlyTheLowestSevenMarkedNotesFormTheChordTheRestWaitForRoom) {
    ChordSet chord = chordOf({72, 48, 50, 52, 53, 55, 57, 59, 127});
    EXPECT_EQ(notesOf(chord), (std::vector<int>{48, 50, 52, 53, 55, 57, 59}));
    EXPECT_EQ(chord.markedCount(), 9);

    chord.remove(50);
    EXPECT_EQ(notesOf(chord), (std::vector<int>{48, 52, 53, 55, 57, 59, 72}));
}

TEST(ChordSet, RefusesNotesOutOfRangeAndRepeatedAddsOrRemoves) {
    ChordSet chord = chordOf({60});
    EXPECT_FALSE(chord.add(128));
    EXPECT_FALSE(chord.add(60));
    EXPECT_FALSE(chord.remove(61));
    EXPECT_FALSE(chord.remove(200));
    EXPECT_TRUE(chord.add(127));
    EXPECT_TRUE(chord.remove(60));
    EXPECT_EQ(notesOf(chord), (std::vector<int>{127}));
}

TEST(ChordSet, EveryChangeRestartsTheIteratorAndForgetsTheLastRandomPick) {
    ChordSet chord = chordOf({60, 64, 67});
    chord.iteratorIndex = 2;
    chord.lastRandomPick = 1;
    chord.add(70);
    EXPECT_EQ(chord.iteratorIndex, 0);
    EXPECT_EQ(chord.lastRandomPick, -1);

    chord.iteratorIndex = 2;
    chord.lastRandomPick = 1;
    chord.transpose(2);
    EXPECT_EQ(chord.iteratorIndex, 0);
    EXPECT_EQ(chord.lastRandomPick, -1);
}

TEST(ChordSet, MarksChangeTheChordOnlyAtTheNextRebuild) {
    ChordSet chord = chordOf({60, 64});
    chord.mark(67);
    chord.unmark(60);
    chord.mark(200);
    EXPECT_EQ(notesOf(chord), (std::vector<int>{60, 64}));
    EXPECT_EQ(chord.markedCount(), 2);

    chord.rebuild();
    EXPECT_EQ(notesOf(chord), (std::vector<int>{64, 67}));
}

TEST(ChordSet, TransposeMovesTheChordNotesAndDropsEverythingElse) {
    ChordSet chord = chordOf({60, 64, 67});
    chord.mark(30);  // marked, but not a chord note until a rebuild
    chord.transpose(-2);
    EXPECT_EQ(notesOf(chord), (std::vector<int>{58, 62, 65}));
    EXPECT_EQ(chord.markedCount(), 3);
}

TEST(ChordSet, TransposeDropsNotesThatLeaveTheMidiRange) {
    ChordSet chord = chordOf({110, 120, 125});
    chord.transpose(5);
    EXPECT_EQ(notesOf(chord), (std::vector<int>{115, 125}));
    chord.transpose(-120);
    EXPECT_EQ(notesOf(chord), (std::vector<int>{5}));
}

TEST(ChordSet, ReplaceTakesAWholeMarkTable) {
    ChordSet chord = chordOf({60, 64, 67});
    bool marks[128] = {};
    marks[57] = marks[60] = marks[64] = true;
    chord.replace(marks);
    EXPECT_EQ(notesOf(chord), (std::vector<int>{57, 60, 64}));
}

TEST(ChordSet, ClearEmptiesNotesAndMarks) {
    ChordSet chord = chordOf({60, 64, 67});
    chord.mark(90);
    chord.iteratorIndex = 2;
    chord.lastRandomPick = 0;
    chord.clear();
    EXPECT_TRUE(chord.empty());
    EXPECT_EQ(chord.markedCount(), 0);
    EXPECT_EQ(chord.iteratorIndex, 0);
    EXPECT_EQ(chord.lastRandomPick, -1);
    EXPECT_FALSE(chord.contains(60));
}

}  // namespace
}  // namespace padchorus
