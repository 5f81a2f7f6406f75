/*
 * Checks parseListenAddress against a table of cases. A bare decimal port binds 127.0.0.1. The
 * host:port form accepts only a literal IPv4 address or a bracketed IPv6 address. Every other text
 * yields no value.
 */
#include <gtest/gtest.h>

#include "remote/ListenAddress.h"

namespace padchorus {
namespace {

// One table row: the text to parse, whether it is accepted, and the host and port expected when it
// is.
struct AddressCase {
    const char* text;
    bool valid;
    const char* host;
    quint16 port;
};

// Refused rows are checked only for an empty result, so their host and port are never read. The
// refused rows cover "65536" (above quint16), "+80" (a sign), "::1:9000" (IPv6 without brackets),
// brackets around IPv4, and a missing host or port.
TEST(ListenAddress, readsPortsAndLiteralAddressesAndRefusesEverythingElse) {
    const AddressCase cases[] = {
        {"8080", true, "127.0.0.1", 8080},
        {"0", true, "127.0.0.1", 0},
        {"65535", true, "127.0.0.1", 65535},
        {"0.0.0.0:8080", true, "0.0.0.0", 8080},
        {"192.168.1.20:80", true, "192.168.1.20", 80},
        {"[::1]:9000", true, "::1", 9000},
        {"65536", false, "", 0},
        {"-1", false, "", 0},
        {"+80", false, "", 0},
        {"", false, "", 0},
        {"port", false, "", 0},
        {"localhost:8080", false, "", 0},
        {"::1:9000", false, "", 0},
        {"[127.0.0.1]:80", false, "", 0},
        {"1.2.3.4:", false, "", 0},
        {":8080", false, "", 0},
    };
    for (const AddressCase& test : cases) {
        SCOPED_TRACE(test.text);
        const std::optional<ListenAddress> address = parseListenAddress(test.text);
        // ASSERT ends the whole test on a mismatch, so the dereferences below never touch an empty
        // optional.
        ASSERT_EQ(address.has_value(), test.valid);
        if (!test.valid) continue;
        EXPECT_EQ(address->host, QHostAddress(QString::fromLatin1(test.host)));
        EXPECT_EQ(address->port, test.port);
    }
}

}  // namespace
}  // namespace padchorus
