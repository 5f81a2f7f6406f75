#include "JsonFields.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace padchorus::jsonfields {

namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

std::optional<int32_t> truncatedToInt32(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    double whole = std::trunc(value);
    if (whole < static_cast<double>(kInt32Min) || whole > static_cast<double>(kInt32Max)) {
        return std::nullopt;
    }
    return static_cast<int32_t>(whole);
}

std::optional<int32_t> numberInString(const std::string& text) {
    double value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    std::from_chars_result result = std::from_chars(begin, end, value);
    if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return truncatedToInt32(value);
}

}  // namespace

const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<int32_t> integer(const Json* value) {
    if (value == nullptr) return std::nullopt;
    if (value->is_number_unsigned()) {
        uint64_t number = value->get<uint64_t>();
        if (number > static_cast<uint64_t>(kInt32Max)) return std::nullopt;
        return static_cast<int32_t>(number);
    }
    if (value->is_number_integer()) {
        int64_t number = value->get<int64_t>();
        if (number < kInt32Min || number > kInt32Max) return std::nullopt;
        return static_cast<int32_t>(number);
    }
    return std::nullopt;
}

std::optional<int32_t> integerWithin(const Json& object, const char* key, int64_t lo, int64_t hi) {
    std::optional<int32_t> value = integer(member(object, key));
    if (!value || *value < lo || *value > hi) return std::nullopt;
    return value;
}

template <typename Field>
Field rangedOverType(const Json& object, const char* key, Field readerDefault) {
    return ranged(object, key, std::numeric_limits<Field>::min(), std::numeric_limits<Field>::max(),
                  readerDefault);
}

uint8_t rangedU8(const Json& object, const char* key, uint8_t readerDefault) {
    return rangedOverType(object, key, readerDefault);
}

uint16_t rangedU16(const Json& object, const char* key, uint16_t readerDefault) {
    return rangedOverType(object, key, readerDefault);
}

int8_t rangedI8(const Json& object, const char* key, int8_t readerDefault) {
    return rangedOverType(object, key, readerDefault);
}

uint8_t wrapped(const Json& object, const char* key, uint8_t readerDefault) {
    std::optional<int32_t> value = integer(member(object, key));
    return value ? static_cast<uint8_t>(static_cast<uint32_t>(*value) & 0xFF) : readerDefault;
}

bool flag(const Json& object, const char* key, bool readerDefault) {
    const Json* value = member(object, key);
    return value != nullptr && value->is_boolean() ? value->get<bool>() : readerDefault;
}

bool textIfString(const Json& object, const char* key, char* buffer, size_t size) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_string()) return false;
    const std::string& string = value->get_ref<const std::string&>();
    setText(buffer, size, string.data(), string.size());
    return true;
}

void text(const Json& object, const char* key, char* buffer, size_t size,
          const char* readerDefault) {
    if (!textIfString(object, key, buffer, size)) setText(buffer, size, readerDefault);
}

uint8_t looseByte(const Json& value) {
    std::optional<int32_t> number;
    if (value.is_number_integer()) {
        number = integer(&value);
    } else if (value.is_number_float()) {
        number = truncatedToInt32(value.get<double>());
    } else if (value.is_string()) {
        number = numberInString(value.get_ref<const std::string&>());
    }
    return static_cast<uint8_t>(static_cast<uint32_t>(number.value_or(0)) & 0xFF);
}

}  // namespace padchorus::jsonfields
