#pragma once

#include "ModelFixture.h"

#include "core/AIProviders/FakeProvider.h"
#include "core/Library/LibraryLocation.h"
#include "platform/secrets/InMemorySecretStore.h"

#include <algorithm>
#include <mutex>

namespace lumivane::testing {

inline const std::string providerKey = "sk-test-SECRET-4242";

// The diagnostics lines, from any thread.
struct CapturedDiagnostics : DiagnosticsLog {
    void append(const std::string& line, const std::string& category) override {
        std::lock_guard guard(mutex);
        lines.push_back(category + ": " + line);
    }
    bool contains(const std::string& text) {
        std::lock_guard guard(mutex);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// The OpenAI streamed reply of one note piece.
inline std::string streamedPiece(const std::string& text) {
    return "data: " + nlohmann::json{{"choices", {{{"delta", {{"content", text}}}}}}}.dump() + "\n\n";
}
inline const std::string streamDone = "data: [DONE]\n\n";

// A model over a temporary library with its index, whose AI notes are written by a fake provider on
// 127.0.0.1 over HTTPS with a key kept in an in-memory secret store.
class EnhancementTest : public ModelTest {
protected:
    FakeProvider provider;
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<CapturedDiagnostics> diagnostics = std::make_shared<CapturedDiagnostics>();
    std::shared_ptr<EnhancementModelCatalog> catalog;
    std::shared_ptr<KeptMeetingLookup> keptMeetings;
    std::shared_ptr<LumivaneAppModel> model;

    AppModelServices enhancementServices() {
        auto s = services();
        s.cloudSession = provider.session();
        s.secrets = secrets;
        catalog = std::make_shared<EnhancementModelCatalog>(defaults, provider.session());
        catalog->setNow([this] { return clock.now(); });
        s.enhancementModels = catalog;
        s.diagnostics = diagnostics;
        s.keptMeetings = keptMeetings;
        return s;
    }

    void makeReadyModel() {
        secrets->store("org.lumivane.app.ai-enhancement", "openai", providerKey);
        model = makeModel({}, enhancementServices());
        auto& preferences = *model->transcriptionPreferences;
        preferences.noteWritingModeRaw = "apiKey";
        preferences.enhanceProviderRaw = "openai";
        preferences.enhanceModel = "gpt-test";
        drain();
    }

    void drain() { main.runPending(); }

    // Runs the main executor until `done` holds; fails the test after some seconds.
    void runUntil(const std::function<bool()>& done) {
        ASSERT_TRUE(main.runUntil(done, std::chrono::seconds(30))) << "timed out";
    }

    // A finished meeting with its transcript and local note, listed by the model.
    MeetingListItem finishedMeeting(const std::string& title = "Budget review") {
        auto item = saveMeeting(title, clock.now() - 3600);
        TranscriptDocument transcript(item.id(),
                                      {TranscriptSegment::make(5'000, 8'000, AudioChannel::microphone, std::nullopt,
                                                               "We ship on Friday"),
                                       TranscriptSegment::make(61'000, 64'000, AudioChannel::system, std::nullopt,
                                                               "The budget is tight")});
        library().save(transcript, item.artifacts);
        library().saveText("# Local note\n\n- Ship Friday", item.artifacts.smartSummary());
        if (model) {
            model->reloadMeetings();
            if (model->database)
                model->database->upsertMeeting(item.metadata);
        }
        return item;
    }

    void replyWithNote() {
        provider.replyEvents({streamedPiece("## Launch\n- Ship it [1]\n"), streamedPiece("## Budget\n- Tight [2]\n"),
                              streamDone});
    }

    // Runs one AI note run to its end and gives its result.
    bool enhance(const MeetingListItem& item, bool askedByPerson,
                 std::optional<TranscriptDocument> live = std::nullopt) {
        std::optional<bool> result;
        auto run = [](std::shared_ptr<LumivaneAppModel> model, MeetingListItem item, bool asked,
                      std::optional<TranscriptDocument> live, std::optional<bool>* out) -> Task<> {
            auto running = model->runAIEnhancement(item, std::nullopt, asked, std::nullopt, std::nullopt, {}, live);
            *out = co_await running;
        };
        run(model, item, askedByPerson, std::move(live), &result).detach();
        runUntil([&] { return result.has_value(); });
        return result.value_or(false);
    }

    std::string readText(const std::filesystem::path& file) { return readFile(file); }
};

} // namespace lumivane::testing
