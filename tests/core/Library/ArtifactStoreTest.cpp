#include "core/Library/ArtifactStore.h"
#include "core/Library/LibraryFiles.h"
#include "core/Library/LibraryWriteCoordinator.h"
#include "core/base/AtomicFile.h"
#include "core/json/JSONReading.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TestEnvironment;
using testing::writeFile;
using Kind = ArtifactStoreError::Kind;

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 0777;
}

template <typename F>
std::optional<Kind> storeErrorOf(F&& body) {
    try {
        body();
    } catch (const ArtifactStoreError& error) {
        return error.kind();
    }
    return std::nullopt;
}

const char* const kLowerID = "6f1c2a7e-0b9d-4c3e-9a51-2d7e8f4b1c60";

MeetingMetadata meeting(const std::string& title = "Weekly") {
    return MeetingMetadata(*Uuid::parse(kLowerID), title, Instant::fromSecondsSince1970(1741941005), std::nullopt,
                           MeetingStatus::ready, "general", MeetingCaptureMode::conversation);
}

class ArtifactStoreTest : public ::testing::Test {
protected:
    TestEnvironment env;
    ArtifactStore store{env.libraryRoot() / "meetings"};
    fs::path folder() const { return store.rootDirectory() / ("20250314-083005-" + std::string(kLowerID)); }
    MeetingArtifacts create() { return store.createMeeting(meeting()); }
};

TEST_F(ArtifactStoreTest, ARecordFromANewerBuildSurvivesALoadAndSaveByteForByte) {
    const std::string newer = "{\n"
                              "  \"Zeta\" : [1, {\"a\" : \"}\"}],\n"
                              "  \"captureMode\" : \"conversation\",\n"
                              "  \"id\" : \"6f1c2a7e-0b9d-4c3e-9a51-2d7e8f4b1c60\",\n"
                              "  \"keepOnDevice\" : \"yes\",\n"
                              "  \"noteWriter\" : \"cloudModel\",\n"
                              "  \"startedAt\" : \"2025-03-14T08:30:05Z\",\n"
                              "  \"status\" : \"archived\",\n"
                              "  \"templateID\" : \"general\",\n"
                              "  \"title\" : \"Weekly / sync\",\n"
                              "  \"zNew\" : {\"a\" : [\"}\", 1]}\n"
                              "}";
    const std::string expected = "{\n"
                                 "  \"Zeta\" : [1, {\"a\" : \"}\"}],\n"
                                 "  \"captureMode\" : \"conversation\",\n"
                                 "  \"id\" : \"6F1C2A7E-0B9D-4C3E-9A51-2D7E8F4B1C60\",\n"
                                 "  \"keepOnDevice\" : true,\n"
                                 "  \"noteWriter\" : \"cloudModel\",\n"
                                 "  \"startedAt\" : \"2025-03-14T08:30:05Z\",\n"
                                 "  \"status\" : \"archived\",\n"
                                 "  \"templateID\" : \"general\",\n"
                                 "  \"title\" : \"Weekly / sync\",\n"
                                 "  \"zNew\" : {\"a\" : [\"}\", 1]}\n"
                                 "}";
    createPrivateDirectories(folder(), 0700);
    writeFile(folder() / "meeting.json", newer);
    const auto artifacts = store.artifacts(folder());
    auto record = store.loadMetadata(artifacts);
    EXPECT_EQ(record.status, MeetingStatus::ready);
    EXPECT_EQ(record.unrecognizedValues().at("status"), "archived");
    store.save(record, artifacts);
    EXPECT_EQ(readFile(folder() / "meeting.json"), expected);
    EXPECT_EQ(modeOf(folder() / "meeting.json"), 0600U);

    record.status = MeetingStatus::failed;
    store.save(record, artifacts);
    EXPECT_TRUE(store.loadMetadata(artifacts).unrecognizedValues().count("noteWriter"));
    EXPECT_FALSE(store.loadMetadata(artifacts).unrecognizedValues().count("status"));
}

TEST_F(ArtifactStoreTest, CreatingMakesPrivateFoldersAndRefusesAnExistingOne) {
    const auto artifacts = create();
    EXPECT_EQ(artifacts.directory(), folder());
    EXPECT_EQ(modeOf(store.rootDirectory()), 0700U);
    EXPECT_EQ(modeOf(folder()), 0700U);
    EXPECT_EQ(modeOf(folder() / "meeting.json"), 0600U);
    EXPECT_EQ(store.loadMetadata(artifacts), MeetingMetadata::fromJSON(meeting().toJSON()));
    const auto before = readFile(folder() / "meeting.json");
    EXPECT_EQ(storeErrorOf([&] { store.createMeeting(meeting("Other")); }), Kind::meetingAlreadyExists);
    EXPECT_EQ(readFile(folder() / "meeting.json"), before);
}

