#include "EnhancementFixture.h"

#include "app/Model/AppText.h"
#include "core/Speakers/SpeakerTimeline.h"
#include "core/json/ISO8601Date.h"

namespace lumivane::testing {
namespace {

MeetingMetadata recordOnDisk(const MeetingListItem& item) {
    return ArtifactStore(LibraryLocation::meetingsDirectory()).loadMetadata(item.artifacts);
}

TEST_F(EnhancementTest, ASuccessfulNoteIsSavedBesideTheLocalNoteAndReachesTheRecordAndTheIndex) {
    makeReadyModel();
    const auto item = finishedMeeting();
    replyWithNote();

    ASSERT_TRUE(enhance(item, false));

    const std::string note = readText(item.artifacts.enhancedNotes());
    EXPECT_TRUE(note.starts_with("## Launch")) << note;
    EXPECT_NE(note.find("Full transcript (verbatim)"), std::string::npos);
    EXPECT_EQ(readText(item.artifacts.smartSummary()), "# Local note\n\n- Ship Friday");
    EXPECT_TRUE(readText(item.artifacts.enhancementPrompt()).starts_with("# Lumivane enhancement request"));

    const auto record = recordOnDisk(item);
    EXPECT_EQ(record.status, MeetingStatus::ready);
    EXPECT_FALSE(record.enhancedNoteIsStale);
    EXPECT_FALSE(record.enhancedNoteSource.has_value());
    ASSERT_TRUE(model->database);
    const auto indexed = model->database->loadEnhancedNotes(item.id());
    ASSERT_TRUE(indexed.has_value());
    EXPECT_EQ(indexed->markdown, note);

    const auto written = NoteWrittenWithKey::load(defaults, item.id());
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->provider, "openai");
    EXPECT_FALSE(defaults.value(NoteWrittenFromLiveTranscript::key(item.id())).has_value());
    EXPECT_FALSE(model->enhancingMeetingID().has_value());
    EXPECT_FALSE(model->notice().has_value());

    const auto requests = provider.requests();
    ASSERT_EQ(requests.size(), 1u) << "a user-owned title asks for no provider title";
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + providerKey);
    EXPECT_NE(requests[0].body.find("We ship on Friday"), std::string::npos);
}

TEST_F(EnhancementTest, AnAutomaticTitleIsReplacedByTheProvidersTitle) {
    makeReadyModel();
    const auto item = finishedMeeting("Untitled meeting");
    replyWithNote();
    provider.replyJSON(200, nlohmann::json{{"choices", {{{"message", {{"content", "Launch and budget"}}}}}}}.dump());

    ASSERT_TRUE(enhance(item, false));

    const auto record = recordOnDisk(item);
    EXPECT_EQ(record.title, "Launch and budget");
    EXPECT_FALSE(record.titleIsGuess);
    EXPECT_EQ(provider.requestCount(), 2u);
}

TEST_F(EnhancementTest, AProviderFailureLeavesTheLocalNoteAndWritesTheFailureRecordUntilTheNextSuccess) {
    makeReadyModel();
    const auto item = finishedMeeting();
    // The streamed request fails, then the structured one: both quote the key back.
    const std::string body = R"({"error":{"message":"Incorrect API key provided: )" + providerKey + R"("}})";
    provider.replyJSON(401, body);
    provider.replyJSON(401, body);

    EXPECT_FALSE(enhance(item, false));

    EXPECT_FALSE(std::filesystem::exists(item.artifacts.enhancedNotes()));
    EXPECT_EQ(readText(item.artifacts.smartSummary()), "# Local note\n\n- Ship Friday");
    ASSERT_TRUE(model->notice().has_value());
    const auto failed = *model->notice();
    EXPECT_EQ(failed.title, "The AI note did not finish");
    EXPECT_EQ(failed.kind, AppNotice::Kind::problem);
    EXPECT_EQ(failed.meetingID, item.id());
    EXPECT_TRUE(failed.needsAction);
    EXPECT_EQ(failed.needsYouKind, NeedsYouKind::problem);
    const std::string suffix = " Your local Smart Note remains available.";
    ASSERT_TRUE(failed.message.ends_with(suffix)) << failed.message;
    const std::string cleaned = failed.message.substr(0, failed.message.size() - suffix.size());
    EXPECT_NE(cleaned.find("401"), std::string::npos) << cleaned;
    EXPECT_EQ(cleaned.find(providerKey), std::string::npos);

    // The record is the failure's time, a line feed and the cleaned text, nothing after it.
    EXPECT_EQ(readText(item.artifacts.enhancementFailure()), ISO8601Date::format(clock.now()) + "\n" + cleaned);
    EXPECT_FALSE(model->enhancingMeetingID().has_value());
    EXPECT_FALSE(NoteWrittenWithKey::load(defaults, item.id()).has_value());

    replyWithNote();
    ASSERT_TRUE(enhance(item, true));
    EXPECT_FALSE(std::filesystem::exists(item.artifacts.enhancementFailure()));
    EXPECT_TRUE(std::filesystem::exists(item.artifacts.enhancedNotes()));
}

