#include <gtest/gtest.h>

#include <QDir>

#include "TempConfigHome.h"
#include "config/Config.h"
#include "config/ConfigStorage.h"

namespace padchorus {
namespace {

class UnreadableConfigCopy : public testing::TempConfigHome {
protected:
    QString configFile() const { return configFolder() + "/config.json"; }
    QString firstCopy() const { return configFile() + ".unreadable"; }
    QString secondCopy() const { return configFile() + ".unreadable.2"; }

    ConfigLoadResult start() { return loadConfigAtStart(config_); }

    Config config_;
};

TEST_F(UnreadableConfigCopy, aBrokenFileIsKeptAsItsCopyAndTheAlertNamesTheCopy) {
    const std::string broken = "{ \"controllers\": [ { \"name\": \"My kit\", } ";
    writeFile(configFile(), broken);

    ASSERT_EQ(start(), ConfigLoadResult::LoadFailed);

    EXPECT_EQ(readFile(firstCopy()), broken);
    EXPECT_EQ(readFile(configFile()), broken);
    EXPECT_TRUE(configLoadAlert().text.endsWith(
        "A copy of it is kept as:\n~/.config/PadChorus/config.json.unreadable"))
        << configLoadAlert().text.toStdString();
}

TEST_F(UnreadableConfigCopy, theFirstSaveAfterABrokenStartLeavesTheCopyIntact) {
    writeFile(configFile(), "not json at all");
    ASSERT_EQ(start(), ConfigLoadResult::LoadFailed);

    ASSERT_TRUE(saveConfigFile(config_));

    EXPECT_EQ(readFile(firstCopy()), "not json at all");
    EXPECT_NE(readFile(configFile()), "not json at all");
}

TEST_F(UnreadableConfigCopy, aSecondBrokenStartWithOtherContentKeepsTheFirstCopy) {
    writeFile(configFile(), "first typo {");
    ASSERT_EQ(start(), ConfigLoadResult::LoadFailed);
    writeFile(configFile(), "second typo {");
    ASSERT_EQ(start(), ConfigLoadResult::LoadFailed);

    EXPECT_EQ(readFile(firstCopy()), "first typo {");
    EXPECT_EQ(readFile(secondCopy()), "second typo {");
    EXPECT_TRUE(configLoadAlert().text.endsWith("config.json.unreadable.2"));
}

TEST_F(UnreadableConfigCopy, theSameBrokenFileAtEveryStartMakesOnlyOneCopy) {
    writeFile(configFile(), "still broken");
    ASSERT_EQ(start(), ConfigLoadResult::LoadFailed);
    ASSERT_EQ(start(), ConfigLoadResult::LoadFailed);

    EXPECT_EQ(readFile(firstCopy()), "still broken");
    EXPECT_FALSE(QFileInfo::exists(secondCopy()));
}

TEST_F(UnreadableConfigCopy, aReadableFileOrNoFileMakesNoCopy) {
    ASSERT_EQ(start(), ConfigLoadResult::NoFile);
    ASSERT_TRUE(saveConfigFile(config_));
    ASSERT_EQ(start(), ConfigLoadResult::Loaded);

    EXPECT_EQ(QDir(configFolder()).entryList(QDir::Files), QStringList{"config.json"});
    EXPECT_FALSE(configLoadAlert().text.contains("copy"));
}

}  // namespace
}  // namespace padchorus
