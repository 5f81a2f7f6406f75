/*
 * Tests three guards on messages from the remote page. nestingWithin measures bracket depth while
 * ignoring brackets inside JSON strings. decodeRemoteMessage sorts text into Request,
 * ImportConfig, ImportMap, Malformed or TooDeep, and refuses an over-deep document before parsing
 * it. hostNamesThisMachine accepts a Host header only when it names one of the given machine names
 * or addresses, with or without a port.
 */
#include <gtest/gtest.h>

#include <string>

#include "remote/HostCheck.h"
#include "remote/RemoteMessage.h"

namespace padchorus {
namespace {

// Builds depth opening brackets followed by as many closing ones, so nested(3) is "[[[]]]" with a
// depth of exactly 3.
std::string nested(int depth) {
    return std::string(static_cast<size_t>(depth), '[') +
           std::string(static_cast<size_t>(depth), ']');
}

// The escaped quote \" keeps the string open, so its brackets stay uncounted. In the "\\" case the
// escaped backslash lets the string close, so the two brackets after it count: depth 2 exceeds
// limit 1. Unmatched leading closers must not offset the later depth of 2. The 200000-deep row
// checks a very long input against kMaxMessageNesting.
TEST(RemoteMessage, nestingIsMeasuredWithoutCountingBracketsInsideStrings) {
    struct Case {
        std::string text;
        int limit;
        bool within;
    };
    const Case cases[] = {
        {nested(3), 3, true},
        {nested(4), 3, false},
        {R"({"a":"[[[[[[[[[["})", 1, true},
        {R"({"a":"\"[[[[[[[[[["})", 1, true},
        {R"({"a":"\\"})" + nested(2), 1, false},
        {"]]]]" + nested(2), 2, true},
        {nested(200000), kMaxMessageNesting, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text.substr(0, 40));
        EXPECT_EQ(nestingWithin(test.text, test.limit), test.within);
    }
}

// Only two shapes decode. The first is a string "request" with an object payload or no payload.
// The second is a "file" of importConfig or importMap with string "text". A wrong file name, a
// non-string text or request, a string payload, a top-level array or non-JSON all give Malformed.
TEST(RemoteMessage, decodesWhatThePageSendsAndNothingElse) {
    using Kind = RemoteMessage::Kind;
    struct Case {
        const char* text;
        Kind kind;
    };
    const Case cases[] = {
        {R"({"request":"getConfig","payload":{}})", Kind::Request},
        {R"({"request":"panic"})", Kind::Request},
        {R"({"file":"importConfig","text":"{}"})", Kind::ImportConfig},
        {R"({"file":"importMap","text":"{}"})", Kind::ImportMap},
        {R"({"file":"config.json","text":"{}"})", Kind::Malformed},
        {R"({"file":"importMap","text":7})", Kind::Malformed},
        {R"({"request":7})", Kind::Malformed},
        {R"({"request":"setConfig","payload":"{}"})", Kind::Malformed},
        {R"(["getConfig",{}])", Kind::Malformed},
        {"getConfig please", Kind::Malformed},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(decodeRemoteMessage(test.text).kind, test.kind);
    }
}

// A 71000-deep payload must come back TooDeep rather than be parsed. A shallow nested payload
// still decodes, with its name and text fields readable.
TEST(RemoteMessage, aDeepPayloadIsRefusedBeforeItIsParsed) {
    const std::string deep = R"({"request":"getConfig","payload":{"a":)" + nested(71000) + "}}";
    EXPECT_EQ(decodeRemoteMessage(deep).kind, RemoteMessage::Kind::TooDeep);
    const RemoteMessage fine =
        decodeRemoteMessage(R"({"request":"savePreset","payload":{"name":"Gig","x":[[1]]}})");
    EXPECT_EQ(fine.requestName, "savePreset");
    EXPECT_EQ(textField(fine.payload, "name"), "Gig");
}

// Names match regardless of letter case and may end with a dot. A port is optional but must be
// numeric. IPv6 must be bracketed and closed. A second colon, an unknown address and a suffix
// under another domain are all refused.
TEST(HostCheck, takesOnlyThisMachinesNamesAndAddressesWithAnyPort) {
    const QStringList names = {QStringLiteral("localhost"), QStringLiteral("stagebox"),
                               QStringLiteral("stagebox.local")};
    const QList<QHostAddress> addresses = {QHostAddress(QStringLiteral("127.0.0.1")),
                                           QHostAddress(QStringLiteral("192.168.1.20")),
                                           QHostAddress(QStringLiteral("::1"))};
    const struct {
        const char* host;
        bool allowed;
    } cases[] = {
        {"127.0.0.1:8080", true},
        {"192.168.1.20:8080", true},
        {"192.168.1.20", true},
        {"localhost:9000", true},
        {"StageBox.local:8080", true},
        {"stagebox.:8080", true},
        {"[::1]:8080", true},
        {"evil.example", false},
        {"evil.example:8080", false},
        {"192.168.1.21:8080", false},
        {"", false},
        {"127.0.0.1:80x", false},
        {"::1", false},
        {"[::1", false},
        {"localhost:8080:1", false},
        {"stagebox.evil.example", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.host);
        EXPECT_EQ(hostNamesThisMachine(test.host, names, addresses), test.allowed);
    }
}

}  // namespace
}  // namespace padchorus
