#include "ConfigWindow.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QMoveEvent>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "ConfigWebView.h"
#include "PageScheme.h"
#include "WebViewRendering.h"
#include "bridge/ReportEvents.h"
#include "bridge/ReportFanout.h"
#include "engine/MidiEngine.h"

namespace padchorus {

ConfigWindow::ConfigWindow(MidiEngine& engine)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      engine_(engine) {
    QPalette background = palette();
    background.setColor(QPalette::Window, pageBackground());
    setPalette(background);
    setAutoFillBackground(true);
    registerPageScheme();
    chooseWebViewRenderer();
    webView_ = new WebView(engine, *this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(webView_);
    installEngineCallbacks();
    resize(1300, 900);
    updateTitle();
    centreOnScreen();
}

// The reports go first: their fanout clears the engine's callbacks, so a report already
// posted reaches no callback, and the reports it gathered go with it.
ConfigWindow::~ConfigWindow() {
    reports_.reset();
    delete webView_.data();
}

QColor ConfigWindow::pageBackground() {
    return QColor(0x0e, 0x0f, 0x11);
}

void ConfigWindow::showAndBringToFront() {
    show();
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

ConfigWindow::WebView* ConfigWindow::webView() const {
    return webView_.data();
}

void ConfigWindow::setPresetName(const std::string& name) {
    presetName_ = name;
    updateTitle();
}

// Spontaneous show and hide events are the window system minimising and restoring, which
// must keep the page and its unsaved edits.
void ConfigWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous() && webView_) webView_->loadPage();
}

void ConfigWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous() && webView_) webView_->unloadPage();
}

void ConfigWindow::showSaveFailure(const std::string& error) {
    sendReport({"padchorus-save-result", {{"ok", false}, {"error", error}}});
}

void ConfigWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    const QRect frame = frameGeometry();
    const QRect allowed = constrainer_.checkBounds(frame);
    if (allowed != frame) move(allowed.topLeft());
}

void ConfigWindow::installEngineCallbacks() {
    reports_ = std::make_unique<ReportFanout>(engine_);
    reports_->addListener([this](const PageEventBatch& batch) { deliverReports(batch); });
}

void ConfigWindow::deliverReports(const PageEventBatch& batch) {
    if (webView_) webView_->emitBatchIfVisible(batch);
}

void ConfigWindow::sendReport(const PageEvent& event) {
    if (webView_) webView_->emitIfVisible(event.name, event.payload);
}

void ConfigWindow::updateTitle() {
    QString title = QStringLiteral("PadChorus Config");
    if (!presetName_.empty()) {
        title += QStringLiteral("  --  ") + QString::fromStdString(presetName_);
    }
    setWindowTitle(title);
}

void ConfigWindow::centreOnScreen() {
    const QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!target) return;
    QRect frame = frameGeometry();
    frame.moveCenter(target->availableGeometry().center());
    move(frame.topLeft());
}

}  // namespace padchorus
