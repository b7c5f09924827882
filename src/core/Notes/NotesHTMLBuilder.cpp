#include "core/Notes/NotesHTMLBuilder.h"

#include "core/Notes/MarkdownNoteParser.h"
#include "core/text/UnicodeText.h"

namespace lumivane::NotesHTMLBuilder {

std::string escaped(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (char c : input) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {
std::string replacePairs(const std::string& input, std::string_view marker, std::string_view tag) {
    std::string out;
    std::size_t position = 0;
    while (true) {
        const auto first = input.find(marker, position);
        if (first == std::string::npos) {
            out.append(input, position);
            break;
        }
        const auto second = input.find(marker, first + marker.size());
        if (second == std::string::npos) {
            out.append(input, position);
            break;
        }
        if (second > first + marker.size()) {
            out.append(input, position, first - position);
            out += "<" + std::string(tag) + ">";
            out.append(input, first + marker.size(), second - first - marker.size());
            out += "</" + std::string(tag) + ">";
            position = second + marker.size();
        } else {
            out.append(input, position, first + marker.size() - position);
            position = first + marker.size();
        }
    }
    return out;
}
} // namespace

std::string inline_(std::string_view text) {
    auto out = escaped(text);
    out = replacePairs(out, "**", "b");
    out = replacePairs(out, "__", "b");
    out = replacePairs(out, "`", "tt");
    out = replacePairs(out, "*", "i");
    return out;
}

std::string html(std::string_view title, std::string_view markdown) {
    const auto blocks = MarkdownNoteParser::parseBlocks(markdown);
    std::string out;
    if (blocks.empty() || blocks.front().kind != NoteBlock::Kind::heading || blocks.front().level != 1)
        out += "<h1>" + escaped(title) + "</h1>";
    for (const auto& block : blocks) {
        switch (block.kind) {
        case NoteBlock::Kind::heading: {
            const auto tag = block.level == 1 ? "h1" : block.level == 2 ? "h2" : "h3";
            out += std::string("<") + tag + ">" + inline_(block.text) + "</" + tag + ">";
            break;
        }
        case NoteBlock::Kind::paragraph: out += "<div>" + inline_(block.text) + "</div>"; break;
        case NoteBlock::Kind::bullets:
            out += "<ul>";
            for (const auto& bullet : block.bullets) {
                out += "<li>" + inline_(bullet.text);
                if (!bullet.nestedItems.empty()) {
                    out += "<ul>";
                    for (const auto& nested : bullet.nestedItems) out += "<li>" + inline_(nested.text) + "</li>";
                    out += "</ul>";
                }
                out += "</li>";
            }
            out += "</ul>";
            break;
        case NoteBlock::Kind::ordered:
            out += "<ol>";
            for (const auto& item : block.items) out += "<li>" + inline_(item) + "</li>";
            out += "</ol>";
            break;
        case NoteBlock::Kind::quote: out += "<blockquote><i>" + inline_(block.text) + "</i></blockquote>"; break;
        case NoteBlock::Kind::code: out += "<pre>" + escaped(block.text) + "</pre>"; break;
        case NoteBlock::Kind::rule: out += "<hr>"; break;
        }
    }
    return out;
}

} // namespace lumivane::NotesHTMLBuilder
