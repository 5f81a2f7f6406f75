#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "Eventually.h"
#include "JackEngineWithProbe.h"

namespace padchorus::test {
namespace {

using Bytes = JackProbe::Bytes;
using Clock = std::chrono::steady_clock;

constexpr uint8_t kPadOutput = 3;

bool isNoteOn(const Bytes& m, uint8_t channel) {
    return m.size() == 3 && m[0] == 0x90 + channel - 1 && m[2] > 0;
}

bool isNoteOff(const Bytes& m, uint8_t channel) {
    return m.size() == 3 &&
           (m[0] == 0x80 + channel - 1 || (m[0] == 0x90 + channel - 1 && m[2] == 0));
}

bool isControlChange(const Bytes& m) {
    return !m.empty() && (m[0] & 0xF0) == 0xB0;
}

int noteOns(const std::vector<Bytes>& messages) {
    int count = 0;
    for (const Bytes& m : messages) count += isNoteOn(m, kPadOutput) ? 1 : 0;
    return count;
}

// Pitches on the pads' output channel started and not ended.
std::vector<int> stillSounding(const std::vector<Bytes>& messages) {
    std::map<int, int> open;
    for (const Bytes& m : messages) {
        if (isNoteOn(m, kPadOutput)) open[m[1]] = 1;
        if (isNoteOff(m, kPadOutput)) open[m[1]] = 0;
    }
    std::vector<int> sounding;
    for (const auto& [note, on] : open) {
        if (on) sounding.push_back(note);
    }
    return sounding;
}

// The program's engine with its default configuration on the JACK server that
// scripts/with-jack started, saved through the same call the editor's save makes, while a
// test client holds a chord on channel 1 and plays the closed hi-hat pad on channel 10.
class JackLiveSave : public JackEngineWithProbe {
protected:
    JackLiveSave() : JackEngineWithProbe("PadChorusSaveProbe") {}

    void SetUp() override {
        JackEngineWithProbe::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        document_ = configuration_->json();
    }

    void holdChordAndWaitUntilItPlays() {
        for (uint8_t note : {60, 64, 67}) probe_->send({0x90, note, 100});
        ASSERT_TRUE(eventually(
            [&] {
                return engine_->withLockedState(
                    [](EngineState& state, PortSender&) { return state.chordSet.size == 3; });
            },
            3000));
        probe_->clearReceived();
    }

    void save(const std::string& document) {
        ASSERT_TRUE(configuration_->applyJson(document).applied());
    }

    std::string document_;
};

TEST_F(JackLiveSave, aSaveOfTheSameDocumentKeepsTheHeldChordAndSendsNoControllerMessage) {
    holdChordAndWaitUntilItPlays();
    save(document_);
    probe_->send({0x99, 42, 100});
    ASSERT_TRUE(eventually([&] { return noteOns(probe_->received()) == 1; }, 2000));
    probe_->send({0x89, 42, 0});
    ASSERT_TRUE(eventually([&] { return stillSounding(probe_->received()).empty(); }, 2000));
    for (const Bytes& m : probe_->received()) {
        EXPECT_FALSE(isControlChange(m)) << "controller " << int(m[1]);
        if (isNoteOn(m, kPadOutput)) {
            EXPECT_EQ(m[1] % 12, 0) << "chord position 1 of C-E-G";
        }
    }
}

// Twenty saves a second for ten seconds, alternating the same document with one whose strum
// delay differs (which ends the notes sounding at that moment, each with its note-off), while
// the pad is hit ten times a second.
TEST_F(JackLiveSave, underTwentySavesASecondEveryPadHitIsAnsweredAndNothingIsLeftSounding) {
    holdChordAndWaitUntilItPlays();
    // The delay's digits get a leading 1 (50 ms becomes 150 ms), whatever the spacing.
    std::string changed = document_;
    const size_t key = changed.find("\"strumDelayMs\"");
    ASSERT_NE(key, std::string::npos);
    const size_t digits = changed.find_first_of("0123456789", key);
    ASSERT_NE(digits, std::string::npos);
    changed.insert(digits, "1");

    const auto start = Clock::now();
    int hits = 0;
    for (int step = 0; step < 200; ++step) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(50 * step));
        QCoreApplication::processEvents();
        save(step % 2 == 0 ? document_ : changed);
        if (step % 2 == 0) {
            probe_->send({0x99, 42, 100});
            ++hits;
        } else {
            probe_->send({0x89, 42, 0});
        }
    }
    EXPECT_TRUE(eventually([&] { return noteOns(probe_->received()) == hits; }, 3000))
        << noteOns(probe_->received()) << " of " << hits << " hits answered";
    EXPECT_TRUE(eventually([&] { return stillSounding(probe_->received()).empty(); }, 3000));
    for (const Bytes& m : probe_->received()) {
        EXPECT_FALSE(isControlChange(m)) << "controller " << int(m[1]);
    }
}

// The tray's panic and quitting both end the sounding chord tone with its own note-off before
// the All Notes Off burst; after the panic the pad's next hit starts with its note-on.
TEST_F(JackLiveSave, panicAndStopEndTheSoundingNoteBeforeAllNotesOffAndLeaveNoStrayNoteOff) {
    holdChordAndWaitUntilItPlays();
    for (bool quitting : {false, true}) {
        probe_->clearReceived();
        probe_->send({0x99, 42, 100});
        ASSERT_TRUE(eventually([&] { return noteOns(probe_->received()) == 1; }, 2000));
        const uint8_t note = probe_->received().front()[1];
        if (quitting) {
            engine_->stop();
        } else {
            engine_->panic();
        }
        ASSERT_TRUE(eventually([&] { return probe_->received().size() >= 2 + 32; }, 2000));
        const std::vector<Bytes> sent = probe_->received();
        EXPECT_EQ(sent[1], (Bytes{0x82, note, 0})) << (quitting ? "quit" : "panic");
        EXPECT_EQ(sent[2], (Bytes{0xB0, 123, 0}));
        if (quitting) break;
        probe_->send({0x89, 42, 0});
        probe_->clearReceived();
        probe_->send({0x99, 42, 100});
        ASSERT_TRUE(eventually([&] { return noteOns(probe_->received()) == 1; }, 2000));
        EXPECT_TRUE(isNoteOn(probe_->received().front(), kPadOutput)) << "no note-off first";
        probe_->send({0x89, 42, 0});
        ASSERT_TRUE(eventually([&] { return stillSounding(probe_->received()).empty(); }, 2000));
    }
}

}  // namespace
}  // namespace padchorus::test
