#include <gtest/gtest.h>

#include "ui/Appcast.h"

namespace padchorus {
namespace {

QByteArray feedWith(const QByteArray& items) {
    return "<?xml version=\"1.0\"?>\n"
           "<rss version=\"2.0\" "
           "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
           "<channel><title>PadChorus</title>" +
           items + "</channel></rss>";
}

struct VersionCase {
    const char* left;
    const char* right;
    int expected;
};

TEST(Appcast, versionsCompareNumericallyPartByPart) {
    const VersionCase cases[] = {
        {"0.187.0", "0.187.0", 0},      {"0.187.10", "0.187.9", 1}, {"0.188.0", "0.187.99", 1},
        {"1.0", "0.999.999", 1},        {"0.187", "0.187.0", 0},    {"0.187.0", "0.187.1", -1},
        {"0.187.1-beta", "0.187.1", 0}, {"", "0.0.1", -1},
    };
    for (const VersionCase& c : cases) {
        EXPECT_EQ(compareVersions(c.left, c.right), c.expected) << c.left << " vs " << c.right;
    }
}

TEST(Appcast, theNewestItemIsChosenWithItsLinks) {
    const QByteArray feed = feedWith(
        "<item><title>0.188.0</title><link>https://example.org/padchorus/0.188</link>"
        "<sparkle:releaseNotesLink>https://example.org/notes/0.188</sparkle:releaseNotesLink>"
        "<enclosure url=\"https://example.org/padchorus_0.188.0.deb\" sparkle:version=\"0.188.0\"/>"
        "</item>"
        "<item><enclosure url=\"https://example.org/padchorus_0.187.5.deb\" "
        "sparkle:version=\"0.187.5\"/></item>");

    const auto newest = newestAppcastRelease(feed);

    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->version, "0.188.0");
    EXPECT_EQ(newest->releaseNotes, QUrl("https://example.org/notes/0.188"));
    EXPECT_EQ(newest->downloadPage, QUrl("https://example.org/padchorus/0.188"));
}

TEST(Appcast, anItemWithoutLinkOffersItsEnclosureAndAVersionElementCounts) {
    const auto newest = newestAppcastRelease(
        feedWith("<item><sparkle:version>0.190.0</sparkle:version>"
                 "<enclosure url=\"https://example.org/padchorus_0.190.0.deb\"/></item>"));

    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->version, "0.190.0");
    EXPECT_EQ(newest->downloadPage, QUrl("https://example.org/padchorus_0.190.0.deb"));
}

TEST(Appcast, addressesOtherThanWebPagesAreDropped) {
    const auto newest = newestAppcastRelease(
        feedWith("<item><link>file:///etc/passwd</link>"
                 "<sparkle:releaseNotesLink>javascript:alert(1)</sparkle:releaseNotesLink>"
                 "<enclosure url=\"smb://host/x.deb\" sparkle:version=\"9.0\"/></item>"));

    ASSERT_TRUE(newest);
    EXPECT_FALSE(newest->downloadPage.isValid());
    EXPECT_FALSE(newest->releaseNotes.isValid());
}

TEST(Appcast, feedsWithoutAUsableItemGiveNothing) {
    const QByteArray feeds[] = {
        "",
        "this is not xml",
        "<html><body>Not Found</body></html>",
        feedWith(""),
        feedWith("<item><title>no version</title></item>"),
        feedWith("<item><enclosure sparkle:version=\"1.0\"/></item>").left(90),
    };
    for (const QByteArray& feed : feeds) {
        EXPECT_FALSE(newestAppcastRelease(feed)) << feed.toStdString();
    }
}

}  // namespace
}  // namespace padchorus
