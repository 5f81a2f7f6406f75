#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RenderTypes.h"
#include "config/Config.h"

namespace padchorus {

// What the command line asks for. Empty paths and "-" stand for standard input and output.
struct RenderOptions {
    std::string configPath;
    unsigned seed = 1;
    std::optional<uint32_t> durationMs;
    std::string outputPath;
    std::string inputPath;
    bool helpRequested = false;
};

// Throws InputError for an unknown option, a missing or non-numeric value or a second input.
RenderOptions parseRenderOptions(const std::vector<std::string>& arguments);

// The default configuration with the document in `text` laid over it, as the program does at
// start. Throws InputError naming `fileName` (and the line when it can be found) when the text
// is not valid JSON.
void loadConfiguration(Config& config, const std::string& text, const std::string& fileName);

// Event text or a Standard MIDI File, told apart by the file's first bytes.
std::vector<InputEvent> readPerformance(const std::string& content, const std::string& fileName);

// The whole tool: returns the exit status. Nothing reaches the output file unless the render
// succeeds; messages and the summary go to standard error.
int runRenderCommand(const std::vector<std::string>& arguments);

extern const char* const kRenderUsage;

}  // namespace padchorus
