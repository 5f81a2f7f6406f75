#include "JsonParse.h"

#include <algorithm>
#include <string>
#include <vector>

namespace padchorus {

namespace {

// Builds the document like nlohmann's own DOM parser, but refuses to open a container past
// the nesting limit, so a hostile document is rejected before it grows deep.
class NestingLimitedBuilder : public nlohmann::json_sax<Json> {
public:
    NestingLimitedBuilder(Json& root, size_t nestingLimit)
        : root_(root), nestingLimit_(nestingLimit) {}

    bool null() override { return place(nullptr) != nullptr; }
    bool boolean(bool value) override { return place(value) != nullptr; }
    bool number_integer(number_integer_t value) override { return place(value) != nullptr; }
    bool number_unsigned(number_unsigned_t value) override { return place(value) != nullptr; }
    bool number_float(number_float_t value, const string_t&) override {
        return place(value) != nullptr;
    }
    bool string(string_t& value) override { return place(std::move(value)) != nullptr; }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(Json::object()); }
    bool key(string_t& name) override {
        pendingMember_ = &(*open_.back())[name];
        return true;
    }
    bool end_object() override { return close(); }

    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception&) override {
        errorOffset_ = position;
        return false;
    }

    // Characters read when the parser gave up, the offending one included; 0 without one.
    size_t errorOffset() const { return errorOffset_; }

private:
    template <typename Value>
    Json* place(Value&& value) {
        if (open_.empty()) {
            root_ = Json(std::forward<Value>(value));
            return &root_;
        }
        Json& container = *open_.back();
        if (container.is_array()) {
            container.emplace_back(std::forward<Value>(value));
            return &container.back();
        }
        *pendingMember_ = Json(std::forward<Value>(value));
        return pendingMember_;
    }

    bool open(Json&& container) {
        if (open_.size() >= nestingLimit_) return false;
        open_.push_back(place(std::move(container)));
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    Json& root_;
    size_t nestingLimit_;
    std::vector<Json*> open_;
    Json* pendingMember_ = nullptr;
    size_t errorOffset_ = 0;
};

TextPosition positionOfByte(const char* text, size_t offset) {
    TextPosition position{1, 1};
    for (size_t i = 0; i < offset; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++position.line;
            position.column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++position.column;
        }
    }
    return position;
}

}  // namespace

namespace {

bool parseWith(NestingLimitedBuilder& builder, const char* text, size_t length) {
    constexpr bool kStrict = false;  // text after the first complete value is ignored
    return Json::sax_parse(text, text + length, &builder, nlohmann::json::input_format_t::json,
                           kStrict);
}

}  // namespace

bool parseJsonValue(const char* text, size_t length, size_t nestingLimit, Json& out) {
    if (text == nullptr || length == 0) return false;
    NestingLimitedBuilder builder(out, nestingLimit);
    return parseWith(builder, text, length);
}

TextPosition findJsonSyntaxError(const char* text, size_t length, size_t nestingLimit) {
    if (text == nullptr || length == 0) return {};
    Json document;
    NestingLimitedBuilder builder(document, nestingLimit);
    if (parseWith(builder, text, length) || builder.errorOffset() == 0) return {};
    return positionOfByte(text, std::min(builder.errorOffset() - 1, length));
}

}  // namespace padchorus
