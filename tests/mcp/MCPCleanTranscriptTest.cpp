#include "MCPTestSupport.h"
#include "core/Transcripts/CleanTranscriptDocument.h"
#include "core/Transcripts/CleanTranscriptLocalPass.h"
#include "core/Words/WordFixStore.h"

#include <filesystem>

namespace lumivane::testing {
namespace {

// get_transcript in the clean style, through the real lumivane-mcp.
struct CleanStyleTest : ::testing::Test {
    TestEnvironment environment;
    LibraryFixture library{environment};
    MeetingMetadata review = library.record("Review", 1741082400);
    MeetingMetadata kept = library.record("Budget talk", 1741000000);
    MeetingArtifacts reviewFolder;

    void SetUp() override {
        kept.keepOnDevice = true;
        library.addMeeting(kept);
        reviewFolder = library.addMeeting(review);
        library.transcript(
            review, reviewFolder,
            {{0, "um so we, uh, met in cooper tino [BLANK_AUDIO]"},
             {1500, "see [Budget talk](lumivane://meeting/" + kept.id.uuidString() + ") later"},
             {60000, "the the numbers are are fine"}});
        WordFixStore(environment.libraryRoot() / WordFixStore::fileName)
            .save({WordFix(Uuid::random(), WordFix::Kind::fix, {"cooper tino"}, "Cupertino", std::nullopt,
                           false, false, Instant::fromSecondsSince1970(1.7e9))});
        library.grant({MCPClientApp::claudeCode});
    }

    nlohmann::json arguments(const std::string& style) const {
        return {{"id", review.id.lowercased()}, {"style", style}};
    }
};

TEST_F(CleanStyleTest, CleanTextIsMadeOnTheSpotWithFixesAndScrubbedLinks) {
    const std::string link = "[A meeting](lumivane://meeting/" + kept.id.uuidString() + ")";
    MCPSession session;
    EXPECT_EQ(session.ok("get_transcript", arguments("clean")),
              "[00:00:00] Ana: So we met in Cupertino see " + link +
                  " later.\n\n[00:01:00] Ana: The numbers are fine.");
    EXPECT_EQ(session.ok("get_transcript", arguments("raw")),
              "[00:00:00] Ana: um so we, uh, met in Cupertino\n[00:00:01] Ana: see " + link +
                  " later\n[00:01:00] Ana: the the numbers are are fine");
    EXPECT_EQ(session.ok("get_transcript",
                         {{"id", review.id.lowercased()}, {"style", "clean"}, {"max_characters", 10}}),
              "[00:00:00]\n\n[Transcript truncated at 10 characters.]");
    // Reading never writes a clean transcript.
    EXPECT_FALSE(std::filesystem::exists(reviewFolder.cleanTranscript()));
}

TEST_F(CleanStyleTest, ASavedCleanTranscriptIsReadOnlyWhileItMatchesTheTranscript) {
    auto made = CleanTranscriptLocalPass::ensure(reviewFolder, library.store, true);
    ASSERT_TRUE(made && made->wrote);
    auto polished = made->document;
    polished.pass = CleanTranscriptDocument::Pass::polished;
    polished.paragraphs.back().text = "The numbers: fine, in cooper tino.";
    polished.paragraphs.back().polished = true;
    saveCleanTranscript(library.store, polished, reviewFolder);

    MCPSession session;
    auto text = session.ok("get_transcript", arguments("clean"));
    EXPECT_TRUE(text.ends_with("\n\n[00:01:00] Ana: The numbers: fine, in Cupertino.")) << text;

    // A changed transcript makes the saved clean transcript stale: the clean text is made anew.
    library.transcript(review, reviewFolder, {{0, "uh we are are done"}});
    EXPECT_EQ(session.ok("get_transcript", arguments("clean")), "[00:00:00] Ana: We are done.");
}

TEST_F(CleanStyleTest, WithoutAnyCleanTextTheRawTextStands) {
    library.transcript(review, reviewFolder, {{0, "[BLANK_AUDIO]"}});
    MCPSession session;
    EXPECT_EQ(session.ok("get_transcript", arguments("clean")), "");
    auto other = library.record("Other", 1741100000);
    auto otherFolder = library.addMeeting(other);
    library.transcript(review, otherFolder, {{0, "not mine"}});
    EXPECT_EQ(session.refused("get_transcript", {{"id", other.id.lowercased()}, {"style", "clean"}}),
              "The transcript does not belong to this meeting.");
}

} // namespace
} // namespace lumivane::testing
