#pragma once

#include "data/date_time.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

// A stored text or record that cannot be read: undecodable JSON, a value of the wrong type, a
// record that refuses its fields.
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An object key fixed when the program is built: checked then to need no escaping, and kept
// with its quotes and colon, so that writing it is a single copy. JsonKey("tankId").
template <std::size_t N>
struct JsonKey {
    consteval JsonKey(const char (&name)[N]) {
        text[0] = '"';
        for (std::size_t i = 0; i + 1 < N; ++i) {
            const auto c = static_cast<unsigned char>(name[i]);
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
                throw "a JsonKey must be plain ASCII"; // stops the build
            text[i + 1] = name[i];
        }
        text[N] = '"';
        text[N + 1] = ':';
    }
    char text[N + 2]; // the quoted name and the colon
};

// A compact JSON writer that keeps the order in which keys are written. Doubles are written in
// their shortest round-trip form with ".0" on whole numbers; strings are escaped as JSON
// requires (quote, backslash, control characters) and otherwise passed through as UTF-8. Bytes
// that are not UTF-8 become U+FFFD, so that a stray byte never makes the text unreadable.
//
// A large site writes some 300 000 readings in one go, so values are written straight into the
// text's own memory: no allocation per value and no call per fragment.
class JsonWriter {
public:
    JsonWriter& beginObject() { return open('{'); }
    JsonWriter& endObject() { return close('}'); }
    JsonWriter& beginArray() { return open('['); }
    JsonWriter& endArray() { return close(']'); }
    JsonWriter& key(std::string_view name);
    template <std::size_t N>
    JsonWriter& key(const JsonKey<N>& name) {
        char* p = room(sizeof name.text);
        std::memcpy(p, name.text, sizeof name.text);
        return done(p + sizeof name.text, false);
    }
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    // Raises DataError for a number that JSON cannot hold (not-a-number, the infinities).
    JsonWriter& value(double number);
    JsonWriter& value(std::int64_t number);
    JsonWriter& value(int number) { return value(static_cast<std::int64_t>(number)); }
    JsonWriter& value(bool flag);
    // The time as DateTime::toIso text.
    JsonWriter& value(const DateTime& time);
    JsonWriter& null();
    // A complete JSON text written elsewhere, inserted as one value.
    JsonWriter& raw(std::string_view json);

    // The text written so far.
    const std::string& text() const {
        out_.resize(size_);
        return out_;
    }
    // The text written so far; the writer starts afresh.
    std::string take() {
        out_.resize(size_);
        size_ = 0;
        needComma_ = false;
        return std::exchange(out_, std::string());
    }
    // Starts afresh and keeps the memory, for a writer that writes one text after another.
    void clear() {
        size_ = 0;
        needComma_ = false;
    }
    // Room for at least `bytes` of text, mapped in ahead for large outputs.
    void reserve(std::size_t bytes);

private:
    // Room for `bytes` more characters at the end of the text; the comma that separates a value
    // from the one before is written here when one is due.
    char* room(std::size_t bytes) {
        if (out_.size() - size_ < bytes + 1)
            grow(bytes + 1);
        char* p = out_.data() + size_;
        if (needComma_)
            *p++ = ',';
        return p;
    }
    void grow(std::size_t bytes);
    // Ends a value that ends at `end`.
    JsonWriter& done(char* end, bool needComma = true) {
        size_ = static_cast<std::size_t>(end - out_.data());
        needComma_ = needComma;
        return *this;
    }
    JsonWriter& open(char bracket) {
        char* p = room(1);
        *p++ = bracket;
        return done(p, false);
    }
    JsonWriter& close(char bracket) {
        needComma_ = false;
        char* p = room(1);
        *p++ = bracket;
        return done(p);
    }

    // The text is the first size_ characters; the characters after it are room to write into.
    mutable std::string out_;
    std::size_t size_ = 0;
    bool needComma_ = false;
};

// A JSON array of records, each written by its toJson.
template <class Record>
void writeRecords(JsonWriter& out, const std::vector<Record>& records) {
    out.beginArray();
    for (const auto& record : records)
        record.toJson(out);
    out.endArray();
}

template <class Record>
std::string recordsJson(const std::vector<Record>& records) {
    JsonWriter out;
    writeRecords(out, records);
    return out.take();
}

template <class Record>
std::string recordJson(const Record& record) {
    JsonWriter out;
    record.toJson(out);
    return out.take();
}

} // namespace korvane
