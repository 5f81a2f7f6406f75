#include <signal.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>
#include <QWebEnginePage>

#include "WindowFixture.h"
#include "ui/window/ConfigWebView.h"

namespace padchorus::test {
namespace {

using Json = nlohmann::ordered_json;

using ConfigWindowPage = WindowFixture;

TEST_F(ConfigWindowPage, opensTheEditorFromTheProgramWithItsVersionAndIcon) {
    EXPECT_EQ(window_->windowTitle(), "PadChorus Config");
    EXPECT_EQ(window_->size(), QSize(1300, 900));
    // Until the page paints, the window and the view show the page's dark background.
    EXPECT_EQ(window_->palette().color(QPalette::Window), QColor("#0e0f11"));
    EXPECT_EQ(window_->webView()->page()->backgroundColor(), QColor("#0e0f11"));
    ASSERT_TRUE(page_->open());
    EXPECT_EQ(page_->js("document.querySelector('.version').textContent").toString(),
              "v" PADCHORUS_VERSION);
    EXPECT_EQ(window_->webView()->url().scheme(), "padchorus");
    EXPECT_TRUE(
        page_->waitForJs("document.getElementById('aboutIcon').complete && "
                         "document.getElementById('aboutIcon').naturalWidth === 1024"));
}

TEST_F(ConfigWindowPage, getConfigAnswersWithTheEngineConfiguration) {
    ASSERT_TRUE(page_->open());
    const auto configs = page_->seen("padchorus-config");
    ASSERT_FALSE(configs.empty());
    EXPECT_EQ(Json::parse(configs.back()).at("config"), configuration_->json());
}

TEST_F(ConfigWindowPage, aSaveInThePageWritesTheFileAndTheEnginePlaysTheNewConfiguration) {
    ASSERT_TRUE(page_->open());
    page_->js(
        "const name = document.querySelectorAll('#transformerList .tcard-name')[1];"
        "name.value = 'Snare Chords'; name.dispatchEvent(new Event('input', {bubbles: true}));"
        "name.dispatchEvent(new Event('change', {bubbles: true}));"
        "document.getElementById('saveBtn').click();");
    ASSERT_TRUE(waitFor([&] {
        return readFile(configFolder() + "/config.json").find("Snare Chords") != std::string::npos;
    }));
    EXPECT_TRUE(
        page_->waitForJs("window.__seen.some((e) => e[0] === 'padchorus-save-result' && "
                         "JSON.parse(e[1]).ok === true)"));

    // Switching a transformer off is an edit like any other: once saved, its pads (note 42,
    // out on channel 3) play nothing.
    const auto playsPad42 = [&] {
        ports_->clearSent();
        for (uint8_t note : {60, 64, 67}) sendToEngine({0x90, note, 100});
        sendToEngine({0x99, 42, 100});
        const bool played = waitFor(
            [&] {
                for (const Bytes& m : ports_->sentTo(FakeMidiPorts::virtualKey("PadChorus"))) {
                    if (m.size() == 3 && m[0] == 0x92 && m[2] > 0) {
                        return true;
                    }
                }
                return false;
            },
            1000);
        sendToEngine({0x89, 42, 0});
        for (uint8_t note : {60, 64, 67}) sendToEngine({0x80, note, 0});
        return played;
    };
    ASSERT_TRUE(playsPad42());
    page_->js(
        "document.querySelectorAll('#transformerList .tcard')[1]"
        ".querySelector('[data-act=\"enable\"]').click();"
        "document.getElementById('saveBtn').click();");
    ASSERT_TRUE(waitFor([&] {
        return engine_->withLockedState(
            [](EngineState& state, PortSender&) { return !state.config.controllers[1].enabled; });
    }));
    EXPECT_FALSE(playsPad42());
}

TEST_F(ConfigWindowPage, aLoadedPresetNamesTheWindowAcrossHideAndShow) {
    ASSERT_TRUE(configuration_->savePreset("Live Set", ""));
    ASSERT_TRUE(page_->open());
    page_->js("Shell.sendRequest('loadPreset', {name: 'Missing'})");
    page_->js("Shell.sendRequest('loadPreset', {name: 'Live Set'})");
    ASSERT_TRUE(waitFor([&] { return window_->windowTitle() != "PadChorus Config"; }));
    EXPECT_EQ(window_->windowTitle(), "PadChorus Config  --  Live Set");
    window_->hide();
    ASSERT_TRUE(page_->open());
    EXPECT_EQ(window_->windowTitle(), "PadChorus Config  --  Live Set");
}

TEST_F(ConfigWindowPage, eventsWhileHiddenAreDroppedAndTheReopenedPageAsksAgain) {
    ASSERT_TRUE(page_->open());
    window_->hide();
    EXPECT_TRUE(waitFor([&] { return window_->webView()->url() == QUrl("about:blank"); }));
    EXPECT_FALSE(window_->webView()->pageReady());
    // The hidden window's renderer process is released.
    EXPECT_TRUE(waitFor([&] {
        return window_->webView()->page()->lifecycleState() ==
               QWebEnginePage::LifecycleState::Discarded;
    }));

    engine_->setMidiTraceEnabled(true);
    sendToEngine({0x99, 42, 100});
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(configuration_->applyJson(R"({"strumDelayMs": 37})"));

    ASSERT_TRUE(page_->open());
    EXPECT_EQ(page_->js("String(Mapping.buildConfigJson().strumDelayMs)").toString(), "37");
    EXPECT_TRUE(page_->seen("padchorus-midi-trace").empty());
    EXPECT_TRUE(page_->seen("padchorus-pad-activity").empty());
}

TEST_F(ConfigWindowPage, reportsReachThePageWhileItIsShown) {
    ASSERT_TRUE(page_->open());
    engine_->setMidiTraceEnabled(true);
    sendToEngine({0x99, 42, 100});
    ASSERT_TRUE(page_->waitForJs("window.__seen.some((e) => e[0] === 'padchorus-pad-activity')"));
    ASSERT_TRUE(page_->waitForJs("window.__seen.some((e) => e[0] === 'padchorus-midi-trace')"));
    const Json trace = Json::parse(page_->seen("padchorus-midi-trace").front());
    EXPECT_EQ(trace.at("type"), "Note On");
    EXPECT_EQ(trace.at("channel"), 10);
    EXPECT_EQ(trace.at("number"), 42);
    EXPECT_EQ(trace.at("device"), "PadChorus");
}

// A fast trace must not pile script calls up in a page that is still busy: what arrives while
// the page handles one batch waits and goes in the next, complete and in order.
TEST_F(ConfigWindowPage, eventsSentWhileThePageHandlesABatchGoTogetherInTheNext) {
    ASSERT_TRUE(page_->open());
    page_->js(QStringLiteral(
        "window.__batches = []; let batch = 0; let open = false;"
        "window.__PADCHORUS__.backend.addEventListener('padchorus-midi-trace', (record) => {"
        "  if (!open) { open = true; batch += 1; queueMicrotask(() => { open = false; }); }"
        "  if (record.number === 0) { const t = performance.now();"
        "    while (performance.now() - t < 1000) {} }"
        "  window.__batches.push([record.number, batch]);"
        "});"));
    const auto trace = [this](int number) {
        window_->webView()->emitIfVisible("padchorus-midi-trace", {{"type", "Note On"},
                                                                   {"channel", 10},
                                                                   {"number", number},
                                                                   {"value", 100},
                                                                   {"device", "Pads"},
                                                                   {"time", number}});
        for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    };
    for (int number = 0; number <= 40; ++number) trace(number);

    ASSERT_TRUE(page_->waitForJs("window.__batches.length === 41"));
    const Json batches =
        Json::parse(page_->js("JSON.stringify(window.__batches)").toString().toStdString());
    const int firstBatch = batches[0][1];
    const int secondBatch = batches[1][1];
    EXPECT_NE(firstBatch, secondBatch);
    for (int number = 0; number <= 40; ++number) {
        EXPECT_EQ(batches[number][0], number);
        if (number > 0) {
            EXPECT_EQ(batches[number][1], secondBatch) << "record " << number;
        }
    }
}

TEST_F(ConfigWindowPage, aShownPageWhoseRendererDiesIsLoadedAgain) {
    ASSERT_TRUE(page_->open());
    ASSERT_TRUE(configuration_->applyJson(R"({"strumDelayMs": 41})"));
    const qint64 renderer = window_->webView()->page()->renderProcessPid();
    ASSERT_GT(renderer, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(renderer), SIGKILL), 0);

