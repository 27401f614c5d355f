#pragma once

// Typed reading of stored JSON over simdjson's DOM, shared by the records, the store and the
// backups. Only sources include this header, so that simdjson stays out of the public headers.

#include "data/date_time.h"
#include "data/json.h"
#include "data/memory.h"

#include <cstdint>
#include <optional>
#include <simdjson.h>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::json {

using Element = simdjson::dom::element;
using Object = simdjson::dom::object;
using Array = simdjson::dom::array;

// Names a value in error messages: record "Tank" and key "id" give `Tank "id"`.
struct Where {
    std::string_view record;
    std::string_view key;
};

// Raises DataError "<record> "<key>": <problem>" (or "<record>: <problem>" without a key).
[[noreturn]] void fail(Where where, std::string_view problem);

// Parses a whole JSON text; raises DataError "invalid JSON: …" when it cannot. The element
// lives as long as the parser and until its next parse. A string whose capacity leaves
// simdjson::SIMDJSON_PADDING bytes after the text is parsed in place; otherwise the text is
// copied once. A leading UTF-8 byte-order mark is skipped, and an integer beyond the 64-bit
// range reads as the double it denotes.
Element parse(simdjson::dom::parser& parser, const std::string& text);
Element parse(simdjson::dom::parser& parser, std::string_view text);

// The first number literal of a JSON text whose magnitude lies beyond the largest double
// (1e400), which no reader can hold: for a message that says why a document cannot be read.
std::optional<std::string_view> numberBeyondDoubles(std::string_view text);

// The value as an object or array; anything else raises DataError "expected an object/array".
inline Object object(Element value, Where where) {
    Object result;
    if (value.get_object().get(result) != simdjson::SUCCESS)
        fail(where, "expected an object");
    return result;
}

inline Array array(Element value, Where where) {
    Array result;
    if (value.get_array().get(result) != simdjson::SUCCESS)
        fail(where, "expected an array");
    return result;
}

// The value under `key` (the last one, when a key repeats, as JSON readers commonly do), or
// nothing when the key is missing.
inline std::optional<Element> find(Object object, std::string_view key) {
    std::optional<Element> found;
    for (const auto field : object) {
        if (field.key == key)
            found = field.value;
    }
    return found;
}

// A text; null gives the empty text, any other type raises DataError "expected text".
inline std::string text(Element value, Where where) {
    std::string_view view;
    if (value.get_string().get(view) == simdjson::SUCCESS)
        return std::string(view);
    if (!value.is_null())
        fail(where, "expected text");
    return {};
}

// The same into an existing string, which keeps its memory.
inline void text(Element value, Where where, std::string& into) {
    std::string_view view;
    if (value.get_string().get(view) == simdjson::SUCCESS)
        into.assign(view);
    else if (value.is_null())
        into.clear();
    else
        fail(where, "expected text");
}

// A text, or nothing for null; any other type raises DataError.
inline std::optional<std::string> optionalText(Element value, Where where) {
    std::string_view view;
    if (value.get_string().get(view) == simdjson::SUCCESS)
        return std::string(view);
    if (!value.is_null())
        fail(where, "expected text");
    return std::nullopt;
}

// Any JSON number as a double; everything else (text included) counts as missing.
inline std::optional<double> number(Element value) {
    double result = 0;
    if (value.get_double().get(result) != simdjson::SUCCESS)
        return std::nullopt;
    return result;
}

// A whole number: a fraction is cut off, null gives 0. A number beyond the 64-bit range and any
// other type raise DataError.
inline std::int64_t integer(Element value, Where where) {
    switch (value.type()) {
    case simdjson::dom::element_type::INT64:
        return value.get_int64().value_unsafe();
    case simdjson::dom::element_type::DOUBLE: {
        const double d = value.get_double().value_unsafe();
        // Written so that a value outside the range fails whatever its size.
        if (!(d >= -0x1p63 && d < 0x1p63))
            fail(where, "number out of range");
        return static_cast<std::int64_t>(d);
    }
    case simdjson::dom::element_type::UINT64:
        fail(where, "number out of range");
    case simdjson::dom::element_type::NULL_VALUE:
        return 0;
    default:
        fail(where, "expected a number");
    }
}

// A date and time in the lenient ISO-8601 text form; null or a malformed text give nothing,
// a value that is not text raises DataError.
inline std::optional<DateTime> time(Element value, Where where) {
    std::string_view view;
    if (value.get_string().get(view) == simdjson::SUCCESS)
        return DateTime::parseIso(view);
    if (!value.is_null())
        fail(where, "expected text");
    return std::nullopt;
}

// A boolean; null gives false, any other type raises DataError.
inline bool flag(Element value, Where where) {
    bool result = false;
    if (value.get_bool().get(result) == simdjson::SUCCESS)
        return result;
    if (!value.is_null())
        fail(where, "expected true, false or null");
    return false;
}

// Every element of a JSON array read by Record::fromJson; `what` names the collection in the
// error when the value is no array. A failing record fails the whole collection.
template <class Record>
std::vector<Record> records(Element value, std::string_view what) {
    const Array items = array(value, {what, {}});
    std::vector<Record> result;
    result.reserve(items.size());
    prefaultForWriting(result.data(), result.capacity() * sizeof(Record));
    for (const Element item : items)
        result.push_back(Record::fromJson(item));
    return result;
}

} // namespace korvane::json
