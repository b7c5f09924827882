#include "core/AIProviders/CloudTranscriptPolisher.h"
#include "core/AIProviders/FakeProvider.h"
#include "core/AIProviders/AIEnhancementError.h"
#include "core/Transcripts/TranscriptPolishPrompt.h"

#include <gtest/gtest.h>

#include <set>

namespace lumivane {
namespace {

using testing::FakeProvider;

class KeptSet final : public KeptMeetingLookup {
public:
    std::set<Uuid> kept;
    bool isKeptOnDevice(const Uuid& meeting) const override { return kept.count(meeting) > 0; }
};

std::string chatReply(const std::string& text) {
    return nlohmann::json{{"choices", {{{"message", {{"content", text}}}}}}}.dump();
}

TEST(CloudTranscriptPolisher, PolishesBatchesAndTurnsAMiscountIntoAnEmptyList) {
    FakeProvider provider;
    provider.replyJSON(200, chatReply("Sure:\n[1] One.\n[2] Two,\nstill two.\n[3] Three.\n[4] Four."));
    provider.replyJSON(200, chatReply("[1] One.\n[2] Two.\n[3] Three."));
    provider.replyJSON(401, R"({"error":{"type":"authentication_error"}})");
    const auto session = provider.session();
    auto library = std::make_shared<KeptSet>();
    const Uuid meeting = Uuid::random();
    CloudTranscriptPolisher polisher(meeting, library, {EnhancementProvider::openAI, "m", "sk-k"}, session);
    EXPECT_EQ(polisher.batchCharacterLimit(), 12000);
    const std::vector<std::string> batch{"one", "two still two", "three", "four"};
    EXPECT_EQ(polisher.polish(batch), (std::vector<std::string>{"One.", "Two, still two.", "Three.", "Four."}));
    EXPECT_TRUE(polisher.polish(batch).empty());
    EXPECT_THROW(polisher.polish(batch), AIEnhancementError);
    EXPECT_EQ(session.recorder->allEntries().at(0).purpose, NetworkPurpose::transcript);
    EXPECT_EQ(session.recorder->allEntries().at(0).meetingIDs, std::vector<Uuid>{meeting});

    library->kept.insert(meeting);
    EXPECT_THROW(polisher.polish(batch), MeetingIsKeptOnDevice);
    EXPECT_EQ(provider.requestCount(), 3u);
}

TEST(TranscriptPolishPrompt, PromptAndParse) {
    const auto prompt = TranscriptPolishPrompt::prompt({"Hello there.", "a\nb"});
    EXPECT_TRUE(prompt.ends_with("Paragraphs:\n[1] Hello there.\n[2] a b"));
    EXPECT_EQ(TranscriptPolishPrompt::rules().size(), 669u);
    EXPECT_EQ(TranscriptPolishPrompt::parse("Here you go:\n[1] First.\n\n[2] Second\npart.", 2),
              (std::vector<std::string>{"First.", "Second part."}));
    EXPECT_EQ(TranscriptPolishPrompt::parse("[2] b\n[1] a", 2), std::nullopt);
    EXPECT_EQ(TranscriptPolishPrompt::parse("[1] a\n[3] c", 2), std::nullopt);
    EXPECT_EQ(TranscriptPolishPrompt::parse("[1] a\n[2] b\n[3] c", 2), std::nullopt);
    EXPECT_EQ(TranscriptPolishPrompt::parse("[1] a\n[2]", 2), std::nullopt);
    EXPECT_EQ(TranscriptPolishPrompt::parse("   [1]   text   ", 1), (std::vector<std::string>{"text"}));
    EXPECT_EQ(TranscriptPolishPrompt::parse("\t[1] text", 1), std::nullopt);
    EXPECT_EQ(TranscriptPolishPrompt::parse("[ 1] text", 1), std::nullopt);
}

} // namespace
} // namespace lumivane
