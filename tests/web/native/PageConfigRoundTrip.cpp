// Reads configuration documents with the program's own reader and writer so that the page's
// browser tests compare against the native behaviour, not a copy of it.
//
//   page_config_roundtrip written DOCUMENT
//       Reads DOCUMENT over the default configuration and prints the writer's text: what the
//       program hands the page.
//   page_config_roundtrip compare DOCUMENT PAYLOAD
//       Reads DOCUMENT over the defaults, then PAYLOAD (what the page saved) over that same
//       configuration, and prints every field the two readings disagree on, one per line.
//       Exits 0 when they agree, 1 when they differ, 2 on unreadable input.

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ConfigCompare.h"
#include "config/ConfigJson.h"

namespace {

using padchorus::Config;

bool readFile(const char* path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// Config is tens of kilobytes; it lives on the heap rather than the stack.
std::unique_ptr<Config> readOverDefaults(const char* path) {
    std::string text;
    auto config = std::make_unique<Config>();
    config->resetToDefaults();
    if (!readFile(path, text) || !padchorus::readConfigJson(*config, text.data(), text.size())) {
        std::cerr << "cannot read a document from " << path << "\n";
        return nullptr;
    }
    return config;
}

int printWritten(const char* documentPath) {
    std::unique_ptr<Config> config = readOverDefaults(documentPath);
    if (!config) return 2;
    std::cout << padchorus::writeConfigJson(*config) << "\n";
    return 0;
}

int printDifferences(const char* documentPath, const char* payloadPath) {
    std::unique_ptr<Config> before = readOverDefaults(documentPath);
    if (!before) return 2;
    auto after = std::make_unique<Config>(*before);
    std::string payload;
    if (!readFile(payloadPath, payload) ||
        !padchorus::readConfigJson(*after, payload.data(), payload.size())) {
        std::cerr << "cannot read the saved payload from " << payloadPath << "\n";
        return 2;
    }
    std::vector<std::string> differences = padchorus::testing::configDifferences(*before, *after);
    for (const std::string& line : differences) std::cout << line << "\n";
    return differences.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "written" && argc == 3) return printWritten(argv[2]);
    if (mode == "compare" && argc == 4) return printDifferences(argv[2], argv[3]);
    std::cerr << "usage: page_config_roundtrip written DOCUMENT\n"
                 "       page_config_roundtrip compare DOCUMENT PAYLOAD\n";
    return 2;
}
