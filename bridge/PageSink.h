#pragma once

#include <QUrl>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace padchorus {

// A file the user is asked to write: the dialog's title, the proposed file name (empty for
// none) and the text that goes into it. onWritten, when set, hears whether a chosen file was
// written; a cancel calls nothing.
struct ExportRequest {
    std::string title;
    std::string proposedFileName;
    std::string text;
    std::function<void(bool written)> onWritten;
};

// The transport under the request handling: how page events reach the page and how the
// operations that need the user's side of the transport are done. A window shows native
// dialogs and opens the desktop's browser; a network transport does it in the remote browser.
// Every operation is called on the message thread.
class PageSink {
public:
    using TextCallback = std::function<void(const std::string& text)>;

    virtual ~PageSink() = default;

    // Sends one page event. The transport decides whether the page can take it now and drops
    // it otherwise; it is never queued for a page that loads later.
    virtual void emitPageEvent(const std::string& name, const nlohmann::ordered_json& payload) = 0;

    // Lets the user choose where the text goes and writes it there; a cancel writes nothing.
    virtual void exportText(const ExportRequest& request) = 0;

    // Lets the user choose a file and, later, hands its whole text to onChosen. onChosen is not
    // called on a cancel, on a failed read, or when the transport is gone by then.
    virtual void importText(const std::string& title, TextCallback onChosen) = 0;

    // Opens an http or https address with the user's browser; the caller has checked it.
    virtual void openExternalUrl(const QUrl& url) = 0;

    // A preset was loaded from the page; a window shows its name in the title.
    virtual void presetLoaded(const std::string& name) = 0;
};

}  // namespace padchorus
