#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ConfigCompare.h"
#include "MaximalConfig.h"
#include "config/ConfigJson.h"

namespace padchorus {
namespace {

using testing::configDifferences;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Json = nlohmann::ordered_json;

Config defaultConfig() {
    Config config;
    config.resetToDefaults();
    return config;
}

std::string written(const Config& config) {
    return writeConfigJson(config);
}

std::string sourceFile(const std::string& relativePath) {
    std::ifstream file(std::string(PADCHORUS_SOURCE_DIR) + "/" + relativePath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

TEST(ConfigJsonWriter, DefaultConfigurationWritesCompactlyInKeyOrderAndReadsBackIdentical) {
    Config config = defaultConfig();
    std::string text = written(config);
    EXPECT_THAT(text, StartsWith("{\"configVersion\":1,\"chordChannel\":1,\"transposeChannel\":0,"
                                 "\"strumDelayMs\":50,"));
    EXPECT_EQ(text.find_first_of(" \n\r"), text.find("Strumming Keyboard") + 9);

    Config reread;
    ASSERT_TRUE(readConfigJson(reread, text.c_str()));
    EXPECT_THAT(configDifferences(config, reread), IsEmpty());
}

TEST(ConfigJsonWriter, WritesEveryKeyInOrderAndListsOnlyForTheirKind) {
    Config config = defaultConfig();
    config.controllers[0].actionCategory = ActionCategory::CC_ROUTER;
    config.controllers[1].actionCategory = ActionCategory::NOTE_CC_CONVERT;
    Json document = Json::parse(written(config));

    EXPECT_THAT(
        keysOf(document),
        ElementsAre("configVersion", "chordChannel", "transposeChannel", "strumDelayMs",
                    "noteDurationMs", "expressiveSafetyGateMs", "chordLatchMode", "chordLatchCC",
                    "chordLatchChannel", "chordPassthroughEnabled", "chordPassthroughChannel",
                    "sustainPassthroughEnabled", "sustainPassthroughChannels", "rootDetectEnabled",
                    "rootDetectChannel", "rootDetectOctave", "rootDetectCCEnabled", "rootDetectCC",
                    "rootDetectCCChannel", "chordDebounceMs", "chordExpandEnabled", "chordExpandCC",
                    "chordExpandLiveUpdate", "chordInputMinNote", "chordInputMaxNote",
                    "chordInputOctaveShift", "chordInputDevice", "transposeInputDevice",
                    "chordPTDevice", "rootDetectDevice", "controllers", "noteMaps", "looperEnabled",
                    "chordLoopMode", "frippertronicsDecay", "looperInputDevice",
                    "looperInputChannel", "looperControls", "looperDoubleTaps"));
    std::vector<std::string> common = {"name",
                                       "enabled",
                                       "inputChannel",
                                       "outputChannel",
                                       "durationMode",
                                       "mappingMode",
                                       "actionCategory",
                                       "splitNote",
                                       "splitLowChord",
                                       "repeatOctaves",
                                       "zoneCC",
                                       "aftertouch",
                                       "inputMapName",
                                       "outputMapName",
                                       "noteRangeMin",
                                       "noteRangeMax",
                                       "bassPhraseTimeoutMs",
                                       "ccNumber",
                                       "ccNoteDurationMs"};
    std::vector<std::string> tail = {"strumVolumeCC", "passthroughEnabled", "passthroughChannel",
                                     "inputDevice",   "outputDevice",       "passthroughDevice",
                                     "connections",   "zoneThresh",         "pads"};
    std::vector<std::string> router = common;
    router.push_back("ccRoutes");
    router.insert(router.end(), tail.begin(), tail.end());
    std::vector<std::string> converter = common;
    converter.push_back("noteToCCRules");
    converter.push_back("ccToNoteRules");
    converter.insert(converter.end(), tail.begin(), tail.end());
    EXPECT_EQ(keysOf(document["controllers"][0]), router);
    EXPECT_EQ(keysOf(document["controllers"][1]), converter);
    EXPECT_EQ(document["controllers"][1]["noteToCCRules"], Json::array());
    EXPECT_EQ(keysOf(document["controllers"][1]["pads"][0]),
              (std::vector<std::string>{"name", "note", "action", "position", "alternate", "octave",
                                        "octaveProbability", "minVelocity", "approachThreshold"}));
}

TEST(ConfigJsonWriter, CodesOutsideAnEnumerationAreWrittenAsTheFallbackName) {
    Config config = defaultConfig();
    config.controllers[0].durationMode = static_cast<DurationMode>(9);
    config.controllers[0].mappingMode = static_cast<MappingMode>(2);
    config.controllers[0].pads[0].octave = static_cast<OctaveShift>(3);
    config.looperControlCount = 1;
    config.looperControls[0].action = static_cast<LooperAction>(7);
    config.noteMapCount = 1;
    config.noteMaps[0].role = static_cast<NoteMapRole>(200);
    Json document = Json::parse(written(config));
    EXPECT_EQ(document["controllers"][0]["durationMode"], "PASSTHROUGH");
    EXPECT_EQ(document["controllers"][0]["mappingMode"], "DRUM_MAP");
    EXPECT_EQ(document["controllers"][0]["pads"][0]["octave"], "NONE");
    EXPECT_EQ(document["looperControls"][0]["action"], "RECORD_TOGGLE");
    EXPECT_EQ(document["noteMaps"][0]["role"], "both");
}

TEST(ConfigJsonWriter, SignedFieldsAndApproachPadsAreWrittenAsTheyReadBack) {
    Config config = defaultConfig();
    ASSERT_TRUE(readConfigJson(
        config,
        R"({"controllers":[{"pads":[{"action":"BASS_APPROACH","approachThreshold":10}]}]})"));
    config.rootDetectOctave = -1;
    config.chordInputOctaveShift = -3;
    std::string text = written(config);
    EXPECT_NE(text.find("\"rootDetectOctave\":-1,"), std::string::npos);
    EXPECT_NE(text.find("\"chordInputOctaveShift\":-3,"), std::string::npos);
    EXPECT_NE(text.find("\"action\":\"BASS_ROOT\""), std::string::npos);
    EXPECT_NE(text.find("\"approachThreshold\":64"), std::string::npos);
}

TEST(ConfigJsonWriter, BassNoteLengthsSurviveASaveAndReload) {
    Config config = defaultConfig();
    addPad(config.controllers[1], "Bass", 35, PadAction::BASS_ROOT_FIFTH, 0, 0);
    ASSERT_TRUE(readConfigJson(config, R"({"bass":{"noteDurationMs":220,"pedalDurationMs":900}})"));
    ASSERT_EQ(config.controllers[1].bassNoteDurationMs, 220);

    std::string text = written(config);
    EXPECT_NE(text.find(R"("bass":{"noteDurationMs":220,"pedalDurationMs":900})"),
              std::string::npos);
    Config reread = defaultConfig();
    ASSERT_TRUE(readConfigJson(reread, text.c_str()));
    EXPECT_EQ(reread.controllerCount, 2);
    EXPECT_EQ(reread.controllers[1].bassNoteDurationMs, 220);
    EXPECT_EQ(reread.controllers[1].bassPedalDurationMs, 900);
    EXPECT_EQ(written(defaultConfig()).find("\"bass\""), std::string::npos);
}

TEST(ConfigJsonWriter, ANameCutInsideAUtf8SequenceStillWritesAReadableDocument) {
    Config config = defaultConfig();
    std::string accents;
    for (int i = 0; i < 12; ++i) accents += "\xC3\xA9";
    setText(config.controllers[0].name, accents.c_str());
    std::string text = written(config);
    Config reread = defaultConfig();
    ASSERT_TRUE(readConfigJson(reread, text.c_str()));
    EXPECT_EQ(std::string(reread.controllers[0].name), accents.substr(0, 22));
}

TEST(ConfigJsonWriter, TheLargestModelIsWrittenWholeAndReadsBackFieldByField) {
    auto config = std::make_unique<Config>();
    testing::fillMaximalConfig(*config);
    const std::string text = written(*config);
    // Several times what a 64 KB buffer could hold, and far below the 16 MiB file limit.
    EXPECT_GT(text.size(), size_t{256 * 1024});
    EXPECT_LT(text.size(), size_t{4 * 1024 * 1024});

    auto reread = std::make_unique<Config>();
    reread->resetToDefaults();
    ASSERT_TRUE(readConfigJson(*reread, text.c_str()));
    EXPECT_THAT(configDifferences(*config, *reread), IsEmpty());
    EXPECT_EQ(written(*reread), text);
}

// Files saved by earlier versions must compare equal when saved again unchanged: the text is
// fixed, byte for byte.
TEST(ConfigJsonWriter, TheDefaultAndTheExampleConfigurationsAreWrittenAsTheExpectedText) {
    EXPECT_EQ(written(defaultConfig()), sourceFile("tests/config/expected/default-config.json"));

    Config example = defaultConfig();
    ASSERT_TRUE(readConfigJson(example, sourceFile("examples/config.json").c_str()));
    EXPECT_EQ(written(example), sourceFile("tests/config/expected/example-config.json"));
}

TEST(ConfigJsonWriter, TheLargestModelIsPrintedExactlyAsTheJsonLibraryPrintsIt) {
    auto config = std::make_unique<Config>();
    testing::fillMaximalConfig(*config);
    const std::string text = written(*config);
    EXPECT_EQ(text.size(), 367057u);
    EXPECT_EQ(text, Json::parse(text).dump());
}

// The file form: the same members in the same order, one per line, which the reader takes
// as it takes the compact form.
TEST(ConfigJsonWriter, TheFileFormIsTheSameDocumentIndentedAndReadsBackIdentical) {
    auto config = std::make_unique<Config>();
    testing::fillMaximalConfig(*config);
    const std::string compact = written(*config);
    const std::string file = writeConfigFileJson(*config);
    EXPECT_EQ(file, Json::parse(compact).dump(kConfigFileIndent) + "\n");

    auto reread = std::make_unique<Config>();
    reread->resetToDefaults();
    ASSERT_TRUE(readConfigJson(*reread, file.c_str()));
    EXPECT_THAT(configDifferences(*config, *reread), IsEmpty());
    EXPECT_EQ(writeConfigFileJson(*reread), file);
}

TEST(ConfigJsonWriter, TheExampleConfigurationsFileFormIsTheExpectedText) {
    Config example = defaultConfig();
    ASSERT_TRUE(readConfigJson(example, sourceFile("examples/config.json").c_str()));
    EXPECT_EQ(writeConfigFileJson(example),
              sourceFile("tests/config/expected/example-config.file.json"));
}

}  // namespace
}  // namespace padchorus
