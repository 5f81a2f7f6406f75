#include <QNetworkRequest>
#include <QWebSocket>

#include "ShellFixture.h"
#include "app/PadChorusApp.h"
#include "engine/MidiEngine.h"
#include "remote/RemoteEditor.h"
#include "ui/window/ConfigWindow.h"

namespace padchorus::test {
namespace {

// The desktop program with --remote-editor: the window and a browser on another device both
// edit the same engine, and the engine's reports reach the browser although the window holds
// the engine's report callbacks too.
class DesktopRemoteEditorTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        app_ = std::make_unique<PadChorusApp>(
            [log = log_] { return std::make_unique<RecordingPorts>(log); });
        app_->setRemoteEditorAddress(ListenAddress{QHostAddress(QHostAddress::LocalHost), 0});
        app_->initialise();
        ASSERT_NE(app_->remoteEditor(), nullptr);
        connectBrowser();
    }

    void TearDown() override {
        browser_.reset();
        app_.reset();
        ShellTest::TearDown();
    }

    void connectBrowser() {
        const QUrl page = app_->remoteEditor()->pageAddress();
        QUrl bridge = page;
        bridge.setScheme(QStringLiteral("ws"));
        bridge.setPath(QStringLiteral("/bridge"));
        QNetworkRequest request(bridge);
        request.setRawHeader(
            "Origin", QStringLiteral("http://%1:%2").arg(page.host()).arg(page.port()).toLatin1());
        browser_ = std::make_unique<QWebSocket>();
        QObject::connect(browser_.get(), &QWebSocket::textMessageReceived,
                         [this](const QString& text) { received_ += text; });
        browser_->open(request);
        ASSERT_TRUE(waitFor([&] { return browser_->state() == QAbstractSocket::ConnectedState; }));
    }

    std::shared_ptr<RecordingPorts::Log> log_ = std::make_shared<RecordingPorts::Log>();
    std::unique_ptr<PadChorusApp> app_;
    std::unique_ptr<QWebSocket> browser_;
    QString received_;
};

TEST_F(DesktopRemoteEditorTest, aBrowserGetsAnswersAndTheEngineReportsBesideTheWindow) {
    ASSERT_NE(app_->configWindow(), nullptr);
    browser_->sendTextMessage(QStringLiteral(R"({"request":"getConfig","payload":{}})"));
    EXPECT_TRUE(waitFor([&] { return received_.contains(QLatin1String("padchorus-config")); }));
    // The drum kit's snare (controller 1, pad 1) arriving at the program's own input.
    const MidiInputPort programInput("PadChorus");
    const uint8_t snare[] = {0x99, 38, 100};
    app_->engine()->handleIncomingMidiMessage(programInput, snare, sizeof snare);
    EXPECT_TRUE(waitFor([&] {
        return received_.contains(
            QLatin1String(R"(["padchorus-pad-activity",{"controllerId":1,"padIndex":1}])"));
    }));
}

TEST_F(DesktopRemoteEditorTest, shutdownClosesTheBrowsersConnectionBeforeTheEngineStops) {
    app_->shutdown();
    EXPECT_EQ(app_->remoteEditor(), nullptr);
    EXPECT_TRUE(waitFor([&] { return browser_->state() == QAbstractSocket::UnconnectedState; }));
}

}  // namespace
}  // namespace padchorus::test
