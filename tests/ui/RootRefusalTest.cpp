#include <signal.h>
#include <unistd.h>

#include <QProcess>

#include "ShellFixture.h"
#include "app/RootRefusal.h"

namespace padchorus::test {
namespace {

TEST(RootRefusal, appliesToRootUnlessTheSandboxIsSwitchedOffOutright) {
    const struct {
        uid_t user;
        QByteArray disableSandbox;
        bool refused;
    } cases[] = {
        {0, "", true},   {0, "0", true},    {0, "yes", true},
        {0, "1", false}, {1000, "", false}, {1000, "1", false},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(RootRefusal::applies(each.user, each.disableSandbox), each.refused)
            << each.user << " " << each.disableSandbox.constData();
    }
}

// The real program as root, the way a user would start it: without the test suites' sandbox
// switch. Its message box waits for a click, which SIGTERM stands in for here.
class RootStartTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (geteuid() != 0) GTEST_SKIP() << "needs root (CI runs the tests as root)";
    }

    void start(QProcess& process, const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
        process.setProcessEnvironment(environment);
        process.setProgram(QStringLiteral(PADCHORUS_PROGRAM));
        process.setArguments(arguments);
        process.start();
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    static bool endsBySigterm(QProcess& process) {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        return process.waitForFinished(20000);
    }
};

TEST_F(RootStartTest, theDesktopProgramSaysWhyAndHowAndEndsWithStatusTwo) {
    QProcess process;
    start(process, {});
    QByteArray errors;
    ASSERT_TRUE(waitFor(
        [&] {
            errors += process.readAllStandardError();
            return errors.contains("padchorus --headless");
        },
        20000))
        << errors.constData();
    EXPECT_TRUE(errors.contains("will not run its configuration window as root"));
    EXPECT_TRUE(errors.contains("as your own user"));
    ASSERT_TRUE(endsBySigterm(process));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), RootRefusal::kExitStatus);
}

TEST_F(RootStartTest, headlessRunsAsRoot) {
    QProcess process;
    start(process, {QStringLiteral("--headless")});
    QByteArray output;
    ASSERT_TRUE(waitFor(
        [&] {
            output += process.readAllStandardOutput();
            return output.contains(" headless, MIDI backend ");
        },
        20000));
    ASSERT_TRUE(endsBySigterm(process));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_FALSE(process.readAllStandardError().contains("as root"));
}

}  // namespace
}  // namespace padchorus::test
