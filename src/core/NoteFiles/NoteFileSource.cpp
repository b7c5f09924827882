#include "core/NoteFiles/NoteFileSource.h"

#include "core/json/JSONWriter.h"

#include <cstdio>

namespace lumivane::NoteFileSource {

namespace {

nlohmann::json runs(const std::vector<Inline>& inlines)
{
    auto array = nlohmann::json::array();
    for (const auto& run : inlines) {
        nlohmann::json object{{std::string(rawValue(run.kind)), run.text}};
        if (run.url) {
            object["url"] = *run.url;
        }
        array.push_back(std::move(object));
    }
    return array;
}

nlohmann::json block(const Block& b)
{
    switch (b.kind) {
    case Block::Case::heading:
        return {{"heading", b.heading}};
    case Block::Case::paragraph:
        return {{"paragraph", runs(b.paragraph)}};
    case Block::Case::list:
        break;
    }
    auto items = nlohmann::json::array();
    for (const auto& item : b.list.items) {
        nlohmann::json object{{"content", runs(item.content)}};
        if (item.checked) {
            object["checked"] = *item.checked;
        }
        if (!item.children.empty()) {
            auto children = nlohmann::json::array();
            for (const auto& child : item.children) {
                children.push_back(runs(child));
            }
            object["children"] = std::move(children);
        }
        items.push_back(std::move(object));
    }
    return {{"items", std::move(items)}, {"list", std::string(rawValue(b.list.kind))}};
}

} // namespace

std::string_view rawValue(Inline::Kind kind)
{
    switch (kind) {
    case Inline::Kind::text:
        return "text";
    case Inline::Kind::strong:
        return "strong";
    case Inline::Kind::time:
        return "time";
    case Inline::Kind::link:
        break;
    }
    return "link";
}

std::string_view rawValue(ListBlock::Kind kind)
{
    switch (kind) {
    case ListBlock::Kind::bullets:
        return "bullets";
    case ListBlock::Kind::ordered:
        return "ordered";
    case ListBlock::Kind::decisions:
        break;
    }
    return "decisions";
}

std::string Document::contractJSON() const
{
    nlohmann::json root;
    auto blockArray = nlohmann::json::array();
    for (const auto& b : blocks) {
        blockArray.push_back(block(b));
    }
    root["blocks"] = std::move(blockArray);
    root["meta"] = nlohmann::json::array();
    for (const auto& line : meta) {
        root["meta"].push_back(line);
    }
    root["title"] = title;
    if (!transcript.empty()) {
        auto lines = nlohmann::json::array();
        for (const auto& line : transcript) {
            lines.push_back({{"speaker", line.speaker}, {"text", line.text}, {"time", line.time}});
        }
        root["transcript"] = std::move(lines);
    }
    return writeJSON(root, JSONWriteOptions{false, true, true});
}

std::string timeText(int64_t seconds)
{
    const int64_t s = seconds < 0 ? 0 : seconds;
    char buffer[48];
    if (s < 3600) {
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>((s % 3600) / 60), static_cast<long long>(s % 60));
    }
    return buffer;
}

} // namespace lumivane::NoteFileSource
