#include "data/reading_times.h"

#include <algorithm>
#include <numeric>

namespace korvane {

ReadingTimes::ReadingTimes(std::span<const Reading> readings) {
    times_.reserve(readings.size());
    for (std::size_t i = 0; i < readings.size(); ++i) {
        times_.push_back(readings[i].at.micros());
        if (!readings[i].tag.empty())
            tagged_.push_back(static_cast<std::uint32_t>(i));
    }
    if (std::is_sorted(times_.begin(), times_.end()))
        return;
    positions_.resize(readings.size());
    std::iota(positions_.begin(), positions_.end(), std::uint32_t{0});
    // Stable, so that of equal times the one entered first comes first.
    std::stable_sort(positions_.begin(), positions_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return times_[a] < times_[b]; });
    for (std::size_t k = 0; k < readings.size(); ++k)
        times_[k] = readings[positions_[k]].at.micros();
}

std::size_t ReadingTimes::countUpTo(std::int64_t at) const {
    return static_cast<std::size_t>(std::upper_bound(times_.begin(), times_.end(), at) -
                                    times_.begin());
}

std::size_t ReadingTimes::firstAtSameTime(std::size_t k) const {
    const auto end = times_.begin() + static_cast<std::ptrdiff_t>(k);
    return static_cast<std::size_t>(std::lower_bound(times_.begin(), end, times_[k]) -
                                    times_.begin());
}

} // namespace korvane
