#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "ShellFixture.h"
#include "app/PadChorusApp.h"
#include "config/ConfigSession.h"
#include "engine/MidiEngine.h"
#include "ui/AutostartEntry.h"
#include "ui/SplashComponent.h"
#include "ui/TrayIcon.h"
#include "ui/window/ConfigWebView.h"
#include "ui/window/ConfigWindow.h"

namespace padchorus::test {
namespace {

// The start of an All Notes Off message on channel 1 of the default output: the engine's stop
// and panic both send it.
const std::string kAllNotesOffChannel1 = "B0 7B 00";

class PadChorusAppTest : public ShellTest {
protected:
    std::shared_ptr<RecordingPorts::Log> log_ = std::make_shared<RecordingPorts::Log>();

    PadChorusApp::PortSystemFactory ports() {
        return [log = log_] { return std::make_unique<RecordingPorts>(log); };
    }

    long indexOf(const std::string& line) {
        const std::vector<std::string> lines = log_->snapshot();
        const auto found = std::find(lines.begin(), lines.end(), line);
        return found == lines.end() ? -1 : static_cast<long>(found - lines.begin());
    }

    static QStringList menuTexts(QMenu& menu) {
        QStringList texts;
        for (QAction* action : menu.actions()) {
            texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
        }
        return texts;
    }

    static QAction* menuItem(PadChorusApp& app, const QString& text) {
        for (QAction* action : app.trayIcon()->menu().actions()) {
            if (action->text() == text) return action;
        }
        return nullptr;
    }

    // Runs a script in the window's page and waits for its result.
    static QVariant runInPage(PadChorusApp& app, const QString& script) {
        auto result = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
        app.configWindow()->webView()->page()->runJavaScript(script,
                                                             [result](const QVariant& value) {
                                                                 *result = {true, value};
                                                             });
        waitFor([&] { return result->first; }, 20000);
        return result->second;
    }

    // Shows the window's page and waits until its bridge is connected and its script has run;
    // the web view takes its time on a loaded machine.
    static bool pageShown(PadChorusApp& app) {
        app.openConfigWindow();
        return waitFor([&] { return app.configWindow()->webView()->pageReady(); }, 30000) &&
               waitFor([&] { return runInPage(app, "typeof Shell !== 'undefined'").toBool(); },
                       30000);
    }

    static std::string withStrumDelay(PadChorusApp& app, int delayMs) {
        nlohmann::ordered_json doc = nlohmann::ordered_json::parse(app.configuration()->json());
        doc["strumDelayMs"] = delayMs;
        return doc.dump();
    }

    // A file where the configuration folder should be: nothing can be saved, even by root,
    // whom a read-only folder would not stop.
    void blockConfigFolder() {
        const QString folder = home() + "/.config/PadChorus";
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(home() + "/.config"));
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }

    static QFileDialog* openFileDialog() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog && dialog->isVisible()) return dialog;
        }
        return nullptr;
    }

    static SplashComponent* splash() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<SplashComponent*>(widget)) return found;
        }
        return nullptr;
    }
};

TEST_F(PadChorusAppTest, initialiseStartsTheEngineThenShowsSplashTrayAndWindow) {
    PadChorusApp app(ports());
    app.initialise();

    EXPECT_EQ(indexOf("output opened"), 0);
    ASSERT_NE(app.engine(), nullptr);
    ASSERT_NE(app.trayIcon(), nullptr);
    EXPECT_EQ(app.trayIcon()->icon().toolTip(), "PadChorus");
    EXPECT_FALSE(app.trayIcon()->icon().icon().isNull());
    ASSERT_NE(splash(), nullptr);
    EXPECT_TRUE(splash()->isVisible());
    ASSERT_NE(app.configWindow(), nullptr);
    EXPECT_TRUE(app.configWindow()->isVisible());
    app.shutdown();
}

TEST_F(PadChorusAppTest, shutdownRemovesTrayThenWindowThenSilencesBeforeClosingPorts) {
    PadChorusApp app(ports());
    app.initialise();
    QObject::connect(&app.trayIcon()->menu(), &QObject::destroyed,
                     [this] { log_->add("tray gone"); });
    QObject::connect(app.configWindow(), &QObject::destroyed,
                     [this] { log_->add("window destroyed"); });

    app.shutdown();

    const long trayGone = indexOf("tray gone");
    const long windowDestroyed = indexOf("window destroyed");
    const long silenced = indexOf(kAllNotesOffChannel1);
    const long closed = indexOf("output closed");
    ASSERT_GE(trayGone, 0);
    EXPECT_LT(trayGone, windowDestroyed);
    EXPECT_LT(windowDestroyed, silenced);
    EXPECT_LT(silenced, closed);
    EXPECT_EQ(app.engine(), nullptr);
    EXPECT_EQ(app.configWindow(), nullptr);
    EXPECT_EQ(app.trayIcon(), nullptr);
}

