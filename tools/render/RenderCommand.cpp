/*
 * Implements the render command line. parseRenderOptions reads the arguments. render then loads
 * the configuration and the performance, turns each config-change event into a full configuration,
 * runs the engine and encodes the result as a MIDI file or event text. All input is read and
 * checked before anything is written, so a bad input leaves an existing output file as it was.
 * Input problems surface as InputError and write problems as OutputError. runRenderCommand turns
 * them into exit status 2 or 1, with a message on standard error.
 */
#include "RenderCommand.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>

#include "ConfigJson.h"
#include "EventText.h"
#include "MidiFile.h"
#include "OutputFile.h"
#include "PerformanceRenderer.h"
#include "RenderSummary.h"

namespace padchorus {

const char* const kRenderUsage =
    "usage: padchorus-render [--config FILE] [--seed N] [--duration MS] [-o OUTPUT] [INPUT]\n"
    "  Runs a performance (event text or a Standard MIDI File; standard input when INPUT is\n"
    "  '-' or left out) through the PadChorus engine on a simulated clock and writes every\n"
    "  message the engine sends: as event text, or as a Standard MIDI File when OUTPUT ends\n"
    "  in .mid or .midi. A summary goes to standard error. An event line \"<t> config FILE\"\n"
    "  lays a configuration over the current one mid-performance, as a save does; a relative\n"
    "  FILE is read from the folder of INPUT.\n";

namespace {

constexpr int kExitRejected = 2;
constexpr int kExitOutputFailed = 1;
const char* const kStandardInputName = "standard input";

bool isStandardStream(const std::string& path) {
    return path.empty() || path == "-";
}

uint32_t optionNumber(const std::string& option, const std::string& text, uint32_t highest) {
    // At most ten digits cannot overflow stoull, so the range check sees the true value; signs,
    // spaces and empty text are refused.
    bool digits = !text.empty() && text.size() <= 10 &&
                  text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) throw InputError(option + ": \"" + text + "\" is not a number");
    unsigned long long value = std::stoull(text);
    if (value > highest) {
        throw InputError(option + ": " + text + " is out of range 0-" + std::to_string(highest));
    }
    return static_cast<uint32_t>(value);
}

constexpr long long kLowestSeed = INT32_MIN;
constexpr long long kHighestSeed = UINT32_MAX;

// Any 32-bit value, read as signed or unsigned: a seed that another program printed as a
// negative number gives the same render as its unsigned twin.
uint32_t seedNumber(const std::string& option, const std::string& text) {
    const std::string range =
        " (it takes " + std::to_string(kLowestSeed) + " to " + std::to_string(kHighestSeed) + ")";
    // "-1" gives magnitude 1 and value -1, which converts to 4294967295, the same seed as
    // "4294967295"; the accepted range is -2147483648 to 4294967295.
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    const bool isNumber = !digits.empty() && digits.size() <= 10 &&
                          digits.find_first_not_of("0123456789") == std::string::npos;
    if (!isNumber) throw InputError(option + ": \"" + text + "\" is not a number" + range);
    const long long magnitude = static_cast<long long>(std::stoull(digits));
    const long long value = negative ? -magnitude : magnitude;
    if (value < kLowestSeed || value > kHighestSeed) {
        throw InputError(option + ": " + text + " is out of range" + range);
    }
    return static_cast<uint32_t>(value);
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool wantsMidiFile(const std::string& outputPath) {
    return endsWith(outputPath, ".mid") || endsWith(outputPath, ".midi");
}

std::string readWholeFile(const std::string& path) {
    if (isStandardStream(path)) {
        return std::string(std::istreambuf_iterator<char>(std::cin), {});
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) throw InputError(path + ": cannot read: " + std::strerror(errno));
    std::string content;
    char buffer[65536];
    size_t count = 0;
    // fread returns 0 both at end of file and on error; ferror below tells the two apart.
    while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        content.append(buffer, count);
    }
    // A folder opens but fails on the first read.
    if (std::ferror(file.get())) throw InputError(path + ": cannot read: " + std::strerror(errno));
    return content;
}

std::string displayName(const std::string& path) {
    return isStandardStream(path) ? kStandardInputName : path;
}

size_t lineAtByte(const std::string& text, size_t byte) {
    size_t end = std::min(byte, text.size());
    return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + end, '\n'));
}

std::string renderedOutput(const RenderOptions& options, const Rendering& rendering) {
    return wantsMidiFile(options.outputPath) ? writeMidiFile(rendering) : writeEventText(rendering);
}

