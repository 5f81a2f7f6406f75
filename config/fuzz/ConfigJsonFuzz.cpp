// libFuzzer target for the configuration reader. Besides crashes and sanitizer reports it
// checks two promises the rest of the program relies on: a failed read leaves the model
// byte-for-byte unchanged, and whatever a successful read produced writes out as a document
// that reads back to the same document.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "config/ConfigJson.h"

namespace {

using padchorus::Config;

const Config& defaults() {
    static Config config = [] {
        Config built;
        built.resetToDefaults();
        return built;
    }();
    return config;
}

void checkWrittenDocumentReadsBack(const Config& config) {
    const std::string first = padchorus::writeConfigJson(config);
    static Config reread;
    std::memcpy(&reread, &defaults(), sizeof reread);
    if (!padchorus::readConfigJson(reread, first.c_str())) std::abort();
    if (padchorus::writeConfigJson(reread) != first) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Config config;
    std::memcpy(&config, &defaults(), sizeof config);
    const char* text = reinterpret_cast<const char*>(data);
    if (!padchorus::readConfigJson(config, text, size)) {
        if (std::memcmp(&config, &defaults(), sizeof config) != 0) std::abort();
        return 0;
    }
    checkWrittenDocumentReadsBack(config);
    return 0;
}
