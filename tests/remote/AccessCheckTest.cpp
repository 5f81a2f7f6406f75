#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "remote/AccessCheck.h"

namespace padchorus {
namespace {

const QByteArray kHost = "192.168.1.20:8080";

class AccessCheck : public ::testing::Test {
protected:
    AccessCheck() : token_(tokenFromFile()) {}

    // A known token, read the way the program reads a kept one.
    static AccessToken tokenFromFile() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("token"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("the-right-token-0123456789");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return AccessToken::fromFileOrGenerated(path, nullptr);
    }

    AccessToken token_;
};

struct AccessCase {
    const char* what;
    AccessRequest request;
    Access expected;
};

AccessRequest page(const char* query) {
    AccessRequest request;
    request.hasQueryToken = query != nullptr;
    request.queryToken = query ? query : "";
    request.host = kHost;
    return request;
}

AccessRequest socket(const char* query, const char* origin) {
    AccessRequest request = page(query);
    request.isWebSocket = true;
    request.origin = origin;
    return request;
}

TEST_F(AccessCheck, onlyTheTokenInTheAddressOpensTheEditor) {
    const AccessCase cases[] = {
        {"token in the address", page("the-right-token-0123456789"), Access::Allowed},
        {"nothing", page(nullptr), Access::NoToken},
        {"empty token", page(""), Access::WrongToken},
        {"wrong token", page("the-wrong-token-0123456789"), Access::WrongToken},
        {"token cut short", page("the-right-token-012345678"), Access::WrongToken},
    };
    for (const AccessCase& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(checkAccess(test.request, token_), test.expected);
    }
}

TEST_F(AccessCheck, theBridgeOpensOnlyForAPageOfTheSameAddress) {
    const char* right = "the-right-token-0123456789";
    const AccessCase cases[] = {
        {"own page", socket(right, "http://192.168.1.20:8080"), Access::Allowed},
        {"own page, scheme in capitals", socket(right, "HTTP://192.168.1.20:8080"),
         Access::Allowed},
        {"another site", socket(right, "http://evil.example"), Access::ForeignOrigin},
        {"same host, other port", socket(right, "http://192.168.1.20:9090"), Access::ForeignOrigin},
        {"https page", socket(right, "https://192.168.1.20:8080"), Access::ForeignOrigin},
        {"no origin", socket(right, ""), Access::ForeignOrigin},
        {"own page without a token", socket(nullptr, "http://192.168.1.20:8080"), Access::NoToken},
    };
    for (const AccessCase& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(checkAccess(test.request, token_), test.expected);
    }
}

TEST(AccessRefusal, aMissingTokenIs401AndEveryOtherRefusal403) {
    EXPECT_EQ(refusalStatus(Access::NoToken), 401);
    EXPECT_EQ(refusalStatus(Access::WrongToken), 403);
    EXPECT_EQ(refusalStatus(Access::ForeignOrigin), 403);
}

}  // namespace
}  // namespace padchorus
