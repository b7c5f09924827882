#include "mcp/MCPLibrary.h"

#include "core/Edits/MeetingEdits.h"
#include "core/Edits/WrittenNoteReplacement.h"
#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/Transcripts/CleanTranscript.h"
#include "core/Transcripts/TranscriptPlainText.h"
#include "core/json/ISO8601Date.h"
#include "core/json/JSONWriter.h"
#include "core/text/Graphemes.h"
#include "core/text/UnicodeText.h"
#include "mcp/MCPTool.h"
#include "mcp/MCPToolFailure.h"
#include "storage/MeetingDatabase.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <system_error>

namespace lumivane {

namespace {

const std::string linkedFileMessage = "A linked or non-regular library file was refused.";

[[noreturn]] void fail(const std::string& message) { throw MCPToolFailure(message); }

bool contains(const std::string& loweredText, const std::string& word) {
    return loweredText.find(text::lowercased(word)) != std::string::npos;
}

// Up to 320 characters of `text` from 80 characters before the first occurrence of `word`.
std::string snippet(const std::string& fullText, const std::string& word) {
    auto characters = text::graphemes(fullText);
    std::string lowered;
    std::vector<std::size_t> starts;
    starts.reserve(characters.size());
    for (const auto& character : characters) {
        starts.push_back(lowered.size());
        lowered += text::lowercased(character);
    }
    std::size_t first = 0;
    std::string target = text::lowercased(word);
    for (auto position = lowered.find(target); position != std::string::npos; position = lowered.find(target, position + 1)) {
        auto boundary = std::lower_bound(starts.begin(), starts.end(), position);
        if (boundary != starts.end() && *boundary == position) {
            auto index = static_cast<std::size_t>(boundary - starts.begin());
            first = index >= 80 ? index - 80 : 0;
            break;
        }
    }
    std::string result;
    for (std::size_t index = first; index < characters.size() && index < first + 320; ++index) result += characters[index];
    return result;
}

} // namespace

const std::string& MCPLibrary::keptMessage() {
    static const std::string message = "This meeting is kept on this computer.";
    return message;
}

MCPLibrary::LoadedMeetings::LoadedMeetings(const std::vector<Meeting>& meetings) {
    for (const auto& meeting : meetings) {
        kept_[meeting.metadata.id] = kept_[meeting.metadata.id] || meeting.metadata.keepOnDevice;
        protected_[meeting.metadata.id] = protected_[meeting.metadata.id] || meeting.metadata.hasProtectedText();
    }
}

bool MCPLibrary::LoadedMeetings::isKeptOnDevice(const Uuid& meetingID) const {
    auto found = kept_.find(meetingID);
    if (found == kept_.end()) throw KeptMeetingLookupError(KeptMeetingLookupError::Case::meetingNotFound);
    return found->second;
}

bool MCPLibrary::LoadedMeetings::hasProtectedText(const Uuid& meetingID) const {
    auto found = protected_.find(meetingID);
    if (found == protected_.end()) throw KeptMeetingLookupError(KeptMeetingLookupError::Case::meetingNotFound);
    return found->second;
}

MCPLibrary::MCPLibrary(ArtifactStore store) : store(std::move(store)) {}

std::string MCPLibrary::run(const std::string& name, const nlohmann::json& arguments) const {
    if (name == "list_meetings") return listMeetings(arguments);
    if (name == "search_meetings") return searchMeetings(arguments);
    if (name == "get_meeting") return getMeeting(arguments);
    if (name == "get_transcript") return getTranscript(arguments);
    if (name == "save_note") return save(arguments);
    fail("Unknown tool.");
}

std::vector<MCPLibrary::Meeting> MCPLibrary::allMeetings() const {
    const auto& root = store.rootDirectory();
    struct stat info {};
    if (::lstat(root.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) return {};
    std::vector<Meeting> meetings;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        if (entry.path().filename().string().starts_with(".")) continue;
        try {
            auto artifacts = store.artifacts(entry.path());
            auto record = store.loadMetadata(artifacts);
            meetings.push_back({std::move(record), std::move(artifacts)});
        } catch (...) {
            // A folder that is not a readable meeting is left out of every listing.
        }
    }
    std::sort(meetings.begin(), meetings.end(), [](const Meeting& left, const Meeting& right) {
        if (left.metadata.startedAt != right.metadata.startedAt) return left.metadata.startedAt > right.metadata.startedAt;
        return left.metadata.id.uuidString() < right.metadata.id.uuidString();
    });
    return meetings;
}

std::shared_ptr<const MCPLibrary::LoadedMeetings> MCPLibrary::lookup(const std::vector<Meeting>& meetings) {
    return std::make_shared<const LoadedMeetings>(meetings);
}

std::pair<std::vector<MCPLibrary::Meeting>, OutboundClearance> MCPLibrary::visibleMeetings() const {
    auto meetings = allMeetings();
    std::vector<Uuid> ids;
    for (const auto& meeting : meetings) ids.push_back(meeting.metadata.id);
    auto excluding = OutboundGate::clearExcludingKept(OutboundExit::mcp, ids, lookup(meetings), readsKept);
    std::vector<Meeting> visible;
    for (auto& meeting : meetings)
        if (excluding.clearance.covers(meeting.metadata.id)) visible.push_back(std::move(meeting));
    return {std::move(visible), std::move(excluding.clearance)};
}

MCPLibrary::Meeting MCPLibrary::meeting(const nlohmann::json& arguments,
                                        const std::optional<std::vector<Meeting>>& among) const {
    std::optional<Uuid> id;
    if (auto found = arguments.find("id"); found != arguments.end() && found->is_string())
        id = Uuid::parse(found->get_ref<const std::string&>());
    if (!id) fail("id must be a UUID, not a path.");
    auto candidates = among ? *among : allMeetings();
    const Meeting* match = nullptr;
    int count = 0;
    for (const auto& candidate : candidates)
        if (candidate.metadata.id == *id) {
            match = &candidate;
            ++count;
        }
    if (count != 1) fail("Meeting not found, or its library record is ambiguous.");
    return *match;
}

std::pair<MCPLibrary::Meeting, OutboundClearance> MCPLibrary::readableMeeting(const nlohmann::json& arguments) const {
    auto meetings = allMeetings();
    auto found = meeting(arguments, meetings);
    try {
        auto clearance = OutboundGate::clear(OutboundExit::mcp, {found.metadata.id}, lookup(meetings), false, readsKept);
        return {std::move(found), std::move(clearance)};
    } catch (const MeetingIsKeptOnDevice&) {
        fail(keptMessage());
    }
}

bool MCPLibrary::exists(const std::filesystem::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) == 0) {
        if (S_ISREG(info.st_mode)) return true;
        fail(linkedFileMessage);
    }
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw std::system_error(errno, std::generic_category(), "checking " + file.string());
}

