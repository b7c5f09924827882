#include "MCPTestSupport.h"

#include "core/KeepOnDevice/MCPKeptMeetingsSetting.h"
#include "core/Library/MeetingFolderStore.h"
#include "core/Words/WordFixStore.h"
#include "mcp/MCPLibrary.h"
#include "platform/library_changed/SystemLibraryChangeChannel.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace lumivane::testing {
namespace {

std::vector<std::string> titles(const std::string& listing) {
    std::vector<std::string> result;
    for (const auto& entry : nlohmann::json::parse(listing)) result.push_back(entry.at("title"));
    return result;
}

// Three ordinary meetings, one kept on this computer and one with protected text.
struct ToolsTest : ::testing::Test {
    TestEnvironment environment;
    LibraryFixture library{environment};
    MeetingMetadata planning = library.record("Planning Review", 1741082400, 1741082400 + 150); // 2025-03-04T10:00:00Z
    MeetingMetadata standup = library.record("Daily standup", 1741168800);                      // 2025-03-05T10:00:00Z
    MeetingMetadata retro = library.record("Retro", 1740996000);                                // 2025-03-03T10:00:00Z
    MeetingMetadata kept = library.record("Kept budget talk", 1741255200);                      // 2025-03-06T10:00:00Z
    MeetingMetadata sealed = library.record("Sealed budget", 1741341600);
    MeetingArtifacts planningFolder, standupFolder, retroFolder, keptFolder;

