#include "core/Words/WordsPage.h"

#include "core/Localization/Localization.h"

#include <algorithm>

namespace lumivane {

std::string title(WordsTab tab)
{
    return WordsCopy::tabs().at(static_cast<std::size_t>(tab));
}

bool includes(WordsTab tab, const WordFix& fix)
{
    switch (tab) {
    case WordsTab::all:
        return true;
    case WordsTab::fixes:
        return fix.kind == WordFix::Kind::fix;
    case WordsTab::spellings:
        return fix.kind == WordFix::Kind::spelling;
    }
    return false;
}

namespace WordsListing {

std::vector<WordFix> sorted(std::vector<WordFix> fixes)
{
    std::stable_sort(fixes.begin(), fixes.end(), [](const WordFix& a, const WordFix& b) {
        if (a.pinned != b.pinned) {
            return a.pinned;
        }
        if (a.updatedAt != b.updatedAt) {
            return a.updatedAt > b.updatedAt;
        }
        return a.id.uuidString() < b.id.uuidString();
    });
    return fixes;
}

std::vector<WordFix> entries(const std::vector<WordFix>& fixes, WordsTab tab)
{
    std::vector<WordFix> kept;
    std::copy_if(fixes.begin(), fixes.end(), std::back_inserter(kept), [tab](const WordFix& fix) { return includes(tab, fix); });
    return sorted(std::move(kept));
}

} // namespace WordsListing

WordDraft WordDraft::editing(const WordFix& fix)
{
    std::string heard;
    for (const auto& phrase : fix.heardAs) {
        heard += (heard.empty() ? "" : ", ") + phrase;
    }
    return WordDraft{fix.kind, fix.writeAs, heard, fix.folderID};
}

std::vector<std::string> WordDraft::phrases() const
{
    // Line break characters: LF, VT, FF, CR, NEL, LS, PS; CR LF counts as one.
    std::vector<std::string> pieces;
    std::string piece;
    const auto flush = [&] {
        auto cleaned = WordFix::cleanedPhrase(piece);
        if (!cleaned.empty()) {
            pieces.push_back(std::move(cleaned));
        }
        piece.clear();
    };
    for (std::size_t at = 0; at < heardAs.size(); ++at) {
        const char c = heardAs[at];
        if (c == ',' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
            flush();
            if (c == '\r' && at + 1 < heardAs.size() && heardAs[at + 1] == '\n') {
                ++at;
            }
            continue;
        }
        const std::string_view rest = std::string_view(heardAs).substr(at);
        if (rest.starts_with("\xC2\x85")) {
            flush();
            at += 1;
            continue;
        }
        if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) {
            flush();
            at += 2;
            continue;
        }
        piece += c;
    }
    flush();
    return pieces;
}

bool WordDraft::canSave() const
{
    if (WordFix::cleanedPhrase(writeAs).empty()) {
        return false;
    }
    return kind == WordFix::Kind::spelling || !phrases().empty();
}

WordFix WordDraft::newEntry(bool learned, Instant now) const
{
    return WordFix(Uuid::random(), kind, kind == WordFix::Kind::fix ? phrases() : std::vector<std::string>{},
                   WordFix::cleanedPhrase(writeAs), folderID, false, learned, now, now);
}

void WordDraft::apply(WordFix& fix) const
{
    fix.writeAs = WordFix::cleanedPhrase(writeAs);
    fix.heardAs = kind == WordFix::Kind::spelling ? std::vector<std::string>{} : phrases();
    fix.folderID = folderID;
}

std::string WordEditorTarget::id() const
{
    if (kind == Case::newEntry) {
        return "new-" + std::string(rawValue(newKind));
    }
    return "edit-" + editID.uuidString();
}

namespace WordsCopy {

std::string title() { return L("Words"); }
std::string intro() { return L("Teach Lumivane a name once. It remembers."); }
std::vector<std::string> tabs() { return {L("All"), L("Fixes"), L("Spellings")}; }
std::string emptyTitle() { return L("No words yet."); }
std::string emptyDetail()
{
    return L("Add a name Lumivane keeps getting wrong, or select it in a note or transcript and choose Always Write "
             "This As\u2026");
}
std::string emptyExample() { return L("Example: heard as \u201CMiss Vondra\u201D, write as \u201CMrs. Vondu\u201D."); }
std::string teachTitle() { return L("Always write this as\u2026"); }
std::string chipQuestion(std::string_view heardAs) { return formatLocalized(L("Always fix \u2018%@\u2019?"), {heardAs}); }

} // namespace WordsCopy

namespace WordFixCopy {

std::string was(std::string_view before) { return formatLocalized(L("Was \u2018%@\u2019. Your fix."), {before}); }
std::string undoHere() { return L("Undo Here"); }
std::string editFix() { return L("Edit Fix"); }
std::string deleteFix() { return L("Delete Fix"); }

} // namespace WordFixCopy

} // namespace lumivane
