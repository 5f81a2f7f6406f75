#include <cstdio>
#include <cstring>
#include <optional>

#include "DesktopProgram.h"
#include "HeadlessProgram.h"

using namespace padchorus;

namespace {

const char* const kUsage =
    "usage: padchorus [--headless] [--remote-editor=[ADDRESS:]PORT] [--verbose]\n";
const char* const kRemoteEditorOption = "--remote-editor";

struct ProgramOptions {
    bool headless = false;
    bool verbose = false;
    std::optional<ListenAddress> remoteEditor;
};

bool parseRemoteEditor(const char* value, ProgramOptions& options) {
    options.remoteEditor = parseListenAddress(QString::fromLocal8Bit(value));
    if (options.remoteEditor) return true;
    std::fprintf(stderr,
                 "padchorus: '%s' is not a port or ADDRESS:PORT for %s (an IP address such as "
                 "0.0.0.0 and a port from 0 to 65535)\n%s",
                 value, kRemoteEditorOption, kUsage);
    return false;
}

bool parseArguments(int argc, char** argv, ProgramOptions& options) {
    const size_t remoteLength = std::strlen(kRemoteEditorOption);
    for (int index = 1; index < argc; ++index) {
        const char* argument = argv[index];
        if (std::strcmp(argument, "--headless") == 0) {
            options.headless = true;
        } else if (std::strcmp(argument, "--verbose") == 0) {
            options.verbose = true;
        } else if (std::strncmp(argument, kRemoteEditorOption, remoteLength) == 0 &&
                   argument[remoteLength] == '=') {
            if (!parseRemoteEditor(argument + remoteLength + 1, options)) return false;
        } else if (std::strcmp(argument, kRemoteEditorOption) == 0 && index + 1 < argc) {
            if (!parseRemoteEditor(argv[++index], options)) return false;
        } else {
            std::fprintf(stderr, "padchorus: unknown option '%s'\n%s", argument, kUsage);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ProgramOptions options;
    if (!parseArguments(argc, argv, options)) return 2;
    if (options.headless || !isDisplayAvailable())
        return runHeadlessProgram(argc, argv, options.remoteEditor);
    return runDesktopProgram(argc, argv, options.remoteEditor, options.verbose);
}
