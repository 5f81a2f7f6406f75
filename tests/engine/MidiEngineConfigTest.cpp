#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <csignal>
#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "config/ConfigPaths.h"
#include "config/PresetLibrary.h"
#include "config/TextFile.h"

namespace padchorus::test {
namespace {

std::string fileText(const QString& path) {
    std::string text;
    return readTextFile(path, text) ? text : std::string("<missing>");
}

// The file is indented for editing by hand; what matters is that it holds the same document,
// keys in the same order.
nlohmann::ordered_json document(const std::string& text) {
    return nlohmann::ordered_json::parse(text, nullptr, false);
}

// While it lives, no file may grow past a few hundred bytes: every configuration write fails
// half-way, even for root, as on a full disk.
class FileSizeLimit {
public:
    FileSizeLimit() {
        getrlimit(RLIMIT_FSIZE, &original_);
        rlimit small = original_;
        small.rlim_cur = 300;
        previous_ = signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &original_);
        signal(SIGXFSZ, previous_);
    }

private:
    rlimit original_{};
    sighandler_t previous_ = nullptr;
};

class MidiEngineConfig : public EngineFixture {
protected:
    void SetUp() override { QDir(configFolderPath()).removeRecursively(); }
    void TearDown() override { QDir(configFolderPath()).removeRecursively(); }

    void writeConfigFile(const std::string& text) {
        QDir().mkpath(configFolderPath());
        ASSERT_TRUE(writeTextFileSafely(configFilePath(), text));
    }

    uint32_t strumDelay() {
        return engine_->withLockedState(
            [](EngineState& state, PortSender&) { return state.config.strumDelayMs; });
    }

