#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "config/JsonTextWriter.h"

namespace padchorus {
namespace {

using Json = nlohmann::ordered_json;

std::string escaped(const std::string& text) {
    std::string out;
    appendEscapedJsonString(out, text.data(), text.size());
    return out;
}

// What the JSON library prints for the same string, without its quotes: files written before
// the writer streamed its text were printed this way.
std::string libraryEscaped(const std::string& text) {
    const std::string printed = Json(text).dump(-1, ' ', false, Json::error_handler_t::ignore);
    return printed.substr(1, printed.size() - 2);
}

struct EscapeCase {
    const char* what;
    std::string text;
    std::string expected;
};

TEST(JsonTextWriter, EscapesQuotesBackslashesAndControlCharactersAndKeepsValidUtf8) {
    const EscapeCase cases[] = {
        {"plain text", "Kick 1", "Kick 1"},
        {"quote and backslash", "a\"b\\c", "a\\\"b\\\\c"},
        {"short escapes", "\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
        {"other control characters", std::string("\x01\x1f\x00", 3), "\\u0001\\u001f\\u0000"},
        {"delete is not escaped", "\x7f", "\x7f"},
        {"two, three and four byte characters", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9"},
        {"a lone continuation byte", "a\x80z", "az"},
        {"an overlong lead", "a\xC0\xAFz", "az"},
        {"a surrogate", "a\xED\xA0\x80z", "az"},
        {"beyond U+10FFFF", "a\xF4\x90\x80\x80z", "az"},
        {"a sequence cut at the end", "ab\xE2\x82", "ab"},
        {"a sequence broken by a character that starts the next", "\xE2\x82\xC3\xA9", "\xC3\xA9"},
        {"a sequence broken by a quote", "\xE2\"", "\\\""},
    };
    for (const EscapeCase& example : cases) {
        EXPECT_EQ(escaped(example.text), example.expected) << example.what;
        EXPECT_EQ(escaped(example.text), libraryEscaped(example.text)) << example.what;
    }
}

TEST(JsonTextWriter, AnyByteStringIsEscapedExactlyAsTheJsonLibraryPrintsIt) {
    // Bytes drawn mostly from the places where UTF-8 decoding decides something.
    const uint8_t interesting[] = {0x00, 0x08, 0x1F, 0x20, 0x22, 0x5C, 0x7F, 0x80, 0x8F,
                                   0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                                   0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
    std::mt19937 random(2026);
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 12, '\0');
        for (char& byte : text) {
            byte = static_cast<char>(
                random() % 3 == 0 ? random() % 256 : interesting[random() % sizeof interesting]);
        }
        ASSERT_EQ(escaped(text), libraryEscaped(text)) << "round " << round;
    }
}

void writeNestedExample(JsonTextWriter& out) {
    out.beginObject();
    out.key("name");
    out.string("Pad\n1", 5);
    out.key("empty");
    out.beginArray();
    out.endArray();
    out.key("nothing");
    out.beginObject();
    out.endObject();
    out.key("list");
    out.beginArray();
    out.integer(std::numeric_limits<int64_t>::min());
    out.integer(-1);
    out.integer(0);
    out.integer(std::numeric_limits<int64_t>::max());
    out.boolean(true);
    out.beginObject();
    out.key("action");
    out.plainString("PLAY_ALL");
    out.key("off");
    out.boolean(false);
    out.endObject();
    out.endArray();
    out.endObject();
}

TEST(JsonTextWriter, CompactAndIndentedLayoutsMatchTheJsonLibrary) {
    for (int indent : {0, 2, 4}) {
        JsonTextWriter out(indent);
        writeNestedExample(out);
        const std::string text = out.take();
        EXPECT_EQ(text, Json::parse(text).dump(indent == 0 ? -1 : indent)) << "indent " << indent;
    }
}

}  // namespace
}  // namespace padchorus
