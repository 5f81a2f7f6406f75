#pragma once

#include <cstdint>
#include <optional>

#include "Config.h"
#include "JsonParse.h"

// How the configuration reader turns one JSON member into a model field. Every function takes
// the containing value (which may be any JSON value: a non-object simply has no members) and
// never fails: a missing or unsuitable member gives the field's fallback.
namespace padchorus::jsonfields {

// The member, or nullptr when the value is not an object or has no such key.
const Json* member(const Json& object, const char* key);

// A JSON number written without fraction or exponent that fits the signed 32-bit range.
std::optional<int32_t> integer(const Json* value);

// An integer within lo..hi, or nothing.
std::optional<int32_t> integerWithin(const Json& object, const char* key, int64_t lo, int64_t hi);

// keep: only an integer changes the field; outside lo..hi it becomes 0.
template <typename Field>
void keep(const Json& object, const char* key, Field& field, int64_t lo, int64_t hi) {
    if (!integer(member(object, key))) return;
    field = static_cast<Field>(integerWithin(object, key, lo, hi).value_or(0));
}

// ranged: an integer within lo..hi, otherwise the reader default.
template <typename Field>
Field ranged(const Json& object, const char* key, int64_t lo, int64_t hi, Field readerDefault) {
    std::optional<int32_t> value = integerWithin(object, key, lo, hi);
    return value ? static_cast<Field>(*value) : readerDefault;
}

// ranged over the field's whole type.
uint8_t rangedU8(const Json& object, const char* key, uint8_t readerDefault);
uint16_t rangedU16(const Json& object, const char* key, uint16_t readerDefault);
int8_t rangedI8(const Json& object, const char* key, int8_t readerDefault);

// wrapped: any integer, modulo 256.
uint8_t wrapped(const Json& object, const char* key, uint8_t readerDefault);

bool flag(const Json& object, const char* key, bool readerDefault);

// text: a string cut to the buffer, otherwise the reader default.
void text(const Json& object, const char* key, char* buffer, size_t size,
          const char* readerDefault);

template <size_t N>
void text(const Json& object, const char* key, char (&buffer)[N], const char* readerDefault) {
    text(object, key, buffer, N, readerDefault);
}

// True (and the field set) when the member holds a string.
bool textIfString(const Json& object, const char* key, char* buffer, size_t size);

// name: a string read through the enumeration's table (unknown strings give its fallback);
// a missing member or a non-string gives the reader default.
template <typename Enum>
Enum name(const Json& object, const char* key, Enum readerDefault) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_string()) return readerDefault;
    return enumFromStringOrFallback<Enum>(value->get_ref<const std::string&>());
}

// A zone threshold: integers and fractions give their integer part within the signed 32-bit
// range, strings holding a number give that number, everything else 0; stored modulo 256.
uint8_t looseByte(const Json& value);

}  // namespace padchorus::jsonfields
