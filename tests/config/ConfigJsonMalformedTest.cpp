#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "config/ConfigJson.h"

namespace padchorus {
namespace {

std::string defaultDocument() {
    Config config;
    config.resetToDefaults();
    return writeConfigJson(config);
}

// Reads text over a default model that holds a marker in stale and live fields alike, and
// checks the read fails without changing a single byte.
void expectRefusedWithoutChange(const std::string& text, const std::string& what) {
    auto config = std::make_unique<Config>();
    config->resetToDefaults();
    config->controllers[7].pads[3].note = 99;
    setText(config->looperInputDevice, "marker");
    auto before = std::make_unique<Config>();
    std::memcpy(before.get(), config.get(), sizeof(Config));
    EXPECT_FALSE(readConfigJson(*config, text.data(), text.size())) << what;
    EXPECT_EQ(std::memcmp(before.get(), config.get(), sizeof(Config)), 0) << what;
}

TEST(ConfigJsonMalformed, BrokenTextIsRefusedAndLeavesTheModelUntouched) {
    const char* const cases[] = {
        "",
        "   \r\n\t",
        "{",
        "}",
        "{\"chordChannel\":}",
        "{\"chordChannel\" 3}",
        "{'chordChannel':3}",
        "{\"chordChannel\":3,}",
        "[1,2",
        "nul",
        "tru",
        "-",
        "{\"controllers\":[{\"name\":\"x\"",
        "{\"name\":\"unterminated}",
        "{\"name\":\"bad escape \\q\"}",
        "{\"name\":\"lone surrogate \\ud800\"}",
        "{\"name\":\"\xff\xfe\"}",
        "{\"name\":\"overlong \xc0\xaf\"}",
        "{\"name\":\"cut \xe2\x82\"}",
        "{\"name\":\"raw\ncontrol\"}",
        "/* comment */ {}",
    };
    for (const char* text : cases) expectRefusedWithoutChange(text, text);
}

TEST(ConfigJsonMalformed, EveryTruncationOfARealDocumentIsRefused) {
    std::string document = defaultDocument();
    for (size_t length = 0; length < document.size(); length += 11) {
        expectRefusedWithoutChange(document.substr(0, length), "cut at " + std::to_string(length));
    }
}

TEST(ConfigJsonMalformed, NestingBeyondTenLevelsIsRefusedAtAnyDepth) {
    expectRefusedWithoutChange(std::string(100000, '['), "100000 open arrays");
    expectRefusedWithoutChange(std::string(11, '[') + std::string(11, ']'), "11 arrays");
    std::string objects;
    for (int i = 0; i < 11; ++i) objects += "{\"a\":";
    objects += "1" + std::string(11, '}');
    expectRefusedWithoutChange(objects, "11 objects");
}

TEST(ConfigJsonMalformed, AHugeStringIsCutWhenCompleteAndRefusedWhenNot) {
    std::string huge(1 << 18, 'n');
    auto config = std::make_unique<Config>();
    config->resetToDefaults();
    ASSERT_TRUE(readConfigJson(*config, ("{\"chordPTDevice\":\"" + huge + "\"}").c_str()));
    EXPECT_EQ(std::string(config->chordPTDevice), std::string(63, 'n'));
    expectRefusedWithoutChange("{\"chordPTDevice\":\"" + huge, "unterminated huge string");
}

// Well-formed documents with a wrong type anywhere are read, never refused, and what they
// give writes out as a document that reads back to the same text.
TEST(ConfigJsonMalformed, AWrongTypeAtAnyPlaceFallsBackAndStaysConsistent) {
    using Json = nlohmann::ordered_json;
    // One record of every kind is enough to reach every key the reader knows.
    Config small;
    small.resetToDefaults();
    small.controllers[0].padCount = 1;
    small.controllers[0].actionCategory = ActionCategory::CC_ROUTER;
    small.controllers[0].ccRouteCount = 1;
    small.controllers[1].padCount = 1;
    small.controllers[1].connectionCount = 1;
    Json document = Json::parse(writeConfigJson(small));
    document["controllers"].push_back({{"actionCategory", "NOTE_CC_CONVERT"},
                                       {"noteToCCRules", {Json::object()}},
                                       {"ccToNoteRules", {Json::object()}},
                                       {"pads", {{{"action", "BASS_APPROACH"}, {"skipPct", 5}}}},
                                       {"bassOctave", 1}});
    document["noteMaps"] = Json::array({{{"name", "M"}, {"entries", {{{"note", 1}}}}}});
    document["looperControls"] = Json::array({Json::object()});
    document["bass"] = {{"enabled", true}, {"noteDurationMs", 300}};
    const Json wrongValues[] = {nullptr, "x", Json::array(), 1.5, 4294967296LL};

    std::vector<Json*> places;
    std::vector<Json*> pending = {&document};
    while (!pending.empty()) {
        Json* value = pending.back();
        pending.pop_back();
        places.push_back(value);
        if (value->is_structured()) {
            for (Json& child : *value) pending.push_back(&child);
        }
    }
    auto defaults = std::make_unique<Config>();
    defaults->resetToDefaults();
    auto config = std::make_unique<Config>();
    auto reread = std::make_unique<Config>();
    // Children first: restoring a value rebuilds its children, so they must be done by then.
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
        Json* place = *it;
        Json original = *place;
        for (const Json& wrong : wrongValues) {
            *place = wrong;
            std::string text = document.dump();
            std::memcpy(config.get(), defaults.get(), sizeof(Config));
            ASSERT_TRUE(readConfigJson(*config, text.c_str())) << text;
            const std::string first = writeConfigJson(*config);
            std::memcpy(reread.get(), defaults.get(), sizeof(Config));
            ASSERT_TRUE(readConfigJson(*reread, first.c_str()));
            ASSERT_EQ(writeConfigJson(*reread), first) << text;
        }
        *place = original;
    }
}

}  // namespace
}  // namespace padchorus
