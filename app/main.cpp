#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "DesktopProgram.h"
#include "QuitOnSignal.h"
#include "config/ConfigPaths.h"
#include "config/ConfigStorage.h"
#include "engine/MidiEngine.h"
#include "engine/jack/SystemMidiPorts.h"

using namespace padchorus;

namespace {

struct ProgramOptions {
    bool headless = false;
};

bool parseArguments(int argc, char** argv, ProgramOptions& options) {
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--headless") == 0) {
            options.headless = true;
            continue;
        }
        std::fprintf(stderr, "padchorus: unknown option '%s'\nusage: padchorus [--headless]\n",
                     argv[index]);
        return false;
    }
    return true;
}

void printLoadError() {
    std::fprintf(stderr, "%s\n", configLoadAlert().text.toLocal8Bit().constData());
}

void printSaveFailure(const std::string& error) {
    std::fprintf(stderr, "padchorus: %s\n", error.c_str());
}

int runHeadless(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("PadChorus");
    QCoreApplication::setApplicationVersion(PADCHORUS_VERSION);
    QuitOnSignal quitOnSignal;

    MidiEngine engine(createSystemMidiPorts());
    engine.setOnConfigLoadError(&printLoadError);
    engine.setOnConfigSaveFailed(&printSaveFailure);
    engine.start();
    std::printf("PadChorus %s headless, MIDI backend %s, configuration %s\n", PADCHORUS_VERSION,
                engine.midiApiName(), homeRelativePath(configFilePath()).toLocal8Bit().constData());
    std::fflush(stdout);

    const int result = app.exec();
    engine.stop();
    return result;
}
}  // namespace

int main(int argc, char** argv) {
    ProgramOptions options;
    if (!parseArguments(argc, argv, options)) return 2;
    if (options.headless || !isDisplayAvailable()) return runHeadless(argc, argv);
    return runDesktopProgram(argc, argv);
}