TEST_F(ArtifactStoreTest, AnExistingRootKeepsItsPermissions) {
    createPrivateDirectories(store.rootDirectory(), 0700);
    ::chmod(store.rootDirectory().c_str(), 0750);
    create();
    EXPECT_EQ(modeOf(store.rootDirectory()), 0750U);
}

TEST_F(ArtifactStoreTest, FoldersMustLieExactlyOneLevelBelowTheRealRoot) {
    create();
    EXPECT_EQ(store.artifacts(folder().string() + "/").directory(), folder());
    EXPECT_EQ(store.artifacts(folder() / ".." / folder().filename()).directory(), folder());
    fs::create_directory_symlink(env.libraryRoot(), env.root() / "linked-library");
    EXPECT_EQ(store.artifacts(env.root() / "linked-library" / "meetings" / folder().filename()).directory(), folder());

    createPrivateDirectories(folder() / "deeper", 0700);
    createPrivateDirectories(env.libraryRoot() / "beside", 0700);
    EXPECT_EQ(storeErrorOf([&] { store.artifacts(folder() / "deeper"); }), Kind::meetingOutsideStore);
    EXPECT_EQ(storeErrorOf([&] { store.artifacts(store.rootDirectory()); }), Kind::meetingOutsideStore);
    EXPECT_EQ(storeErrorOf([&] { store.artifacts(env.libraryRoot() / "beside"); }), Kind::meetingOutsideStore);
    EXPECT_EQ(storeErrorOf([&] { store.artifacts("relative/folder"); }), Kind::meetingOutsideStore);
    EXPECT_EQ(storeErrorOf([&] { store.artifacts(store.rootDirectory() / "missing"); }), Kind::meetingNotFound);

    createPrivateDirectories(env.root() / "elsewhere", 0700);
    fs::create_directory_symlink(env.root() / "elsewhere", store.rootDirectory() / "linked-meeting");
    EXPECT_EQ(storeErrorOf([&] { store.artifacts(store.rootDirectory() / "linked-meeting"); }), Kind::unsafeArtifact);
}

TEST_F(ArtifactStoreTest, NeverSavesOverARecordItCannotRead) {
    const auto artifacts = create();
    const auto file = folder() / "meeting.json";
    const std::vector<std::string> unreadable{std::string(5 * 1024 * 1024, ' ') + "{}", "[1, 2]", "{\"id\" : "};
    for (const auto& contents : unreadable) {
        writeFile(file, contents);
        EXPECT_EQ(storeErrorOf([&] { store.save(meeting(), artifacts); }), Kind::unreadableRecord);
        EXPECT_EQ(readFile(file), contents);
    }
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_NE(storeErrorOf([&] { store.save(meeting(), artifacts); }), std::nullopt);
    EXPECT_TRUE(ArtifactStore::metadataRequiresSomething(file));
}

TEST_F(ArtifactStoreTest, ASaveNeverDropsRequirementTagsOrTheKeepMarkAndLeavesMovedMembersOut) {
    const auto artifacts = create();
    const auto file = folder() / "meeting.json";
    auto sealed = meeting();
    sealed.requirements = {"sealed-folder/1"};
    sealed.keepOnDevice = true;
    store.save(sealed, artifacts);

    auto plain = meeting();
    plain.calendarEvent = MeetingCalendarEvent("e", "Event", plain.startedAt, plain.startedAt, {"Ann"});
    plain.importedColumns = {{"Owner", "Sam"}};
    plain.prep = MeetingPrep::make({{"q", "Why?"}}, {});
    plain.wordFixUndos = {{Uuid::random(), WordFixUndo::Document::note, 1, 0}};
    store.save(plain, artifacts);
    const auto written = parseJSONText(readFile(file));
    EXPECT_EQ(written["requires"], nlohmann::json::array({"sealed-folder/1"}));
    EXPECT_EQ(written["keepOnDevice"], true);
    EXPECT_EQ(written["calendarEvent"]["attendeeNames"], nlohmann::json::array());
    for (const char* moved : {"importedColumns", "prep", "wordFixUndos"}) EXPECT_FALSE(written.contains(moved)) << moved;

    store.save(plain, artifacts, /*releasingKeepOnDevice=*/true);
    EXPECT_FALSE(parseJSONText(readFile(file)).contains("keepOnDevice"));

    writeFile(file, R"({"id" : "6F1C2A7E-0B9D-4C3E-9A51-2D7E8F4B1C60", "title" : "x", "startedAt" : "2025-03-14T08:30:05Z", "status" : "ready", "requires" : "sealed"})");
    store.save(meeting(), artifacts);
    EXPECT_EQ(parseJSONText(readFile(file))["requires"], nlohmann::json::array({"unreadable"}));
}

