#include "data/reading_times.h"

#include <algorithm>
#include <utility>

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
    // Put in order with their places, which keeps equal times in the order entered. A list is
    // mostly in order with a few readings entered late: those are taken out, sorted and merged
    // back in, instead of sorting the whole list again.
    using Entry = std::pair<std::int64_t, std::uint32_t>;
    std::vector<Entry> order;
    std::vector<Entry> late;
    order.reserve(readings.size());
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const Entry entry{times_[i], static_cast<std::uint32_t>(i)};
        if (order.empty() || entry.first >= order.back().first)
            order.push_back(entry);
        else
            late.push_back(entry);
    }
    if (late.size() > readings.size() / 8) {
        order.insert(order.end(), late.begin(), late.end());
        std::sort(order.begin(), order.end());
    } else {
        std::sort(late.begin(), late.end());
        const auto middle = static_cast<std::ptrdiff_t>(order.size());
        order.insert(order.end(), late.begin(), late.end());
        std::inplace_merge(order.begin(), order.begin() + middle, order.end());
    }
    positions_.resize(readings.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        times_[k] = order[k].first;
        positions_[k] = order[k].second;
    }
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
