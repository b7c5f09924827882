#include "core/Models/MeetingCalendarEvent.h"
#include "core/Models/RawNote.h"
#include "core/Models/TranscriptDocument.h"
#include "core/Templates/MeetingPrep.h"
#include "core/json/JSONReading.h"
#include "core/json/JSONWriter.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

const char* const kID = "6F1C2A7E-0B9D-4C3E-9A51-2D7E8F4B1C60";

nlohmann::json segment(nlohmann::json overrides = nlohmann::json::object()) {
    nlohmann::json value{{"startMilliseconds", 0}, {"endMilliseconds", 900}, {"channel", "system"}, {"speaker", "Them"},
                         {"text", " hi\n"}};
    for (auto it = overrides.begin(); it != overrides.end(); ++it) value[it.key()] = it.value();
    return value;
}

TEST(TranscriptSegment, NewLinesAreTrimmedAndLabelledButStoredLinesStayAsTheyAre) {
    const auto made = TranscriptSegment::make(0, 10, AudioChannel::system, std::nullopt, "  hello\n");
    EXPECT_EQ(made.text, "hello");
    EXPECT_EQ(made.speaker, "Them");
    EXPECT_EQ(TranscriptSegment::make(0, 10, AudioChannel::microphone, std::nullopt, "x").speaker, "Me");
    EXPECT_EQ(TranscriptSegment::fromJSON(segment()).text, " hi\n");
}

TEST(TranscriptDocument, WritesAndReadsItsFile) {
    const TranscriptDocument document(*Uuid::parse(kID), {TranscriptSegment::make(5, 10, AudioChannel::microphone, "Ann", "Yes")}, std::vector<TranscriptSpeaker>{});
    EXPECT_FALSE(document.speakers());
    const std::string expected = "{\n"
                                 "  \"meetingID\" : \"6F1C2A7E-0B9D-4C3E-9A51-2D7E8F4B1C60\",\n"
                                 "  \"segments\" : [\n"
                                 "    {\n"
                                 "      \"channel\" : \"microphone\",\n"
                                 "      \"endMilliseconds\" : 10,\n"
                                 "      \"speaker\" : \"Ann\",\n"
                                 "      \"startMilliseconds\" : 5,\n"
                                 "      \"text\" : \"Yes\"\n"
                                 "    }\n"
                                 "  ]\n"
                                 "}";
    EXPECT_EQ(writeJSON(document.toJSON()), expected);
    EXPECT_EQ(TranscriptDocument::fromJSON(nlohmann::json::parse(expected)), document);
}

TEST(TranscriptDocument, DamagedSpeakersAreDroppedButDamagedSegmentsFailTheRead) {
    for (const nlohmann::json& speakers : std::vector<nlohmann::json>{nlohmann::json::array(), nullptr, nlohmann::json::object(),
                                                                       nlohmann::json::array({{{"source", "voice"}}})}) {
        const nlohmann::json file{{"meetingID", kID}, {"segments", {segment()}}, {"speakers", speakers}, {"extra", 1}};
        const auto document = TranscriptDocument::fromJSON(file);
        EXPECT_FALSE(document.speakers()) << speakers.dump();
        EXPECT_EQ(document.segments.size(), 1U);
        EXPECT_FALSE(document.toJSON().contains("extra"));
    }
    const nlohmann::json named{{"meetingID", kID}, {"segments", nlohmann::json::array()},
                               {"speakers", {{{"name", "Ann"}, {"source", "robot"}}}}};
    EXPECT_EQ(TranscriptDocument::fromJSON(named).speakers()->at(0).source, TranscriptSpeaker::Source::person);

    for (const auto& bad : {segment({{"channel", "room"}}), segment({{"startMilliseconds", 1.5}}), segment({{"speaker", nullptr}})}) {
        const nlohmann::json file{{"meetingID", kID}, {"segments", {bad}}};
        EXPECT_THROW(TranscriptDocument::fromJSON(file), JSONDecodingError) << bad.dump();
    }
    EXPECT_THROW(TranscriptDocument::fromJSON({{"segments", nlohmann::json::array()}}), JSONDecodingError);
}

TEST(RawNote, JsonFormLeavesOutIsTimed) {
    const RawNote note{1500, "Call Sam", false};
    EXPECT_EQ(writeJSON(note.toJSON(), JSONWriteOptions{false, true, false}), R"({"text":"Call Sam","timestampMilliseconds":1500})");
    EXPECT_TRUE(RawNote::fromJSON(note.toJSON()).isTimed);
}

