#include <gtest/gtest.h>

#include "tools/render/RenderSummary.h"

namespace padchorus {
namespace {

using Kind = SentMessage::Kind;

// A render that used `events` input events with a chord held at some point.
Rendering withChord(size_t events) {
    Rendering rendering;
    rendering.eventsUsed = events;
    rendering.chordHeld = true;
    rendering.chordChannel = 1;
    return rendering;
}

TEST(RenderSummary, ListsNotesOnWithoutALaterNoteOffPerDeviceAndChannel) {
    Rendering rendering = withChord(7);
    uint16_t port = rendering.deviceIndex(nullptr);
    uint16_t synth = rendering.deviceIndex("Bass Synth");
    rendering.messages = {
        {0, Kind::NoteOn, 3, 60, 100, port},        {0, Kind::NoteOn, 3, 64, 100, port},
        {0, Kind::NoteOn, 3, 60, 100, synth},       {0, Kind::NoteOn, 4, 67, 100, port},
        {10, Kind::NoteOff, 3, 60, 0, port},        {10, Kind::NoteOff, 4, 60, 0, port},
        {20, Kind::NoteOn, 4, 67, 0, port},         {30, Kind::NoteOn, 5, 40, 90, port},
        {40, Kind::ControlChange, 5, 123, 0, port},
    };
    EXPECT_EQ(renderSummary(rendering),
              "padchorus-render: 7 events read, 9 messages sent, 2 notes still sounding\n"
              "  still sounding: channel 3 note 64 on PadChorus\n"
              "  still sounding: channel 3 note 60 on \"Bass Synth\"\n");
}

TEST(RenderSummary, CountsInTheSingularForOne) {
    Rendering rendering = withChord(1);
    rendering.messages = {{0, Kind::NoteOn, 1, 60, 100, rendering.deviceIndex(nullptr)}};
    EXPECT_EQ(renderSummary(rendering),
              "padchorus-render: 1 event read, 1 message sent, 1 note still sounding\n"
              "  still sounding: channel 1 note 60 on PadChorus\n");
}

TEST(RenderSummary, TreatsSendsWithoutADeviceAsSendsToTheProductPort) {
    Rendering rendering = withChord(0);
    uint16_t named = rendering.deviceIndex("PadChorus");
    uint16_t unnamed = rendering.deviceIndex(nullptr);
    rendering.messages = {
        {0, Kind::NoteOn, 3, 60, 100, named},
        {0, Kind::NoteOn, 3, 64, 100, named},
        {5, Kind::NoteOff, 3, 60, 0, unnamed},
        {9, Kind::ControlChange, 4, 123, 0, unnamed},
    };
    EXPECT_EQ(renderSummary(rendering),
              "padchorus-render: 0 events read, 4 messages sent, 1 note still sounding\n"
              "  still sounding: channel 3 note 64 on PadChorus\n");
    rendering.messages.push_back({10, Kind::ControlChange, 3, 123, 0, unnamed});
    EXPECT_TRUE(notesStillSounding(rendering).empty());
}

TEST(RenderSummary, SaysWhenNoChordWasHeldDuringTheWholeRender) {
    Rendering rendering = withChord(3);
    rendering.chordHeld = false;
    rendering.chordChannel = 2;
    EXPECT_EQ(renderSummary(rendering),
              "padchorus-render: 3 events read, 0 messages sent, 0 notes still sounding\n"
              "  no chord was held on the chord channel (2) during the render; pads play only "
              "while a chord is held\n");
}

}  // namespace
}  // namespace padchorus
