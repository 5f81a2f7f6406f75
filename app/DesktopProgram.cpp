#include "DesktopProgram.h"

#include <QApplication>
#include <QGuiApplication>

#include "PadChorusApp.h"
#include "QuitOnSignal.h"
#include "RootRefusal.h"
#include "WebEngineNoise.h"
#include "engine/jack/SystemMidiPorts.h"
#include "ui/AutostartEntry.h"
#include "ui/Logo.h"
#include "ui/SingleInstance.h"

namespace padchorus {

bool isDisplayAvailable() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

int runDesktopProgram(int argc, char** argv, const std::optional<ListenAddress>& remoteEditor,
                      bool verbose) {
    quietenWebEngineStart(verbose || verboseRequestedByEnvironment());
    QApplication application(argc, argv);
    QApplication::setApplicationName(PadChorusApp::getApplicationName());
    QApplication::setApplicationVersion(PadChorusApp::getApplicationVersion());
    QGuiApplication::setDesktopFileName(QLatin1String(AutostartEntry::kApplicationId));
    QApplication::setWindowIcon(logoIcon());
    // The program lives in the tray: closing its window or the splash must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    QuitOnSignal quitOnSignal;
    if (RootRefusal::appliesToThisProcess()) return RootRefusal::refuse();

    SingleInstance instance;
    if (!instance.claim()) return 0;

    PadChorusApp app(&createSystemMidiPorts);
    app.setRemoteEditorAddress(remoteEditor);
    instance.setOnAnotherInstanceStarted([&app] { app.anotherInstanceStarted(); });
    app.initialise();
    const int result = QApplication::exec();
    app.shutdown();
    return result;
}

}  // namespace padchorus
