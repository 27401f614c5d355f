#pragma once

#include "data/models.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korvane {

// A tank's readings in time order without moving them: their times ascending, of equal times
// the one entered first first, with where each sits in the list as entered; and where the
// readings of receipts (the tagged ones) sit. Made in one pass over the readings, so that
// finding the reading in force at a time, or the last days' readings, looks at the packed times
// and the few readings it needs instead of every whole reading.
class ReadingTimes {
public:
    explicit ReadingTimes(std::span<const Reading> readings);

    std::size_t size() const { return times_.size(); }
    // The k-th time, ascending.
    std::int64_t time(std::size_t k) const { return times_[k]; }
    // The list position of the k-th reading in time order.
    std::size_t position(std::size_t k) const { return positions_.empty() ? k : positions_[k]; }
    // How many readings are at or before `at`.
    std::size_t countUpTo(std::int64_t at) const;
    // The first place in time order of the readings at the k-th one's time.
    std::size_t firstAtSameTime(std::size_t k) const;
    // The list positions of the readings with a tag, ascending.
    std::span<const std::uint32_t> tagged() const { return tagged_; }

private:
    std::vector<std::int64_t> times_;
    // Empty when the list is already in time order, as readings entered day by day are.
    std::vector<std::uint32_t> positions_;
    std::vector<std::uint32_t> tagged_;
};

} // namespace korvane
