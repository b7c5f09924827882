#include "core/Words/WordFixUndos.h"

#include "core/Library/LibraryWriteCoordinator.h"
#include "core/Localization/Localization.h"
#include "core/Localization/LocalizedFormat.h"
#include "core/NoteLines.h"
#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/base/AtomicFile.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>

#include <algorithm>
#include <memory>

namespace lumivane {

namespace {

std::string grouped(long long count) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !format) return std::to_string(count);
    icu::UnicodeString text;
    format->format(static_cast<int64_t>(count), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool anyApplied(const WordFixMatcher& matcher, std::string_view text) {
    WordFixMatcher::Counter counter;
    return matcher.apply(text, counter).changed();
}

} // namespace

long long WordFixImpact::meetingsChanged(const WordFix& fix, const std::vector<Meeting>& meetings) {
    long long count = 0;
    for (const auto& meeting : meetings) {
        if (fix.folderID && meeting.folderID != fix.folderID) continue;
        const WordFixMatcher matcher({fix}, meeting.folderID);
        if (matcher.isEmpty()) continue;
        if (meetingHasMatch(matcher, meeting.artifacts)) ++count;
    }
    return count;
}

std::string WordFixImpact::line(long long count) {
    if (count == 0) return L("Saved. No meeting needed it yet.");
    if (count == 1) return L("Fixed in 1 meeting.");
    return LFormat("Fixed in %@ meetings.", {grouped(count)});
}

const std::string& WordFixImpact::keepsSavedWords() {
    static const std::string text = L("Your meetings still hold the words as they were saved.");
    return text;
}

bool WordFixImpact::meetingHasMatch(const WordFixMatcher& matcher, const MeetingArtifacts& artifacts) {
    try {
        if (const auto bytes = readRegularFile(artifacts.transcript())) {
            const auto document = TranscriptDocument::fromJSON(nlohmann::json::parse(*bytes));
            for (const auto& segment : TranscriptNonSpeech::speechOnly(document.segments))
                if (anyApplied(matcher, segment.text)) return true;
        }
    } catch (...) {
        // A transcript that cannot be read or decoded counts as holding no match.
    }
    for (const auto& file : {artifacts.enhancedNotes(), artifacts.smartSummary(), artifacts.rawNotes()}) {
        try {
            const auto text = readRegularFile(file);
            if (!text) continue;
            for (const auto& line : NoteLines::split(*text))
                if (anyApplied(matcher, line)) return true;
        } catch (...) {
            continue;
        }
    }
    return false;
}

bool WordFixUndos::record(const WordFixUndo& undo, const Uuid& meetingID, const MeetingArtifacts& artifacts,
                          const ArtifactStore& store) {
    return LibraryWriteCoordinator::withLock([&] {
        auto metadata = store.loadMetadata(artifacts);
        if (metadata.id != meetingID) return false;
        // The sealed part of such a meeting would drop the undo on saving: report that nothing was stored.
        if (std::find(metadata.requirements.begin(), metadata.requirements.end(),
                      std::string(ArtifactStore::sealedFolderRequirement)) != metadata.requirements.end())
            return false;
        if (std::find(metadata.wordFixUndos.begin(), metadata.wordFixUndos.end(), undo) != metadata.wordFixUndos.end())
            return false;
        metadata.wordFixUndos.push_back(undo);
        store.save(metadata, artifacts);
        return true;
    });
}

} // namespace lumivane
