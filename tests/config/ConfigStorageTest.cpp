#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QFileInfo>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "ConfigCompare.h"
#include "MaximalConfig.h"
#include "TempConfigHome.h"
#include "config/ConfigJson.h"
#include "config/ConfigPaths.h"
#include "config/ConfigStorage.h"
#include "config/TextFile.h"

namespace padchorus {
namespace {

using testing::configDifferences;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Json = nlohmann::ordered_json;

class ConfigStorage : public testing::TempConfigHome {
protected:
    void SetUp() override {
        TempConfigHome::SetUp();
        defaults_->resetToDefaults();
    }

    QString configFile() const { return configFolder() + QStringLiteral("/config.json"); }

    std::unique_ptr<Config> config_ = std::make_unique<Config>();
    std::unique_ptr<Config> defaults_ = std::make_unique<Config>();
};

TEST_F(ConfigStorage, PathsFollowTheConfigurationHome) {
    EXPECT_EQ(configFilePath(), configFile());
    EXPECT_EQ(presetsFolderPath(), presetsFolder());
    EXPECT_EQ(homeRelativePath(configFilePath()), "~/.config/PadChorus/config.json");
    EXPECT_EQ(homeRelativePath("/elsewhere/config.json"), "/elsewhere/config.json");
    EXPECT_EQ(homeRelativePath(home() + "x/config.json"), home() + "x/config.json");
}

TEST_F(ConfigStorage, FirstStartWithoutAFileUsesDefaultsAndWritesNothing) {
    config_->chordChannel = 9;
    EXPECT_EQ(loadConfigAtStart(*config_), ConfigLoadResult::NoFile);
    EXPECT_THAT(configDifferences(*defaults_, *config_), IsEmpty());
    EXPECT_FALSE(QFileInfo::exists(configFolder()));
}

TEST_F(ConfigStorage, AFileThatIsNotJsonGivesTheAlertAndDefaultsAndStaysUntouched) {
    const std::string contents[] = {"hello", "", "{\"chordChannel\":4", "\xff\xfe{}",
                                    std::string(20, '[') + std::string(20, ']')};
    for (const std::string& content : contents) {
        writeFile(configFile(), content);
        EXPECT_EQ(loadConfigAtStart(*config_), ConfigLoadResult::LoadFailed) << content;
        EXPECT_THAT(configDifferences(*defaults_, *config_), IsEmpty()) << content;
        EXPECT_EQ(readFile(configFile()), content);
    }
}

TEST_F(ConfigStorage, AnEmptyObjectLoadsWithTheReaderDefaults) {
    writeFile(configFile(), "{}");
    EXPECT_EQ(loadConfigAtStart(*config_), ConfigLoadResult::Loaded);
    EXPECT_EQ(config_->chordPassthroughChannel, 6);
    EXPECT_EQ(config_->configVersion, 0);
    EXPECT_EQ(config_->controllerCount, 2);
}

TEST_F(ConfigStorage, AFolderInPlaceOfTheFileCountsAsNoFile) {
    ASSERT_TRUE(QDir().mkpath(configFile()));
    EXPECT_EQ(loadConfigAtStart(*config_), ConfigLoadResult::NoFile);
}

TEST_F(ConfigStorage, AFileTooLargeToBeAConfigurationIsRefusedWithTheAlert) {
    writeFile(configFile(), "{}");
    QFile file(configFile());
    ASSERT_TRUE(file.resize(kMaxTextFileBytes + 1));
    EXPECT_EQ(loadConfigAtStart(*config_), ConfigLoadResult::LoadFailed);
}

TEST_F(ConfigStorage, TheAlertSaysTheDefaultsRunAndNamesTheFileWithTildeForHome) {
    writeFile(configFile(), "{\n  \"chordChannel\": 4,\n  \"strumDelayMs\" 30\n}\n");
    ConfigLoadAlert alert = configLoadAlert();
    EXPECT_EQ(alert.title, "Config Load Error");
    EXPECT_EQ(alert.text.toStdString(),
              "PadChorus could not read your configuration file: it is not valid JSON at line 3, "
              "column 19.\n\nPadChorus is running with the default settings, and your next "
              "change replaces the file. To get your settings back, quit PadChorus, correct the "
              "file and start it again:\n~/.config/PadChorus/config.json");
    EXPECT_EQ(alert.button, "OK");
}

// The place is the character the reader stopped at, as an editor counts lines and columns.
TEST_F(ConfigStorage, TheAlertNamesWhereAndWhyTheFileCouldNotBeRead) {
    const struct {
        std::string content;
        QString reason;
    } cases[] = {
        {"{\"chordChannel\":4", "at line 1, column 18"},
        {"{\n\t\"name\": \"K\u00f6lsch\",,\n}", "at line 2, column 19"},
        {"{}\r\n", ""},
        {"hello", "at line 1, column 1"},
        {"\xff\xfe{}", "at line 1, column 1"},
        {"", "it is empty"},
        {" \r\n\t", "it is empty"},
        {std::string(20, '[') + std::string(20, ']'), "nest too deep"},
    };
    for (const auto& each : cases) {
        writeFile(configFile(), each.content);
        const bool loads = loadConfigAtStart(*config_) == ConfigLoadResult::Loaded;
        EXPECT_EQ(loads, each.reason.isEmpty()) << each.content;
        if (!loads) {
            EXPECT_THAT(configLoadAlert().text.toStdString(), HasSubstr(each.reason.toStdString()))
                << each.content;
        }
    }
}

// The file is for reading and editing by hand; what the page gets stays on one line.
TEST_F(ConfigStorage, ASavedFileHoldsTheDocumentIndentedOneFieldPerLineAndLoadsBack) {
    config_->resetToDefaults();
    ASSERT_TRUE(readConfigJson(*config_, R"({"chordChannel":5,"noteMaps":[{"name":"Kit"}]})"));
    ASSERT_TRUE(saveConfigFile(*config_));
    const std::string compact = getConfigJson(*config_);
    EXPECT_EQ(compact.find('\n'), std::string::npos);
    const std::string saved = readFile(configFile());
    EXPECT_EQ(saved, withCrlfLineEnds(Json::parse(compact).dump(kConfigFileIndent) + "\n"));
    EXPECT_THAT(saved, HasSubstr("\r\n  \"chordChannel\": 5,\r\n"));
    EXPECT_EQ(Json::parse(saved), Json::parse(compact));

    auto loaded = std::make_unique<Config>();
    EXPECT_EQ(loadConfigAtStart(*loaded), ConfigLoadResult::Loaded);
    EXPECT_THAT(configDifferences(*config_, *loaded), IsEmpty());
}

TEST_F(ConfigStorage, TheLargestConfigurationIsSavedLoadedAtStartExportedAndImported) {
    testing::fillMaximalConfig(*config_);
    const std::string text = getConfigJson(*config_);
    ASSERT_TRUE(saveConfigFile(*config_));
    EXPECT_EQ(readFile(configFile()), withCrlfLineEnds(writeConfigFileJson(*config_)));

    auto loaded = std::make_unique<Config>();
    EXPECT_EQ(loadConfigAtStart(*loaded), ConfigLoadResult::Loaded);
    EXPECT_THAT(configDifferences(*config_, *loaded), IsEmpty());

    const QString exported = home() + QStringLiteral("/Documents/rig.json");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(exported).absolutePath()));
    ASSERT_TRUE(writeTextFileSafely(exported, text));
    std::string imported;
    ASSERT_TRUE(readTextFile(exported, imported));
    auto reread = std::make_unique<Config>();
    reread->resetToDefaults();
    ASSERT_TRUE(readConfigJson(*reread, imported.c_str(), imported.size()));
    EXPECT_THAT(configDifferences(*config_, *reread), IsEmpty());
}

