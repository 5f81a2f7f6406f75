#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ConfigCompare.h"
#include "MaximalConfig.h"
#include "TempConfigHome.h"
#include "config/ConfigJson.h"
#include "config/ConfigStorage.h"
#include "config/PresetLibrary.h"

namespace padchorus {
namespace {

using testing::configDifferences;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using Json = nlohmann::ordered_json;

class PresetLibrary : public testing::TempConfigHome {
protected:
    void SetUp() override {
        TempConfigHome::SetUp();
        config_->resetToDefaults();
    }

    QString presetFile(const QString& name) const {
        return presetsFolder() + QLatin1Char('/') + name + QStringLiteral(".json");
    }

    Json listed() const { return Json::parse(listPresets()); }

    Json presetDocument(const QString& name) const {
        return Json::parse(readFile(presetFile(name)));
    }

    // What the engine host does when a preset is loaded.
    bool applyToConfig(const std::string& text) {
        if (!readConfigJson(*config_, text.c_str())) return false;
        return saveConfigFile(*config_);
    }

    std::unique_ptr<Config> config_ = std::make_unique<Config>();
};

std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

TEST_F(PresetLibrary, WithoutAFolderTheListIsEmptyAndSavingCreatesIt) {
    EXPECT_EQ(listPresets(), "[]");
    EXPECT_TRUE(savePreset("Live Set", "Friday gig", *config_));
    EXPECT_TRUE(QFileInfo(presetFile("Live Set")).isFile());
}

TEST_F(PresetLibrary, ASavedPresetIsThePrettyDocumentWithMetaLast) {
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(savePreset("Live Set", "Friday gig", *config_));
    const qint64 after = QDateTime::currentSecsSinceEpoch();

    const std::string text = readFile(presetFile("Live Set"));
    EXPECT_NE(text.find("{\r\n  \"configVersion\": 1,\r\n"), std::string::npos);
    EXPECT_EQ(text.find_first_of('\n'), text.find_first_of('\r') + 1);
    Json document = Json::parse(text);
    EXPECT_EQ(keysOf(document).back(), "_meta");
    EXPECT_THAT(keysOf(document["_meta"]), ElementsAre("savedAt", "description"));
    EXPECT_GE(document["_meta"]["savedAt"].get<qint64>(), before);
    EXPECT_LE(document["_meta"]["savedAt"].get<qint64>(), after);
    EXPECT_EQ(document["_meta"]["description"], "Friday gig");
    document.erase("_meta");
    EXPECT_EQ(document.dump(), getConfigJson(*config_));
}

TEST_F(PresetLibrary, APresetOfTheLargestModelIsPrintedAsTheJsonLibraryPrintsIt) {
    testing::fillMaximalConfig(*config_);
    ASSERT_TRUE(savePreset("Full", "tab\there \"quoted\" \xC3\xA9 cut \xE2\x82", *config_));
    const std::string text = readFile(presetFile("Full"));
    std::string lines = Json::parse(text).dump(2);
    std::string crlf;
    for (char c : lines) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(text, crlf);
}

TEST_F(PresetLibrary, SavingTheSameNameAgainReplacesTheFileAndItsTime) {
    writeFile(presetFile("Live Set"),
              R"({"chordChannel":9,"_meta":{"savedAt":5,"description":"old"}})");
    ASSERT_TRUE(savePreset("Live Set", "new", *config_));
    Json document = presetDocument("Live Set");
    EXPECT_GT(document["_meta"]["savedAt"].get<qint64>(), 5);
    EXPECT_EQ(document["_meta"]["description"], "new");
    EXPECT_EQ(document["chordChannel"], 1);
    EXPECT_EQ(listed().size(), 1u);
}

TEST_F(PresetLibrary, ListsEveryJsonFileWithItsMetaOrDefaults) {
    ASSERT_TRUE(savePreset("My.Preset", "dots", *config_));
    writeFile(presetFile("Old"), getConfigJson(*config_));
    writeFile(presetFile("Broken"), "not json at all");
    writeFile(presetFile("Odd"), R"({"_meta":{"savedAt":12.9,"description":7}})");
    writeFile(presetsFolder() + "/notes.txt", "{}");
    writeFile(presetsFolder() + "/Upper.JSON", "{}");
    writeFile(presetsFolder() + "/sub/Inner.json", "{}");
    ASSERT_TRUE(QDir().mkpath(presetsFolder() + "/Folder.json"));

    std::vector<std::string> entries;
    for (const Json& entry : listed()) {
        EXPECT_THAT(keysOf(entry), ElementsAre("name", "savedAt", "description"));
        entries.push_back(entry["name"].get<std::string>() + "|" +
                          std::to_string(entry["savedAt"].get<long long>() > 0 ? 1 : 0) + "|" +
                          entry["description"].get<std::string>());
    }
    EXPECT_THAT(entries,
                UnorderedElementsAre("My.Preset|1|dots", "Old|0|", "Broken|0|", "Odd|1|7"));
}

TEST_F(PresetLibrary, AnOldPresetWithoutMetaLoadsAndGetsMetaWhenDescribed) {
    Config old;
    old.resetToDefaults();
    old.chordChannel = 4;
    writeFile(presetFile("Old"), getConfigJson(old));

    EXPECT_TRUE(loadPreset("Old", [this](const std::string& text) { return applyToConfig(text); }));
    EXPECT_EQ(config_->chordChannel, 4);
    EXPECT_EQ(Json::parse(readFile(configFolder() + "/config.json")),
              Json::parse(getConfigJson(old)));

    EXPECT_TRUE(updatePresetDescription("Old", "from the attic"));
    Json document = presetDocument("Old");
    EXPECT_EQ(keysOf(document).front(), "configVersion");
    EXPECT_EQ(keysOf(document).back(), "_meta");
    EXPECT_EQ(document["_meta"], (Json{{"savedAt", 0}, {"description", "from the attic"}}));
}

TEST_F(PresetLibrary, ANonJsonPresetFailsToLoadAndChangesNothing) {
    writeFile(presetFile("Broken"), "not json at all");
    auto before = std::make_unique<Config>(*config_);
    EXPECT_FALSE(
        loadPreset("Broken", [this](const std::string& text) { return applyToConfig(text); }));
    EXPECT_THAT(configDifferences(*before, *config_), IsEmpty());
    EXPECT_FALSE(QFileInfo::exists(configFolder() + "/config.json"));
    EXPECT_FALSE(updatePresetDescription("Broken", "x"));
    EXPECT_EQ(readFile(presetFile("Broken")), "not json at all");
}

TEST_F(PresetLibrary, LoadingAMissingPresetNeverCallsTheApplyStep) {
    bool called = false;
    EXPECT_FALSE(loadPreset("Nothing", [&called](const std::string&) { return called = true; }));
    EXPECT_FALSE(called);
}

TEST_F(PresetLibrary, LoadingMakesTheConfigurationFileThePresetWithoutMeta) {
    config_->chordChannel = 12;
    ASSERT_TRUE(savePreset("Twelve", "", *config_));
    config_->resetToDefaults();
    ASSERT_TRUE(
        loadPreset("Twelve", [this](const std::string& text) { return applyToConfig(text); }));
    Json preset = presetDocument("Twelve");
    preset.erase("_meta");
    EXPECT_EQ(Json::parse(readFile(configFolder() + "/config.json")), preset);
}

TEST_F(PresetLibrary, DescriptionUpdatesKeepEveryOtherKeyInPlace) {
    writeFile(presetFile("A"), R"({"z":1,"_meta":5,"a":[1,2]})");
    EXPECT_TRUE(updatePresetDescription("A", "one"));
    EXPECT_EQ(presetDocument("A").dump(),
              R"({"z":1,"_meta":{"savedAt":0,"description":"one"},"a":[1,2]})");

    writeFile(presetFile("B"), R"({"_meta":{"description":"old","savedAt":3,"extra":true},"k":0})");
    EXPECT_TRUE(updatePresetDescription("B", "two"));
    EXPECT_EQ(presetDocument("B").dump(),
              R"({"_meta":{"description":"two","savedAt":3,"extra":true},"k":0})");

    writeFile(presetFile("C"), "[1,2]");
    EXPECT_FALSE(updatePresetDescription("C", "three"));
    EXPECT_FALSE(updatePresetDescription("Missing", "four"));
}

TEST_F(PresetLibrary, DeleteRemovesOnlyAnExistingPresetFile) {
    ASSERT_TRUE(savePreset("Gone", "", *config_));
    EXPECT_TRUE(deletePreset("Gone"));
    EXPECT_FALSE(QFileInfo::exists(presetFile("Gone")));
    EXPECT_FALSE(deletePreset("Gone"));
    ASSERT_TRUE(QDir().mkpath(presetFile("Folder")));
    EXPECT_FALSE(deletePreset("Folder"));
    EXPECT_TRUE(QFileInfo(presetFile("Folder")).isDir());
}

TEST_F(PresetLibrary, NamesThatCouldLeaveThePresetsFolderAreRefused) {
    writeFile(configFolder() + "/x.json", "{}");
    writeFile(presetsFolder() + "/a/b.json", "{}");
    const QString refused[] = {
        "", ".", "..", "../x", "a/b", "/tmp/evil", QString("nul") + QChar(0)};
    for (const QString& name : refused) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(isValidPresetName(name));
        EXPECT_FALSE(savePreset(name, "", *config_));
        EXPECT_FALSE(loadPreset(name, [](const std::string&) { return true; }));
        EXPECT_FALSE(deletePreset(name));
        EXPECT_FALSE(updatePresetDescription(name, "x"));
    }
    EXPECT_EQ(readFile(configFolder() + "/x.json"), "{}");
    EXPECT_EQ(readFile(presetsFolder() + "/a/b.json"), "{}");
    EXPECT_FALSE(QFileInfo::exists("/tmp/evil.json"));
    EXPECT_TRUE(isValidPresetName("...hidden dots"));
    EXPECT_TRUE(isValidPresetName("AC\\DC"));
}

TEST_F(PresetLibrary, TheLargestConfigurationIsSavedListedAndLoadedAsAPreset) {
    testing::fillMaximalConfig(*config_);
    auto saved = std::make_unique<Config>();
    std::memcpy(saved.get(), config_.get(), sizeof(Config));
    ASSERT_TRUE(savePreset("Huge", "every table full", *config_));
    EXPECT_EQ(listed()[0]["name"], "Huge");

    config_->resetToDefaults();
    ASSERT_TRUE(
        loadPreset("Huge", [this](const std::string& text) { return applyToConfig(text); }));
    EXPECT_THAT(configDifferences(*saved, *config_), IsEmpty());
}

}  // namespace
}  // namespace padchorus
