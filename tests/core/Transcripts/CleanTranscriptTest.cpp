#include "core/Transcripts/CleanTranscript.h"

#include "core/Transcripts/CleanTranscriptLocalPass.h"
#include "core/Transcripts/TranscriptCleaner.h"
#include "core/Words/WordFixLayer.h"
#include "support/TestEnvironment.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lumivane {
namespace {

using testing::readFile;
using testing::TestEnvironment;
using testing::writeFile;

TranscriptSegment line(std::int64_t start, std::string text, std::string speaker = "Ana") {
    return TranscriptSegment{start, start + 900, AudioChannel::system, std::move(speaker), std::move(text)};
}

const Uuid meetingID = *Uuid::parse("6F9619FF-8B86-4011-B42D-00CF4FC964FF");

TEST(CleanTranscriptDocumentTest, DigestCoversTimesSpeakerAndTextOnly) {
    EXPECT_EQ(CleanTranscriptDocument::rawHashOf({}),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    TranscriptSegment hello{0, 1500, AudioChannel::microphone, "Me", "Hello"};
    EXPECT_EQ(CleanTranscriptDocument::rawHashOf({hello}),
              "9ead0ba02576e58fe1a2c13065519885536745a039d0c8c39f3989f257aa28e7");
    auto otherChannel = hello;
    otherChannel.channel = AudioChannel::system;
    EXPECT_EQ(CleanTranscriptDocument::rawHashOf({otherChannel}),
              CleanTranscriptDocument::rawHashOf({hello}));
    auto separators = hello;
    separators.text = "Hel\x1Flo\x1E";
    EXPECT_EQ(CleanTranscriptDocument::rawHashOf({separators}), CleanTranscriptDocument::rawHashOf({hello}));
    auto later = hello;
    later.startMilliseconds = 1;
    EXPECT_NE(CleanTranscriptDocument::rawHashOf({later}), CleanTranscriptDocument::rawHashOf({hello}));

    const TranscriptDocument empty(meetingID, {});
    EXPECT_TRUE(CleanTranscriptDocument(meetingID, CleanTranscriptDocument::rawHashOf({}),
                                        CleanTranscriptDocument::Pass::local, {})
                    .isFresh(empty));
    EXPECT_FALSE(CleanTranscriptDocument(Uuid::random(), CleanTranscriptDocument::rawHashOf({}),
                                         CleanTranscriptDocument::Pass::local, {})
                     .isFresh(empty));
}

TEST(CleanTranscriptDocumentTest, FileRoundTripsAndReadsLeniently) {
    const CleanTranscriptDocument document(meetingID, std::string(64, 'a'),
                                           CleanTranscriptDocument::Pass::polished,
                                           {CleanParagraph("Ana", 1500, "Hello a/b.", {0, 2}, true)});
    EXPECT_EQ(document.encoded(), "{\n"
                                  "  \"meetingID\" : \"6F9619FF-8B86-4011-B42D-00CF4FC964FF\",\n"
                                  "  \"paragraphs\" : [\n"
                                  "    {\n"
                                  "      \"polished\" : true,\n"
                                  "      \"segments\" : [\n"
                                  "        0,\n"
                                  "        2\n"
                                  "      ],\n"
                                  "      \"speaker\" : \"Ana\",\n"
                                  "      \"startMilliseconds\" : 1500,\n"
                                  "      \"text\" : \"Hello a/b.\"\n"
                                  "    }\n"
                                  "  ],\n"
                                  "  \"pass\" : \"polished\",\n"
                                  "  \"rawHash\" : \"" +
                                      std::string(64, 'a') +
                                      "\",\n"
                                      "  \"version\" : 1\n"
                                      "}");
    EXPECT_EQ(CleanTranscriptDocument::decode(document.encoded()), document);

    const std::string base =
        R"("meetingID":"6f9619ff-8b86-4011-b42d-00cf4fc964ff","rawHash":"x","paragraphs":[{"speaker":"A","startMilliseconds":5,"text":"t","segments":[1],"polished":false}])";
    auto lenient = CleanTranscriptDocument::decode("{" + base + R"(,"version":1,"extra":[1]})");
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->pass, CleanTranscriptDocument::Pass::local);
    EXPECT_EQ(lenient->meetingID, meetingID);
    EXPECT_EQ(lenient->paragraphs.at(0).polished, false);
    EXPECT_EQ(CleanTranscriptDocument::decode("{" + base + R"(,"version":1,"pass":"shiny"})")->pass,
              CleanTranscriptDocument::Pass::local);
    EXPECT_FALSE(CleanTranscriptDocument::decode("{" + base + R"(,"version":2})"));
    EXPECT_FALSE(CleanTranscriptDocument::decode("{" + base + "}"));
    EXPECT_FALSE(CleanTranscriptDocument::decode(
        R"({"version":1,"meetingID":"6f9619ff-8b86-4011-b42d-00cf4fc964ff","paragraphs":[]})"));
    EXPECT_FALSE(CleanTranscriptDocument::decode("not json"));
}

TEST(CleanTranscriptDocumentTest, PlainTextAndFixesLaidOverIt) {
    const std::vector<TranscriptSegment> raw{line(-500, "we met cooper tino"), line(1000, "fine"),
                                             line(3725000, "bye")};
    const CleanTranscriptDocument document(
        meetingID, CleanTranscriptDocument::rawHashOf(raw), CleanTranscriptDocument::Pass::polished,
        {CleanParagraph("Ana", -500, "We met cooper tino.", {0, 7}, true),
         CleanParagraph("Ben", 2000, "", {}), CleanParagraph("Ana", 3725000, "Bye.", {2}, true)});
    EXPECT_EQ(document.plainText(), "[00:00:00] Ana: We met cooper tino.\n\n[01:02:05] Ana: Bye.");
    EXPECT_EQ(document.fixed(WordFixLayer::none(), &raw), document);

    const WordFix fix(Uuid::random(), WordFix::Kind::fix, {"cooper tino"}, "Cupertino", std::nullopt, false,
                      false, Instant::fromSecondsSince1970(1.7e9));
    MeetingEdits edits(meetingID);
    edits.lines.push_back(
        LineEdit(3725000, "system", std::string("See you."), std::string("Bea"), Instant()));
    const auto layer = WordFixLayer({fix}, std::nullopt, {}).withLineEdits(edits);
    EXPECT_EQ(document.editedParagraphs(layer, raw), (std::set<std::size_t>{2}));
    const auto fixed = document.fixed(layer, &raw);
    EXPECT_EQ(fixed.paragraphs[0], CleanParagraph("Ana", -500, "We met Cupertino.", {0, 7}, true));
    // The hand-edited paragraph shows the person's words, no longer the polisher's.
    EXPECT_EQ(fixed.paragraphs[2], CleanParagraph("Bea", 3725000, "See you.", {2}));
    // Without raw lines only the word fixes can be laid over it.
    EXPECT_EQ(document.fixed(layer, nullptr).paragraphs[2].text, "Bye.");
}

// A meeting folder in a real library, written by the real store.
struct CleanTranscriptStoreTest : ::testing::Test {
    TestEnvironment environment;
    ArtifactStore store{environment.libraryRoot() / "meetings"};
    MeetingMetadata record{meetingID,
                           "Planning",
                           Instant::fromSecondsSince1970(1.7e9),
                           std::nullopt,
                           MeetingStatus::ready,
                           "general",
                           MeetingCaptureMode::conversation};
    MeetingArtifacts artifacts = store.createMeeting(record);
    std::vector<TranscriptSegment> raw{line(0, "um so we, uh, met in cooper tino [BLANK_AUDIO]"),
                                       line(2000, "the the budget is approved"),
                                       line(30000, "[BLANK_AUDIO]", "Ben")};
    WordFixLayer layer{{WordFix(Uuid::random(), WordFix::Kind::fix, {"cooper tino"}, "Cupertino",
                                std::nullopt, false, false, Instant::fromSecondsSince1970(1.7e9))},
                       std::nullopt,
                       {}};

