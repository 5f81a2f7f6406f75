#include <gtest/gtest.h>

#include "engine/DeviceListJson.h"

namespace padchorus {
namespace {

TEST(DeviceListJson, matchesTheDocumentedExampleByteForByte) {
    EXPECT_EQ(deviceListJson({{"Keys", true}}, {{"Synth", false}}),
              "{\"inputs\":[{\"name\":\"PadChorus\",\"online\":true},{\"name\":\"Keys\","
              "\"online\":true}],\"outputs\":[{\"name\":\"PadChorus\",\"online\":true},"
              "{\"name\":\"Synth\",\"online\":false}]}");
}

TEST(DeviceListJson, listsOnlyTheProductPortsWhenTheSystemHasNoOthers) {
    EXPECT_EQ(deviceListJson({}, {}),
              "{\"inputs\":[{\"name\":\"PadChorus\",\"online\":true}],"
              "\"outputs\":[{\"name\":\"PadChorus\",\"online\":true}]}");
}

TEST(DeviceListJson, leavesOutEveryPortWhoseNameContainsTheProductName) {
    EXPECT_EQ(deviceListJson({{"PadChorus-01:PadChorus", true}, {"My PadChorus in", false}},
                             {{"xPadChorus", true}}),
              "{\"inputs\":[{\"name\":\"PadChorus\",\"online\":true}],"
              "\"outputs\":[{\"name\":\"PadChorus\",\"online\":true}]}");
}

TEST(DeviceListJson, escapesNamesAsJsonStrings) {
    const std::string json = deviceListJson({{"Quote \" back\\slash\ttab", true}}, {});
    EXPECT_NE(json.find("{\"name\":\"Quote \\\" back\\\\slash\\ttab\",\"online\":true}"),
              std::string::npos)
        << json;
}

TEST(DeviceListJson, replacesInvalidUtf8InPortNamesInsteadOfFailing) {
    const std::string json = deviceListJson({{std::string("Bad\xff name"), false}}, {});
    EXPECT_NE(json.find("\"name\":\"Bad\xef\xbf\xbd name\""), std::string::npos) << json;
}

}  // namespace
}  // namespace padchorus
