#include "core/Models/MeetingMetadata.h"
#include "core/json/JSONReading.h"
#include "core/json/JSONWriter.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

const char* const kID = "6f1c2a7e-0b9d-4c3e-9a51-2d7e8f4b1c60";

nlohmann::json minimal(nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json value{{"id", kID}, {"title", "Weekly"}, {"startedAt", "2025-03-14T08:30:05Z"}, {"status", "ready"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) value[it.key()] = it.value();
    return value;
}

MeetingMetadata decode(nlohmann::json extra) { return MeetingMetadata::fromJSON(minimal(std::move(extra))); }

TEST(MeetingMetadataCoding, EncodesEveryMemberInTheLibraryForm) {
    MeetingMetadata record(*Uuid::parse(kID), "Weekly / sync", Instant::fromSecondsSince1970(1741941005),
                           Instant::fromSecondsSince1970(1741944605), MeetingStatus::ready, "general",
                           MeetingCaptureMode::inPerson);
    record.noteWriter = NoteWriterKind::extractive;
    record.resumedAt = std::vector<Instant>{};
    record.keepOnDevice = true;
    record.setTranscriptionLanguage(std::string(" en \n"));
    record.requirements = {"sealed-folder/1"};
    const std::string expected = "{\n"
                                 "  \"captureMode\" : \"inPerson\",\n"
                                 "  \"endedAt\" : \"2025-03-14T09:30:05Z\",\n"
                                 "  \"id\" : \"6F1C2A7E-0B9D-4C3E-9A51-2D7E8F4B1C60\",\n"
                                 "  \"keepOnDevice\" : true,\n"
                                 "  \"noteWriter\" : \"extractive\",\n"
                                 "  \"requires\" : [\n"
                                 "    \"sealed-folder/1\"\n"
                                 "  ],\n"
                                 "  \"resumedAt\" : [],\n"
                                 "  \"startedAt\" : \"2025-03-14T08:30:05Z\",\n"
                                 "  \"status\" : \"ready\",\n"
                                 "  \"templateID\" : \"general\",\n"
                                 "  \"title\" : \"Weekly / sync\",\n"
                                 "  \"transcriptionLanguage\" : \"en\"\n"
                                 "}";
    EXPECT_EQ(writeJSON(record.toJSON()), expected);
    EXPECT_EQ(MeetingMetadata::fromJSON(nlohmann::json::parse(expected)), record);
}

TEST(MeetingMetadataCoding, DefaultsForAbsentMembers) {
    const auto record = decode({});
    EXPECT_EQ(record.templateID, "general");
    EXPECT_EQ(record.captureMode, MeetingCaptureMode::conversation);
    EXPECT_FALSE(record.keepOnDevice);
    EXPECT_TRUE(record.requirements.empty());
    EXPECT_FALSE(record.resumedAt);
    const auto encoded = record.toJSON();
    EXPECT_EQ(encoded["templateID"], "general");
    EXPECT_EQ(encoded["captureMode"], "conversation");
    EXPECT_FALSE(encoded.contains("keepOnDevice"));
    EXPECT_FALSE(encoded.contains("resumedAt"));
}

TEST(MeetingMetadataCoding, StrictMembersFailTheRecord) {
    const std::vector<nlohmann::json> cases{
        {{"endedAt", "2025-03-14T08:30:05.5Z"}}, {{"endedAt", "2025-03-14T08:30:05"}}, {{"status", nullptr}},
        {{"status", 3}},                          {{"captureMode", 1}},                 {{"folderID", "nope"}},
        {{"enhancedNoteIsStale", "yes"}},         {{"resumedAt", {"2025-03-14"}}},       {{"title", nullptr}},
        {{"pendingResumedPart", {{"number", 2}}}}, {{"noteWriter", false}},              {{"totalDurationSeconds", "1"}}};
    for (const auto& extra : cases) {
        EXPECT_THROW(decode(extra), JSONDecodingError) << extra.dump();
    }
    auto noID = minimal();
    noID.erase("id");
    EXPECT_THROW(MeetingMetadata::fromJSON(noID), JSONDecodingError);
}

TEST(MeetingMetadataCoding, LenientMembersFallBackWithoutFailing) {
    struct Case {
        nlohmann::json extra;
        std::function<void(const MeetingMetadata&)> check;
    };
    const std::vector<Case> cases{
        {{{"keepOnDevice", "yes"}}, [](const auto& r) { EXPECT_TRUE(r.keepOnDevice); }},
        {{{"keepOnDevice", nullptr}}, [](const auto& r) { EXPECT_TRUE(r.keepOnDevice); }},
        {{{"keepOnDevice", 0}}, [](const auto& r) { EXPECT_TRUE(r.keepOnDevice); }},
        {{{"keepOnDevice", false}}, [](const auto& r) { EXPECT_FALSE(r.keepOnDevice); }},
        {{{"awaitingKeep", "x"}}, [](const auto& r) { EXPECT_FALSE(r.awaitingKeep); }},
        {{{"requires", "sealed-folder/1"}}, [](const auto& r) { EXPECT_EQ(r.requirements, std::vector<std::string>{"unreadable"}); }},
        {{{"requires", {"a", ""}}}, [](const auto& r) { EXPECT_EQ(r.requirements, std::vector<std::string>{"unreadable"}); }},
        {{{"requires", nullptr}}, [](const auto& r) { EXPECT_EQ(r.requirements, std::vector<std::string>{"unreadable"}); }},
        {{{"requires", nlohmann::json::array()}}, [](const auto& r) { EXPECT_TRUE(r.requirements.empty()); }},
        {{{"transcriptionLanguage", "   "}}, [](const auto& r) { EXPECT_FALSE(r.transcriptionLanguage); }},
        {{{"pinnedAt", "2025-03-14T08:30:05.1Z"}}, [](const auto& r) { EXPECT_FALSE(r.pinnedAt); }},
        {{{"calendarEvent", {{"title", "no identifier"}}}}, [](const auto& r) { EXPECT_FALSE(r.calendarEvent); }},
        {{{"prep", {{"questions", {{{"id", "q"}, {"prompt", "  "}}}}}}}, [](const auto& r) { EXPECT_FALSE(r.prep); }},
        {{{"importedColumns", {{{"name", "A"}, {"value", "1"}}, {{"name", ""}, {"value", "2"}}, {{"name", "C"}, {"value", "3"}}, 7}}},
         [](const auto& r) {
             EXPECT_EQ(r.importedColumns, (std::vector<ImportedColumn>{{"A", "1"}, {"C", "3"}}));
         }},
        {{{"wordFixUndos", {{{"fix", kID}, {"doc", "note"}, {"at", -1}, {"n", 0}}, {{"fix", kID}, {"doc", "myNotes"}, {"at", 2}, {"n", 1}}}}},
         [](const auto& r) {
             ASSERT_EQ(r.wordFixUndos.size(), 1U);
             EXPECT_EQ(r.wordFixUndos[0].doc, WordFixUndo::Document::myNotes);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra.dump());
        c.check(decode(c.extra));
    }
}

TEST(MeetingMetadataCoding, UnknownStatusIsHeldAndWrittenBackWhileTheFieldHoldsTheFallback) {
    auto record = decode({{"status", "archived"}, {"captureMode", "hybrid"}, {"noteWriter", "cloudModel"}});
    EXPECT_EQ(record.status, MeetingStatus::ready);
    EXPECT_EQ(record.captureMode, MeetingCaptureMode::conversation);
    EXPECT_FALSE(record.noteWriter);
    EXPECT_EQ(record.unrecognizedValues(),
              (std::map<std::string, std::string>{{"captureMode", "hybrid"}, {"noteWriter", "cloudModel"}, {"status", "archived"}}));
    auto encoded = record.toJSON();
    EXPECT_EQ(encoded["status"], "archived");
    EXPECT_EQ(encoded["captureMode"], "hybrid");
    EXPECT_EQ(encoded["noteWriter"], "cloudModel");

    record.status = MeetingStatus::failed;
    record.noteWriter = NoteWriterKind::extractive;
    encoded = record.toJSON();
    EXPECT_EQ(encoded["status"], "failed");
    EXPECT_EQ(encoded["noteWriter"], "extractive");
    EXPECT_EQ(record.unrecognizedValues(), (std::map<std::string, std::string>{{"captureMode", "hybrid"}}));

    record.status = MeetingStatus::ready; // set explicitly: the held text comes back
    EXPECT_EQ(record.toJSON()["status"], "archived");

    const auto reread = MeetingMetadata::fromJSON(decode({{"status", "failed"}}).toJSON());
    EXPECT_TRUE(reread.unrecognizedValues().empty());
}

TEST(MeetingMetadataCoding, RecordsDifferingOnlyInHeldValuesOrSecondFractionsAreNotEqual) {
    const auto plain = decode({});
    const auto held = decode({{"status", "archived"}});
    EXPECT_EQ(plain.status, held.status);
    EXPECT_NE(plain, held);

    auto fractional = plain;
    fractional.startedAt = fractional.startedAt + 0.25;
    EXPECT_NE(MeetingMetadata::fromJSON(fractional.toJSON()), fractional);
}

TEST(MeetingMetadataCoding, LowerCaseIdReadsAndIsWrittenUpperCase) {
    EXPECT_EQ(decode({}).toJSON()["id"], "6F1C2A7E-0B9D-4C3E-9A51-2D7E8F4B1C60");
}

TEST(MeetingMetadata, DerivedValues) {
    auto record = decode({});
    record.kind = "Note";
    EXPECT_FALSE(record.isNote());
    record.kind = "note";
    EXPECT_TRUE(record.isFreeNote());
    record.calendarEvent = MeetingCalendarEvent("e", "t", record.startedAt, record.startedAt);
    EXPECT_TRUE(record.isNote());
    EXPECT_FALSE(record.isFreeNote());

    record.title = "Budget review";
    record.titleIsGuess = true;
    EXPECT_TRUE(record.canTakeAITitle());
    EXPECT_FALSE(record.hasAutomaticTitle());
    record.titleIsUserOwned = true;
    record.title = "Untitled";
    EXPECT_FALSE(record.canTakeAITitle());
    EXPECT_FALSE(record.hasAutomaticTitle());
    record.titleIsUserOwned = false;
    record.titleIsGuess = false;
    for (const char* title : {"  untitled meeting\n", "Meeting \xC2\xB7 Mar 14", "", "MEETING"}) {
        record.title = title;
        EXPECT_TRUE(record.hasAutomaticTitle()) << title;
    }

    record.captureMode = MeetingCaptureMode::inPerson;
    EXPECT_EQ(record.configurationLabel("General"), "In the room \xC2\xB7 General");
    record.requirements = {"unreadable"};
    EXPECT_TRUE(record.hasProtectedText());
    EXPECT_EQ(MeetingMetadata::cleanLanguage(std::string(" de\n")), "de");
    EXPECT_FALSE(MeetingMetadata::cleanLanguage(std::string("  ")));
    EXPECT_EQ(MeetingMetadata::knownKeys().size(), 31U);
}

TEST(MeetingEnumerations, MatchRawValuesExactly) {
    EXPECT_EQ(fromRaw<MeetingStatus>("ready"), MeetingStatus::ready);
    EXPECT_FALSE(fromRaw<MeetingStatus>("Ready"));
    EXPECT_EQ(fromRaw<AudioChannel>("system"), AudioChannel::system);
    EXPECT_FALSE(fromRaw<AudioChannel>("mic.wav"));
    EXPECT_EQ(artifactFileName(AudioChannel::microphone), "mic.wav");
    EXPECT_EQ(speakerLabel(AudioChannel::system), "Them");
    EXPECT_EQ(fromRaw<NoteWriterKind>("onDeviceModel"), NoteWriterKind::onDeviceModel);
    EXPECT_EQ(promptName(MeetingCaptureMode::inPerson), "In person");
}

} // namespace
} // namespace lumivane
