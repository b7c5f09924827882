#pragma once

#include "core/Words/WordFix.h"

#include <cstdio>

namespace lumivane::testing {

inline Uuid fixID(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return *Uuid::parse(text);
}

inline WordFix makeFix(int id, std::vector<std::string> heardAs, std::string writeAs,
                       std::optional<Uuid> folder = std::nullopt, double updatedAt = 1'700'000'000,
                       WordFix::Kind kind = WordFix::Kind::fix, bool pinned = false) {
    return WordFix(fixID(id), kind, std::move(heardAs), std::move(writeAs), folder, pinned, false,
                   Instant::fromSecondsSince1970(1'700'000'000), Instant::fromSecondsSince1970(updatedAt));
}

} // namespace lumivane::testing
