#include "core/Library/MeetingJSONPreservation.h"
#include "core/Library/SealedMovedKeys.h"
#include "core/Models/MeetingMetadata.h"
#include "core/base/AtomicFile.h"
#include "core/json/JSONReading.h"
#include "core/json/JSONWriter.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

const std::string kEncoded = "{\n  \"id\" : \"6F1C2A7E-0B9D-4C3E-9A51-2D7E8F4B1C60\",\n  \"title\" : \"New\"\n}";

std::string preserve(const std::optional<std::string>& existing) {
    return MeetingJSONPreservation::preservingUnknownKeys(kEncoded, existing, MeetingMetadata::knownKeys());
}

TEST(MeetingJSONPreservation, CarriesUnknownMembersOverByteForByte) {
    const std::string existing = "{\n  \"id\" : \"6f1c2a7e-0b9d-4c3e-9a51-2d7e8f4b1c60\",\n  \"title\" : \"Old\",\n"
                                 "  \"zNew\" : {\"a\" : [\"}\", 1]},\n  \"Z\" : 1,\n  \"dup\" : 1,\n  \"dup\" : 2,\n"
                                 "  \"kind\" : \"note\"\n}";
    EXPECT_EQ(preserve(existing), "{\n  \"Z\" : 1,\n  \"dup\" : 1,\n  \"dup\" : 2,\n"
                                  "  \"id\" : \"6F1C2A7E-0B9D-4C3E-9A51-2D7E8F4B1C60\",\n  \"title\" : \"New\",\n"
                                  "  \"zNew\" : {\"a\" : [\"}\", 1]}\n}");
}

TEST(MeetingJSONPreservation, WritesTheEncodedBytesWhenThereIsNothingSafeToCarry) {
    for (const std::optional<std::string>& existing : std::vector<std::optional<std::string>>{
             std::nullopt,
             "not json",
             "[1, 2]",
             "{\"id\" : \"6F1C2A7E-0B9D-4C3E-9A51-2D7E8F4B1C60\", \"kind\" : \"note\"}",
             "{\"id\" : \"00000000-0B9D-4C3E-9A51-2D7E8F4B1C60\", \"zNew\" : 1}",
             "{\"zNew\" : 1}",
             "{\"id\" : \"6F1C2A7E-0B9D-4C3E-9A51-2D7E8F4B1C60\", \"title\" : \"x\"} {"}) {
        EXPECT_EQ(preserve(existing), kEncoded) << existing.value_or("(none)");
    }
    // An unknown name that the encoded text also holds is written once, from the encoded text.
    const std::string encodedWithExtra = "{\n  \"extra\" : 2,\n  \"id\" : \"6F1C2A7E-0B9D-4C3E-9A51-2D7E8F4B1C60\"\n}";
    EXPECT_EQ(MeetingJSONPreservation::preservingUnknownKeys(
                  encodedWithExtra, "{\"id\" : \"6F1C2A7E-0B9D-4C3E-9A51-2D7E8F4B1C60\", \"extra\" : 1}", MeetingMetadata::knownKeys()),
              encodedWithExtra);
}

TEST(MeetingJSONPreservation, ChangingOnlyReplacesTheNamedMembers) {
    const std::string existing = "{\"id\" : \"6F1C2A7E-0B9D-4C3E-9A51-2D7E8F4B1C60\", \"title\" : \"Old\", \"zz\" : [1,2]}";
    EXPECT_EQ(MeetingJSONPreservation::changingOnly({"title"}, kEncoded, existing),
              "{\n  \"id\" : \"6F1C2A7E-0B9D-4C3E-9A51-2D7E8F4B1C60\",\n  \"title\" : \"New\",\n  \"zz\" : [1,2]\n}");
    EXPECT_EQ(MeetingJSONPreservation::changingOnly({"zz"}, kEncoded, existing),
              "{\n  \"id\" : \"6F1C2A7E-0B9D-4C3E-9A51-2D7E8F4B1C60\",\n  \"title\" : \"Old\"\n}");
    EXPECT_THROW(MeetingJSONPreservation::changingOnly({"id"}, kEncoded, existing), FileError);
    EXPECT_THROW(MeetingJSONPreservation::changingOnly({"title"}, kEncoded, "[]"), FileError);
    EXPECT_THROW(MeetingJSONPreservation::changingOnly({"title"}, kEncoded, "{\"a\":tru}"), JSONDecodingError);
}

TEST(SealedMovedKeys, MovesOutAndBack) {
    MeetingMetadata record(Uuid::random(), "t", Instant::fromSecondsSince1970(0), std::nullopt, MeetingStatus::ready,
                           "general", MeetingCaptureMode::conversation);
    record.calendarEvent = MeetingCalendarEvent("e", "Event", record.startedAt, record.startedAt, {}, 2);
    EXPECT_FALSE(record.removingSealedMovedKeys());
    EXPECT_TRUE(record.calendarEvent);

    record.calendarEvent->attendeeNames = {"Ann"};
    record.importedColumns = {{"Owner", "Sam"}};
    record.prep = MeetingPrep::make({{"q", "Why?"}}, {});
    const auto moved = record.removingSealedMovedKeys();
    ASSERT_TRUE(moved);
    EXPECT_TRUE(record.calendarEvent->attendeeNames.empty());
    EXPECT_EQ(record.calendarEvent->unnamedAttendeeCount, 2);
    EXPECT_FALSE(record.prep);
    EXPECT_TRUE(record.importedColumns.empty());

    EXPECT_EQ(SealedMovedKeys::read(moved->plaintext()), *moved);
    EXPECT_EQ(SealedMovedKeys{}.plaintext(), "{\"v\":1}");
    EXPECT_TRUE(SealedMovedKeys::read("{\"v\":1}").isEmpty());
    const auto partial = SealedMovedKeys::read(R"({"importedColumns":[{"name":"a","value":"b"},3],"wordFixUndos":[]})");
    EXPECT_TRUE(partial.importedColumns.empty());
    EXPECT_THROW(SealedMovedKeys::read("[]"), JSONDecodingError);
    EXPECT_THROW(SealedMovedKeys::read("nope"), JSONDecodingError);

    record.calendarEvent->attendeeNames = {"Bo"};
    record.restoringSealedMovedKeys(*moved);
    EXPECT_EQ(record.calendarEvent->attendeeNames, std::vector<std::string>{"Bo"});
    EXPECT_EQ(record.importedColumns, moved->importedColumns);
    EXPECT_EQ(record.prep, moved->prep);
}

} // namespace
} // namespace lumivane
