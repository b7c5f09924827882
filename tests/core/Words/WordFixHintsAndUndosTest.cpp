#include "WordFixTestSupport.h"

#include "core/Words/WordFixHints.h"
#include "core/Words/WordFixLayer.h"
#include "core/Words/WordFixUndos.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using testing::fixID;
using testing::makeFix;
using testing::writeFile;

TEST(WordFixHintsTest, OrderAndLimits) {
    const Uuid folder = fixID(900);
    const std::vector<WordFix> fixes{
        makeFix(1, {"tav rix", "tavricks"}, "Tavrix", std::nullopt, 100),
        makeFix(2, {}, "Qelmo", std::nullopt, 50, WordFix::Kind::spelling),
        makeFix(3, {"tav rix"}, "TAVRIX", std::nullopt, 10),
        makeFix(4, {"old"}, "Pinned", std::nullopt, 1, WordFix::Kind::fix, true),
        makeFix(5, {"f"}, "Folder Term", folder, 200),
    };
    EXPECT_EQ(WordFixHints::orderedTerms(fixes, std::nullopt), (std::vector<std::string>{"Pinned", "Tavrix", "Qelmo"}));
    EXPECT_EQ(WordFixHints::orderedTerms(fixes, folder).at(1), "Folder Term");
    EXPECT_EQ(WordFixHints::aiLine({fixes[0], fixes[1]}, std::nullopt),
              "Names and terms: Tavrix (may be heard as tav rix, tavricks); Qelmo");
    EXPECT_EQ(WordFixHints::whisperPrompt(fixes, std::nullopt, {"  extra \t term ", "qelmo", " "}),
              "Vocabulary that may appear: Pinned, Tavrix, Qelmo, extra term");

    std::vector<WordFix> many;
    for (int i = 0; i < 101; ++i) many.push_back(makeFix(i + 1, {}, "T" + std::to_string(i), std::nullopt, 1000 - i, WordFix::Kind::spelling));
    EXPECT_EQ(WordFixHints::contextualStrings(many, std::nullopt).size(), 100u);
    EXPECT_EQ(WordFixHints::contextualStrings(many, std::nullopt).back(), "T99");

    const std::string longTerm(600, 'x');
    EXPECT_EQ(WordFixHints::whisperPrompt({}, std::nullopt, {longTerm})->size(), 600u);
    // 28 + 570 = 598; ", " + 1 more character would make 601.
    const auto prompt = WordFixHints::whisperPrompt({}, std::nullopt, {std::string(570, 'a'), "bc", "d"});
    EXPECT_EQ(*prompt, "Vocabulary that may appear: " + std::string(570, 'a'));
    EXPECT_FALSE(WordFixHints::whisperPrompt({}, std::nullopt, {}));
    EXPECT_FALSE(WordFixHints::aiLine({}, std::nullopt));
    // A first piece longer than the whole line allows gives no line at all.
    std::vector<std::string> heard;
    for (int i = 0; i < 20; ++i) heard.push_back(std::string(100, static_cast<char>('a' + i)));
    EXPECT_FALSE(WordFixHints::aiLine({makeFix(1, heard, "Long")}, std::nullopt));
}

class WordFixUndosTest : public ::testing::Test {
protected:
    MeetingArtifacts meeting(const Uuid& id, const std::string& extraJSON = "") {
        const auto folder = store.rootDirectory() / ("20250301-093000-" + id.lowercased());
        writeFile(folder / "meeting.json", R"({"id":")" + id.uuidString() +
                                               R"(","title":"T","startedAt":"2025-03-01T09:30:00Z","status":"ready",)"
                                               R"("templateID":"general","captureMode":"conversation")" + extraJSON + "}");
        return store.artifacts(folder);
    }

    testing::TestEnvironment environment;
    ArtifactStore store{environment.libraryRoot() / "Meetings"};
};

TEST_F(WordFixUndosTest, RecordsOnceAndKeepsUnknownMembers) {
    const Uuid id = fixID(100);
    const auto artifacts = meeting(id, R"(,"fromTheFuture":{"a":1})");
    const WordFixUndo undo{fixID(1), WordFixUndo::Document::transcript, 61000, 1};
    EXPECT_TRUE(WordFixUndos::record(undo, id, artifacts, store));
    EXPECT_FALSE(WordFixUndos::record(undo, id, artifacts, store));
    const auto saved = testing::readFile(artifacts.directory() / "meeting.json");
    EXPECT_NE(saved.find("fromTheFuture"), std::string::npos);
    const auto record = store.loadMetadata(artifacts);
    ASSERT_EQ(record.wordFixUndos.size(), 1u);

    const WordFixLayer layer({makeFix(1, {"cooper tino"}, "Cupertino")}, std::nullopt, record.wordFixUndos);
    EXPECT_EQ(layer.transcriptText("cooper tino cooper tino cooper tino", 61000), "Cupertino cooper tino Cupertino");

    EXPECT_FALSE(WordFixUndos::record(undo, fixID(101), artifacts, store));
}

TEST_F(WordFixUndosTest, ASealedMeetingReportsThatNothingWasStored) {
    const Uuid id = fixID(102);
    const auto artifacts = meeting(id, R"(,"requires":["sealed-folder/1"])");
    const auto before = testing::readFile(artifacts.directory() / "meeting.json");
    EXPECT_FALSE(WordFixUndos::record({fixID(1), WordFixUndo::Document::note, 2, 0}, id, artifacts, store));
    EXPECT_EQ(testing::readFile(artifacts.directory() / "meeting.json"), before);
}

TEST_F(WordFixUndosTest, CountsMeetingsAFixWouldChange) {
    const auto fix = makeFix(1, {"cooper tino"}, "Cupertino");
    const auto inTranscript = meeting(fixID(201));
    writeFile(inTranscript.transcript(), R"({"meetingID":")" + fixID(201).uuidString() +
                                             R"(","segments":[{"startMilliseconds":0,"endMilliseconds":1,"channel":"microphone","speaker":"Me","text":"at cooper tino"}],"speakers":[]})");
    const auto inNotes = meeting(fixID(202));
    writeFile(inNotes.rawNotes(), "first\r\nwe met at Cooper Tino\r\n");
    const auto labelOnly = meeting(fixID(203));
    writeFile(labelOnly.transcript(), "not json at all");
    const auto alreadyRight = meeting(fixID(204));
    writeFile(alreadyRight.enhancedNotes(), "Cupertino is right");
    std::vector<WordFixImpact::Meeting> meetings{{fixID(201), std::nullopt, inTranscript},
                                                  {fixID(202), std::nullopt, inNotes},
                                                  {fixID(203), std::nullopt, labelOnly},
                                                  {fixID(204), std::nullopt, alreadyRight}};
    EXPECT_EQ(WordFixImpact::meetingsChanged(fix, meetings), 2);
    EXPECT_EQ(WordFixImpact::meetingsChanged(makeFix(1, {"cooper tino"}, "Cupertino", fixID(900)), meetings), 0);
    EXPECT_EQ(WordFixImpact::meetingsChanged(makeFix(1, {}, "Cupertino", std::nullopt, 1, WordFix::Kind::spelling), meetings), 0);
    EXPECT_EQ(WordFixImpact::line(0), "Saved. No meeting needed it yet.");
    EXPECT_EQ(WordFixImpact::line(1), "Fixed in 1 meeting.");
    EXPECT_EQ(WordFixImpact::line(2), "Fixed in 2 meetings.");
    EXPECT_EQ(WordFixImpact::keepsSavedWords(), "Your meetings still hold the words as they were saved.");
}

} // namespace
} // namespace lumivane