TEST_F(ArtifactStoreTest, AFolderHoldingProtectedFormGetsNoFreshRecord) {
    createPrivateDirectories(folder() / "a" / "b" / "c", 0700);
    const auto artifacts = store.artifacts(folder());
    writeFile(folder() / "a" / "b" / "c" / "deep.md", "<!-- lumivane:sealed-file v1\nxx");
    EXPECT_FALSE(ArtifactStore::holdsProtectedForm(folder()));
    writeFile(folder() / "a" / "b" / "notes.md", "LVSF1\nsealed");
    EXPECT_TRUE(ArtifactStore::holdsProtectedForm(folder()));
    EXPECT_EQ(storeErrorOf([&] { store.save(meeting(), artifacts); }), Kind::unreadableRecord);
    EXPECT_FALSE(fs::exists(folder() / "meeting.json"));
}

TEST(ArtifactStoreChecks, RequirementChecksOnRawRecords) {
    TestEnvironment env;
    const auto file = env.root() / "meeting.json";
    EXPECT_TRUE(ArtifactStore::metadataRequiresSomething(file));
    for (const auto& [contents, expected] : std::vector<std::pair<std::string, bool>>{
             {"{}", false}, {R"({"requires":[]})", false}, {R"({"requires":[""]})", true}, {R"({"requires":"x"})", true},
             {"[]", true}, {"nope", true}}) {
        writeFile(file, contents);
        EXPECT_EQ(ArtifactStore::metadataRequiresSomething(file), expected) << contents;
    }
    EXPECT_TRUE(ArtifactStore::requiresTag("a", R"({"requires":[1,"a"]})"));
    EXPECT_TRUE(ArtifactStore::requiresIsDamaged(R"({"requires":[1,"a"]})"));
    EXPECT_FALSE(ArtifactStore::requiresIsDamaged("nope"));
    EXPECT_EQ(ArtifactStore::savedRequires({"b"}, {"a", "b", "c"}, {"c", "b"}), (std::vector<std::string>{"b", "a"}));
}

TEST_F(ArtifactStoreTest, TextOperationsStayInsideTheWritableSetAndLeaveProtectedMeetingsAlone) {
    const auto artifacts = create();
    std::vector<fs::path> announced;
    const auto token = LibraryWriteCoordinator::addObserver([&](const auto& write) { announced.push_back(write.url); });

    store.saveText("failed\nbecause", artifacts.enhancementFailure());
    EXPECT_EQ(readFile(artifacts.enhancementFailure()), "failed\nbecause");
    EXPECT_EQ(modeOf(artifacts.enhancementFailure()), 0600U);
    EXPECT_EQ(store.loadText(artifacts.enhancementFailure()), "failed\nbecause");
    EXPECT_EQ(announced, std::vector<fs::path>{artifacts.enhancementFailure()});

    EXPECT_EQ(storeErrorOf([&] { store.saveText("x", artifacts.metadata()); }), Kind::writeOutsideStore);
    EXPECT_EQ(storeErrorOf([&] { store.saveText("x", artifacts.transcript()); }), Kind::writeOutsideStore);
    createPrivateDirectories(folder() / "deeper", 0700);
    EXPECT_EQ(storeErrorOf([&] { store.saveText("x", folder() / "deeper" / "raw-notes.md"); }), Kind::meetingOutsideStore);
    EXPECT_THROW(store.loadText(artifacts.rawNotes()), FileError);

    auto sealed = meeting();
    sealed.requirements = {"sealed-folder/1"};
    store.save(sealed, artifacts);
    try {
        store.saveText("x", artifacts.rawNotes());
        FAIL() << "wrote into a protected meeting";
    } catch (const ArtifactStoreError& error) {
        EXPECT_EQ(error.kind(), Kind::protectedText);
        EXPECT_STREQ(error.what(), "Lumivane left this note's text alone, because this version can't read it: raw-notes.md.");
    }
    fs::remove(artifacts.metadata());
    EXPECT_EQ(storeErrorOf([&] { store.saveText("x", artifacts.rawNotes()); }), Kind::protectedText);
    EXPECT_FALSE(fs::exists(artifacts.rawNotes()));
    LibraryWriteCoordinator::removeObserver(token);
}