TEST_F(EnhancementTest, AKeptMeetingNeverReachesTheProvider) {
    makeReadyModel();
    model->transcriptionPreferences->autoEnhanceModeRaw = "always";
    for (const bool askedByPerson : {false, true}) {
        SCOPED_TRACE(askedByPerson ? "asked" : "automatic");
        auto item = finishedMeeting();
        item.metadata.keepOnDevice = true;
        library().save(item.metadata, item.artifacts);
        model->reloadMeetings();
        model->notice.set(std::nullopt);

        EXPECT_FALSE(model->autoEnhancementWillRun(item.metadata));
        EXPECT_FALSE(enhance(item, askedByPerson));

        EXPECT_EQ(provider.requestCount(), 0u);
        EXPECT_FALSE(std::filesystem::exists(item.artifacts.enhancedNotes()));
        EXPECT_FALSE(std::filesystem::exists(item.artifacts.enhancementFailure()));
        EXPECT_TRUE(diagnostics->contains("enhance skipped id=" + item.id().uuidString() + " reason=keptOnDevice"));
        EXPECT_FALSE(model->streamingNotes().count(item.id()));
        if (askedByPerson) {
            ASSERT_TRUE(model->notice().has_value());
            EXPECT_EQ(model->notice()->title, "This meeting is kept on this computer.");
            EXPECT_EQ(model->notice()->message, "Nothing was sent to your AI key.");
            EXPECT_EQ(model->notice()->kind, AppNotice::Kind::info);
            EXPECT_FALSE(model->notice()->meetingID.has_value());
        } else {
            EXPECT_FALSE(model->notice().has_value());
        }
    }
}

TEST_F(EnhancementTest, RefusalsBeforeTheRequestPostOnlyForAutomaticRuns) {
    makeReadyModel();
    const auto item = finishedMeeting();
    model->transcriptionPreferences->noteWritingModeRaw = "onDevice";

    EXPECT_FALSE(enhance(item, true));
    EXPECT_FALSE(model->notice().has_value());

    EXPECT_FALSE(enhance(item, false));
    ASSERT_TRUE(model->notice().has_value());
    EXPECT_EQ(model->notice()->message,
              "The saved provider key or configuration is no longer available. Your local Smart Note remains "
              "available.");
    EXPECT_EQ(model->notice()->meetingID, item.id());
    EXPECT_TRUE(model->notice()->needsAction);

    // A meeting without a transcript and without a live one: nothing at all.
    model->transcriptionPreferences->noteWritingModeRaw = "apiKey";
    model->notice.set(std::nullopt);
    const auto bare = saveMeeting("No words yet", clock.now());
    EXPECT_FALSE(enhance(bare, false));
    EXPECT_FALSE(model->notice().has_value());
    EXPECT_FALSE(std::filesystem::exists(bare.artifacts.enhancementPrompt()));
    EXPECT_EQ(provider.requestCount(), 0u);
}

