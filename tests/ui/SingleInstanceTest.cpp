#include <signal.h>

#include <QProcess>

#include "ShellFixture.h"
#include "app/PadChorusApp.h"
#include "ui/SingleInstance.h"
#include "ui/window/ConfigWindow.h"

namespace padchorus::test {
namespace {

// The real program, started the way a launcher starts it (offscreen here).
class SingleInstanceTest : public ShellTest {
protected:
    void startProgram(QProcess& process) {
        process.setProgram(QStringLiteral(PADCHORUS_PROGRAM));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    std::shared_ptr<RecordingPorts::Log> log_ = std::make_shared<RecordingPorts::Log>();
};

TEST_F(SingleInstanceTest, aSecondStartEndsWithStatusZeroAndTheFirstShowsItsWindow) {
    SingleInstance instance;
    ASSERT_TRUE(instance.claim());
    PadChorusApp app([log = log_] { return std::make_unique<RecordingPorts>(log); });
    app.initialise();
    instance.setOnAnotherInstanceStarted([&app] { app.anotherInstanceStarted(); });
    app.configWindow()->hide();

    QProcess second;
    startProgram(second);

    ASSERT_TRUE(waitFor([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitFor([&] { return app.configWindow()->isVisible(); }));
    app.shutdown();
}

TEST_F(SingleInstanceTest, aSecondClaimInTheSameSessionIsRefused) {
    SingleInstance first;
    ASSERT_TRUE(first.claim());
    int requests = 0;
    first.setOnAnotherInstanceStarted([&requests] { ++requests; });

    SingleInstance second;
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(waitFor([&] { return requests == 1; }));
}

TEST_F(SingleInstanceTest, aLockLeftByAKilledInstanceDoesNotBlockTheNextStart) {
    QProcess first;
    startProgram(first);
    ASSERT_TRUE(waitFor([] { return QFileInfo::exists(SingleInstance::socketPath()); }, 20000));
    ASSERT_TRUE(QFileInfo::exists(SingleInstance::lockFilePath()));
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(5000));
    ASSERT_TRUE(QFileInfo::exists(SingleInstance::lockFilePath()));

    SingleInstance next;
    int requests = 0;
    next.setOnAnotherInstanceStarted([&requests] { ++requests; });
    EXPECT_TRUE(next.claim());

    SingleInstance after;
    EXPECT_FALSE(after.claim());
    EXPECT_TRUE(waitFor([&] { return requests == 1; }));
}

}  // namespace
}  // namespace padchorus::test
