#include "data/json_scan.h"

#include <cstring>
#include <span>
#include <vector>

namespace korvane {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// A forward-only walk over JSON text that skips values without decoding them.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool take(char c) {
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool atObject() {
        skipSpace();
        return pos_ < text_.size() && text_[pos_] == '{';
    }

    // One value of any kind, without the white space around it.
    std::optional<std::string_view> value() {
        skipSpace();
        if (pos_ >= text_.size())
            return std::nullopt;
        const std::size_t start = pos_;
        const char first = text_[pos_];
        if (first == '"') {
            ++pos_;
            bool escaped = false;
            if (!skipStringBody(escaped))
                return std::nullopt;
        } else if (first == '{' || first == '[') {
            if (!skipContainer())
                return std::nullopt;
        } else {
            while (pos_ < text_.size() && !isSpace(text_[pos_]) && text_[pos_] != ',' &&
                   text_[pos_] != '}' && text_[pos_] != ']')
                ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }

    // Walks the object that starts here. For each member, `onMember(key)` is called with the
    // scanner at the member's value, which it must consume; it returns false to give up. Gives
    // false when the text is not such an object or holds an escaped key.
    template <class OnMember>
    bool members(OnMember onMember) {
        if (!take('{'))
            return false;
        if (take('}'))
            return true;
        do {
            if (!take('"'))
                return false;
            const std::size_t start = pos_;
            bool escaped = false;
            if (!skipStringBody(escaped) || escaped)
                return false;
            const std::string_view key = text_.substr(start, pos_ - 1 - start);
            if (!take(':') || !onMember(key))
                return false;
        } while (take(','));
        return take('}');
    }

private:
    void skipSpace() {
        while (pos_ < text_.size() && isSpace(text_[pos_]))
            ++pos_;
    }

    // From just after an opening quote to just after the closing one.
    bool skipStringBody(bool& escaped) {
        while (true) {
            const void* hit = std::memchr(text_.data() + pos_, '"', text_.size() - pos_);
            if (!hit)
                return false;
            const std::size_t quote =
                static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data());
            // The quote is escaped when an odd number of backslashes stands before it.
            std::size_t backslashes = 0;
            while (quote - backslashes > pos_ && text_[quote - backslashes - 1] == '\\')
                ++backslashes;
            if (!escaped && std::memchr(text_.data() + pos_, '\\', quote - pos_))
                escaped = true;
            pos_ = quote + 1;
            if (backslashes % 2 == 0)
                return true;
        }
    }

    bool skipContainer() {
        std::size_t depth = 0;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') {
                bool escaped = false;
                if (!skipStringBody(escaped))
                    return false;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return true;
            }
        }
        return false;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Walks the object at the scanner's position in one pass, descending into the members named by
// `path`. A key that repeats counts with its last value, as the JSON reader does. Gives false
// when the text cannot be walked.
bool walk(Scanner& scanner, std::span<const std::string_view> path,
          std::optional<std::vector<MemberSpan>>& found) {
    if (path.empty()) {
        std::vector<MemberSpan> members;
        const bool walked = scanner.members([&](std::string_view key) {
            const auto v = scanner.value();
            if (v)
                members.push_back({key, *v});
            return v.has_value();
        });
        if (walked)
            found = std::move(members);
        return walked;
    }
    return scanner.members([&](std::string_view key) {
        if (key != path.front())
            return scanner.value().has_value();
        found.reset();
        if (scanner.atObject())
            return walk(scanner, path.subspan(1), found);
        return scanner.value().has_value();
    });
}

} // namespace

std::optional<std::vector<MemberSpan>> membersAt(std::string_view json,
                                                 std::initializer_list<std::string_view> path) {
    Scanner scanner(json);
    std::optional<std::vector<MemberSpan>> found;
    const std::vector<std::string_view> steps(path);
    if (!walk(scanner, steps, found))
        return std::nullopt;
    return found;
}

} // namespace korvane