    ASSERT_TRUE(waitFor([&] {
        const qint64 now = window_->webView()->page()->renderProcessPid();
        return now > 0 && now != renderer && window_->webView()->pageReady();
    }));
    ASSERT_TRUE(page_->waitForJs("typeof Shell !== 'undefined'"));
    EXPECT_TRUE(page_->waitForJs("String(Mapping.buildConfigJson().strumDelayMs) === '41'"));
}

TEST_F(ConfigWindowPage, aReportDeliveredAfterTheWindowIsGoneDoesNothing) {
    ASSERT_TRUE(page_->open());
    engine_->setMidiTraceEnabled(true);
    engine_->startMidiLearn(-1, 0);
    sendToEngine({0x99, 42, 100});
    page_.reset();
    window_.reset();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    bool reached = false;
    engine_->setOnPadActivity([&reached](int, int) { reached = true; });
    sendToEngine({0x99, 42, 100});
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(waitFor([&] { return reached; }, 2000))
        << "the engine keeps working after the window is gone";
}

TEST_F(ConfigWindowPage, textFromTheConfigurationNeverRunsAsMarkup) {
    Json doc = Json::parse(configuration_->json());
    doc["controllers"][0]["name"] = "<img src=x onerror=z=1>";
    ASSERT_TRUE(configuration_->applyJson(doc.dump()));
    ASSERT_TRUE(configuration_->savePreset("<b onmouseover=alert(1)>Gig",
                                           "<script>window.__injected=2</script>"));
    ASSERT_TRUE(page_->open());
    page_->js("Shell.showTab('presets')");
    EXPECT_TRUE(
        page_->waitForJs("document.body.innerText.includes('<b onmouseover=alert(1)>Gig')"));
    EXPECT_EQ(
        page_->js("document.querySelectorAll('#transformerList .tcard-name')[0].value").toString(),
        "<img src=x onerror=z=1>");
    EXPECT_EQ(page_->js("typeof z + typeof window.__injected").toString(), "undefinedundefined");
    EXPECT_EQ(
        page_->js("document.querySelectorAll('img[src=\"x\"], b[onmouseover]').length").toInt(), 0);
}

}  // namespace
}  // namespace padchorus::test
