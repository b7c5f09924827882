#include "core/Edits/MeetingEdits.h"

#include "core/Models/TranscriptDocument.h"
#include "core/json/JSONReading.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace lumivane {
namespace {

const Uuid meeting = *Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");

std::string fileWith(const std::string& members)
{
    return R"({"version": 1, "meetingID": "6f9619ff-8b86-d011-b42d-00c04fc964ff")" + members + "}";
}

MeetingEditsError decodeError(const std::string& bytes, std::optional<Uuid> id = meeting)
{
    try {
        MeetingEdits::decode(bytes, id);
    } catch (const MeetingEditsError& error) {
        return error;
    }
    ADD_FAILURE() << "decoded: " << bytes;
    return MeetingEditsError::notAnEditsFile();
}

TEST(MeetingEdits, RefusesFilesItCannotRead)
{
    EXPECT_EQ(decodeError(R"({"version": 2, "meetingID": "6F9619FF-8B86-D011-B42D-00C04FC964FF"})"),
              MeetingEditsError::unsupportedVersion(2));
    EXPECT_EQ(decodeError(R"({"version": "1", "meetingID": "6F9619FF-8B86-D011-B42D-00C04FC964FF"})"),
              MeetingEditsError::notAnEditsFile());
    EXPECT_EQ(decodeError(R"({"version": 1.0, "meetingID": "6F9619FF-8B86-D011-B42D-00C04FC964FF"})"),
              MeetingEditsError::notAnEditsFile());
    EXPECT_EQ(decodeError(R"({"version": 1, "meetingID": "nope"})"), MeetingEditsError::notAnEditsFile());
    EXPECT_EQ(decodeError(R"([1])"), MeetingEditsError::notAnEditsFile());
    EXPECT_EQ(decodeError(fileWith(""), Uuid::random()), MeetingEditsError::otherMeeting());
    EXPECT_EQ(MeetingEdits::decode(fileWith(""), std::nullopt).meetingID, meeting);
    EXPECT_EQ(MeetingEdits::decode(fileWith(""), meeting).meetingID, meeting) << "lower-case id of the same meeting";
    EXPECT_THROW(MeetingEdits::decode("{", meeting), JSONDecodingError);

    EXPECT_STREQ(MeetingEditsError::tooLarge(12).what(), "The edits file is too large (12 bytes).");
    EXPECT_STREQ(MeetingEditsError::unsupportedVersion(2).what(),
                 "The edits file is version 2, which this build does not read.");
}

TEST(MeetingEdits, ChecksTheSizeBeforeParsing)
{
    auto exact = fileWith("");
    exact.append(MeetingEdits::maximumBytes - exact.size(), ' ');
    EXPECT_EQ(MeetingEdits::decode(exact, meeting).meetingID, meeting);
    // One byte more fails on its size alone, even though the bytes are not JSON.
    EXPECT_EQ(decodeError(std::string(MeetingEdits::maximumBytes + 1, '{')), MeetingEditsError::tooLarge(8'388'609));

    MeetingEdits huge(meeting);
    huge.notes.emplace_back("enhanced.md", std::string(MeetingEdits::maximumBytes, 'a'), Instant());
    EXPECT_THROW(huge.encoded(), MeetingEditsError);
}

TEST(MeetingEdits, KeepsWhatItDoesNotKnowAndWritesItBack)
{
    const auto file = fileWith(R"(,
        "future": {"a": [1, 2.5, null]},
        "notes": [
            {"file": "smart-summary.md", "original": "S", "editedAt": "2026-01-02T03:04:05Z", "mood": "ok"},
            {"file": "raw-notes.md", "original": "R", "editedAt": "2026-01-02T03:04:05Z"},
            {"file": "enhanced.md", "original": "E", "editedAt": "2026-01-02T03:04:05Z"},
            {"file": "enhanced.md", "original": "E2", "editedAt": "2026-01-02T03:04:05Z"}
        ],
        "lines": [
            {"startMilliseconds": 5000, "channel": "system", "text": "B", "editedAt": "2026-01-02T03:04:05Z"},
            {"startMilliseconds": 5000, "channel": "microphone", "text": null, "speaker": "Ana", "editedAt": "2026-01-02T03:04:05Z", "x": 1},
            {"startMilliseconds": 5000, "channel": "system", "text": "dup", "editedAt": "2026-01-02T03:04:05Z"},
            {"startMilliseconds": 1000, "channel": "speakers", "text": "C", "editedAt": "2026-01-02T03:04:05Z"},
            {"startMilliseconds": -1, "channel": "system", "editedAt": "2026-01-02T03:04:05Z"},
            {"startMilliseconds": 2000, "channel": "system", "text": 3, "editedAt": "2026-01-02T03:04:05Z"},
            {"startMilliseconds": 2000, "channel": "system", "editedAt": 7}
        ]
    )");
    const auto edits = MeetingEdits::decode(file, meeting);
    ASSERT_EQ(edits.notes.size(), 2u);
    EXPECT_EQ(edits.notes[0].file, "enhanced.md");
    EXPECT_EQ(edits.notes[0].original, "E");
    EXPECT_EQ(edits.notes[1].extra.at("mood"), "ok");
    EXPECT_EQ(edits.opaqueNotes.size(), 2u);

    ASSERT_EQ(edits.lines.size(), 2u);
    EXPECT_EQ(edits.lines[0].key(), (TranscriptLineKey{5000, "microphone"})) << "microphone sorts first";
    EXPECT_EQ(edits.lines[0].text, std::nullopt) << "null means unchanged";
    EXPECT_EQ(edits.lines[0].speaker, "Ana");
    EXPECT_EQ(edits.lines[1].text, "B");
    EXPECT_EQ(edits.opaqueLines.size(), 5u);
    EXPECT_FALSE(edits.isEmpty());

    const auto written = edits.encoded();
    EXPECT_EQ(MeetingEdits::decode(written, meeting), edits);
    const auto json = parseJSONText(written);
    EXPECT_EQ(json["future"], parseJSONText(R"({"a": [1, 2.5, null]})"));
    EXPECT_EQ(json["lines"][0].count("text"), 0u) << "an unchanged text is left out";
    EXPECT_EQ(json["lines"][2]["text"], "dup") << "the repeated entry follows the line edits, as it was";
    EXPECT_EQ(json["notes"][2]["file"], "raw-notes.md");
    EXPECT_EQ(json["meetingID"], "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_NE(written.find("\"version\" : 1"), std::string::npos) << written.substr(0, 200);
}