    void SetUp() override {
        standup.status = MeetingStatus::recording;
        retro.totalDurationSeconds = 89;
        kept.keepOnDevice = true;
        sealed.requirements = {"future-feature/1"};
        planningFolder = library.addMeeting(planning);
        standupFolder = library.addMeeting(standup);
        retroFolder = library.addMeeting(retro);
        keptFolder = library.addMeeting(kept);
        library.addMeeting(sealed);
        library.transcript(planning, planningFolder,
                           {{0, "Welcome everyone [BLANK_AUDIO]"}, {3723000, "The budget is approved."}, {3724000, "[BLANK_AUDIO]"}});
        library.store.saveText("# Plan\nShip it.", planningFolder.enhancedNotes());
        library.store.saveText("- my own note", planningFolder.rawNotes());
        library.store.saveText("Summary of the retro about hiring.", retroFolder.smartSummary());
        library.transcript(kept, keptFolder, {{0, "Secret budget numbers"}});
        library.grant({MCPClientApp::claudeCode});
    }
};

TEST_F(ToolsTest, ListShowsVisibleMeetingsNewestFirstWithTheirSummaries) {
    MCPSession session;
    auto listing = session.ok("list_meetings", nlohmann::json::object());
    EXPECT_EQ(titles(listing), (std::vector<std::string>{"Daily standup", "Planning Review", "Retro"}));
    auto entries = nlohmann::json::parse(listing);
    EXPECT_EQ(entries[1].dump(),
              nlohmann::json({{"capture_mode", "conversation"}, {"duration_minutes", 3}, {"ended_at", "2025-03-04T10:02:30Z"},
                              {"enhanced_note_source", nullptr}, {"folder", nullptr}, {"has_enhanced_note", true},
                              {"has_transcript", true}, {"id", planning.id.lowercased()},
                              {"started_at", "2025-03-04T10:00:00Z"}, {"status", "ready"}, {"template_id", "general"},
                              {"title", "Planning Review"}})
                  .dump());
    EXPECT_EQ(entries[0].at("duration_minutes"), 0);
    EXPECT_EQ(entries[0].at("status"), "recording");
    EXPECT_EQ(entries[2].at("duration_minutes"), 1);
    EXPECT_EQ(entries[2].at("has_enhanced_note"), false);

    EXPECT_EQ(titles(session.ok("list_meetings", {{"query", "review"}})), std::vector<std::string>{"Planning Review"});
    EXPECT_EQ(titles(session.ok("list_meetings", {{"since", "2025-03-04"}, {"until", "2025-03-04"}})),
              std::vector<std::string>{});
    EXPECT_EQ(titles(session.ok("list_meetings", {{"since", "2025-03-04"}, {"until", "2025-03-04T10:00:00Z"}})),
              std::vector<std::string>{"Planning Review"});
    EXPECT_EQ(titles(session.ok("list_meetings", {{"limit", 1}})), std::vector<std::string>{"Daily standup"});
}

TEST_F(ToolsTest, KeptMeetingsNeedTheSettingAndProtectedOnesAreNeverShown) {
    MCPSession session;
    EXPECT_EQ(session.refused("get_meeting", {{"id", kept.id.uuidString()}}), "This meeting is kept on this computer.");
    EXPECT_EQ(session.refused("get_transcript", {{"id", sealed.id.lowercased()}}), "This meeting is kept on this computer.");
    EXPECT_EQ(session.ok("search_meetings", {{"query", "budget secret"}}), "[]");

    // The setting is read at every call: no restart needed.
    MCPKeptMeetingsSetting::write(true, MCPKeptMeetingsSetting::url(environment.libraryRoot()));
    EXPECT_EQ(titles(session.ok("list_meetings", nlohmann::json::object())),
              (std::vector<std::string>{"Kept budget talk", "Daily standup", "Planning Review", "Retro"}));
    EXPECT_EQ(session.ok("get_transcript", {{"id", kept.id.lowercased()}}), "[00:00:00] Ana: Secret budget numbers");
    EXPECT_EQ(titles(session.ok("search_meetings", {{"query", "budget"}})),
              (std::vector<std::string>{"Kept budget talk", "Planning Review"}));
    EXPECT_EQ(session.refused("get_meeting", {{"id", sealed.id.lowercased()}}), "This meeting is kept on this computer.");
    // Even so, nothing is ever written into a kept meeting.
    EXPECT_EQ(session.refused("save_note", {{"id", kept.id.lowercased()}, {"markdown", "x"}}),
              "This meeting is kept on this computer.");
    EXPECT_FALSE(std::filesystem::exists(keptFolder.enhancedNotes()));
}

TEST_F(ToolsTest, GetMeetingJoinsTheBestNoteAndTheTypedNotes) {
    MCPSession session;
    auto planningReply = nlohmann::json::parse(session.ok("get_meeting", {{"id", planning.id.uuidString()}}));
    EXPECT_EQ(planningReply.at("markdown"), "# Plan\nShip it.\n\n## Your typed notes\n\n- my own note");
    EXPECT_EQ(planningReply.at("metadata").at("id"), planning.id.lowercased());
    EXPECT_EQ(planningReply.at("metadata").size(), 9u);
    auto retroReply = nlohmann::json::parse(session.ok("get_meeting", {{"id", retro.id.lowercased()}}));
    EXPECT_EQ(retroReply.at("markdown"), "Summary of the retro about hiring.\n\n## Your typed notes\n\n");
    auto standupReply = nlohmann::json::parse(session.ok("get_meeting", {{"id", standup.id.lowercased()}}));
    EXPECT_EQ(standupReply.at("markdown"), "\n\n## Your typed notes\n\n");
}

TEST_F(ToolsTest, TranscriptsAreCleanedOfNoiseAndCutWithAMarker) {
    MCPSession session;
    const std::string full = "[00:00:00] Ana: Welcome everyone\n[01:02:03] Ana: The budget is approved.";
    EXPECT_EQ(session.ok("get_transcript", {{"id", planning.id.lowercased()}}), full);
    EXPECT_EQ(session.ok("get_transcript", {{"id", planning.id.lowercased()}, {"style", "raw"}}), full);
    EXPECT_EQ(session.ok("get_transcript", {{"id", planning.id.lowercased()}, {"style", "clean"}}),
              "[00:00:00] Ana: Welcome everyone.\n\n[01:02:03] Ana: The budget is approved.");
    EXPECT_EQ(session.ok("get_transcript", {{"id", planning.id.lowercased()}, {"max_characters", full.size()}}), full);
    EXPECT_EQ(session.ok("get_transcript", {{"id", planning.id.lowercased()}, {"max_characters", 1}}),
              "[\n\n[Transcript truncated at 1 characters.]");
    EXPECT_EQ(session.refused("get_transcript", {{"id", retro.id.lowercased()}}), "This meeting has no saved transcript.");
}

TEST_F(ToolsTest, SearchMatchesEveryWordAcrossTheMeetingsTexts) {
    MCPSession session;
    auto hits = nlohmann::json::parse(session.ok("search_meetings", {{"query", "planning APPROVED"}}));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].at("id"), planning.id.lowercased());
    EXPECT_EQ(hits[0].at("date"), "2025-03-04T10:00:00Z");
    // The first word lies within 80 characters of the start: the snippet starts with the title.
    EXPECT_EQ(hits[0].at("snippet").get<std::string>().rfind("Planning Review\n\n# Plan", 0), 0u);
    EXPECT_EQ(titles(session.ok("search_meetings", {{"query", "hiring retro"}})), std::vector<std::string>{"Retro"});
    EXPECT_EQ(session.ok("search_meetings", {{"query", "approved hiring"}}), "[]");
}

