#pragma once

#include "core/base/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// Whether imported meetings also go into a folder named after the app they came from.
struct ImportOptions {
    bool putInFolder = false;
    bool operator==(const ImportOptions&) const = default;
};

// What an import brought in, summed.
struct ImportedTotals {
    std::int64_t meetings = 0;
    double seconds = 0;
    std::int64_t notes = 0;
    bool operator==(const ImportedTotals&) const = default;
};

// The outcome of one import, as its summary line tells it.
struct ImportReport {
    std::string source;
    std::int64_t imported = 0;
    std::int64_t duplicates = 0;
    std::vector<std::string> undatedTitles;
    std::int64_t emptyRows = 0;
    std::int64_t failed = 0;
    std::int64_t addressesNotKept = 0;
    ImportedTotals totals;
    bool notesPending = false;
    bool operator==(const ImportReport&) const = default;
};

// The outcome of one import from the Granola service or its cache.
struct GranolaImportSummary {
    std::int64_t imported = 0;
    std::int64_t alreadyImported = 0;
    std::int64_t matchedExisting = 0;
    std::int64_t failed = 0;
    std::vector<Uuid> created;
    std::int64_t addressesNotKept = 0;
    ImportedTotals totals;
    bool operator==(const GranolaImportSummary&) const = default;
};

// The library page's filter by import source.
struct ImportedFilter {
    enum class Kind { source, off, any };
    Kind kind = Kind::off;
    std::string sourceName;

    static ImportedFilter source(std::string name) { return {Kind::source, std::move(name)}; }
    static ImportedFilter off() { return {Kind::off, {}}; }
    static ImportedFilter any() { return {Kind::any, {}}; }
    bool operator==(const ImportedFilter&) const = default;
};

} // namespace lumivane