TEST(MeetingEdits, HoldingOnlyUnknownMembersIsNotEmpty)
{
    EXPECT_TRUE(MeetingEdits(meeting).isEmpty());
    EXPECT_FALSE(MeetingEdits::decode(fileWith(R"(, "other": true, "notes": 5)"), meeting).isEmpty());
    const auto nonArray = MeetingEdits::decode(fileWith(R"(, "notes": 5)"), meeting);
    EXPECT_TRUE(nonArray.isEmpty()) << "a notes member that is not a list is dropped";
    EXPECT_EQ(parseJSONText(nonArray.encoded())["notes"], JSONFragment::array());
}

TEST(MeetingEdits, NewEntriesTrimTheirTextAndKeepWholeSeconds)
{
    const LineEdit edit(100, "system", "  fixed text \n", "  ", Instant::fromSecondsSince1970(1'700'000'000.9));
    EXPECT_EQ(edit.text, "fixed text");
    EXPECT_EQ(edit.speaker, std::nullopt);
    EXPECT_EQ(edit.editedAt, Instant::fromSecondsSince1970(1'700'000'000));
    EXPECT_FALSE(edit.isEmpty());
    EXPECT_TRUE(LineEdit(1, "system", std::nullopt, " ", Instant()).isEmpty());

    MeetingEdits edits(meeting);
    edits.lines.push_back(edit);
    edits.notes.emplace_back("enhanced.md", "before", Instant::fromSecondsSince1970(1'700'000'000.5));
    EXPECT_EQ(MeetingEdits::decode(edits.encoded(), meeting), edits);

    TranscriptSegment segment;
    segment.startMilliseconds = 42;
    segment.channel = AudioChannel::system;
    EXPECT_EQ(TranscriptLineKey(segment), (TranscriptLineKey{42, "system"}));
}

TEST(MeetingEdits, ReadsAMeetingFolderAndRefusesALink)
{
    testing::TestEnvironment environment;
    const auto folder = environment.libraryRoot() / "meeting";
    EXPECT_EQ(MeetingEdits::read(folder, meeting), std::nullopt);
    testing::writeFile(folder / "elsewhere.json", fileWith(""));
    std::filesystem::create_symlink(folder / "elsewhere.json", folder / "edits.json");
    EXPECT_EQ(MeetingEdits::read(folder, meeting), std::nullopt);
    std::filesystem::remove(folder / "edits.json");
    testing::writeFile(folder / "edits.json", fileWith(""));
    ASSERT_TRUE(MeetingEdits::read(folder, meeting));
    EXPECT_EQ(MeetingEdits::read(folder, Uuid::random()), std::nullopt);
}

} // namespace
} // namespace lumivane
