#include "PadChorusApp.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

#include "Program.h"
#include "bridge/ReportFanout.h"
#include "config/ConfigStorage.h"
#include "engine/MidiEngine.h"
#include "remote/RemoteEditor.h"
#include "ui/AutostartEntry.h"
#include "ui/Logo.h"
#include "ui/SplashComponent.h"
#include "ui/TrayIcon.h"
#include "ui/UpdateChecker.h"
#include "ui/UpdatePrompt.h"
#include "ui/window/ConfigWebView.h"
#include "ui/window/ConfigWindow.h"

namespace padchorus {

PadChorusApp::PadChorusApp(PortSystemFactory ports) : ports_(std::move(ports)) {}

PadChorusApp::~PadChorusApp() {
    shutdown();
}

void PadChorusApp::setRemoteEditorAddress(const std::optional<ListenAddress>& address) {
    remoteEditorAddress_ = address;
}

QString PadChorusApp::getApplicationName() {
    return QStringLiteral("PadChorus");
}

QString PadChorusApp::getApplicationVersion() {
    return QStringLiteral(PADCHORUS_VERSION);
}

MidiEngine* PadChorusApp::engine() const {
    return program_ ? &program_->engine() : nullptr;
}

ConfigSession* PadChorusApp::configuration() const {
    return program_ ? &program_->configuration() : nullptr;
}

RemoteEditor* PadChorusApp::remoteEditor() const {
    return program_ ? program_->remoteEditor() : nullptr;
}

void PadChorusApp::initialise() {
    std::srand(static_cast<unsigned>(QDateTime::currentSecsSinceEpoch()));
    program_.reset();
    Program::Notices notices;
    notices.configLoadError = [this] { showConfigLoadAlert(); };
    notices.configSaveFailed = [this](const std::string& error) { showSaveFailure(error); };
    program_ = std::make_unique<Program>(ports_(), std::move(notices));
    program_->start();
    SplashComponent::showSplash();
    createUpdateCheckerAndTray();
    openConfigWindow();
    startRemoteEditor();
}

void PadChorusApp::shutdown() {
    destroyUpdateCheckerAndTray();
    if (program_) program_->stopRemoteEditor();
    configWindow_.reset();
    program_.reset();
    delete configLoadAlert_;
}

void PadChorusApp::openConfigWindow() {
    if (!program_) return;
    if (!configWindow_) {
        configWindow_ =
            std::make_unique<ConfigWindow>(program_->engine(), program_->configuration());
    }
    configWindow_->showAndBringToFront();
    if (configLoadAlertPending_) showConfigLoadAlert();
}

void PadChorusApp::panic() {
    if (program_) program_->engine().panic();
}

void PadChorusApp::systemRequestedQuit() {
    // exit(), not quit(): quit() first asks every window to close, and a window that only
    // hides on close would veto the quit.
    QCoreApplication::exit(0);
}

void PadChorusApp::anotherInstanceStarted() {
    openConfigWindow();
}

void PadChorusApp::createUpdateCheckerAndTray() {
    autostart_ = std::make_unique<AutostartEntry>(QCoreApplication::applicationFilePath());
    updatePrompt_ = std::make_unique<UpdatePrompt>(getApplicationVersion());
    updateChecker_ = std::make_unique<UpdateChecker>(
        QStringLiteral(PADCHORUS_APPCAST_URL), getApplicationVersion(),
        [this](const UpdateChecker::Result& result, bool withUserInterface) {
            updatePrompt_->show(result, withUserInterface);
        });
    updateChecker_->init();

    TrayIcon::Callbacks callbacks;
    callbacks.onOpenConfig = [this] { openConfigWindow(); };
    callbacks.isStartingWithDesktop = [this] { return autostart_->isEnabled(); };
    callbacks.onStartWithDesktop = [this](bool enabled) { autostart_->setEnabled(enabled); };
    callbacks.onCheckForUpdates = [this] { updateChecker_->checkWithUserInterface(); };
    callbacks.onPanic = [this] { panic(); };
    callbacks.onQuit = [this] { systemRequestedQuit(); };
    trayIcon_ = std::make_unique<TrayIcon>(std::move(callbacks));

    if (!TrayIcon::isTrayAvailable() && !trayMissingReported_) {
        trayMissingReported_ = true;
        std::fprintf(stderr,
                     "padchorus: this desktop shows no system tray icons; start padchorus "
                     "again to bring back its window\n");
    }
}

void PadChorusApp::destroyUpdateCheckerAndTray() {
    if (updateChecker_) updateChecker_->cleanup();
    updateChecker_.reset();
    trayIcon_.reset();
    updatePrompt_.reset();
    autostart_.reset();
}

// The engine holds one callback per report, which the window has taken; the window then gets
// each report through the program's fanout, beside the browsers.
void PadChorusApp::startRemoteEditor() {
    if (!remoteEditorAddress_ || !program_ || program_->remoteEditor()) return;
    if (!program_->startRemoteEditor(*remoteEditorAddress_)) return;
    QPointer<ConfigWindow> window(configWindow_.get());
    program_->reports()->addListener([window](const PageEventBatch& batch) {
        if (window) window->deliverReports(batch);
    });
    std::printf("PadChorus remote editor %s\n",
                program_->remoteEditor()->pageAddress().toString().toLocal8Bit().constData());
    std::fflush(stdout);
}

// The report can arrive while the window is still being built (the web engine runs the event
// loop as it starts); the alert then waits for the window it belongs in front of.
void PadChorusApp::showConfigLoadAlert() {
    if (!configWindow_) {
        configLoadAlertPending_ = true;
        return;
    }
    configLoadAlertPending_ = false;
    const ConfigLoadAlert alert = padchorus::configLoadAlert();
    delete configLoadAlert_;
    // Owned by the configuration window, so the window manager keeps it in front of that
    // window: opened after it, it would otherwise land behind it.
    configLoadAlert_ = new QMessageBox(QMessageBox::Warning, alert.title, alert.text,
                                       QMessageBox::NoButton, configWindow_.get());
    configLoadAlert_->addButton(alert.button, QMessageBox::AcceptRole);
    configLoadAlert_->setAttribute(Qt::WA_DeleteOnClose);
    configLoadAlert_->setWindowModality(Qt::NonModal);
    configLoadAlert_->setWindowIcon(logoIcon());
    configLoadAlert_->show();
    configLoadAlert_->raise();
    configLoadAlert_->activateWindow();
}

// A configuration that is in use but not on disk is lost at the next start, so the musician
// hears of it wherever they look: in the page if it is open, and at the tray icon.
void PadChorusApp::showSaveFailure(const std::string& error) {
    std::fprintf(stderr, "padchorus: %s\n", error.c_str());
    if (configWindow_) configWindow_->showSaveFailure(error);
    if (trayIcon_) {
        trayIcon_->showWarning(QStringLiteral("PadChorus: configuration not saved"),
                               QString::fromStdString(error));
    }
}

}  // namespace padchorus