// A relative path in an event line is read from the folder of the file that names it, so a
// performance and its configurations can move together.
std::string besideInput(const std::string& path, const std::string& inputPath) {
    const std::filesystem::path named(path);
    // Input from standard input has no folder, so its relative paths stay relative to the working
    // directory; input perf/song.txt naming a.json reads perf/a.json.
    if (named.is_absolute() || isStandardStream(inputPath)) return path;
    return (std::filesystem::path(inputPath).parent_path() / named).string();
}

// Each change is laid over the configuration in force when it comes, as a save is.
std::vector<Config> loadConfigChanges(const Config& initial, std::vector<InputEvent>& events,
                                      const std::string& inputPath) {
    std::vector<Config> changes;
    const Config* current = &initial;
    for (InputEvent& event : events) {
        if (event.kind != InputEvent::Kind::ConfigChange) continue;
        const std::string path = besideInput(event.configPath, inputPath);
        // Each change starts as a copy of the configuration before it, so keys the file leaves out
        // keep their earlier values.
        Config next = *current;
        loadConfiguration(next, readWholeFile(path), path);
        changes.push_back(next);
        // Stamps the event with the index that deliver uses to find its configuration.
        event.configIndex = changes.size() - 1;
        // Reset after every push_back, since growing the vector can move its elements.
        current = &changes.back();
    }
    return changes;
}

int render(const RenderOptions& options) {
    auto config = std::make_unique<Config>();
    config->resetToDefaults();
    if (!options.configPath.empty()) {
        loadConfiguration(*config, readWholeFile(options.configPath), options.configPath);
    }
    std::vector<InputEvent> events =
        readPerformance(readWholeFile(options.inputPath), displayName(options.inputPath));
    const std::vector<Config> changes = loadConfigChanges(*config, events, options.inputPath);
    RenderSettings settings{options.seed, options.durationMs.value_or(defaultDuration(events))};
    Rendering rendering = renderPerformance(*config, events, settings, changes);
    std::string output = renderedOutput(options, rendering);
    if (isStandardStream(options.outputPath)) {
        std::cout.write(output.data(), static_cast<std::streamsize>(output.size()));
        std::cout.flush();
        // Flushed first so that a failed write shows in the stream state.
        if (!std::cout) throw OutputError("standard output: write failed");
    } else {
        replaceFile(options.outputPath, output);
    }
    // The summary is printed only after the output has been written.
    std::cerr << renderSummary(rendering);
    return 0;
}

}  // namespace

RenderOptions parseRenderOptions(const std::vector<std::string>& arguments) {
    RenderOptions options;
    bool haveInput = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Consumes the next argument as this option's value by advancing i, so the loop skips it.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) throw InputError(argument + ": missing value");
            return arguments[++i];
        };
        if (argument == "--help" || argument == "-h") {
            // Parsing continues after help, so a later bad argument still throws.
            options.helpRequested = true;
        } else if (argument == "--config") {
            options.configPath = value();
        } else if (argument == "--seed") {
            options.seed = seedNumber(argument, value());
        } else if (argument == "--duration") {
            options.durationMs = optionNumber(argument, value(), kLatestTimeMs);
        } else if (argument == "-o") {
            options.outputPath = value();
        } else if (argument.size() > 1 && argument[0] == '-') {
            throw InputError("unknown option " + argument);
        } else if (haveInput) {
            throw InputError("more than one input: " + options.inputPath + " and " + argument);
        } else {
            options.inputPath = argument;
            haveInput = true;
        }
    }
    return options;
}

void loadConfiguration(Config& config, const std::string& text, const std::string& fileName) {
    // readConfigJson reports only success; on failure the text is parsed again with nlohmann::json
    // just to find the byte offset of the error.
    if (readConfigJson(config, text.c_str(), text.size())) return;
    try {
        [[maybe_unused]] nlohmann::json document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        throw InputError(fileName + ": line " + std::to_string(lineAtByte(text, error.byte)) +
                         ": not valid JSON");
    }
    // Reached when the general parser accepts the text; the message then puts the failure down to
    // nesting depth.
    throw InputError(fileName + ": not valid JSON (nested deeper than ten levels)");
}

std::vector<InputEvent> readPerformance(const std::string& content, const std::string& fileName) {
    return looksLikeMidiFile(content) ? readMidiFile(content, fileName)
                                      : readEventText(content, fileName);
}

int runRenderCommand(const std::vector<std::string>& arguments) {
    try {
        RenderOptions options = parseRenderOptions(arguments);
        if (options.helpRequested) {
            std::cout << kRenderUsage;
            return 0;
        }
        return render(options);
    } catch (const InputError& error) {
        std::cerr << "padchorus-render: " << error.what() << "\n";
        return kExitRejected;
    } catch (const OutputError& error) {
        std::cerr << "padchorus-render: " << error.what() << "\n";
        return kExitOutputFailed;
    }
}

}  // namespace padchorus
