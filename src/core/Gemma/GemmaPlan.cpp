#include "core/Gemma/GemmaPlan.h"

#include "core/Gemma/GemmaCatalog.h"
#include "core/base/Text.h"

#include <algorithm>
#include <cstdio>

namespace lumivane {

namespace GemmaPlan {

namespace {

void visit(std::int64_t first, std::int64_t last, const FitTest& fits, std::vector<GemmaPart>& parts) {
    while (true) {
        if (fits(first, last)) {
            parts.push_back({first, last, true});
            return;
        }
        if (first == last) {
            parts.push_back({first, last, false});
            return;
        }
        const std::int64_t half = (last - first + 1) / 2;
        visit(first, first + half - 1, fits, parts);
        first += half;
    }
}

struct Run {
    const PartCall& call;
    GemmaPolicyResult result;
    int engineFailures = 0;

    void write(GemmaRange range, bool retried) {
        if (result.stopped) {
            result.skipped.push_back(range);
            return;
        }
        result.calls.push_back(range);
        const auto outcome = call(range.first, range.last);
        const std::int64_t n = range.last - range.first + 1;
        const std::int64_t middle = range.first + n / 2;
        switch (outcome) {
        case GemmaOutcome::answer:
            engineFailures = 0;
            result.written.push_back(range);
            return;
        case GemmaOutcome::window:
            if (n == 1) {
                result.skipped.push_back(range);
            } else {
                write({range.first, middle - 1}, retried);
                write({middle, range.last}, retried);
            }
            return;
        case GemmaOutcome::engine:
            ++engineFailures;
            if (engineFailures >= 2) {
                result.stopped = true;
                result.skipped.push_back(range);
                return;
            }
            [[fallthrough]];
        case GemmaOutcome::empty:
            if (retried) {
                result.skipped.push_back(range);
            } else if (n > 1) {
                write({range.first, middle - 1}, true);
                write({middle, range.last}, true);
            } else {
                write(range, true);
            }
            return;
        case GemmaOutcome::cancelled:
            throw GemmaCancelled();
        }
    }
};

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string clock(std::int64_t milliseconds) {
    const std::int64_t seconds = milliseconds / 1000;
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(milliseconds / 3600000),
                  static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
    return text;
}

} // namespace

std::vector<GemmaPart> plan(std::int64_t count, const FitTest& fits) {
    std::vector<GemmaPart> parts;
    if (count <= 0) return parts;
    visit(0, count - 1, fits, parts);
    return parts;
}

GemmaPolicyResult runPolicy(const std::vector<GemmaPart>& parts, const PartCall& call) {
    Run run{call, {}, 0};
    for (const auto& part : parts) {
        if (part.fits) {
            run.write({part.first, part.last}, false);
        } else {
            run.result.skipped.push_back({part.first, part.last});
        }
    }
    return run.result;
}

std::string joinParts(const std::vector<std::vector<Section>>& parts) {
    const auto key = [](const std::string& title) { return lowercased(trimmedWhitespaceAndNewlines(title)); };
    std::vector<std::string> common;
    if (!parts.empty()) {
        for (const auto& section : parts.front()) {
            const auto candidate = key(section.title);
            const bool everywhere = std::all_of(parts.begin(), parts.end(), [&](const auto& part) {
                return std::any_of(part.begin(), part.end(),
                                   [&](const Section& other) { return key(other.title) == candidate; });
            });
            if (everywhere && std::find(common.begin(), common.end(), candidate) == common.end()) {
                common.push_back(candidate);
            }
        }
    }
    struct Entry {
        std::string key;
        std::string title;
        std::vector<std::string> lines;
        bool tail = false;
    };
    std::vector<Entry> entries;
    for (const auto& part : parts) {
        for (const auto& section : part) {
            const auto k = key(section.title);
            auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == k; });
            if (found != entries.end()) {
                found->lines.insert(found->lines.end(), section.lines.begin(), section.lines.end());
            } else {
                const bool tail = std::find(common.begin(), common.end(), k) != common.end();
                entries.push_back({k, trimmedWhitespaceAndNewlines(section.title), section.lines, tail});
            }
        }
    }
    std::string note;
    const auto render = [&](bool tail) {
        for (const auto& entry : entries) {
            if (entry.tail != tail || entry.lines.empty()) continue;
            if (!note.empty()) note += "\n\n";
            note += "## " + entry.title + "\n\n";
            for (std::size_t i = 0; i < entry.lines.size(); ++i) {
                if (i > 0) note += "\n";
                note += entry.lines[i];
            }
        }
    };
    render(false);
    render(true);
    return note;
}

std::string notSummarized(const std::vector<std::int64_t>& starts, const std::vector<GemmaRange>& skipped,
                          std::optional<std::int64_t> endMs) {
    auto ranges = skipped;
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const GemmaRange& a, const GemmaRange& b) { return a.first < b.first; });
    std::vector<GemmaRange> merged;
    for (const auto& range : ranges) {
        if (!merged.empty() && range.first <= merged.back().last + 1) {
            merged.back().last = std::max(merged.back().last, range.last);
        } else {
            merged.push_back(range);
        }
    }
    const auto count = static_cast<std::int64_t>(starts.size());
    const auto valid = [&](std::int64_t index) { return index >= 0 && index < count; };
    std::vector<std::string> lines;
    for (const auto& range : merged) {
        if (!valid(range.first)) continue;
        const std::int64_t from = std::max<std::int64_t>(starts[static_cast<std::size_t>(range.first)], 0);
        std::int64_t to = from;
        if (valid(range.last + 1)) {
            to = starts[static_cast<std::size_t>(range.last + 1)];
        } else if (endMs) {
            to = *endMs;
        } else if (valid(range.last)) {
            to = starts[static_cast<std::size_t>(range.last)];
        }
        to = std::max(to, from);
        lines.push_back("- " + clock(from) + " to " + clock(to) +
                        " could not be summarized. It is all in the transcript. `" + clock(from) + "`");
    }
    if (lines.empty()) return {};
    std::string section = std::string("## ") + GemmaCatalog::notSummarizedHeading + "\n\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) section += "\n";
        section += lines[i];
    }
    return section;
}

std::string withFooter(const std::string& note, const std::string& footer) {
    std::size_t end = note.size();
    while (end > 0 && isWhite(note[end - 1])) --end;
    if (end == 0) return footer;
    return note.substr(0, end) + "\n\n" + footer;
}

} // namespace GemmaPlan

} // namespace lumivane
