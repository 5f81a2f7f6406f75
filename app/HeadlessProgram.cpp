#include "HeadlessProgram.h"

#include <QCoreApplication>
#include <cstdio>

#include "Program.h"
#include "QuitOnSignal.h"
#include "config/ConfigPaths.h"
#include "config/ConfigStorage.h"
#include "engine/MidiEngine.h"
#include "engine/MidiLossNotice.h"
#include "engine/jack/SystemMidiPorts.h"
#include "remote/RemoteEditor.h"

namespace padchorus {

namespace {

void printLoadError() {
    std::fprintf(stderr, "%s\n", configLoadAlert().text.toLocal8Bit().constData());
}

void printSaveFailure(const std::string& error) {
    std::fprintf(stderr, "padchorus: %s\n", error.c_str());
}

}  // namespace

int runHeadlessProgram(int argc, char** argv, const std::optional<ListenAddress>& remoteEditor) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("PadChorus");
    QCoreApplication::setApplicationVersion(PADCHORUS_VERSION);
    QuitOnSignal quitOnSignal;

    Program program(createSystemMidiPorts(), {&printLoadError, &printSaveFailure});
    program.start();
    MidiLossNotice lossNotice(program.engine());

    QString remoteStatus;
    if (remoteEditor && program.startRemoteEditor(*remoteEditor)) {
        remoteStatus =
            QStringLiteral(", remote editor ") + program.remoteEditor()->pageAddress().toString();
    }
    std::printf("PadChorus %s headless, MIDI backend %s, configuration %s%s\n", PADCHORUS_VERSION,
                program.engine().midiApiName(),
                homeRelativePath(configFilePath()).toLocal8Bit().constData(),
                remoteStatus.toLocal8Bit().constData());
    std::fflush(stdout);

    const int result = app.exec();
    program.stop();
    return result;
}

}  // namespace padchorus
