#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace padchorus {

// Streams JSON text into one string, in exactly the layout nlohmann::json's dump gives (compact
// for indent 0; otherwise one member per line, ": " after keys, empty containers as {} and []),
// so files written before and after read and compare the same. Strings are written as their
// valid UTF-8 only: a broken sequence is dropped, as the JSON library's "ignore" handler does,
// so the document always reads back. Keys and enumeration strings are written unescaped.
// Containers nest at most kMaxDepth deep (the configuration document needs five).
//
// Allocates: message thread or any thread off the real-time path.
class JsonTextWriter {
public:
    explicit JsonTextWriter(int indent = 0, size_t expectedSize = 0);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // The member name of the next value; only inside an object.
    void key(const char* name);

    void integer(int64_t value);
    void boolean(bool value);
    void string(const char* text, size_t length);
    // A plain ASCII text with nothing to escape (enumeration names).
    void plainString(const char* text);

    // The finished text; the writer is left empty.
    std::string take();

    static constexpr int kMaxDepth = 16;

private:
    void beforeValue();
    void newLine(int depth);
    void closeContainer(char bracket);

    std::string text_;
    int indent_;
    int depth_ = 0;
    bool containerEmpty_[kMaxDepth] = {};
    bool afterKey_ = false;
};

// Appends text[0..length) as the inside of a JSON string: escapes quotes, backslashes and
// control characters, and drops bytes that are not part of a valid UTF-8 sequence.
void appendEscapedJsonString(std::string& out, const char* text, size_t length);

}  // namespace padchorus
