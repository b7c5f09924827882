#include "core/Notes/LiveNoteLines.h"

#include "core/Transcription/Timecode.h"
#include "core/base/Text.h"
#include "core/text/IcuRegex.h"
#include "core/text/UnicodeText.h"

#include <cstdio>

namespace lumivane {

namespace {

constexpr size_t kMaximumMatchingCells = 250'000;

std::vector<std::string> linesOf(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const auto feed = text.find('\n', start);
        lines.emplace_back(text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start));
        if (feed == std::string_view::npos) {
            return lines;
        }
        start = feed + 1;
    }
}

const text::IcuRegex& timedLinePattern()
{
    static const text::IcuRegex pattern(R"(^\[t=([^\]]+)\] (.*)$)");
    return pattern;
}

// A line worth a time: something besides spaces and tabs, and more than a bare list marker.
bool hasContent(const std::string& line)
{
    static const text::IcuRegex bareMarker(R"(^[-*+](\s*\[[ xX]?\])?$)");
    const auto trimmed = text::trimmedHorizontal(line);
    return !trimmed.empty() && !bareMarker.find(trimmed);
}

struct Stamp {
    std::optional<int64_t> time;
    std::optional<std::string> tag;
};

} // namespace

LiveNoteLines::LiveNoteLines() : timestamps_(1), tags_(1) {}

LiveNoteLines::LiveNoteLines(std::string_view stored)
{
    std::vector<std::string> texts;
    for (auto& line : linesOf(stored)) {
        std::optional<int64_t> time;
        std::optional<std::string> tag;
        if (const auto groups = timedLinePattern().firstMatch(line)) {
            time = Timecode::parse((*groups)[1]);
            if (time) {
                const auto close = line.find(']');
                tag = line.substr(0, close + 2);
                line.erase(0, close + 2);
            }
        }
        texts.push_back(std::move(line));
        timestamps_.push_back(time);
        tags_.push_back(std::move(tag));
    }
    text_ = text::joined(texts, "\n");
}

std::string LiveNoteLines::stored() const
{
    const auto lines = linesOf(text_);
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            out += '\n';
        }
        if (tags_[i]) {
            out += *tags_[i];
        } else if (timestamps_[i]) {
            out += writerTag(*timestamps_[i]);
        }
        out += lines[i];
    }
    return out;
}

bool LiveNoteLines::isEmpty() const { return isBlank(text_); }

std::string LiveNoteLines::writerTag(int64_t milliseconds)
{
    const int64_t t = milliseconds < 0 ? 0 : milliseconds;
    std::string tag = "[t=" + Timecode::format(t);
    if (t % 1000 != 0) {
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(t % 1000));
        tag += fraction;
    }
    return tag + "] ";
}

void LiveNoteLines::update(std::string_view newText, std::optional<int64_t> recordingTime)
{
    const auto oldLines = linesOf(text_);
    const auto newLines = linesOf(newText);
    const size_t n = oldLines.size();
    const size_t m = newLines.size();
    std::vector<Stamp> stamps(m);
    const auto take = [&](size_t to, size_t from) { stamps[to] = {timestamps_[from], tags_[from]}; };

    size_t p = 0;
    while (p < n && p < m && oldLines[p] == newLines[p]) {
        take(p, p);
        ++p;
    }
    size_t s = 0;
    while (s < std::min(n, m) - p && oldLines[n - 1 - s] == newLines[m - 1 - s]) {
        take(m - 1 - s, n - 1 - s);
        ++s;
    }

    const size_t oldMiddle = n - s - p;
    const size_t newMiddle = m - s - p;
    std::vector<bool> newPaired(newMiddle, false);
    std::vector<bool> oldPaired(oldMiddle, false);
    if (oldMiddle > 0 && newMiddle > 0 && oldMiddle * newMiddle <= kMaximumMatchingCells) {
        // Longest common subsequence of the middle lines, filled from the back.
        std::vector<std::vector<uint32_t>> table(oldMiddle + 1, std::vector<uint32_t>(newMiddle + 1, 0));
        for (size_t a = oldMiddle; a-- > 0;) {
            for (size_t b = newMiddle; b-- > 0;) {
                table[a][b] = oldLines[p + a] == newLines[p + b] ? table[a + 1][b + 1] + 1
                                                                 : std::max(table[a + 1][b], table[a][b + 1]);
            }
        }
        size_t a = 0;
        size_t b = 0;
        while (a < oldMiddle && b < newMiddle) {
            if (oldLines[p + a] == newLines[p + b]) {
                take(p + b, p + a);
                oldPaired[a] = true;
                newPaired[b] = true;
                ++a;
                ++b;
            } else if (table[a + 1][b] < table[a][b + 1]) {
                ++b;
            } else {
                ++a;
            }
        }
    }

    for (size_t b = 0; b < newMiddle; ++b) {
        if (newPaired[b] || !hasContent(newLines[p + b])) {
            continue;
        }
        if (b == 0 && oldMiddle > 0 && !oldPaired[0] && hasContent(oldLines[p])) {
            // The line being typed keeps the time at which it was started.
            if (timestamps_[p]) {
                take(p, p);
            } else {
                stamps[p] = {recordingTime, std::nullopt};
            }
            continue;
        }
        stamps[p + b] = {recordingTime, std::nullopt};
    }

    text_ = std::string(newText);
    timestamps_.clear();
    tags_.clear();
    for (auto& stamp : stamps) {
        timestamps_.push_back(stamp.time);
        tags_.push_back(stamp.time ? std::move(stamp.tag) : std::nullopt);
    }
}

} // namespace lumivane
