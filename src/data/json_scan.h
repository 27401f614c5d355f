#pragma once

// Finds the members of one object inside a large JSON text without parsing the rest, so that a
// big document can be read piece by piece with a small parser. Internal to the data layer.

#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace korvane {

struct MemberSpan {
    std::string_view key;   // the key's raw text between its quotes
    std::string_view value; // the member's whole value
};

// The members of the object reached from the top-level object by `path` (each step the member
// with that key; the last one when a key repeats), in order. Absent when the text does not have
// that shape, when a key on the way or in the object holds an escape, or when the scan meets
// anything it cannot skip: the caller then reads the text whole. The scan does not validate JSON;
// parsing the pieces does.
std::optional<std::vector<MemberSpan>> membersAt(std::string_view json,
                                                 std::initializer_list<std::string_view> path);

} // namespace korvane