TEST_F(PadChorusAppTest, openConfigWindowTwiceGivesOneWindowBroughtBackAfterClosing) {
    PadChorusApp app(ports());
    app.initialise();
    ConfigWindow* first = app.configWindow();
    first->close();
    ASSERT_TRUE(waitFor([&] { return !first->isVisible(); }));

    app.openConfigWindow();
    app.openConfigWindow();

    EXPECT_EQ(app.configWindow(), first);
    EXPECT_TRUE(first->isVisible());
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                            [](QWidget* widget) { return qobject_cast<ConfigWindow*>(widget); }),
              1);
    app.shutdown();
}

TEST_F(PadChorusAppTest, trayMenuHoldsTheItemsInOrder) {
    PadChorusApp app(ports());
    app.initialise();

    EXPECT_EQ(menuTexts(app.trayIcon()->menu()),
              (QStringList{"Open Config", "Start with the Desktop", "Check for Updates...",
                           "Panic (All Notes Off)", "---", "Quit"}));
    for (QAction* action : app.trayIcon()->menu().actions()) {
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
    app.shutdown();
}

TEST_F(PadChorusAppTest, openConfigFromTheMenuShowsTheHiddenWindow) {
    PadChorusApp app(ports());
    app.initialise();
    app.configWindow()->hide();

    menuItem(app, "Open Config")->trigger();

    EXPECT_TRUE(waitFor([&] { return app.configWindow()->isVisible(); }));
    app.shutdown();
}

TEST_F(PadChorusAppTest, panicFromTheMenuReachesTheEngine) {
    PadChorusApp app(ports());
    app.initialise();
    const long before = static_cast<long>(log_->snapshot().size());

    menuItem(app, "Panic (All Notes Off)")->trigger();

    EXPECT_TRUE(waitFor([&] { return indexOf(kAllNotesOffChannel1) >= before; }));
    EXPECT_EQ(indexOf("output closed"), -1);
    app.shutdown();
}

TEST_F(PadChorusAppTest, quitFromTheMenuEndsTheLoopAndShutdownRunsOnce) {
    PadChorusApp app(ports());
    app.initialise();
    app.configWindow()->hide();
    QTimer::singleShot(0, [&] { menuItem(app, "Quit")->trigger(); });
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    failsafe.start(10000);

    EXPECT_EQ(QApplication::exec(), 0);
    app.shutdown();
    app.shutdown();

    const std::vector<std::string> lines = log_->snapshot();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "output closed"), 1);
    EXPECT_EQ(app.engine(), nullptr);
}

TEST_F(PadChorusAppTest, quitWhileTheWindowIsShownDoesNotCrash) {
    PadChorusApp app(ports());
    app.initialise();
    QTimer::singleShot(0, [&] { app.systemRequestedQuit(); });

    EXPECT_EQ(QApplication::exec(), 0);
    app.shutdown();
    EXPECT_GE(indexOf("output closed"), 0);
}

TEST_F(PadChorusAppTest, quitWithThePageOrAFileDialogOpenEndsTheLoopAndShutsDown) {
    using Quit = std::function<void(PadChorusApp&)>;
    const std::vector<std::pair<const char*, Quit>> quits = {
        {"quit, which asks every window to close", [](PadChorusApp&) { QCoreApplication::quit(); }},
        {"Quit from the tray menu", [](PadChorusApp& app) { menuItem(app, "Quit")->trigger(); }},
    };
    for (const auto& [how, quit] : quits) {
        for (const bool withDialog : {false, true}) {
            SCOPED_TRACE(std::string(how) + (withDialog ? ", a file dialog open" : ""));
            PadChorusApp app(ports());
            app.initialise();
            ASSERT_TRUE(pageShown(app));
            if (withDialog) {
                runInPage(app, "Shell.sendRequest('importConfig')");
                ASSERT_TRUE(waitFor([] { return openFileDialog() != nullptr; }, 20000));
            }
            QTimer::singleShot(0, [&app, quit = quit] { quit(app); });
            QTimer failsafe;
            failsafe.setSingleShot(true);
            QObject::connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(99); });
            failsafe.start(15000);

            EXPECT_EQ(QApplication::exec(), 0);
            app.shutdown();
            EXPECT_EQ(app.configWindow(), nullptr);
            if (QFileDialog* left = openFileDialog()) left->reject();
        }
    }
    const std::vector<std::string> lines = log_->snapshot();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "output closed"), 4);
}

