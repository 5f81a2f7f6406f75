#include "ConfigWebView.h"

#include <QDesktopServices>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <algorithm>

#include "BridgeChannel.h"
#include "ConfigPage.h"
#include "FileDialogs.h"
#include "PageScheme.h"
#include "bridge/PagePayload.h"

namespace padchorus {

namespace {

QString resourceText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace

ConfigWindow::WebView::WebView(MidiEngine& engine, ConfigSession& configuration,
                               ConfigWindow& window)
    : QWebEngineView(&window),
      window_(window),
      handler_(engine, configuration, *this),
      channel_(new QWebChannel(this)) {
    setPage(new ConfigPage(pageProfile(), this));
    page()->setBackgroundColor(ConfigWindow::pageBackground());
    channel_->registerObject(
        QStringLiteral("bridge"),
        new BridgeChannel(
            [this](const QString& name, const QString& payload) { handleRequest(name, payload); },
            [this] { pageReady_ = true; }, this));
    page()->setWebChannel(channel_);
    installBridgeScript();
    connect(page(), &QWebEnginePage::loadStarted, this, [this] { forgetPage(); });
    rendererWatch_ = connect(page(), &QWebEnginePage::renderProcessTerminated, this,
                             [this](QWebEnginePage::RenderProcessTerminationStatus status) {
                                 if (status == QWebEnginePage::NormalTerminationStatus) return;
                                 recoverFromLostRenderer();
                             });
}

// The page is deleted before its profile can go; the profile is shared and outlives it.
// Answers to batches still in the page arrive while it is deleted and are ignored.
ConfigWindow::WebView::~WebView() {
    ++pageGeneration_;
    disconnect(rendererWatch_);
    delete page();
}

void ConfigWindow::WebView::loadPage() {
    forgetPage();
    setUrl(pageRootUrl());
}

// A hidden window holds no page, and its renderer process (most of the program's memory) is
// released: a page can be discarded only once it is no longer shown, which the view learns
// after the window's hide event.
void ConfigWindow::WebView::unloadPage() {
    forgetPage();
    setUrl(QUrl(QStringLiteral("about:blank")));
    QPointer<WebView> view(this);
    QTimer::singleShot(0, this, [view] {
        if (view && !view->isVisible()) view->releaseRenderer();
    });
}

void ConfigWindow::WebView::releaseRenderer() {
    if (page()->lifecycleState() == QWebEnginePage::LifecycleState::Active)
        page()->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
}

// A page whose renderer died leaves the window blank; a shown window loads it again. A renderer
// lost again within moments is not reloaded, which would only repeat: hiding and showing the
// window still loads the page afresh.
void ConfigWindow::WebView::recoverFromLostRenderer() {
    forgetPage();
    if (!isVisible()) return;
    if (lastRecovery_.isValid() && !lastRecovery_.hasExpired(kRecoveryPauseMs)) return;
    lastRecovery_.start();
    loadPage();
}

void ConfigWindow::WebView::forgetPage() {
    pageReady_ = false;
    pending_ = nlohmann::ordered_json::array();
    pendingTexts_.clear();
    batchInPage_ = false;
    ++pageGeneration_;
}

void ConfigWindow::WebView::emitIfVisible(const std::string& name,
                                          const nlohmann::ordered_json& payload) {
    if (!isVisible() || !pageReady_) return;
    nlohmann::ordered_json event = nlohmann::ordered_json::array({name, payload});
    if (isRepeatedSaveResult(event)) return;
    pending_.push_back(std::move(event));
    scheduleDelivery();
}

void ConfigWindow::WebView::emitBatchIfVisible(const PageEventBatch& batch) {
    if (!isVisible() || !pageReady_ || batch.empty()) return;
    takePendingEvents();
    pendingTexts_.push_back(batch.text());
    scheduleDelivery();
}

void ConfigWindow::WebView::scheduleDelivery() {
    if (deliveryScheduled_) return;
    deliveryScheduled_ = true;
    QTimer::singleShot(0, this, [this] { deliverPending(); });
}

// Single events wait behind the batches queued before them, so the page sees every event in
// the order it was sent.
void ConfigWindow::WebView::takePendingEvents() {
    if (pending_.empty()) return;
    pendingTexts_.push_back(payloadText(pending_));
    pending_ = nlohmann::ordered_json::array();
}

// A save from the page that fails is both reported by the engine and answered by the request
// handling, in the same turn; the page is told once.
bool ConfigWindow::WebView::isRepeatedSaveResult(const nlohmann::ordered_json& event) const {
    if (event[0] != "padchorus-save-result") return false;
    return std::find(pending_.begin(), pending_.end(), event) != pending_.end();
}

// The bridge must exist before the page's script runs, which registers its listeners at once.
void ConfigWindow::WebView::installBridgeScript() {
    QWebEngineScript script;
    script.setName(QStringLiteral("padchorus-bridge"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js")) +
                         resourceText(QStringLiteral(":/padchorus/page-backend.js")) +
                         resourceText(QStringLiteral(":/padchorus/bridge-shim.js")));
    page()->scripts().insert(script);
}

void ConfigWindow::WebView::handleRequest(const QString& name, const QString& payloadJson) {
    handler_.handleRequest(name.toStdString(), payloadJson.toStdString());
}

void ConfigWindow::WebView::deliverPending() {
    deliveryScheduled_ = false;
    if (batchInPage_ || (pending_.empty() && pendingTexts_.empty())) return;
    if (!isVisible() || !pageReady_) {
        pending_ = nlohmann::ordered_json::array();
        pendingTexts_.clear();
        return;
    }
    takePendingEvents();
    std::string script;
    for (const std::string& events : pendingTexts_) {
        script += "window.__padchorusDeliver(" + events + ");";
    }
    pendingTexts_.clear();
    batchInPage_ = true;
    const unsigned generation = pageGeneration_;
    QPointer<WebView> view(this);
    page()->runJavaScript(QString::fromStdString(script), [view, generation](const QVariant&) {
        if (view) view->batchHandled(generation);
    });
}

void ConfigWindow::WebView::batchHandled(unsigned generation) {
    if (generation != pageGeneration_) return;
    batchInPage_ = false;
    deliverPending();
}

void ConfigWindow::WebView::emitPageEvent(const std::string& name,
                                          const nlohmann::ordered_json& payload) {
    emitIfVisible(name, payload);
}

void ConfigWindow::WebView::exportText(const ExportRequest& request) {
    showExportDialog(this, request);
}

void ConfigWindow::WebView::importText(const std::string& title, TextCallback onChosen) {
    showImportDialog(this, QString::fromStdString(title), std::move(onChosen));
}

void ConfigWindow::WebView::openExternalUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

void ConfigWindow::WebView::presetLoaded(const std::string& name) {
    window_.setPresetName(name);
}

}  // namespace padchorus
