#pragma once

#include "core/base/Instant.h"

#include <unicode/calendar.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lumivane {

// The recency bucket of a date relative to now, for lists shown under recency headings.
struct MeetingRecency {
    enum class Kind { today, yesterday, thisWeek, thisMonth, earlier };
    Kind kind = Kind::today;
    std::int64_t year = 0;  // earlier only
    std::int64_t month = 0; // earlier only, 1-12

    static MeetingRecency earlier(std::int64_t year, std::int64_t month) { return {Kind::earlier, year, month}; }

    std::string title() const;
    bool showsDateOnRows() const { return kind != Kind::today && kind != Kind::yesterday; }
    std::int64_t order() const;

    bool operator==(const MeetingRecency&) const = default;
    bool operator<(const MeetingRecency& other) const { return order() < other.order(); }

    // Days, weeks and months are those of `calendar` (its time zone and first weekday).
    static MeetingRecency of(Instant date, Instant now, const icu::Calendar& calendar);

    template <typename T>
    static std::vector<std::pair<MeetingRecency, std::vector<T>>> group(const std::vector<T>& items, Instant now,
                                                                       const icu::Calendar& calendar,
                                                                       const std::function<Instant(const T&)>& date) {
        std::map<std::int64_t, std::pair<MeetingRecency, std::vector<T>>> buckets;
        for (const auto& item : items) {
            const auto recency = of(date(item), now, calendar);
            auto& bucket = buckets.try_emplace(recency.order(), recency, std::vector<T>{}).first->second;
            bucket.second.push_back(item);
        }
        std::vector<std::pair<MeetingRecency, std::vector<T>>> result;
        for (auto& [order, bucket] : buckets) {
            std::stable_sort(bucket.second.begin(), bucket.second.end(),
                             [&](const T& a, const T& b) { return date(a) > date(b); });
            result.push_back(std::move(bucket));
        }
        return result;
    }
};

} // namespace lumivane
