#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <memory>

#include "JackProbe.h"
#include "PageDriver.h"
#include "TempConfigHome.h"
#include "config/ConfigSession.h"
#include "engine/MidiEngine.h"
#include "engine/jack/JackMidiPorts.h"
#include "ui/window/ConfigWindow.h"

namespace padchorus::test {
namespace {

// The program's engine and window in this process on the JACK server of scripts/with-jack,
// the editor page in the window, and a keyboard-and-pads client playing into the engine's
// virtual input. The client's name holds the product name, so the engine leaves its ports
// alone and every message arrives once, through the virtual input.
class WindowWithJack : public padchorus::testing::TempConfigHome {
protected:
    void SetUp() override {
        if (std::getenv("JACK_DEFAULT_SERVER") == nullptr) {
            GTEST_SKIP() << "needs a JACK server: run through scripts/with-jack";
        }
        TempConfigHome::SetUp();
        engine_ = std::make_unique<MidiEngine>(createJackMidiPorts());
        configuration_ = std::make_unique<ConfigSession>(*engine_);
        engine_->start();
        player_ = std::make_unique<JackProbe>("PadChorusPlayer", false);
        ASSERT_TRUE(player_->ok());
        const std::string engineIn = player_->findPort("^PadChorus:in$", JackPortIsInput);
        ASSERT_FALSE(engineIn.empty());
        ASSERT_TRUE(player_->connect(player_->outputPort(), engineIn));
        window_ = std::make_unique<ConfigWindow>(*engine_, *configuration_);
        page_ = std::make_unique<PageDriver>(*window_);
        ASSERT_TRUE(page_->open());
    }

    void TearDown() override {
        page_.reset();
        window_.reset();
        if (engine_) engine_->stop();
    }

    void openSnareCard() {
        page_->js(
            "const card = document.querySelectorAll('#transformerList .tcard')[1];"
            "if (!card.classList.contains('open')) card.querySelector('.tcard-pos').click();");
    }

    std::unique_ptr<MidiEngine> engine_;
    std::unique_ptr<ConfigSession> configuration_;
    std::unique_ptr<JackProbe> player_;
    std::unique_ptr<ConfigWindow> window_;
    std::unique_ptr<PageDriver> page_;
};

TEST_F(WindowWithJack, aPadHitFromAnotherClientFlashesThePadOnTheTransformersTab) {
    openSnareCard();
    ASSERT_TRUE(
        page_->waitForJs("document.querySelectorAll('#transformerList .tcard')[1]"
                         ".querySelector('[data-dot]') !== null"));
    EXPECT_FALSE(page_->jsTrue("document.querySelector('[data-dot].hit') !== null"));
    for (uint8_t note : {60, 64, 67}) player_->send({0x90, note, 100});
    player_->send({0x99, 42, 100});
    EXPECT_TRUE(
        page_->waitForJs("document.querySelectorAll('#transformerList .tcard')[1]"
                         ".querySelector('[data-dot].hit') !== null",
                         5000));
    player_->send({0x89, 42, 0});
}

TEST_F(WindowWithJack, midiLearnInThePageCapturesANotePlayedByTheClient) {
    openSnareCard();
    const QString learnButton =
        "document.querySelectorAll('#transformerList .tcard')[1]"
        ".querySelector('tbody tr[data-pad=\"0\"] [data-act=\"pad-learn\"]')";
    ASSERT_TRUE(page_->waitForJs(learnButton + " !== null"));
    page_->js(learnButton + ".click()");
    ASSERT_EQ(page_->js(learnButton + ".textContent").toString(), "Cancel");
    // The learn request reaches the engine a moment after the click; a note before that is
    // played rather than learned, so the client plays until the page has learned it.
    EXPECT_TRUE(waitFor(
        [&] {
            player_->send({0x99, 50, 90});
            player_->send({0x89, 50, 0});
            return page_->jsTrue("Shell.state.transformers[1].pads[0].note === 50");
        },
        5000));
}

TEST_F(WindowWithJack, theTracePanelListsTheClientsMessagesWithTheirPortName) {
    auto drums = std::make_unique<JackProbe>("Drum|Kit", true);
    ASSERT_TRUE(drums->ok());
    ASSERT_TRUE(waitFor(
        [&] {
            return engine_->getDeviceListJson().find("\"Drum|Kit:out\",\"online\":true") !=
                   std::string::npos;
        },
        5000));
    page_->js("document.querySelector('.tab[data-tab=\"trace\"]').click()");
    ASSERT_TRUE(page_->waitForJs("Shell.state.activeTab === 'trace'"));
    const QString rows =
        "Array.from(document.querySelectorAll('#traceBody tr'))"
        ".map((row) => row.innerText)";
    // Tracing starts when the engine has the page's request; until then messages go untraced.
    ASSERT_TRUE(waitFor(
        [&] {
            drums->send({0xB0, 7, 99});
            return page_->jsTrue(rows + ".some((text) => text.includes('Drum|Kit:out'))");
        },
        5000));
    player_->send({0x99, 42, 101});
    EXPECT_TRUE(page_->waitForJs(rows + ".some((text) => text.includes('101'))", 5000));
    EXPECT_TRUE(page_->jsTrue(rows + ".some((text) => /CC/.test(text) && /99/.test(text))"));
}

}  // namespace
}  // namespace padchorus::test
