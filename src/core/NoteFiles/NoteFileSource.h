#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace lumivane {

struct MeetingMetadata;
struct NoteBlock;
struct TranscriptSegment;

// The neutral note file document from which exported note files are drawn; no layout, fonts or colours.
namespace NoteFileSource {

struct Inline {
    enum class Kind { text, strong, time, link };
    Kind kind = Kind::text;
    std::string text;               // for time the formatted time, for link the label
    std::optional<std::string> url; // link runs to web addresses only

    static Inline plain(std::string text) { return {Kind::text, std::move(text), std::nullopt}; }
    static Inline strong(std::string text) { return {Kind::strong, std::move(text), std::nullopt}; }
    static Inline time(std::string text) { return {Kind::time, std::move(text), std::nullopt}; }
    static Inline link(std::string label, std::optional<std::string> url) { return {Kind::link, std::move(label), std::move(url)}; }
    bool operator==(const Inline&) const = default;
};
std::string_view rawValue(Inline::Kind kind);

struct ListItem {
    std::vector<Inline> content;
    std::optional<bool> checked;              // none: no check box
    std::vector<std::vector<Inline>> children; // one run list per nested item
    bool operator==(const ListItem&) const = default;
};

struct ListBlock {
    enum class Kind { bullets, ordered, decisions };
    Kind kind = Kind::bullets;
    std::vector<ListItem> items;
    bool operator==(const ListBlock&) const = default;
};
std::string_view rawValue(ListBlock::Kind kind);

struct Block {
    enum class Case { heading, paragraph, list };
    Case kind = Case::paragraph;
    std::string heading;
    std::vector<Inline> paragraph;
    ListBlock list;

    static Block makeHeading(std::string text) { return {Case::heading, std::move(text), {}, {}}; }
    static Block makeParagraph(std::vector<Inline> runs) { return {Case::paragraph, {}, std::move(runs), {}}; }
    static Block makeList(ListBlock list) { return {Case::list, {}, {}, std::move(list)}; }
    bool operator==(const Block&) const = default;
};

struct TranscriptLine {
    std::string speaker;
    std::string time;
    std::string text;
    bool operator==(const TranscriptLine&) const = default;
};

struct Document {
    std::string title;
    std::vector<std::string> meta;
    std::vector<Block> blocks;
    std::vector<TranscriptLine> transcript;

    // The contract form read by the note file designs: compact, keys sorted, "/" escaped, only
    // strings, booleans, arrays and objects; an empty transcript is left out.
    std::string contractJSON() const;
    bool operator==(const Document&) const = default;
};

// "1:05" below an hour, "1:00:00" from an hour on.
std::string timeText(int64_t seconds);

// What the document needs to know of the meeting or note.
struct Meeting {
    std::string title;
    double startedAt = 0; // seconds since 1970
    std::optional<double> durationSeconds;
    std::vector<std::string> people;
    int64_t unnamedPeople = 0;
    bool isNote = false;

    static Meeting from(const MeetingMetadata& metadata);
    bool operator==(const Meeting&) const = default;
};

Document document(std::string_view markdown, const Meeting& meeting, const std::vector<TranscriptSegment>& transcript,
                  const icu::Locale& locale, const icu::TimeZone& timeZone);
// Date (always), length, people.
std::vector<std::string> meta(const Meeting& meeting, const icu::Locale& locale, const icu::TimeZone& timeZone);
std::vector<Block> convert(const std::vector<NoteBlock>& blocks);
// The runs of one block's text: links, strong text, markup cleaned, times moved to the end.
std::vector<Inline> inlines(std::string_view text);
std::vector<Inline> emphasis(std::string_view text);
std::vector<Inline> merged(const std::vector<Inline>& runs);

} // namespace NoteFileSource
} // namespace lumivane
