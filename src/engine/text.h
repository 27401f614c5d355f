#pragma once

// Text as the program reads it: UTF-8 decoding, the white space that trimming removes, and the
// bytes of a text file in UTF-8. Every layer reads text through these, so that a stray byte or
// a pasted no-break space is treated alike everywhere.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// What a decoder does with bytes that are not text in their encoding.
enum class Malformed {
    replace, // each such byte (UTF-8) or unit (UTF-16) becomes U+FFFD and decoding goes on
    refuse,  // the text is not decoded at all
};

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One character of UTF-8 text: its code point and how many bytes it takes.
struct Utf8Char {
    char32_t codePoint = 0;
    std::size_t length = 0;
};

// The character that `text` begins with; nothing for an empty text. A byte that starts no
// valid sequence (a stray continuation byte, a sequence cut off, an overlong form, a surrogate,
// a code point above U+10FFFF) is one malformed byte: U+FFFD of length 1 under
// Malformed::replace, nothing under Malformed::refuse. Replacing byte by byte keeps the count
// of U+FFFD that the JSON writer and Qt's decoder give.
std::optional<Utf8Char> decodeUtf8(std::string_view text, Malformed policy);

// Appends the UTF-8 form of `codePoint`, a Unicode scalar value.
void appendUtf8(std::string& out, char32_t codePoint);

// Unicode's White_Space characters and U+FEFF, which is a byte-order mark at the start of a file
// and invisible elsewhere: ASCII's space and U+0009–U+000D, U+0085, U+00A0, U+1680,
// U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF. Text pasted from spreadsheets
// and word processors brings the no-break spaces around cells and inside grouped numbers.
bool isWhiteSpace(char32_t codePoint);

// The length in bytes of the white-space character that `text` begins with, or 0. A malformed
// byte is never white space.
std::size_t whiteSpaceAtFront(std::string_view text);

// `text` without the white space at either end.
std::string_view trimText(std::string_view text);

// `text` between double quotes for a message that quotes what was read: at most
// kQuotedCharacters characters of it, then "…" when there is more, so that a field of megabytes
// still makes a message of one short line. Cuts only between characters.
inline constexpr std::size_t kQuotedCharacters = 40;
std::string quotedExcerpt(std::string_view text);

// `bytes` without a UTF-8 byte-order mark at the front (Windows Notepad and Excel's "CSV UTF-8"
// write one); any other text as it is.
std::string_view withoutUtf8Mark(std::string_view bytes);

// The bytes of a text file as UTF-8. A file that begins with a UTF-16 byte-order mark (little-
// or big-endian, as spreadsheets save "Unicode text") or a UTF-32 one is converted; a lone
// surrogate, a unit beyond Unicode or a last unit cut short is handled by `policy`, so nothing
// comes back only under refuse. A UTF-8 byte-order mark is dropped, and any other text is taken
// as UTF-8 as it stands: whoever reads it on decides about its malformed bytes (the command
// line passes them through, the screens' QString::fromUtf8 replaces them).
std::optional<std::string> textFileToUtf8(std::string_view bytes, Malformed policy);

// "UTF-16" or "UTF-32" when `bytes` are text in that encoding by their byte-order mark or, without
// one, by their zero bytes: text of mostly ASCII characters (digits, separators, JSON's
// punctuation) has one zero byte in every two, or three in every four, where UTF-8 has none.
// Nothing otherwise. For a message that says why a text cannot be read.
std::optional<std::string_view> wideEncodingOf(std::string_view bytes);

} // namespace korvane