TEST_F(ConfigStorage, ResetDeletesTheFileAndTheNextStartUsesDefaults) {
    ASSERT_TRUE(saveConfigFile(*defaults_));
    EXPECT_TRUE(deleteConfigFile());
    EXPECT_FALSE(QFileInfo::exists(configFile()));
    EXPECT_TRUE(deleteConfigFile());
    EXPECT_EQ(loadConfigAtStart(*config_), ConfigLoadResult::NoFile);
}

TEST_F(ConfigStorage, ExportWritesTheTextAsGivenWithCrlfLineEnds) {
    const QString target = home() + QStringLiteral("/Documents/padchorus-config.json");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
    EXPECT_TRUE(writeTextFileSafely(target, "{\n  \"not\": json\r\n}\n"));
    EXPECT_EQ(readFile(target), "{\r\n  \"not\": json\r\n}\r\n");
    std::string imported;
    EXPECT_TRUE(readTextFile(target, imported));
    EXPECT_EQ(imported, "{\r\n  \"not\": json\r\n}\r\n");
    EXPECT_FALSE(readTextFile(home() + QStringLiteral("/missing.json"), imported));
    EXPECT_FALSE(readTextFile(home(), imported));
}

TEST_F(ConfigStorage, ASaveIntoAFolderThatCannotBeCreatedFails) {
    writeFile(home() + QStringLiteral("/.config/PadChorus"), "a file, not a folder");
    EXPECT_FALSE(saveConfigFile(*defaults_));
    EXPECT_EQ(readFile(home() + QStringLiteral("/.config/PadChorus")), "a file, not a folder");
}

TEST_F(ConfigStorage, AWriteIntoAReadOnlyFolderLeavesTheOldFileIntact) {
    ASSERT_TRUE(saveConfigFile(*defaults_));
    const std::string before = readFile(configFile());
    ASSERT_TRUE(
        QFile::setPermissions(configFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    if (access(configFolder().toLocal8Bit().constData(), W_OK) == 0) {
        QFile::setPermissions(configFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
        GTEST_SKIP() << "this user may write into read-only folders (root)";
    }
    config_->resetToDefaults();
    config_->chordChannel = 7;
    EXPECT_FALSE(saveConfigFile(*config_));
    QFile::setPermissions(configFolder(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readFile(configFile()), before);
}

// Works for root too: the file-size limit makes the write itself fail half-way.
TEST_F(ConfigStorage, AWriteThatFailsHalfWayLeavesTheOldFileIntact) {
    ASSERT_TRUE(saveConfigFile(*defaults_));
    const std::string before = readFile(configFile());
    config_->resetToDefaults();
    setText(config_->controllers[0].name, "Changed");

    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    rlimit small = original;
    small.rlim_cur = 1000;
    sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = saveConfigFile(*config_);
    setrlimit(RLIMIT_FSIZE, &original);
    signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(configFile()), before);
    EXPECT_EQ(QDir(configFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"config.json"});
}

}  // namespace
}  // namespace padchorus
