#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "DesktopProgram.h"
#include "QuitOnSignal.h"
#include "bridge/ReportFanout.h"
#include "config/ConfigPaths.h"
#include "config/ConfigStorage.h"
#include "engine/MidiEngine.h"
#include "engine/MidiLossNotice.h"
#include "engine/jack/SystemMidiPorts.h"
#include "remote/RemoteEditor.h"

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

void printLoadError() {
    std::fprintf(stderr, "%s\n", configLoadAlert().text.toLocal8Bit().constData());
}

void printSaveFailure(const std::string& error) {
    std::fprintf(stderr, "padchorus: %s\n", error.c_str());
}

int runHeadless(int argc, char** argv, const ProgramOptions& options) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("PadChorus");
    QCoreApplication::setApplicationVersion(PADCHORUS_VERSION);
    QuitOnSignal quitOnSignal;

    MidiEngine engine(createSystemMidiPorts());
    engine.setOnConfigLoadError(&printLoadError);
    engine.setOnConfigSaveFailed(&printSaveFailure);
    engine.start();
    MidiLossNotice lossNotice(engine);

    std::unique_ptr<RemoteEditor> remote;
    std::unique_ptr<ReportFanout> reports;
    QString remoteStatus;
    if (options.remoteEditor) remote = RemoteEditor::start(engine, *options.remoteEditor);
    if (remote) {
        reports = std::make_unique<ReportFanout>(engine);
        reports->addListener(
            [&remote](const PageEventBatch& batch) { remote->sendReports(batch); });
        remoteStatus = QStringLiteral(", remote editor ") + remote->pageAddress().toString();
    }
    std::printf("PadChorus %s headless, MIDI backend %s, configuration %s%s\n", PADCHORUS_VERSION,
                engine.midiApiName(), homeRelativePath(configFilePath()).toLocal8Bit().constData(),
                remoteStatus.toLocal8Bit().constData());
    std::fflush(stdout);

    const int result = app.exec();
    reports.reset();
    remote.reset();
    engine.stop();
    return result;
}
}  // namespace

int main(int argc, char** argv) {
    ProgramOptions options;
    if (!parseArguments(argc, argv, options)) return 2;
    if (options.headless || !isDisplayAvailable()) return runHeadless(argc, argv, options);
    return runDesktopProgram(argc, argv, options.remoteEditor, options.verbose);
}
