#pragma once

#include <QElapsedTimer>
#include <QWebEngineView>
#include <memory>
#include <string>
#include <vector>

#include "ConfigWindow.h"
#include "bridge/PageEventBatch.h"
#include "bridge/PageRequestHandler.h"
#include "bridge/PageSink.h"

class QWebChannel;

namespace padchorus {

// The web view of the configuration window and the window's transport of the page bridge:
// requests arrive over a web channel in the order the page made them; page events go back
// only while the window is shown and the page's bridge is connected (emit-if-visible), in
// batches: one script call at a time, and whatever arrives while the page is still handling
// the last batch goes in the next, so a fast trace never queues more work in the page than
// it can handle. The engine's reports come already gathered once a frame and written as
// JSON text; the script call carries that text as it is. Message thread only.
class ConfigWindow::WebView : public QWebEngineView, private PageSink {
public:
    WebView(MidiEngine& engine, ConfigSession& configuration, ConfigWindow& window);
    ~WebView() override;

    void loadPage();
    void unloadPage();
    // True from the moment the loaded page's bridge is connected until the page unloads.
    bool pageReady() const { return pageReady_; }

    // Sends the event if the page can take it now; otherwise it is dropped, not queued.
    void emitIfVisible(const std::string& name, const nlohmann::ordered_json& payload);
    void emitBatchIfVisible(const PageEventBatch& batch);

private:
    void emitPageEvent(const std::string& name, const nlohmann::ordered_json& payload) override;
    void exportText(const ExportRequest& request) override;
    void importText(const std::string& title, TextCallback onChosen) override;
    void openExternalUrl(const QUrl& url) override;
    void presetLoaded(const std::string& name) override;

    void installBridgeScript();
    void handleRequest(const QString& name, const QString& payloadJson);
    void scheduleDelivery();
    void takePendingEvents();
    void deliverPending();
    void batchHandled(unsigned generation);
    void forgetPage();
    void recoverFromLostRenderer();
    void releaseRenderer();
    bool isRepeatedSaveResult(const nlohmann::ordered_json& event) const;

    ConfigWindow& window_;
    PageRequestHandler handler_;
    QWebChannel* channel_;
    bool pageReady_ = false;
    bool deliveryScheduled_ = false;
    bool batchInPage_ = false;
    // Counts the pages loaded into the view, so a batch's answer from a page that has since
    // gone is ignored.
    unsigned pageGeneration_ = 0;
    static constexpr qint64 kRecoveryPauseMs = 5000;
    QElapsedTimer lastRecovery_;
    // Cut before the page is deleted: the renderer it ends is no reason to load a page.
    QMetaObject::Connection rendererWatch_;
    nlohmann::ordered_json pending_ = nlohmann::ordered_json::array();
    // Batches waiting for the page, each a JSON array of events, in order.
    std::vector<std::string> pendingTexts_;
};

}  // namespace padchorus
