#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <memory>

#include "../config/TempConfigHome.h"
#include "FakeMidiPorts.h"
#include "RecordingSink.h"
#include "bridge/PageRequestHandler.h"
#include "config/ConfigSession.h"
#include "config/PresetLibrary.h"
#include "engine/MidiEngine.h"

namespace padchorus::test {
namespace {

using Json = nlohmann::ordered_json;

// The request handling over a running engine on fake ports, with its configuration folder in
// a temporary home. The sink stands in for the window or the network.
class PageRequests : public padchorus::testing::TempConfigHome {
protected:
    void SetUp() override {
        TempConfigHome::SetUp();
        engine_ = std::make_unique<MidiEngine>(std::unique_ptr<MidiPortSystem>(ports_));
        configuration_ = std::make_unique<ConfigSession>(*engine_);
        engine_->start();
        handler_ = std::make_unique<PageRequestHandler>(*engine_, *configuration_, sink_);
    }

    void TearDown() override { engine_->stop(); }

    void request(const std::string& name, const Json& payload = Json::object()) {
        handler_->handleRequest(name, payload.dump());
    }

    std::string configWithStrumDelay(int ms) {
        Json doc = Json::parse(configuration_->json());
        doc["strumDelayMs"] = ms;
        return doc.dump();
    }

    uint32_t liveStrumDelay() {
        return engine_->withLockedState(
            [](EngineState& state, PortSender&) { return state.config.strumDelayMs; });
    }

    QString configFile() const { return configFolder() + "/config.json"; }

    std::vector<std::string> presetNames() {
        std::vector<std::string> names;
        for (const Json& preset : Json::parse(listPresets())) {
            names.push_back(preset.value("name", ""));
        }
        return names;
    }