std::string MCPLibrary::json(const nlohmann::json& value) {
    return writeJSON(value, JSONWriteOptions{.prettyPrinted = false, .sortedKeys = true, .escapeSlashes = false});
}

std::int64_t MCPLibrary::integer(const nlohmann::json& arguments, const std::string& key, std::int64_t defaultValue) {
    auto found = arguments.find(key);
    if (found == arguments.end() || !found->is_number()) return defaultValue;
    if (found->is_number_integer() && !found->is_number_unsigned()) return found->get<std::int64_t>();
    if (found->is_number_unsigned())
        return static_cast<std::int64_t>(std::min<std::uint64_t>(found->get<std::uint64_t>(), INT64_MAX));
    double number = std::trunc(found->get<double>());
    if (!(number > -9.2e18)) return std::numeric_limits<std::int64_t>::min();
    if (!(number < 9.2e18)) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(number);
}

WordFixLayer MCPLibrary::layer(const Meeting& meeting) const {
    WordFixLayer fixes(wordFixStore ? &*wordFixStore : nullptr, meeting.metadata.folderID, meeting.metadata.wordFixUndos);
    return fixes.withLineEdits(MeetingEdits::read(meeting.artifacts.directory(), meeting.metadata.id));
}

std::string MCPLibrary::transcriptText(const Meeting& meeting) const {
    if (!exists(meeting.artifacts.transcript())) return "";
    auto document = store.loadTranscript(meeting.artifacts);
    if (document.meetingID != meeting.metadata.id) fail("The transcript does not belong to this meeting.");
    return TranscriptPlainText::format(layer(meeting).segments(TranscriptNonSpeech::speechOnly(document.segments)));
}

std::string MCPLibrary::savedTranscriptText(const Meeting& meeting) const {
    if (!exists(meeting.artifacts.transcript())) return "";
    auto document = store.loadTranscript(meeting.artifacts);
    return TranscriptPlainText::format(TranscriptNonSpeech::speechOnly(document.segments));
}

std::string MCPLibrary::noteText(const std::filesystem::path& file) const {
    return exists(file) ? store.loadText(file) : std::string();
}

std::int64_t MCPLibrary::durationMinutes(const MeetingMetadata& record) {
    double seconds = 0;
    if (record.totalDurationSeconds)
        seconds = *record.totalDurationSeconds;
    else if (record.endedAt)
        seconds = *record.endedAt - record.startedAt;
    else
        return 0;
    if (!(seconds > 0)) return 0;
    double minutes = std::round(seconds / 60); // halves away from zero
    if (!(minutes < 9.2e18)) return std::numeric_limits<std::int64_t>::max();
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(minutes));
}