    void SetUp() override { store.save(TranscriptDocument(meetingID, raw), artifacts); }
    std::optional<std::string> clean() const {
        return CleanTranscript::text(CleanTranscript::Style::clean, artifacts, store, layer);
    }
};

const std::string madeOnTheSpot = "[00:00:00] Ana: So we met in Cupertino the budget is approved.";

TEST_F(CleanTranscriptStoreTest, CleanTextIsMadeOnTheSpotWithoutSavingAnything) {
    EXPECT_EQ(clean(), madeOnTheSpot);
    EXPECT_FALSE(std::filesystem::exists(artifacts.cleanTranscript()));
    EXPECT_EQ(CleanTranscript::text(artifacts, store, layer), std::nullopt);
    EXPECT_EQ(CleanTranscript::text(CleanTranscript::Style::raw, artifacts, store, layer),
              "[00:00:00] Ana: um so we, uh, met in Cupertino\n[00:00:02] Ana: the the budget is approved");
}

TEST_F(CleanTranscriptStoreTest, ASavedCleanTranscriptIsReadWhileItIsFresh) {
    const auto made = CleanTranscriptLocalPass::ensure(artifacts, store, true);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->wrote);
    EXPECT_EQ(made->fellBack, 0);
    EXPECT_EQ(CleanTranscriptDocument::decode(readFile(artifacts.cleanTranscript())), made->document);
    EXPECT_EQ(std::filesystem::status(artifacts.cleanTranscript()).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(clean(), madeOnTheSpot);

    // A polished document saved for the current transcript is what the clean style reads.
    auto polished = made->document;
    polished.pass = CleanTranscriptDocument::Pass::polished;
    polished.paragraphs[0].text = "So, we met in cooper tino; the budget is approved.";
    polished.paragraphs[0].polished = true;
    saveCleanTranscript(store, polished, artifacts);
    EXPECT_EQ(CleanTranscript::freshDocument(artifacts, store), polished);
    EXPECT_EQ(clean(), "[00:00:00] Ana: So, we met in Cupertino; the budget is approved.");
    const auto again = CleanTranscriptLocalPass::ensure(artifacts, store, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->document, polished);
    EXPECT_FALSE(again->wrote);

    // Once the raw transcript changes, the saved one is stale and the clean text is made anew.
    raw[1].text = "the budget is late";
    store.save(TranscriptDocument(meetingID, raw), artifacts);
    EXPECT_EQ(CleanTranscript::freshDocument(artifacts, store), std::nullopt);
    EXPECT_EQ(clean(), "[00:00:00] Ana: So we met in Cupertino the budget is late.");
    EXPECT_EQ(CleanTranscriptLocalPass::ensure(artifacts, store, false), std::nullopt);
    EXPECT_TRUE(CleanTranscriptLocalPass::ensure(artifacts, store, true)->wrote);
}

TEST_F(CleanTranscriptStoreTest, RequirementTagsGiveNothing) {
    CleanTranscriptLocalPass::ensure(artifacts, store, true);
    record.requirements = {"future-feature/1"};
    store.save(record, artifacts);
    EXPECT_EQ(clean(), std::nullopt);
    EXPECT_EQ(CleanTranscript::text(CleanTranscript::Style::raw, artifacts, store, layer), std::nullopt);
    EXPECT_EQ(loadCleanTranscript(store, artifacts), std::nullopt);
    EXPECT_EQ(CleanTranscriptLocalPass::ensure(artifacts, store, true), std::nullopt);
}

TEST_F(CleanTranscriptStoreTest, BrokenOrMissingFilesGiveNothingOrTheRawText) {
    writeFile(artifacts.cleanTranscript(), "{\"version\": 2}");
    EXPECT_EQ(loadCleanTranscript(store, artifacts), std::nullopt);
    EXPECT_EQ(clean(), madeOnTheSpot);

    // Only a partial transcript while processing runs: the clean style has nothing, the raw one reads it.
    std::filesystem::remove(artifacts.transcript());
    store.savePartialTranscript(TranscriptDocument(meetingID, {line(0, "partial words")}), artifacts);
    EXPECT_EQ(clean(), std::nullopt);
    EXPECT_EQ(CleanTranscript::text(CleanTranscript::Style::raw, artifacts, store, WordFixLayer::none()),
              "[00:00:00] Ana: partial words");
    EXPECT_EQ(CleanTranscriptLocalPass::ensure(artifacts, store, true), std::nullopt);

    // A transcript of noise alone gives no text in either style.
    store.save(TranscriptDocument(meetingID, {line(0, "[BLANK_AUDIO]")}), artifacts);
    EXPECT_EQ(clean(), std::nullopt);
    EXPECT_EQ(CleanTranscript::text(CleanTranscript::Style::raw, artifacts, store, layer), std::nullopt);
}

TEST(CleanTranscriptStyleTest, RawValues) {
    EXPECT_EQ(rawValue(CleanTranscript::Style::clean), "clean");
    EXPECT_EQ(fromRaw<CleanTranscript::Style>("raw"), CleanTranscript::Style::raw);
    EXPECT_EQ(fromRaw<CleanTranscript::Style>("Raw"), std::nullopt);
}

} // namespace
} // namespace lumivane
