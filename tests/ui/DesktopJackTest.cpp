#include <QAction>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "JackProbe.h"
#include "ShellFixture.h"
#include "app/PadChorusApp.h"
#include "engine/MidiEngine.h"
#include "engine/jack/SystemMidiPorts.h"
#include "ui/TrayIcon.h"

namespace padchorus::test {
namespace {

using Bytes = JackProbe::Bytes;

// The desktop program (offscreen) plays on the JACK server that scripts/with-jack started; the
// probe is the musician's keyboard, drum kit and synthesiser, a client of its own.
class DesktopJackTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (std::getenv("JACK_DEFAULT_SERVER") == nullptr) {
            GTEST_SKIP() << "needs a JACK server: run through scripts/with-jack";
        }
        qputenv("PADCHORUS_MIDI_API", "jack");
        app_ = std::make_unique<PadChorusApp>(&createSystemMidiPorts);
        app_->initialise();
        probe_ = std::make_unique<JackProbe>("PadChorusProbe", false);
        ASSERT_TRUE(probe_->ok());
        const std::string programIn = probe_->findPort("^PadChorus:in$", JackPortIsInput);
        const std::string programOut = probe_->findPort("^PadChorus:out$", JackPortIsOutput);
        ASSERT_TRUE(probe_->connect(probe_->outputPort(), programIn));
        ASSERT_TRUE(probe_->connect(programOut, probe_->inputPort()));
    }

    void TearDown() override {
        if (app_) app_->shutdown();
        app_.reset();
        ShellTest::TearDown();
    }

    // C major on the chord channel, then the closed hi-hat (a chord-tone pad on channel 3).
    uint8_t holdChordAndHitPad() {
        for (uint8_t note : {60, 64, 67}) probe_->send({0x90, note, 100});
        waitFor([this] {
            return app_->engine()->withLockedState(
                [](EngineState& state, auto&) { return state.chordSet.size == 3; });
        });
        probe_->send({0x99, 42, 100});
        uint8_t played = 0;
        waitFor([&] {
            for (const Bytes& m : probe_->received()) {
                if (m.size() == 3 && m[0] == 0x92 && m[2] > 0) played = m[1];
            }
            return played != 0;
        });
        return played;
    }

    // A note-off for the note, or All Notes Off, on channel 3.
    bool silenced(uint8_t note) {
        const std::vector<Bytes> received = probe_->received();
        return std::any_of(received.begin(), received.end(), [note](const Bytes& m) {
            return m == Bytes{0x82, note, 0} || (m.size() == 3 && m[0] == 0xB2 && m[1] == 123);
        });
    }

    void trigger(const QString& text) {
        for (QAction* action : app_->trayIcon()->menu().actions()) {
            if (action->text() == text) action->trigger();
        }
    }

    std::unique_ptr<PadChorusApp> app_;
    std::unique_ptr<JackProbe> probe_;
};

TEST_F(DesktopJackTest, aPadHitFromAHeldChordPlaysAChordTone) {
    const uint8_t note = holdChordAndHitPad();

    ASSERT_NE(note, 0);
    EXPECT_TRUE(note % 12 == 0 || note % 12 == 4 || note % 12 == 7) << int(note);
}

TEST_F(DesktopJackTest, theTrayPanicSilencesAHeldNote) {
    const uint8_t note = holdChordAndHitPad();
    ASSERT_NE(note, 0);
    ASSERT_FALSE(silenced(note));

    trigger("Panic (All Notes Off)");

    EXPECT_TRUE(waitFor([&] { return silenced(note); }));
}

TEST_F(DesktopJackTest, quitWhileNotesSoundLeavesNothingSounding) {
    const uint8_t note = holdChordAndHitPad();
    ASSERT_NE(note, 0);
    ASSERT_FALSE(silenced(note));

    QTimer::singleShot(0, [this] { trigger("Quit"); });
    ASSERT_EQ(QApplication::exec(), 0);
    app_->shutdown();

    EXPECT_TRUE(waitFor([&] { return silenced(note); }));
}

}  // namespace
}  // namespace padchorus::test
