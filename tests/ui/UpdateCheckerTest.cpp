#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <optional>

#include "ShellFixture.h"
#include "ui/UpdateChecker.h"
#include "ui/UpdatePrompt.h"

namespace padchorus::test {
namespace {

// A one-document web server on the loopback address: answers every request with the body and
// status it was given, and counts the requests.
class FeedServer {
public:
    FeedServer() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { answer(); });
    }

    void serve(int status, QByteArray body) {
        status_ = status;
        body_ = std::move(body);
    }
    QString feedUrl() const {
        return QStringLiteral("http://127.0.0.1:%1/updates/appcast-linux.xml")
            .arg(server_.serverPort());
    }
    int requests() const { return requests_; }

private:
    void answer() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (!socket->readAll().contains("\r\n\r\n")) return;
                ++requests_;
                socket->write("HTTP/1.1 " + QByteArray::number(status_) +
                              " X\r\nContent-Type: application/xml\r\nContent-Length: " +
                              QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" +
                              body_);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QTcpServer server_;
    int status_ = 200;
    QByteArray body_;
    int requests_ = 0;
};

QByteArray feedOffering(const char* version) {
    return QByteArray(
               "<?xml version=\"1.0\"?><rss version=\"2.0\" "
               "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
               "<item><link>https://example.org/download</link>"
               "<sparkle:releaseNotesLink>https://example.org/notes</sparkle:releaseNotesLink>"
               "<enclosure url=\"https://example.org/p.deb\" sparkle:version=\"") +
           version + "\"/></item></channel></rss>";
}

class UpdateCheckerTest : public ShellTest {
protected:
    void check(const QString& url, bool withUserInterface) {
        UpdateChecker checker(url, "0.187.0",
                              [this](const UpdateChecker::Result& result, bool withUi) {
                                  outcome_ = result.outcome;
                                  prompt_.show(result, withUi);
                              });
        if (withUserInterface)
            checker.checkWithUserInterface();
        else
            checker.checkInBackground();
        ASSERT_TRUE(waitFor([&] { return outcome_.has_value(); }, 25000));
    }

    QString boxText() const { return prompt_.box() ? prompt_.box()->text() : QString(); }

    FeedServer server_;
    UpdatePrompt prompt_{"0.187.0"};
    std::optional<UpdateChecker::Outcome> outcome_;
};

TEST_F(UpdateCheckerTest, aNewerVersionShowsANonModalDialogWithNotesAndDownloadButton) {
    server_.serve(200, feedOffering("0.188.0"));

    check(server_.feedUrl(), true);

    EXPECT_EQ(outcome_, UpdateChecker::Outcome::UpdateAvailable);
    ASSERT_NE(prompt_.box(), nullptr);
    EXPECT_EQ(prompt_.box()->windowModality(), Qt::NonModal);
    EXPECT_TRUE(boxText().contains("PadChorus 0.188.0 is available"));
    EXPECT_TRUE(boxText().contains("href=\"https://example.org/notes\""));
    QStringList buttons;
    for (QAbstractButton* button : prompt_.box()->buttons()) buttons << button->text();
    EXPECT_TRUE(buttons.contains("Open Download Page")) << buttons.join(',').toStdString();
}

TEST_F(UpdateCheckerTest, anAutomaticCheckAlsoShowsANewerVersion) {
    server_.serve(200, feedOffering("1.0.0"));

    check(server_.feedUrl(), false);

    EXPECT_EQ(outcome_, UpdateChecker::Outcome::UpdateAvailable);
    EXPECT_TRUE(boxText().contains("1.0.0"));
}

struct QuietCase {
    const char* name;
    int status;
    QByteArray body;
    UpdateChecker::Outcome outcome;
    const char* menuMessage;
};

// Every outcome but a newer version: a calm message for the menu's check, silence otherwise.
TEST_F(UpdateCheckerTest, upToDateOrFailedChecksAreCalmFromTheMenuAndSilentOtherwise) {
    using Outcome = UpdateChecker::Outcome;
    const QuietCase cases[] = {
        {"same version", 200, feedOffering("0.187.0"), Outcome::UpToDate, "newest version"},
        {"older version", 200, feedOffering("0.186.9"), Outcome::UpToDate, "newest version"},
        {"not xml", 200, "<<<garbage", Outcome::Failed, "could not check"},
        {"no items", 200, "<rss><channel></channel></rss>", Outcome::Failed, "could not check"},
        {"not found", 404, "", Outcome::Failed, "could not check"},
    };
    for (const QuietCase& c : cases) {
        SCOPED_TRACE(c.name);
        server_.serve(c.status, c.body);
        for (const bool fromMenu : {true, false}) {
            outcome_.reset();
            delete prompt_.box();
            check(server_.feedUrl(), fromMenu);
            EXPECT_EQ(outcome_, c.outcome);
            if (fromMenu) {
                EXPECT_TRUE(boxText().contains(c.menuMessage)) << boxText().toStdString();
            } else {
                EXPECT_EQ(prompt_.box(), nullptr);
            }
        }
    }
}

TEST_F(UpdateCheckerTest, aServerThatIsDownIsACalmFailure) {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();

    check(QStringLiteral("http://127.0.0.1:%1/appcast-linux.xml").arg(port), true);

    EXPECT_EQ(outcome_, UpdateChecker::Outcome::Failed);
    EXPECT_TRUE(boxText().contains("could not check"));
}

TEST_F(UpdateCheckerTest, withoutAFeedAddressTheMenuSaysChecksAreNotConfigured) {
    check(QString(), true);

    EXPECT_EQ(outcome_, UpdateChecker::Outcome::NotConfigured);
    EXPECT_TRUE(boxText().contains("not configured for this build"));
    EXPECT_EQ(server_.requests(), 0);
}

TEST_F(UpdateCheckerTest, checkingNeverBlocksTheMessageThread) {
    server_.serve(200, feedOffering("0.188.0"));
    UpdateChecker checker(
        server_.feedUrl(), "0.187.0",
        [this](const UpdateChecker::Result& result, bool) { outcome_ = result.outcome; });

    checker.checkWithUserInterface();

    EXPECT_FALSE(outcome_.has_value());
    EXPECT_TRUE(waitFor([&] { return outcome_.has_value(); }));
}

}  // namespace
}  // namespace padchorus::test
