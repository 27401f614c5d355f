#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane::cli {

// A text file's bytes as UTF-8. A UTF-8 byte-order mark is dropped; a file that begins with a
// UTF-16 byte-order mark (little- or big-endian, as Excel writes "Unicode text") is converted.
// Anything else is taken as UTF-8 as it stands. Nothing for UTF-16 that is cut off in the middle
// of a character or holds a lone surrogate.
std::optional<std::string> textAsUtf8(std::string_view bytes);

} // namespace korvane::cli