TEST(MeetingCalendarEvent, ReadsLenientlyAndKeepsUnknownMembers) {
    const auto minimal = MeetingCalendarEvent::fromJSON({{"identifier", "e1"}, {"startDate", "2025-03-14T08:30:05Z"}});
    EXPECT_EQ(minimal.title, "");
    EXPECT_EQ(minimal.endDate, minimal.startDate);
    EXPECT_EQ(minimal.otherAttendeeCount(), 0);

    const nlohmann::json stored{{"identifier", "e1"},
                                {"startDate", "2025-03-14T08:30:05Z"},
                                {"unnamedAttendeeCount", -3},
                                {"seriesIdentifier", 42},
                                {"attendees", {1}},
                                {"zRoom", {{"floor", 3}, {"names", {"a", "}"}}}}};
    const auto event = MeetingCalendarEvent::fromJSON(stored);
    EXPECT_EQ(event.unnamedAttendeeCount, 0);
    EXPECT_FALSE(event.seriesIdentifier);
    EXPECT_TRUE(event.attendees.empty());
    const auto written = event.toJSON();
    EXPECT_FALSE(written.contains("unnamedAttendeeCount"));
    EXPECT_FALSE(written.contains("attendees"));
    EXPECT_EQ(written["zRoom"], stored["zRoom"]);
    EXPECT_EQ(written["attendeeNames"], nlohmann::json::array());

    auto other = event;
    other.unknown["zRoom"] = 1;
    EXPECT_NE(other, event);
    EXPECT_THROW(MeetingCalendarEvent::fromJSON({{"identifier", "e"}, {"startDate", "2025-03-14T08:30:05Z"}, {"title", 1}}),
                 JSONDecodingError);
}

TEST(MeetingCalendarEvent, ParticipantsBecomeNamesAndAttendeesWithoutAddresses) {
    using P = MeetingCalendarEvent::Participant;
    const std::vector<P> participants{{std::string("Me"), true, std::string("me@example.com"), false},
                                      {std::string(" Ann Lee "), false, std::string("MAILTO:Ann@Example.com"), true},
                                      {std::string("  "), false, std::nullopt, false},
                                      {std::string("bob@corp.example"), false, std::nullopt, false},
                                      {std::nullopt, false, std::nullopt, false}};
    const auto others = MeetingCalendarEvent::otherAttendees(participants);
    EXPECT_EQ(others.names, std::vector<std::string>{"Ann Lee"});
    EXPECT_EQ(others.unnamedCount, 3);

    const auto attendees = MeetingCalendarEvent::attendeesFrom(participants, nullptr);
    ASSERT_EQ(attendees.size(), 2U);
    EXPECT_EQ(attendees[0].name, "Ann Lee");
    EXPECT_EQ(attendees[0].domain->value(), "example.com");
    EXPECT_TRUE(attendees[0].organizer);
    EXPECT_FALSE(attendees[1].name);
    EXPECT_EQ(attendees[1].domain->value(), "corp.example");
    const auto text = writeJSON(attendees[0].toJSON());
    EXPECT_EQ(text.find("ann@"), std::string::npos);
}

TEST(MeetingPrep, CleansQuestionsAndTicks) {
    std::vector<PrepQuestion> questions;
    for (int i = 0; i < 15; ++i) questions.push_back({"q" + std::to_string(i), " Question " + std::to_string(i) + " "});
    auto prep = MeetingPrep::make(questions, {{"q1", 2}, {"q1", 3}, {"nope", 1}, {"q2", -1}});
    ASSERT_TRUE(prep);
    EXPECT_EQ(prep->questions().size(), 12U);
    EXPECT_EQ(prep->questions()[0].prompt, "Question 0");
    EXPECT_EQ(prep->ticks(), (std::vector<PrepTick>{{"q1", 2}}));
    EXPECT_EQ(prep->ticking("q1", 9), *prep);
    EXPECT_EQ(prep->ticking("q3", 0).ticks().size(), 2U);

    EXPECT_FALSE(MeetingPrep::make({{"a", "line\nbreak"}, {"", "x"}}, {}));
    const auto duplicate = MeetingPrep::make({{"a", ""}, {"a", "second"}}, {});
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(duplicate->questions()[0].prompt, "second");
    EXPECT_EQ(MeetingPrep::fromJSON(prep->toJSON()), *prep);
    EXPECT_THROW(MeetingPrep::fromJSON({{"questions", {1, 2}}}), JSONDecodingError);
}

} // namespace
} // namespace lumivane
