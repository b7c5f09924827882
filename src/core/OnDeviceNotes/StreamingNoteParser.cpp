#include "core/OnDeviceNotes/StreamingNoteParser.h"

#include "core/Processing/MeetingNotesComposer.h"
#include "core/Transcription/Timecode.h"
#include "core/base/Text.h"

#include <algorithm>

namespace lumivane {

namespace {

std::string trimmedOf(std::string_view text, std::string_view characters) {
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(characters);
    return std::string(text.substr(first, last - first + 1));
}

std::string trimmedSpaces(std::string_view text) { return trimmedOf(text, " "); }

bool endsWith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

// The trailing punctuation a model puts after a citation marker, with its length in bytes.
std::size_t trailingPunctuation(std::string_view text) {
    static constexpr std::string_view marks[] = {".", ",", ";", ":", "!", "?", "\u3002"};
    for (const auto mark : marks) {
        if (text.ends_with(mark)) return mark.size();
    }
    return 0;
}

bool isDecimal(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::int64_t> decimal(std::string_view text) {
    if (!isDecimal(text) || text.size() > 18) return std::nullopt;
    return std::stoll(std::string(text));
}

// The text between the last "[" and a final "]", when there is one.
std::optional<std::string> bracketTail(std::string_view text, std::size_t* open = nullptr) {
    if (!text.ends_with("]")) return std::nullopt;
    const auto at = text.rfind('[');
    if (at == std::string_view::npos) return std::nullopt;
    if (open) *open = at;
    return std::string(text.substr(at + 1, text.size() - at - 2));
}

} // namespace

StreamingNoteParser::StreamingNoteParser(const std::vector<NumberedSentence>& sentences) {
    for (const auto& sentence : sentences) {
        byID_.emplace(sentence.id, sentence);
        bySecond_.emplace(sentence.startMilliseconds / 1000, sentence);
    }
}

bool StreamingNoteParser::append(std::string_view piece) {
    const auto before = closed.size();
    received_ += static_cast<std::int64_t>(graphemeCount(piece));
    pending_ += piece;
    for (;;) {
        const auto at = pending_.find_first_of("\r\n");
        if (at == std::string::npos) break;
        const auto width = (pending_[at] == '\r' && at + 1 < pending_.size() && pending_[at + 1] == '\n') ? 2 : 1;
        auto line = pending_.substr(0, at);
        pending_.erase(0, at + static_cast<std::size_t>(width));
        read(std::move(line));
    }
    return closed.size() != before;
}

std::optional<std::string> StreamingNoteParser::finish() {
    if (!pending_.empty()) {
        auto line = std::move(pending_);
        pending_.clear();
        read(std::move(line));
    }
    if (current_) {
        if (!current_->lines.empty()) closed.push_back(std::move(*current_));
        current_.reset();
    }
    auto markdown = render(closed);
    if (markdown.empty()) return std::nullopt;
    return markdown;
}

void StreamingNoteParser::read(std::string line) {
    std::string expanded;
    for (const char c : line) {
        if (c == '\t') expanded += "    ";
        else expanded += c;
    }
    const auto trimmed = trimmedSpaces(expanded);
    if (trimmed.empty() || trimmed.starts_with("```")) return;
    if (const auto title = heading(expanded)) {
        if (current_ && !current_->lines.empty()) closed.push_back(std::move(*current_));
        current_ = Section{*title, {}};
        droppedLevel_.reset();
        heldPoint_.reset();
        heldDetail_.reset();
        detailIndent_.reset();
        return;
    }
    if (!current_) return;
    const auto item = bullet(expanded);
    if (!item) return;
    if (item->indent <= 1) {
        readPoint(item->text);
    } else if (!detailIndent_ || *detailIndent_ >= item->indent) {
        detailIndent_ = item->indent;
        readNested(item->text, 1);
    } else {
        readNested(item->text, 2);
    }
}

void StreamingNoteParser::readPoint(const std::string& text) {
    droppedLevel_.reset();
    heldPoint_.reset();
    heldDetail_.reset();
    detailIndent_.reset();
    const auto result = cite(text);
    switch (result.outcome) {
    case Outcome::cited: current_->lines.push_back("- " + checkboxed(result.text, current_->title)); break;
    case Outcome::held: heldPoint_ = result.text; break;
    case Outcome::dropped: droppedLevel_ = 0; break;
    }
}

void StreamingNoteParser::readNested(const std::string& text, int level) {
    if (droppedLevel_) {
        if (*droppedLevel_ < level) return;
        droppedLevel_.reset();
    }
    if (level == 1) heldDetail_.reset();
    if (current_->lines.empty() && !heldPoint_) return;
    const auto result = cite(text);
    switch (result.outcome) {
    case Outcome::held:
        if (level == 1) heldDetail_ = result.text;
        break;
    case Outcome::dropped: droppedLevel_ = level; break;
    case Outcome::cited:
        if (heldPoint_) {
            current_->lines.push_back("- " + *heldPoint_);
            heldPoint_.reset();
        }
        if (level == 2 && heldDetail_) {
            current_->lines.push_back("    - " + *heldDetail_);
            heldDetail_.reset();
        }
        current_->lines.push_back("    - " + result.text);
        break;
    }
}

StreamingNoteParser::Read StreamingNoteParser::cite(const std::string& text) {
    const auto citation = splitCitation(text);
    const auto drop = [&] {
        ++dropped_;
        return Read{Outcome::dropped, {}};
    };
    std::optional<std::int64_t> chip;
    if (!citation.ids.empty()) {
        for (const auto id : citation.ids) {
            const auto found = byID_.find(id);
            if (found == byID_.end()) continue;
            chip = chip ? std::min(*chip, found->second.startMilliseconds) : found->second.startMilliseconds;
            cited_.insert(id);
        }
    } else if (!citation.timecode) {
        if (!citation.body.empty() && !endsInUnreadableIDs(citation.body)) return {Outcome::held, citation.body};
        return drop();
    }
    if (!chip) {
        const auto second = citation.timecode ? bySecond_.find(*citation.timecode / 1000) : bySecond_.end();
        if (second == bySecond_.end()) return drop();
        chip = second->second.startMilliseconds;
        cited_.insert(second->second.id);
    }
    if (citation.body.empty()) return drop();
    return {Outcome::cited, citation.body + " `" + Timecode::format(*chip) + "`"};
}

std::optional<std::vector<std::int64_t>> StreamingNoteParser::parseIDs(std::string_view text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : text) {
        if (c == ',' || c == ';' || c == ' ') {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    if (pieces.empty()) return std::nullopt;
    std::vector<std::int64_t> ids;
    for (const auto& raw : pieces) {
        const auto trimmed = trimmedOf(raw, "sS#");
        const auto dash = trimmed.find('-');
        if (dash == std::string::npos) {
            const auto id = decimal(trimmed);
            if (!id) return std::nullopt;
            ids.push_back(*id);
            continue;
        }
        if (trimmed.find('-', dash + 1) != std::string::npos) return std::nullopt;
        const auto first = decimal(trimmedOf(trimmed.substr(0, dash), "sS#"));
        const auto last = decimal(trimmedOf(trimmed.substr(dash + 1), "sS#"));
        if (!first || !last || *last < *first || *last - *first >= 40) return std::nullopt;
        for (auto id = *first; id <= *last; ++id) ids.push_back(id);
    }
    return ids;
}

StreamingNoteParser::Citation StreamingNoteParser::splitCitation(std::string_view input) {
    std::string text = trimmedSpaces(input);
    Citation citation;
    std::optional<std::string> owner;
    for (;;) {
        while (!text.empty()) {
            const auto width = trailingPunctuation(text);
            if (width == 0) break;
            auto shorter = trimmedSpaces(std::string_view(text).substr(0, text.size() - width));
            if (!(endsWith(shorter, "]") || endsWith(shorter, "`") || endsWith(shorter, ")"))) break;
            text = std::move(shorter);
        }
        if (!owner && citation.ids.empty() && !citation.timecode && endsWith(text, ")")) {
            const auto open = text.rfind('(');
            if (open != std::string::npos) {
                auto before = trimmedSpaces(std::string_view(text).substr(0, open));
                const auto inner = bracketTail(before);
                if (inner && parseIDs(*inner)) {
                    owner = ownerTag(std::string_view(text).substr(open + 1, text.size() - open - 2));
                    text = std::move(before);
                    continue;
                }
            }
        }
        std::size_t open = 0;
        if (const auto inner = bracketTail(text, &open)) {
            const auto ids = parseIDs(*inner);
            if (!ids) break;
            citation.ids.insert(citation.ids.begin(), ids->begin(), ids->end());
            text = trimmedSpaces(std::string_view(text).substr(0, open));
            continue;
        }
        if (endsWith(text, "`") && text.size() >= 2) {
            const auto tick = text.rfind('`', text.size() - 2);
            if (tick == std::string::npos) break;
            const auto milliseconds = Timecode::parse(std::string_view(text).substr(tick + 1, text.size() - tick - 2));
            if (!milliseconds) break;
            if (!citation.timecode) citation.timecode = milliseconds;
            text = trimmedSpaces(std::string_view(text).substr(0, tick));
            continue;
        }
        break;
    }
    citation.body = text;
    if (owner && !owner->empty() && !citation.body.empty()) citation.body += " (" + *owner + ")";
    return citation;
}

std::string StreamingNoteParser::ownerTag(std::string_view text) {
    auto owner = trimmedSpaces(text);
    if (lowercased(owner).starts_with("owner:")) owner = trimmedSpaces(std::string_view(owner).substr(6));
    if (owner.empty()) return {};
    return MeetingNotesComposer::ownerTag(owner);
}

std::optional<std::string> StreamingNoteParser::heading(std::string_view line) {
    std::string_view rest;
    if (line.starts_with("## ")) rest = line.substr(3);
    else if (line.starts_with("### ")) rest = line.substr(4);
    else return std::nullopt;
    auto title = trimmedOf(splitCitation(rest).body, " #*_");
    if (title.empty()) return std::nullopt;
    return title;
}

std::optional<StreamingNoteParser::Bullet> StreamingNoteParser::bullet(std::string_view line) {
    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    const auto rest = line.substr(indent);
    if (!rest.starts_with("- ") && !rest.starts_with("* ")) return std::nullopt;
    return Bullet{static_cast<int>(indent), trimmedSpaces(rest.substr(2))};
}

bool StreamingNoteParser::endsInUnreadableIDs(std::string_view text) {
    const auto inner = bracketTail(text);
    if (!inner) return false;
    bool digit = false;
    for (const char c : *inner) {
        if (c >= '0' && c <= '9') digit = true;
        else if (std::string_view("sS#,; -").find(c) == std::string_view::npos) return false;
    }
    return digit;
}

std::string StreamingNoteParser::checkboxed(const std::string& text, const std::optional<std::string>& sectionTitle) {
    if (!sectionTitle || lowercased(*sectionTitle) != "next steps") return text;
    const auto lower = lowercased(text);
    if (lower.starts_with("[ ]") || lower.starts_with("[x]")) return text;
    return "[ ] " + text;
}

std::string StreamingNoteParser::render(const std::vector<Section>& sections) {
    std::string markdown;
    for (const auto& section : sections) {
        if (!markdown.empty()) markdown += "\n\n";
        markdown += "## " + section.title + "\n\n";
        for (std::size_t i = 0; i < section.lines.size(); ++i) {
            if (i > 0) markdown += "\n";
            markdown += section.lines[i];
        }
    }
    return markdown;
}

namespace EarlyNoteAlignment {

bool linesUp(const std::set<std::int64_t>& cited, const std::vector<NumberedSentence>& early,
             const std::vector<NumberedSentence>& final) {
    if (cited.empty()) return false;
    std::map<std::int64_t, const NumberedSentence*> earlyByID;
    for (const auto& sentence : early) earlyByID.emplace(sentence.id, &sentence);
    for (const auto id : cited) {
        const auto found = earlyByID.find(id);
        if (found == earlyByID.end()) return false;
        const auto& target = found->second->text;
        auto at = std::find_if(final.begin(), final.end(), [&](const NumberedSentence& sentence) {
            return sentence.startMilliseconds == found->second->startMilliseconds;
        });
        if (at == final.end()) return false;
        std::string joined;
        for (;;) {
            joined = joined.empty() ? at->text : joined + " " + at->text;
            if (joined == target) break;
            if (!target.starts_with(joined + " ")) return false;
            if (++at == final.end()) return false;
        }
    }
    return true;
}

} // namespace EarlyNoteAlignment

} // namespace lumivane
