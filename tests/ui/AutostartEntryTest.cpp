#include <QFile>
#include <QProcess>

#include "ShellFixture.h"
#include "ui/AutostartEntry.h"

namespace padchorus::test {
namespace {

using AutostartEntryTest = ShellTest;

QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST_F(AutostartEntryTest, isOffByDefaultAndSwitchesOnAndOffInTheUsersAutostartFolder) {
    AutostartEntry entry("/usr/bin/padchorus");
    const QString path = home() + "/.config/autostart/org.bramblewood.PadChorus.desktop";
    EXPECT_FALSE(entry.isEnabled());

    ASSERT_TRUE(entry.setEnabled(true));
    EXPECT_TRUE(entry.isEnabled());
    EXPECT_TRUE(readAll(path).contains("\nExec=\"/usr/bin/padchorus\"\n"));
    EXPECT_TRUE(readAll(path).startsWith("[Desktop Entry]\n"));

    ASSERT_TRUE(entry.setEnabled(false));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(entry.setEnabled(false));
}

struct QuotingCase {
    const char* program;
    const char* exec;
};

TEST_F(AutostartEntryTest, theProgramPathIsQuotedSoNoCharacterChangesTheCommand) {
    const QuotingCase cases[] = {
        {"/opt/Pad Chorus/padchorus", R"(Exec="/opt/Pad Chorus/padchorus")"},
        {"/home/a$b/padchorus", R"(Exec="/home/a\\$b/padchorus")"},
        {"/x/`id`/padchorus", R"(Exec="/x/\\`id\\`/padchorus")"},
        {"/x/\"q\"/padchorus", R"(Exec="/x/\\"q\\"/padchorus")"},
        {"/x/back\\slash", R"(Exec="/x/back\\\\slash")"},
        {"/x/100%/padchorus", R"(Exec="/x/100%%/padchorus")"},
    };
    for (const QuotingCase& c : cases) {
        EXPECT_TRUE(AutostartEntry(c.program).contents().contains(QString(c.exec) + "\n"))
            << c.program << "\n"
            << AutostartEntry(c.program).contents().toStdString();
    }
}

TEST_F(AutostartEntryTest, theWrittenEntryPassesTheDesktopFileValidator) {
    AutostartEntry entry("/opt/Pad Chorus/padchorus");
    ASSERT_TRUE(entry.setEnabled(true));
    QProcess validator;
    validator.start("desktop-file-validate", {AutostartEntry::filePath()});
    ASSERT_TRUE(validator.waitForFinished(10000));
    EXPECT_EQ(validator.exitCode(), 0) << validator.readAll().toStdString();
    EXPECT_EQ(validator.readAllStandardOutput(), QByteArray());
}

}  // namespace
}  // namespace padchorus::test
