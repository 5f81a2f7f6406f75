#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "config/ConfigJson.h"

namespace padchorus {
namespace {

// Inputs the fuzzer once found troublesome; each must be read or refused cleanly, and a
// refused one must leave the model as it was.
TEST(ConfigJsonFuzzRegressions, EveryStoredInputIsHandledCleanly) {
    auto config = std::make_unique<Config>();
    auto before = std::make_unique<Config>();
    std::vector<char> buffer(kConfigJsonCapacity);
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_REGRESSIONS_DIR)) {
        if (!entry.is_regular_file() || entry.path().filename() == "README") continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        config->resetToDefaults();
        std::memcpy(before.get(), config.get(), sizeof(Config));
        if (readConfigJson(*config, text.data(), text.size())) {
            writeConfigJson(*config, buffer.data(), buffer.size());
        } else {
            EXPECT_EQ(std::memcmp(before.get(), config.get(), sizeof(Config)), 0) << entry.path();
        }
    }
}

}  // namespace
}  // namespace padchorus