    bool sentAnyControlChange() {
        const std::vector<Bytes> sent = ports_->sentTo(virtualKey());
        return std::any_of(sent.begin(), sent.end(),
                           [](const Bytes& m) { return !m.empty() && (m[0] & 0xF0) == 0xB0; });
    }
};

TEST_F(MidiEngineConfig, firstStartUsesTheDefaultsWithoutAlertOrFile) {
    bool alerted = false;
    engine_ = std::make_unique<MidiEngine>(std::unique_ptr<MidiPortSystem>(ports_),
                                           std::unique_ptr<EngineTimer>(timer_));
    engine_->setOnConfigLoadError([&] { alerted = true; });
    engine_->start();
    deliverPostedReports();
    EXPECT_FALSE(alerted);
    EXPECT_EQ(strumDelay(), 50u);
    EXPECT_FALSE(QFile::exists(configFilePath()));
}

TEST_F(MidiEngineConfig, anUnreadableFileAlertsStartsWithDefaultsAndIsLeftAlone) {
    writeConfigFile("nonsense");
    bool alerted = false;
    engine_ = std::make_unique<MidiEngine>(std::unique_ptr<MidiPortSystem>(ports_),
                                           std::unique_ptr<EngineTimer>(timer_));
    engine_->setOnConfigLoadError([&] { alerted = true; });
    engine_->start();
    deliverPostedReports();
    EXPECT_TRUE(alerted);
    EXPECT_EQ(strumDelay(), 50u);
    EXPECT_NE(ports_->openInputFor(virtualKey()), nullptr);
    EXPECT_EQ(fileText(configFilePath()), "nonsense");
}

// No All Notes Off or Sustain Off burst: only notes the engine sounds would end.
TEST_F(MidiEngineConfig, aConfigurationFromThePageIsAppliedWithoutControllerMessagesAndStored) {
    startEngine();
    ports_->clearSent();
    ASSERT_TRUE(configuration_->applyJson("{\"strumDelayMs\":120}"));
    EXPECT_EQ(strumDelay(), 120u);
    EXPECT_FALSE(sentAnyControlChange());
    EXPECT_EQ(document(fileText(configFilePath())), document(configuration_->json()));
}

TEST_F(MidiEngineConfig, aMalformedConfigurationChangesNothing) {
    startEngine();
    ports_->clearSent();
    EXPECT_FALSE(configuration_->applyJson("{\"strumDelayMs\":"));
    EXPECT_EQ(strumDelay(), 50u);
    EXPECT_TRUE(ports_->sentTo(virtualKey()).empty());
    EXPECT_FALSE(QFile::exists(configFilePath()));
}

TEST_F(MidiEngineConfig, resetDeletesTheFileAndReturnsTheDefaults) {
    startEngine();
    ASSERT_TRUE(configuration_->applyJson("{\"strumDelayMs\":120}"));
    const std::string json = configuration_->reset();
    EXPECT_FALSE(QFile::exists(configFilePath()));
    EXPECT_EQ(strumDelay(), 50u);
    EXPECT_EQ(json, configuration_->json());
}

TEST_F(MidiEngineConfig, loadingAPresetRestoresItsConfigurationAndStoresItAsTheFile) {
    startEngine();
    ASSERT_TRUE(configuration_->applyJson("{\"strumDelayMs\":120}"));
    ASSERT_TRUE(configuration_->savePreset("Live Set", "first gig"));
    ASSERT_TRUE(configuration_->applyJson("{\"strumDelayMs\":30}"));
    EXPECT_NE(listPresets().find("\"Live Set\""), std::string::npos);

    ASSERT_TRUE(configuration_->loadPreset("Live Set"));
    EXPECT_EQ(strumDelay(), 120u);
    EXPECT_EQ(document(fileText(configFilePath())), document(configuration_->json()));
    EXPECT_FALSE(configuration_->loadPreset("Missing"));
    EXPECT_EQ(strumDelay(), 120u);
}

TEST_F(MidiEngineConfig, aChangeThatCannotBeSavedIsAppliedReportedAndLeavesTheLastGoodFile) {
    startEngine();
    std::vector<std::string> failures;
    configuration_->setOnSaveFailed([&](const std::string& error) { failures.push_back(error); });
    ASSERT_TRUE(configuration_->applyJson("{\"strumDelayMs\":120}").saved());
    const std::string lastGood = fileText(configFilePath());

    ConfigChangeResult result;
    {
        FileSizeLimit limit;
        result = configuration_->applyJson("{\"strumDelayMs\":70}");
    }
    EXPECT_EQ(result.status, ConfigChangeResult::Status::AppliedNotSaved);
    EXPECT_NE(result.error.find("config.json"), std::string::npos) << result.error;
    EXPECT_EQ(strumDelay(), 70u);
    EXPECT_EQ(fileText(configFilePath()), lastGood);
    EXPECT_EQ(failures, std::vector<std::string>{result.error});
}

TEST_F(MidiEngineConfig, aRefusedChangeIsToldApartFromOneThatWasNotSaved) {
    startEngine();
    const ConfigChangeResult refused = configuration_->applyJson("{\"strumDelayMs\":");
    EXPECT_EQ(refused.status, ConfigChangeResult::Status::Refused);
    EXPECT_FALSE(refused.error.empty());
    const ConfigChangeResult missing = configuration_->loadPreset("Missing");
    EXPECT_EQ(missing.status, ConfigChangeResult::Status::Refused);
    EXPECT_FALSE(QFile::exists(configFilePath()));
}

TEST_F(MidiEngineConfig, aPresetThatCannotBeSavedAsTheFileIsStillLoadedAndSaysSo) {
    startEngine();
    ASSERT_TRUE(configuration_->applyJson("{\"strumDelayMs\":120}"));
    ASSERT_TRUE(configuration_->savePreset("Live Set", ""));
    ASSERT_TRUE(configuration_->applyJson("{\"strumDelayMs\":30}"));
    const std::string lastGood = fileText(configFilePath());
    ConfigChangeResult result;
    {
        FileSizeLimit limit;
        result = configuration_->loadPreset("Live Set");
    }
    EXPECT_EQ(result.status, ConfigChangeResult::Status::AppliedNotSaved);
    EXPECT_EQ(strumDelay(), 120u);
    EXPECT_EQ(fileText(configFilePath()), lastGood);
}

// Two saves in a row leave the later configuration in force and on disk.
TEST_F(MidiEngineConfig, theLaterOfTwoQuickChangesWinsInTheEngineAndOnDisk) {
    startEngine();
    ASSERT_TRUE(configuration_->applyJson("{\"strumDelayMs\":11}").saved());
    ASSERT_TRUE(configuration_->applyJson("{\"strumDelayMs\":22}").saved());
    EXPECT_EQ(strumDelay(), 22u);
    EXPECT_EQ(document(fileText(configFilePath())), document(configuration_->json()));
    EXPECT_NE(configuration_->json().find("\"strumDelayMs\":22"), std::string::npos);
}

}  // namespace
}  // namespace padchorus::test