TEST_F(ToolsTest, SaveNoteWritesTheNoteAndAsksBeforeReplacingOne) {
    MCPSession session;
    SystemLibraryChangeChannel channel;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> notices;
    auto listening = channel.listen([&](const std::string& message) {
        std::lock_guard lock(mutex);
        notices.push_back(message);
        changed.notify_all();
    });

    EXPECT_EQ(session.refused("save_note", {{"id", planning.id.lowercased()}, {"markdown", "new"}}),
              "A finished note already exists. Ask the user before replacing it, then set replace_existing to true.");
    EXPECT_EQ(session.refused("save_note", {{"id", planning.id.lowercased()}, {"markdown", "new"}, {"replace_existing", false}}),
              "A finished note already exists. Ask the user before replacing it, then set replace_existing to true.");
    EXPECT_EQ(readFile(planningFolder.enhancedNotes()), "# Plan\nShip it.");
    EXPECT_FALSE(std::filesystem::exists(planningFolder.directory() / "enhanced.previous.md"));

    EXPECT_EQ(session.ok("save_note", {{"id", planning.id.lowercased()}, {"markdown", "new"}, {"replace_existing", true},
                                       {"title", "Other"}}),
              "Note saved. Written with Claude.");
    EXPECT_EQ(readFile(planningFolder.enhancedNotes()), "new");
    EXPECT_EQ(readFile(planningFolder.directory() / "enhanced.previous.md"), "# Plan\nShip it.");
    auto record = library.store.loadMetadata(planningFolder);
    EXPECT_EQ(record.title, "Planning Review"); // the person's own title stays
    EXPECT_EQ(record.enhancedNoteSource, "claude");

    // A first note needs no permission; an untitled meeting takes the proposed title.
    auto untitled = library.record("Untitled", 1741000000);
    auto untitledFolder = library.addMeeting(untitled);
    EXPECT_EQ(session.ok("save_note", {{"id", untitled.id.lowercased()}, {"markdown", ""}, {"title", "  Hiring plan \n"}}),
              "Note saved. Written with Claude.");
    EXPECT_EQ(readFile(untitledFolder.enhancedNotes()), "");
    EXPECT_EQ(library.store.loadMetadata(untitledFolder).title, "Hiring plan");
    EXPECT_FALSE(std::filesystem::exists(untitledFolder.directory() / "enhanced.previous.md"));

    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return notices.size() >= 2; }));
    EXPECT_EQ(notices, (std::vector<std::string>{planning.id.uuidString(), untitled.id.uuidString()}));
}

TEST_F(ToolsTest, SaveNoteLeavesThePersonsOwnWordsAlone) {
    auto note = library.record("Shopping", 1741000000);
    note.kind = "note";
    auto waiting = library.record("Short", 1741000100);
    waiting.awaitingKeep = true;
    library.addMeeting(note);
    library.addMeeting(waiting);
    MCPSession session;
    EXPECT_EQ(session.refused("save_note", {{"id", note.id.lowercased()}, {"markdown", "x"}}),
              "This is a note the person wrote, with no recording. Saving a note here would hide their own words, so "
              "nothing was changed.");
    EXPECT_EQ(session.refused("save_note", {{"id", waiting.id.lowercased()}, {"markdown", "x"}}),
              "This very short recording is waiting for the person to choose Discard or Keep, so no note can be saved yet.");
    // Protected text is found by its id, then refused by the store.
    EXPECT_EQ(session.refused("save_note", {{"id", sealed.id.lowercased()}, {"markdown", "x"}}),
              "The meeting could not be read or saved safely. Check the local library and try again.");
}

TEST_F(ToolsTest, ALinkedFileInAMeetingFolderIsRefused) {
    MCPSession session;
    // A save must not follow a link placed where the note's backup goes.
    std::filesystem::create_symlink(environment.root() / "elsewhere.md", planningFolder.directory() / "enhanced.previous.md");
    EXPECT_EQ(session.refused("save_note", {{"id", planning.id.lowercased()}, {"markdown", "x"}, {"replace_existing", true}}),
              "A linked or non-regular library file was refused.");
    EXPECT_FALSE(std::filesystem::exists(environment.root() / "elsewhere.md"));
    EXPECT_EQ(readFile(planningFolder.enhancedNotes()), "# Plan\nShip it.");

    std::filesystem::remove(standupFolder.transcript());
    std::filesystem::create_symlink(planningFolder.transcript(), standupFolder.transcript());
    EXPECT_EQ(session.refused("list_meetings", nlohmann::json::object()), "A linked or non-regular library file was refused.");
    EXPECT_EQ(session.refused("get_transcript", {{"id", standup.id.lowercased()}}),
              "A linked or non-regular library file was refused.");
}