nlohmann::json MCPLibrary::metadata(const MeetingMetadata& record) {
    nlohmann::json summary;
    summary["id"] = record.id.lowercased();
    summary["title"] = record.title;
    summary["started_at"] = ISO8601Date::format(record.startedAt);
    summary["ended_at"] = record.endedAt ? nlohmann::json(ISO8601Date::format(*record.endedAt)) : nlohmann::json();
    summary["duration_minutes"] = durationMinutes(record);
    summary["status"] = std::string(rawValue(record.status));
    summary["template_id"] = record.templateID;
    summary["capture_mode"] = record.captureMode == MeetingCaptureMode::inPerson ? "inPerson" : "conversation";
    summary["enhanced_note_source"] =
        record.enhancedNoteSource ? nlohmann::json(*record.enhancedNoteSource) : nlohmann::json();
    return summary;
}

std::string MCPLibrary::listMeetings(const nlohmann::json& arguments) const {
    auto bound = [&](const char* key) -> std::optional<Instant> {
        auto found = arguments.find(key);
        if (found == arguments.end() || !found->is_string()) return std::nullopt;
        return MCPTool::date(found->get_ref<const std::string&>());
    };
    auto since = bound("since");
    auto until = bound("until");
    if (since && until && *since > *until) fail("since must not be later than until.");
    std::optional<std::string> query;
    if (auto found = arguments.find("query"); found != arguments.end() && found->is_string())
        query = text::lowercased(found->get_ref<const std::string&>());
    auto catalog = folderStore ? folderStore->loadFolders() : std::vector<MeetingFolder>{};
    auto limit = std::max<std::int64_t>(integer(arguments, "limit", 20), 0);

    auto [visible, clearance] = visibleMeetings();
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& meeting : visible) {
        if (static_cast<std::int64_t>(entries.size()) >= limit) break;
        const auto& record = meeting.metadata;
        if (since && record.startedAt < *since) continue;
        if (until && record.startedAt > *until) continue;
        if (query && text::lowercased(record.title).find(*query) == std::string::npos) continue;
        auto entry = metadata(record);
        entry["folder"] = nullptr;
        if (record.folderID)
            for (const auto& folder : catalog)
                if (folder.id == *record.folderID) {
                    entry["folder"] = folder.name;
                    break;
                }
        entry["has_transcript"] = exists(meeting.artifacts.transcript());
        entry["has_enhanced_note"] = exists(meeting.artifacts.enhancedNotes());
        entries.push_back(std::move(entry));
    }
    return json(entries);
}

std::string MCPLibrary::getMeeting(const nlohmann::json& arguments) const {
    auto [meeting, clearance] = readableMeeting(arguments);
    auto fixes = layer(meeting);
    std::string note;
    if (exists(meeting.artifacts.enhancedNotes()))
        note = store.loadText(meeting.artifacts.enhancedNotes());
    else if (exists(meeting.artifacts.smartSummary()))
        note = store.loadText(meeting.artifacts.smartSummary());
    note = fixes.note(note, WordFixUndo::Document::note);
    std::string typed = fixes.note(noteText(meeting.artifacts.rawNotes()), WordFixUndo::Document::myNotes);
    std::string markdown = clearance.scrub(note + "\n\n## Your typed notes\n\n" + typed);
    return json({{"markdown", markdown}, {"metadata", metadata(meeting.metadata)}});
}

std::string MCPLibrary::searchMeetings(const nlohmann::json& arguments) const {
    auto found = arguments.find("query");
    if (found == arguments.end() || !found->is_string()) fail("query must be text.");
    auto query = text::trimmed(found->get_ref<const std::string&>());
    if (query.empty() || text::splitOnWhitespace(query).empty()) fail("query must contain words to search for.");
    return search(query, integer(arguments, "limit", 10));
}

std::string MCPLibrary::search(const std::string& query, std::int64_t limit) const {
    auto [visible, clearance] = visibleMeetings();
    std::vector<const Meeting*> candidates;
    if (database) {
        try {
            for (const auto& hit : database->search(query, 100))
                for (const auto& meeting : visible)
                    if (meeting.metadata.id == hit.meetingID) {
                        candidates.push_back(&meeting);
                        break;
                    }
        } catch (...) {
            // Without a ranking the files are scanned in library order.
        }
    }
    for (const auto& meeting : visible) candidates.push_back(&meeting);

    auto words = text::splitOnWhitespace(query);
    nlohmann::json entries = nlohmann::json::array();
    std::set<const Meeting*> examined;
    for (const Meeting* meeting : candidates) {
        if (static_cast<std::int64_t>(entries.size()) >= limit) break;
        if (!examined.insert(meeting).second) continue;
        auto searchable = searchableText(*meeting);
        auto lowered = text::lowercased(searchable);
        if (!std::all_of(words.begin(), words.end(), [&](const std::string& word) { return contains(lowered, word); }))
            continue;
        entries.push_back({{"id", meeting->metadata.id.lowercased()},
                           {"title", meeting->metadata.title},
                           {"date", ISO8601Date::format(meeting->metadata.startedAt)},
                           {"snippet", clearance.scrub(snippet(searchable, words.front()))}});
    }
    return json(entries);
}

