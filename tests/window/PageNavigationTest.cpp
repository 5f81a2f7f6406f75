#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QObject>
#include <QWebEngineView>

#include "WindowFixture.h"

namespace padchorus::test {
namespace {

// Takes the place of the desktop's browser for http and https, so the tests see what the
// window hands to it.
class BrowserDouble : public QObject {
    Q_OBJECT
public:
    BrowserDouble() {
        for (const char* scheme : {"http", "https", "file", "mailto", "padchorus"}) {
            QDesktopServices::setUrlHandler(scheme, this, "open");
        }
    }
    ~BrowserDouble() override {
        for (const char* scheme : {"http", "https", "file", "mailto", "padchorus"}) {
            QDesktopServices::unsetUrlHandler(scheme);
        }
    }
    std::vector<std::string> opened;

public slots:
    void open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
};

class PageNavigation : public WindowFixture {
protected:
    bool stillOnThePage() {
        return window_->webView()->url().scheme() == "padchorus" &&
               page_->jsTrue("document.querySelector('.version') !== null");
    }
    // Clicks a link with the mouse, as the musician does: the web engine opens new windows
    // only for a real user gesture. Returns once the page has seen the click, so clicks in a
    // row reach the page one after the other.
    bool clickLink(const QString& href, const QString& target) {
        page_->js(
            QStringLiteral("{ document.getElementById('__testLink')?.remove();"
                           "const a = document.createElement('a'); a.id = '__testLink';"
                           "a.href = '%1'; a.target = '%2'; a.textContent = 'link';"
                           "a.style.cssText = 'position:fixed;left:0;top:0;width:300px;"
                           "height:200px;display:block;z-index:2147483647;background:#f00';"
                           "window.__linkClicked = false;"
                           "a.addEventListener('click', () => { window.__linkClicked = true; });"
                           "document.body.appendChild(a); }")
                .arg(href, target));
        QWidget* input = window_->webView()->focusProxy();
        const QPoint at(50, 50);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, input->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(input, &event);
        }
        return page_->waitForJs("window.__linkClicked === true", 5000);
    }
    static int webViewCount() {
        int count = 0;
        for (QWidget* widget : QApplication::allWidgets()) {
            if (qobject_cast<QWebEngineView*>(widget)) ++count;
        }
        return count;
    }
    BrowserDouble browser_;
};

TEST_F(PageNavigation, aWebLinkOpensInTheBrowserAndTheWindowKeepsThePage) {
    ASSERT_TRUE(page_->open());
    ASSERT_TRUE(clickLink("https://example.org/help", ""));
    ASSERT_TRUE(waitFor([&] { return browser_.opened.size() == 1; }));
    EXPECT_EQ(browser_.opened[0], "https://example.org/help");
    EXPECT_TRUE(stillOnThePage());
}

// The help link of the transformer editor asks for a new window; the program opens no window
// of its own and hands only web addresses to the browser.
TEST_F(PageNavigation, newWindowLinksOpenOnlyWebAddressesInTheBrowser) {
    ASSERT_TRUE(page_->open());
    for (const char* url : {"file:///etc/passwd", "padchorus://editor/icon.png",
                            "mailto:a@example.org", "javascript:void(0)", "about:blank"}) {
        ASSERT_TRUE(clickLink(url, "_blank")) << url;
    }
    ASSERT_TRUE(clickLink("http://example.org/plain", "_blank"));
    ASSERT_TRUE(clickLink("https://example.org/help", "_blank"));
    ASSERT_TRUE(waitFor([&] { return browser_.opened.size() >= 2; }));
    EXPECT_EQ(browser_.opened,
              (std::vector<std::string>{"http://example.org/plain", "https://example.org/help"}));
    EXPECT_TRUE(stillOnThePage());
    EXPECT_EQ(webViewCount(), 1);
}

TEST_F(PageNavigation, openUrlOpensOnlyWebAddresses) {
    ASSERT_TRUE(page_->open());
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "padchorus://editor/",
                            "mailto:a@example.org", ""}) {
        page_->js(QStringLiteral("Shell.sendRequest('openURL', {url: '%1'})").arg(url));
    }
    page_->js("Shell.sendRequest('openURL', {url: 'https://example.org/last'})");
    ASSERT_TRUE(waitFor([&] { return !browser_.opened.empty(); }));
    EXPECT_EQ(browser_.opened, std::vector<std::string>{"https://example.org/last"});
}

TEST_F(PageNavigation, theViewNeverLeavesThePageForOtherContent) {
    ASSERT_TRUE(page_->open());
    for (const char* target : {"file:///etc/passwd", "data:text/html,<h1>elsewhere</h1>"}) {
        page_->js(QStringLiteral("window.location.href = '%1'").arg(target));
        EXPECT_TRUE(waitFor([&] { return stillOnThePage(); }, 3000)) << target;
    }
    EXPECT_TRUE(browser_.opened.empty());
}

}  // namespace
}  // namespace padchorus::test

#include "PageNavigationTest.moc"
