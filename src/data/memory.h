#pragma once

#include <cstddef>

namespace korvane {

// Maps in, all at once, the pages of a large buffer that is about to be filled. Filling fresh
// memory otherwise takes a page fault every few kilobytes, and on some virtual machines those
// cost more than the writing itself (tens of megabytes: a quarter of a second instead of a few
// milliseconds). Small buffers are left alone; where the system cannot do it, nothing happens.
void prefaultForWriting(void* data, std::size_t bytes);

} // namespace korvane