    FakeMidiPorts* ports_ = new FakeMidiPorts;
    std::unique_ptr<MidiEngine> engine_;
    std::unique_ptr<ConfigSession> configuration_;
    RecordingSink sink_;
    std::unique_ptr<PageRequestHandler> handler_;
};

TEST_F(PageRequests, getConfigAnswersWithTheLiveConfiguration) {
    request("getConfig");
    ASSERT_EQ(sink_.eventNames(), std::vector<std::string>{"padchorus-config"});
    EXPECT_EQ(sink_.events[0].payload.dump(), Json({{"config", configuration_->json()}}).dump());
}

TEST_F(PageRequests, setConfigAppliesStoresAndAnswersThatTheSaveWorked) {
    request("setConfig", {{"json", configWithStrumDelay(37)}});
    EXPECT_EQ(liveStrumDelay(), 37u);
    EXPECT_EQ(Json::parse(readFile(configFile()), nullptr, false).value("strumDelayMs", 0), 37);
    ASSERT_EQ(sink_.eventNames(), std::vector<std::string>{"padchorus-save-result"});
    EXPECT_EQ(sink_.events[0].payload.dump(), R"({"ok":true})");
}

TEST_F(PageRequests, aRefusedSetConfigChangesNothingAndSaysWhy) {
    const Json payloads[] = {
        {{"json", "{not json"}}, {{"json", "[1,2]"}}, {{"json", ""}}, Json::object(), {{"json", 5}},
    };
    for (const Json& payload : payloads) {
        sink_.events.clear();
        request("setConfig", payload);
        ASSERT_EQ(sink_.eventNames(), std::vector<std::string>{"padchorus-save-result"})
            << payload.dump();
        EXPECT_FALSE(sink_.events[0].payload.at("ok").get<bool>());
        EXPECT_FALSE(sink_.events[0].payload.at("error").get<std::string>().empty());
    }
    EXPECT_EQ(readFile(configFile()), "<missing>");
}

TEST_F(PageRequests, deleteConfigRemovesTheFileAndAnswersWithTheDefaults) {
    const uint32_t defaultDelay = liveStrumDelay();
    request("setConfig", {{"json", configWithStrumDelay(37)}});
    sink_.events.clear();
    request("deleteConfig");
    EXPECT_EQ(readFile(configFile()), "<missing>");
    EXPECT_EQ(liveStrumDelay(), defaultDelay);
    ASSERT_EQ(sink_.eventNames(), std::vector<std::string>{"padchorus-config"});
    EXPECT_EQ(sink_.events[0].payload.at("config"), configuration_->json());
}

TEST_F(PageRequests, savePresetTrimsTheNameAndIgnoresABlankOne) {
    request("savePreset", {{"name", "   "}, {"description", "nothing"}});
    request("savePreset", {{"name", "\t\n"}});
    EXPECT_TRUE(sink_.events.empty());
    EXPECT_TRUE(presetNames().empty());

    request("savePreset", {{"name", "  Gig  "}, {"description", "  Friday  "}});
    EXPECT_EQ(presetNames(), std::vector<std::string>{"Gig"});
    ASSERT_EQ(sink_.eventNames(), std::vector<std::string>{"padchorus-presets"});
    EXPECT_EQ(sink_.events[0].payload.at("presets"), listPresets());
}

TEST_F(PageRequests, loadPresetRenamesTheWindowThenAnswersConfigThenPresets) {
    request("setConfig", {{"json", configWithStrumDelay(25)}});
    request("savePreset", {{"name", "Gig"}});
    request("setConfig", {{"json", configWithStrumDelay(60)}});
    sink_.events.clear();

    request("loadPreset", {{"name", "Gig"}});
    EXPECT_EQ(liveStrumDelay(), 25u);
    EXPECT_EQ(sink_.loadedPresets, std::vector<std::string>{"Gig"});
    EXPECT_EQ(sink_.eventNames(),
              (std::vector<std::string>{"padchorus-config", "padchorus-presets"}));
}

TEST_F(PageRequests, aMissingPresetLoadsNothingAndSaysWhy) {
    request("setConfig", {{"json", configWithStrumDelay(60)}});
    sink_.events.clear();
    request("loadPreset", {{"name", "Nope"}});
    request("loadPreset", {{"name", "../config"}});
    ASSERT_EQ(sink_.eventNames(),
              (std::vector<std::string>{"padchorus-request-failed", "padchorus-request-failed"}));
    EXPECT_EQ(sink_.events[0].payload.at("request"), "loadPreset");
    EXPECT_EQ(sink_.events[0].payload.at("error"),
              "Preset \"Nope\" was not loaded: the file is missing or cannot be read. The "
              "settings in use are unchanged.");
    EXPECT_TRUE(sink_.loadedPresets.empty());
    EXPECT_EQ(liveStrumDelay(), 60u);
}

TEST_F(PageRequests, aDamagedPresetLoadsNothingAndSaysItIsDamaged) {
    request("savePreset", {{"name", "Gig"}});
    writeFile(presetsFolder() + "/Gig.json", "{ not json");
    request("setConfig", {{"json", configWithStrumDelay(60)}});
    sink_.events.clear();
    request("loadPreset", {{"name", "Gig"}});
    ASSERT_EQ(sink_.eventNames(), std::vector<std::string>{"padchorus-request-failed"});
    EXPECT_EQ(sink_.events[0].payload.at("error"),
              "Preset \"Gig\" was not loaded: the file is damaged (not valid JSON). The settings "
              "in use are unchanged.");
    EXPECT_EQ(liveStrumDelay(), 60u);
}

TEST_F(PageRequests, deletePresetAnswersWithTheListAndSaysWhenThereWasNothingToDelete) {
    request("savePreset", {{"name", "Gig"}});
    sink_.events.clear();
    request("deletePreset", {{"name", "Nope"}});
    request("deletePreset", {{"name", "Gig"}});
    EXPECT_EQ(sink_.eventNames(),
              (std::vector<std::string>{"padchorus-request-failed", "padchorus-presets",
                                        "padchorus-presets"}));
    EXPECT_EQ(sink_.events[0].payload.at("error"),
              "Preset \"Nope\" was not deleted: there is no such preset file.");
    EXPECT_TRUE(presetNames().empty());
}

TEST_F(PageRequests, presetNamesThatCannotBeFilesAreRefusedWithTheReason) {
    const std::pair<std::string, std::string> cases[] = {
        {"a/b", "a preset name cannot hold \"/\""},
        {"..", "\".\" and \"..\" cannot be preset names"},
        {".", "\".\" and \"..\" cannot be preset names"},
        {std::string(100, 'x') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                                 "\xc3\xa9\xc3\xa9\xc3\xa9",
         "a preset name holds at most 120 bytes (accented letters take two)"},
    };
    for (const auto& [name, why] : cases) {
        sink_.events.clear();
        request("savePreset", {{"name", name}});
        ASSERT_EQ(sink_.eventNames(),
                  (std::vector<std::string>{"padchorus-request-failed", "padchorus-presets"}))
            << name;
        EXPECT_EQ(sink_.events[0].payload.at("error"),
                  "Preset \"" + name + "\" was not saved: " + why + ".");
    }
    EXPECT_TRUE(presetNames().empty());
}

TEST_F(PageRequests, aPresetSavedWithThePageDocumentLeavesTheLiveConfigurationAlone) {
    request("setConfig", {{"json", configWithStrumDelay(60)}});
    request("savePreset", {{"name", "Draft"}, {"json", configWithStrumDelay(25)}});
    EXPECT_EQ(liveStrumDelay(), 60u);
    request("loadPreset", {{"name", "Draft"}});
    EXPECT_EQ(liveStrumDelay(), 25u);
}

TEST_F(PageRequests, exportsProposeTheirFileNamesAndCarryThePageText) {
    request("exportConfig", {{"json", "{\n  \"a\": 1\n}"}});
    request("exportMap", {{"json", "{}"}, {"filename", ""}});
    request("exportMap", {{"json", "[]"}, {"filename", "kit.json"}});
    ASSERT_EQ(sink_.exports.size(), 3u);
    EXPECT_EQ(sink_.exports[0].title, "Export PadChorus Config");
    EXPECT_EQ(sink_.exports[0].proposedFileName, "padchorus-config.json");
    EXPECT_EQ(sink_.exports[0].text, "{\n  \"a\": 1\n}");
    EXPECT_EQ(sink_.exports[1].title, "Export Note Map");
    EXPECT_EQ(sink_.exports[1].proposedFileName, "padchorus-map.json");
    EXPECT_EQ(sink_.exports[2].proposedFileName, "kit.json");
    EXPECT_TRUE(sink_.events.empty());
}

TEST_F(PageRequests, anImportedConfigurationIsAppliedAndSentBackOnlyWhenItIsValid) {
    request("importConfig");
    ASSERT_EQ(sink_.importTitles, std::vector<std::string>{"Import PadChorus Config"});
    sink_.pendingImport("this is not JSON");
    EXPECT_EQ(sink_.eventNames(), std::vector<std::string>{"padchorus-request-failed"});
    EXPECT_EQ(readFile(configFile()), "<missing>");

    sink_.events.clear();
    request("importConfig");
    sink_.pendingImport(configWithStrumDelay(44));
    EXPECT_EQ(liveStrumDelay(), 44u);
    EXPECT_EQ(sink_.eventNames(),
              (std::vector<std::string>{"padchorus-save-result", "padchorus-config"}));
    EXPECT_EQ(sink_.events[1].payload.at("config"), configuration_->json());
}

TEST_F(PageRequests, anExportThatCouldNotBeWrittenSaysSoAndOneThatWasSaysNothing) {
    request("exportConfig", {{"json", "{}"}});
    request("exportMap", {{"json", "{}"}, {"filename", "kit.json"}});
    ASSERT_EQ(sink_.exports.size(), 2u);
    sink_.exports[0].onWritten(true);
    EXPECT_TRUE(sink_.events.empty());
    sink_.exports[0].onWritten(false);
    sink_.exports[1].onWritten(false);
    ASSERT_EQ(sink_.eventNames(),
              (std::vector<std::string>{"padchorus-request-failed", "padchorus-request-failed"}));
    EXPECT_EQ(sink_.events[0].payload.at("request"), "exportConfig");
    EXPECT_EQ(sink_.events[1].payload.at("request"), "exportMap");
}

TEST_F(PageRequests, anImportedFileLargerThanTheTablesIsAppliedAndTheLeftOutPartIsNamed) {
    Json doc = Json::parse(configuration_->json());
    Json pads = Json::array();
    for (int i = 0; i < 40; ++i) pads.push_back({{"name", "P"}, {"note", 36 + i}});
    doc["controllers"] = Json::array({{{"name", "Kit"}, {"pads", pads}}});
    request("importConfig");
    sink_.pendingImport(doc.dump());
    ASSERT_EQ(sink_.eventNames(),
              (std::vector<std::string>{"padchorus-save-result", "padchorus-config",
                                        "padchorus-request-failed"}));
    EXPECT_EQ(sink_.events[2].payload.at("error"),
              "The file was imported, but 8 of 40 pads of transformer \"Kit\" were left out "
              "(PadChorus holds 32).");
}

TEST_F(PageRequests, anImportedNoteMapReachesThePageUnchecked) {
    request("importMap");
    ASSERT_EQ(sink_.importTitles, std::vector<std::string>{"Import Note Map"});
    sink_.pendingImport("not a map at all");
    ASSERT_EQ(sink_.eventNames(), std::vector<std::string>{"padchorus-map-imported"});
    EXPECT_EQ(sink_.events[0].payload.dump(), R"({"json":"not a map at all"})");
}

TEST_F(PageRequests, openUrlHandsOnlyWebAddressesToTheBrowser) {
    const std::pair<const char*, bool> cases[] = {
        {"https://example.org/help", true},
        {"http://example.org", true},
        {"HTTPS://example.org/x", true},
        {"", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"padchorus://editor/config.html", false},
        {"mailto:someone@example.org", false},
        {"/usr/bin/xterm", false},
        {"http:/no-host", false},
        {"https://", false},
        {"smb://server/share", false},
    };
    for (const auto& [url, opens] : cases) {
        sink_.openedUrls.clear();
        request("openURL", {{"url", url}});
        EXPECT_EQ(sink_.openedUrls.size(), opens ? 1u : 0u) << url;
    }
    EXPECT_TRUE(sink_.events.empty());
}

TEST_F(PageRequests, malformedRequestsAreAnsweredAsIfTheirFieldsWereMissing) {
    const std::pair<const char*, const char*> cases[] = {
        {"getConfig", "not json"},
        {"getConfig", "[1]"},
        {"savePreset", R"({"name": 5})"},
        {"loadPreset", R"({"name": null})"},
        {"padTest", R"({"controllerId": "1", "padIndex": 1e300})"},
        {"midiLearnStart", R"({"controllerIndex": -1e300, "padIndex": NaN})"},
        {"noSuchRequest", "{}"},
        {"", ""},
    };
    for (const auto& [name, payload] : cases) handler_->handleRequest(name, std::string(payload));
    EXPECT_EQ(sink_.eventNames(), (std::vector<std::string>{"padchorus-config", "padchorus-config",
                                                            "padchorus-request-failed"}));
    EXPECT_TRUE(presetNames().empty());
}

}  // namespace
}  // namespace padchorus::test