TEST_F(PadChorusAppTest, aConfigurationThatCannotBeSavedIsToldInThePageAndAtTheTrayOnce) {
    PadChorusApp app(ports());
    app.initialise();
    ASSERT_TRUE(pageShown(app));
    runInPage(app,
              "window.__saveResults = [];"
              "window.__PADCHORUS__.backend.addEventListener('padchorus-save-result',"
              "    (payload) => window.__saveResults.push(payload));");
    blockConfigFolder();

    runInPage(app,
              QStringLiteral("Shell.sendRequest('setConfig', {json: %1})")
                  .arg(QString::fromStdString(nlohmann::json(withStrumDelay(app, 77)).dump())));

    ASSERT_TRUE(waitFor(
        [&] {
            return runInPage(app, "document.getElementById('saveStatus').textContent")
                .toString()
                .startsWith("Not saved");
        },
        20000));
    const QString status =
        runInPage(app, "document.getElementById('saveStatus').textContent").toString();
    EXPECT_TRUE(status.contains("config.json")) << status.toStdString();
    EXPECT_EQ(runInPage(app, "window.__saveResults.length").toInt(), 1);
    EXPECT_EQ(runInPage(app, "window.__saveResults[0].ok").toBool(), false);
    EXPECT_EQ(app.trayIcon()->warningCount(), 1);
    EXPECT_TRUE(app.trayIcon()->lastWarning().contains("config.json"));
    app.shutdown();
}

// A save the page did not ask for (a preset loaded from elsewhere) still reaches the tray while
// the window is closed.
TEST_F(PadChorusAppTest, aFailedSaveWithTheWindowClosedIsToldAtTheTray) {
    PadChorusApp app(ports());
    app.initialise();
    app.configWindow()->close();
    blockConfigFolder();

    EXPECT_FALSE(app.configuration()->applyJson(withStrumDelay(app, 77)).saved());

    EXPECT_EQ(app.trayIcon()->warningCount(), 1);
    EXPECT_TRUE(app.trayIcon()->lastWarning().contains("could not be saved"));
    app.shutdown();
}

TEST_F(PadChorusAppTest, anotherInstanceStartingShowsTheWindow) {
    PadChorusApp app(ports());
    app.initialise();
    app.configWindow()->hide();

    app.anotherInstanceStarted();

    EXPECT_TRUE(app.configWindow()->isVisible());
    app.shutdown();
}

TEST_F(PadChorusAppTest, startWithTheDesktopWritesAndRemovesTheAutostartEntry) {
    PadChorusApp app(ports());
    app.initialise();
    QAction* item = menuItem(app, "Start with the Desktop");
    ASSERT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    const QString entry = home() + "/.config/autostart/org.bramblewood.PadChorus.desktop";

    item->trigger();
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(entry); }));
    EXPECT_EQ(AutostartEntry::filePath(), entry);

    item->trigger();
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(entry); }));
    app.shutdown();
}

// The warning belongs to the configuration window (a window manager keeps it in front of it),
// names where reading stopped, and says the defaults are running.
TEST_F(PadChorusAppTest,
       anUnreadableConfigurationShowsAWarningInFrontOfTheWindowNamingLineColumnAndCopy) {
    QDir().mkpath(home() + "/.config/PadChorus");
    QFile file(home() + "/.config/PadChorus/config.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\n  \"chordChannel\": 4,\n  \"controllers\": [ ");
    file.close();
    PadChorusApp app(ports());
    app.initialise();

    ASSERT_TRUE(
        waitFor([&] { return app.configLoadAlert() && app.configLoadAlert()->isVisible(); }));
    QMessageBox* alert = app.configLoadAlert();
    EXPECT_EQ(alert->windowTitle(), "Config Load Error");
    EXPECT_EQ(alert->icon(), QMessageBox::Warning);
    EXPECT_EQ(alert->windowModality(), Qt::NonModal);
    EXPECT_TRUE(alert->text().contains("not valid JSON at line 3, column 20"))
        << alert->text().toStdString();
    EXPECT_TRUE(alert->text().contains("running with the default settings"));
    EXPECT_TRUE(alert->text().contains("~/.config/PadChorus/config.json.unreadable"));
    EXPECT_TRUE(app.configWindow()->isVisible());
    EXPECT_EQ(alert->parentWidget(), app.configWindow());
    ASSERT_NE(alert->windowHandle(), nullptr);
    EXPECT_EQ(alert->windowHandle()->transientParent(), app.configWindow()->windowHandle());
    app.shutdown();
}

}  // namespace
}  // namespace padchorus::test