TEST_F(ArtifactStoreTest, TranscriptsPartialFilesAndBackups) {
    const auto artifacts = create();
    const auto id = *Uuid::parse(kLowerID);
    TranscriptDocument partial(id, {TranscriptSegment::make(0, 5, AudioChannel::system, std::nullopt, "so far")});
    store.savePartialTranscript(partial, artifacts);
    EXPECT_EQ(store.loadAvailableTranscript(artifacts), partial);

    const auto before = readFile(artifacts.partialTranscript());
    TranscriptDocument stranger(Uuid::random(), {});
    EXPECT_EQ(storeErrorOf([&] { store.savePartialTranscript(stranger, artifacts); }), Kind::unsafeArtifact);
    EXPECT_EQ(readFile(artifacts.partialTranscript()), before);

    TranscriptDocument finished(id, {TranscriptSegment::make(0, 5, AudioChannel::system, "Ann", "final")});
    store.save(finished, artifacts);
    EXPECT_FALSE(fs::exists(artifacts.partialTranscript()));
    EXPECT_EQ(store.loadAvailableTranscript(artifacts), finished);

    store.backupOriginalTranscript(artifacts);
    store.save(TranscriptDocument(id, {}), artifacts);
    store.backupOriginalTranscript(artifacts);
    EXPECT_EQ(TranscriptDocument::fromJSON(parseJSONText(readFile(artifacts.originalTranscript()))), finished);

    EXPECT_THROW(store.backupWrittenNote(WrittenNoteFile::summary, artifacts), FileError);
    store.saveText("v1", artifacts.smartSummary());
    store.backupWrittenNote(WrittenNoteFile::summary, artifacts);
    store.saveText("v2", artifacts.smartSummary());
    EXPECT_EQ(readFile(store.backupWrittenNote(WrittenNoteFile::summary, artifacts)), "v2");

    // A partial transcript that is a link: the transcript is written, then the link is refused and stays.
    fs::create_symlink(env.root() / "elsewhere.json", artifacts.partialTranscript());
    EXPECT_EQ(storeErrorOf([&] { store.save(finished, artifacts); }), Kind::unsafeArtifact);
    EXPECT_TRUE(fs::is_symlink(artifacts.partialTranscript()));
    EXPECT_EQ(store.loadTranscript(artifacts), finished);
}

TEST_F(ArtifactStoreTest, NoteChunksAreCompactAndTheSpeakerTimelineIsOptional) {
    const auto artifacts = create();
    EXPECT_FALSE(store.loadSpeakerTimeline(artifacts));
    nlohmann::ordered_json chunks = nlohmann::ordered_json::object();
    chunks["meetingID"] = std::string(kLowerID);
    chunks["chunks"] = nlohmann::ordered_json::array({"a/b"});
    store.savePartialNoteChunks(chunks, artifacts);
    EXPECT_EQ(readFile(artifacts.partialNoteChunks()), R"({"meetingID":"6f1c2a7e-0b9d-4c3e-9a51-2d7e8f4b1c60","chunks":["a\/b"]})");
    EXPECT_EQ(store.loadPartialNoteChunks(artifacts), chunks);
    store.removePartialNoteChunks(artifacts);
    store.removePartialNoteChunks(artifacts);
    EXPECT_FALSE(fs::exists(artifacts.partialNoteChunks()));

    const nlohmann::json timeline{{"meetingID", kLowerID}, {"spans", nlohmann::json::array()}};
    store.saveSpeakerTimeline(timeline, artifacts);
    EXPECT_EQ(store.loadSpeakerTimeline(artifacts), timeline);
}

TEST(ArtifactStoreNames, FolderNamesUseTheStartInTheLocalZoneAndTheLowerCaseId) {
    // The zone is captured at first use; this process runs in UTC (TestEnvironment).
    TestEnvironment env;
    auto record = meeting();
    EXPECT_EQ(ArtifactStore::folderName(record), "20250314-083005-6f1c2a7e-0b9d-4c3e-9a51-2d7e8f4b1c60");
    auto other = record;
    other.id = Uuid::random();
    EXPECT_NE(ArtifactStore::folderName(other), ArtifactStore::folderName(record));
}

} // namespace
} // namespace lumivane