std::string MCPLibrary::searchableText(const Meeting& meeting) const {
    auto fixes = layer(meeting);
    auto enhanced = noteText(meeting.artifacts.enhancedNotes());
    auto summary = noteText(meeting.artifacts.smartSummary());
    auto typed = noteText(meeting.artifacts.rawNotes());
    const auto& title = meeting.metadata.title;
    auto corrected = title + "\n\n" + fixes.note(enhanced, WordFixUndo::Document::note) + "\n\n" +
                     fixes.note(summary, WordFixUndo::Document::note) + "\n\n" +
                     fixes.note(typed, WordFixUndo::Document::myNotes) + "\n\n" + transcriptText(meeting);
    if (fixes.isEmpty()) return corrected;
    // The words as heard stay searchable beside their corrections.
    auto asStored = title + "\n\n" + enhanced + "\n\n" + summary + "\n\n" + typed + "\n\n" + savedTranscriptText(meeting);
    return asStored == corrected ? corrected : corrected + "\n\n" + asStored;
}

std::string MCPLibrary::getTranscript(const nlohmann::json& arguments) const {
    auto [meeting, clearance] = readableMeeting(arguments);
    if (!exists(meeting.artifacts.transcript())) fail("This meeting has no saved transcript.");
    auto text = transcriptText(meeting);
    if (auto style = arguments.find("style"); style != arguments.end() && *style == "clean")
        if (auto clean = CleanTranscript::text(CleanTranscript::Style::clean, meeting.artifacts, store, layer(meeting)))
            text = std::move(*clean);
    auto result = clearance.scrub(text);
    auto maximum = std::max<std::int64_t>(integer(arguments, "max_characters", 60000), 0);
    if (static_cast<std::int64_t>(text::graphemeCount(result)) > maximum)
        result = text::prefixGraphemes(result, static_cast<std::size_t>(maximum)) + "\n\n[Transcript truncated at " +
                 std::to_string(maximum) + " characters.]";
    return result;
}

std::string MCPLibrary::save(const nlohmann::json& arguments) const {
    auto found = meeting(arguments, std::nullopt);
    auto record = found.metadata;
    const auto& artifacts = found.artifacts;
    if (record.keepOnDevice) fail(keptMessage());
    if (record.awaitingKeep)
        fail("This very short recording is waiting for the person to choose Discard or Keep, so no note can be saved yet.");
    if (record.isNote())
        fail("This is a note the person wrote, with no recording. Saving a note here would hide their own words, so "
             "nothing was changed.");
    bool hasNote = exists(artifacts.enhancedNotes());
    auto replace = arguments.find("replace_existing");
    if (hasNote && !(replace != arguments.end() && replace->is_boolean() && replace->get<bool>()))
        fail("A finished note already exists. Ask the user before replacing it, then set replace_existing to true.");
    exists(artifacts.directory() / "enhanced.previous.md");
    exists(artifacts.metadata());
    if (hasNote) {
        auto now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        prepareToReplaceWrittenNote(store, artifacts.enhancedNotes(), artifacts, record.id, false, "00000000",
                                    Instant::fromSecondsSince1970(now));
        store.backupWrittenNote(WrittenNoteFile::enhanced, artifacts);
    }
    auto markdown = arguments.find("markdown");
    if (markdown == arguments.end() || !markdown->is_string()) fail("markdown must be text.");
    store.saveText(markdown->get_ref<const std::string&>(), artifacts.enhancedNotes());
    if (auto title = arguments.find("title"); title != arguments.end() && title->is_string() && canSetTitle(record)) {
        auto proposed = text::trimmed(title->get_ref<const std::string&>());
        if (!proposed.empty()) record.title = proposed;
    }
    // Readers label the note by this value, so it stays "claude" whichever app wrote it.
    record.enhancedNoteSource = "claude";
    record.enhancedNoteIsStale = false;
    record.enhancedTemplateID.reset();
    store.save(record, artifacts, false);
    if (didSave) didSave(record.id);
    return "Note saved. Written with Claude.";
}

bool MCPLibrary::canSetTitle(const MeetingMetadata& record) {
    auto current = text::trimmed(record.title);
    return current.empty() || current == "Untitled" || current == "Meeting \u00b7 " + shortLocalTime(record.startedAt);
}

std::string shortLocalTime(Instant instant) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort));
    if (!format) return "";
    icu::UnicodeString formatted;
    format->format(instant.secondsSince1970() * 1000.0, formatted);
    std::string result;
    formatted.toUTF8String(result);
    return result;
}

} // namespace lumivane
