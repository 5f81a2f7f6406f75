#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "remote/AccessToken.h"

namespace padchorus {
namespace {

TEST(AccessToken, aGeneratedTokenHas128RandomBitsAsHexAndDiffersEachTime) {
    const AccessToken first = AccessToken::generate();
    const AccessToken second = AccessToken::generate();
    EXPECT_EQ(first.text().size(), 32);
    EXPECT_EQ(QByteArray::fromHex(first.text()).toHex(), first.text());
    EXPECT_NE(first.text(), second.text());
}

TEST(AccessToken, matchesOnlyItsWholeExactText) {
    const AccessToken token = AccessToken::generate();
    const QByteArray text = token.text();
    EXPECT_TRUE(token.matches(text));
    EXPECT_FALSE(token.matches(QByteArray()));
    EXPECT_FALSE(token.matches(text.left(31)));
    EXPECT_FALSE(token.matches(text + "0"));
    if (text.toUpper() != text) {
        EXPECT_FALSE(token.matches(text.toUpper()));
    }
    QByteArray lastWrong = text;
    lastWrong[31] = lastWrong[31] == 'a' ? 'b' : 'a';
    EXPECT_FALSE(token.matches(lastWrong));
}

class TokenFile : public ::testing::Test {
protected:
    QString write(const QByteArray& content, QFileDevice::Permissions permissions) {
        const QString path = folder_.filePath(QStringLiteral("remote-editor-token"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        EXPECT_TRUE(file.setPermissions(permissions));
        return path;
    }

    QTemporaryDir folder_;
};

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

TEST_F(TokenFile, aPrivateFileWithALongTokenGivesThatTokenAcrossStarts) {
    const QString path = write("  kept-Token_for-the-Gig-2026\n", kOwnerOnly);
    QString problem;
    EXPECT_EQ(AccessToken::fromFileOrGenerated(path, &problem).text(),
              "kept-Token_for-the-Gig-2026");
    EXPECT_EQ(AccessToken::fromFileOrGenerated(path, &problem).text(),
              "kept-Token_for-the-Gig-2026");
    EXPECT_TRUE(problem.isEmpty());
}

TEST_F(TokenFile, aFileThatIsUnsafeOrTooWeakIsNotUsedAndSaysWhy) {
    struct Case {
        QByteArray content;
        QFileDevice::Permissions permissions;
        const char* reason;
    };
    const Case cases[] = {
        {"kept-Token_for-the-Gig-2026", kOwnerOnly | QFileDevice::ReadGroup, "chmod 600"},
        {"kept-Token_for-the-Gig-2026", kOwnerOnly | QFileDevice::ReadOther, "chmod 600"},
        {"short-token", kOwnerOnly, "fewer than 22"},
        {"kept token for the gig 2026", kOwnerOnly, "other than"},
        {"aaaaaaaaaaaaaaaaaaaaaa", kOwnerOnly, "fewer than 10 different"},
        {"abcabcabcabcabcabcabcabcabcabc", kOwnerOnly, "fewer than 10 different"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.reason);
        const QString path = write(test.content, test.permissions);
        QString problem;
        const AccessToken token = AccessToken::fromFileOrGenerated(path, &problem);
        EXPECT_NE(token.text(), test.content.trimmed());
        EXPECT_EQ(token.text().size(), 32);
        EXPECT_TRUE(problem.contains(QLatin1String(test.reason))) << problem.toStdString();
    }
}

TEST_F(TokenFile, noFileMeansANewTokenWithoutAComplaint) {
    QString problem;
    const AccessToken token =
        AccessToken::fromFileOrGenerated(folder_.filePath(QStringLiteral("none")), &problem);
    EXPECT_EQ(token.text().size(), 32);
    EXPECT_TRUE(problem.isEmpty());
}

}  // namespace
}  // namespace padchorus