TEST_F(ToolsTest, FoldersThatAreNotMeetingsAreIgnoredAndDuplicatesAreAmbiguous) {
    writeFile(library.store.rootDirectory() / "stray.txt", "x");
    std::filesystem::create_directories(library.store.rootDirectory() / "empty-folder");
    std::filesystem::create_directories(library.store.rootDirectory() / ".hidden");
    auto copy = library.store.rootDirectory() / "copy-of-retro";
    std::filesystem::copy(retroFolder.directory(), copy, std::filesystem::copy_options::recursive);
    MCPSession session;
    EXPECT_EQ(titles(session.ok("list_meetings", nlohmann::json::object())),
              (std::vector<std::string>{"Daily standup", "Planning Review", "Retro", "Retro"}));
    EXPECT_EQ(session.refused("get_meeting", {{"id", retro.id.lowercased()}}),
              "Meeting not found, or its library record is ambiguous.");
}

TEST_F(ToolsTest, WordFixesApplyAndFoldersAreNamed) {
    auto folderID = Uuid::random();
    MeetingFolderStore(environment.libraryRoot() / "folders.json")
        .saveFolders({MeetingFolder(folderID, "Finance", Instant::fromSecondsSince1970(1.7e9))});
    auto filed = library.record("Board call", 1741500000);
    filed.folderID = folderID;
    auto filedFolder = library.addMeeting(filed);
    library.transcript(filed, filedFolder, {{0, "We met with Acme Core about the deal"}});
    library.store.saveText("Acme Core signs next week.", filedFolder.enhancedNotes());
    WordFixStore(environment.libraryRoot() / WordFixStore::fileName)
        .save({WordFix(Uuid::random(), WordFix::Kind::fix, {"Acme Core"}, "AcmeCorp", std::nullopt, false, false,
                       Instant::fromSecondsSince1970(1.7e9))});
    auto gone = library.record("Gone folder", 1741400000);
    gone.folderID = Uuid::random();
    library.addMeeting(gone);

    MCPSession session;
    auto entries = nlohmann::json::parse(session.ok("list_meetings", {{"limit", 2}}));
    EXPECT_EQ(entries[0].at("folder"), "Finance");
    EXPECT_EQ(entries[1].at("folder"), nullptr);
    EXPECT_EQ(session.ok("get_transcript", {{"id", filed.id.lowercased()}}),
              "[00:00:00] Ana: We met with AcmeCorp about the deal");
    auto reply = nlohmann::json::parse(session.ok("get_meeting", {{"id", filed.id.lowercased()}}));
    EXPECT_EQ(reply.at("markdown"), "AcmeCorp signs next week.\n\n## Your typed notes\n\n");
    // Both the corrected and the heard form find the meeting.
    EXPECT_EQ(titles(session.ok("search_meetings", {{"query", "acmecorp deal"}})), std::vector<std::string>{"Board call"});
    EXPECT_EQ(titles(session.ok("search_meetings", {{"query", "acme core"}})), std::vector<std::string>{"Board call"});
}

TEST(MCPLibraryValues, DurationsRoundToWholeMinutes) {
    MeetingMetadata record(Uuid::random(), "x", Instant::fromSecondsSince1970(1000), std::nullopt, MeetingStatus::ready,
                           "general", MeetingCaptureMode::conversation);
    EXPECT_EQ(MCPLibrary::durationMinutes(record), 0);
    record.endedAt = Instant::fromSecondsSince1970(1150);
    EXPECT_EQ(MCPLibrary::durationMinutes(record), 3);
    for (auto [seconds, minutes] : std::vector<std::pair<double, std::int64_t>>{{20, 1}, {89, 1}, {90, 2}, {0, 0}, {-5, 0}, {1e30, INT64_MAX}}) {
        record.totalDurationSeconds = seconds;
        EXPECT_EQ(MCPLibrary::durationMinutes(record), minutes) << seconds;
    }
}

TEST(MCPLibraryValues, NoMeetingsFolderListsNothing) {
    TestEnvironment environment;
    LibraryFixture library{environment};
    library.grant({MCPClientApp::claudeCode});
    MCPSession session;
    EXPECT_EQ(session.ok("list_meetings", nlohmann::json::object()), "[]");
    EXPECT_EQ(session.refused("get_meeting", {{"id", Uuid::random().lowercased()}}),
              "Meeting not found, or its library record is ambiguous.");
}

} // namespace
} // namespace lumivane::testing
