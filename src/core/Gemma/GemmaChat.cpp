#include "core/Gemma/GemmaChat.h"

#include "core/Gemma/GemmaCatalog.h"
#include "core/base/Text.h"

namespace lumivane {

namespace GemmaChat {

namespace {

// Removes every block from `open` up to and including the next `close`; an opening marker without a
// later closing one ends the search and stays.
std::string withoutBlocks(std::string text, std::string_view open, std::string_view close) {
    std::size_t from = 0;
    while (true) {
        const auto start = text.find(open, from);
        if (start == std::string::npos) break;
        const auto end = text.find(close, start + open.size());
        if (end == std::string::npos) break;
        text.erase(start, end + close.size() - start);
        from = start;
    }
    return text;
}

} // namespace

std::string wrap(std::string_view body) {
    const auto& run = GemmaCatalog::run();
    return run.turnOpen + std::string(body) + run.turnClose;
}

std::string clean(std::string_view answer) {
    auto text = withoutBlocks(std::string(answer), "<|channel>thought", "<channel|>");
    text = withoutBlocks(std::move(text), "<think>", "</think>");
    return trimmedWhitespaceAndNewlines(text);
}

} // namespace GemmaChat

} // namespace lumivane