TEST_F(EnhancementTest, FailureTextsAreOneCleanLineWithoutKeys) {
    struct Case {
        std::string text;
        std::string cleaned;
    };
    const std::vector<Case> cases{
        {"  bad\n\trequest   here  ", "bad request here"},
        {"key sk-abc123 refused, try AIzaXYZ or xai-77!", "key [key] refused, try [key] or [key]"},
        {"", ""},
        {" \n\t ", ""},
        {std::string(310, 'a'), std::string(300, 'a')},
        // Combining accents count with their letter.
        {std::string(299, 'b') + "e\xCC\x81" + "zz", std::string(299, 'b') + "e\xCC\x81"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LumivaneAppModel::sanitizedEnhancementFailure(c.text), c.cleaned) << c.text;
}

TEST_F(EnhancementTest, AnAnswerMayHoldTwoMebibytesAndNoMore) {
    makeReadyModel();
    const auto item = finishedMeeting();
    replyWithNote();
    const std::string answer(LumivaneAppModel::maximumNoteAnswerBytes + 1, 'x');
    model->notice.set(std::nullopt);
    // An answer one byte too long is refused as an empty response, and nothing is written.
    std::optional<bool> saved;
    EarlyCloudNote early;
    early.meetingID = item.id();
    *early.result = CloudNoteResult{answer, true, {}};
    auto run = [](std::shared_ptr<LumivaneAppModel> model, MeetingListItem item, EarlyCloudNote early,
                  std::optional<bool>* out) -> Task<> {
        auto running = model->runAIEnhancement(item, std::nullopt, true, early, std::nullopt, {}, std::nullopt);
        *out = co_await running;
    };
    run(model, item, early, &saved).detach();
    runUntil([&] { return saved.has_value(); });
    EXPECT_FALSE(*saved);
    EXPECT_FALSE(std::filesystem::exists(item.artifacts.enhancedNotes()));
    ASSERT_TRUE(model->notice().has_value());
    EXPECT_EQ(model->notice()->message, "The provider returned no note text. The local Smart Note is untouched. "
                                        "Your local Smart Note is untouched.");
    EXPECT_EQ(provider.requestCount(), 0u) << "a kept early note is the answer";
}

TEST_F(EnhancementTest, ThePromptIsCountedInCharactersAndOnlyWhenItCanBeBuilt) {
    makeReadyModel();
    const auto item = finishedMeeting();
    const auto count = model->enhancementPromptCharacterCount(item, std::nullopt);
    ASSERT_TRUE(count.has_value());
    // Accented letters count once each, whatever their bytes.
    const auto accented = saveMeeting("Café résumé", clock.now() - 60);
    library().save(TranscriptDocument(accented.id(), {TranscriptSegment::make(5'000, 8'000, AudioChannel::microphone,
                                                                              std::nullopt, "We ship on Friday")}),
                   accented.artifacts);
    const auto plain = saveMeeting("Cafe resume", accented.metadata.startedAt);
    library().save(TranscriptDocument(plain.id(), {TranscriptSegment::make(5'000, 8'000, AudioChannel::microphone,
                                                                           std::nullopt, "We ship on Friday")}),
                   plain.artifacts);
    EXPECT_EQ(model->enhancementPromptCharacterCount(accented, std::nullopt),
              model->enhancementPromptCharacterCount(plain, std::nullopt));

    EXPECT_FALSE(model->enhancementPromptCharacterCount(saveMeeting("No words", clock.now()), std::nullopt));
    model->store.reset();
    EXPECT_FALSE(model->enhancementPromptCharacterCount(item, std::nullopt));
}

TEST_F(EnhancementTest, AnEarlyNoteStartsOnlyFromSpeechOfAMeetingThatNeedsNoDecisionFirst) {
    makeReadyModel();
    const auto speech = [](const Uuid& id, const std::string& text) {
        return TranscriptDocument(id, {TranscriptSegment::make(0, 9'000, AudioChannel::microphone, std::nullopt, text)});
    };
    const std::string words = "we agreed to ship the new build on Friday morning";
    struct Case {
        std::string name;
        bool autoNote;
        std::string liveText;
        std::function<void(const MeetingListItem&)> prepare;
        bool exempt;
        bool mayStart;
    };
    const auto nothing = [](const MeetingListItem&) {};
    const std::vector<Case> cases{
        {"speech, exempt from the short-recording rule", true, words, nothing, true, true},
        {"the automatic AI note will not run", false, words, nothing, true, false},
        {"only a non-speech label", true, "[music]", nothing, true, false},
        {"held for the keep decision on disk", true, words,
         [this](const MeetingListItem& item) {
             auto record = library().loadMetadata(item.artifacts);
             record.awaitingKeep = true;
             library().save(record, item.artifacts);
         },
         true, false},
        {"the meeting app named the speakers", true, words,
         [this](const MeetingListItem& item) {
             library().saveSpeakerTimeline(SpeakerTimeline(item.id(), {SpeakerSpan(0, 4'000, "Ana", "zoom")}).toJson(),
                                           item.artifacts);
         },
         true, false},
    };
    for (const auto& c : cases) {
        const auto item = finishedMeeting(c.name);
        c.prepare(item);
        if (c.exempt)
            model->shortRecordingExemptIDs.insert(item.id());
        EXPECT_EQ(model->mayStartEarlyNote(item, speech(item.id(), c.liveText), c.autoNote), c.mayStart) << c.name;
    }
}

} // namespace
} // namespace lumivane::testing
