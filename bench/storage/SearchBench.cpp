#include "storage/MeetingDatabase.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <unistd.h>

namespace lumivane {
namespace {

// An index of 10,000 meetings, each with a 20-line transcript, typed notes and a written note, built
// once in a private temporary folder.
class LibraryIndex {
public:
    LibraryIndex() {
        char pattern[] = "/tmp/lumivane-search-bench-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        database_ = std::make_unique<MeetingDatabase>(folder_ / "lumivane.sqlite3");
        static const char* const words[] = {"budget", "launch", "pricing", "roadmap", "hiring", "design",
                                            "customer", "release", "quarter", "review", "planning", "metrics",
                                            "contract", "feedback", "onboarding", "security", "migration"};
        std::mt19937 random(42);
        auto sentence = [&](int length) {
            std::string text;
            for (int i = 0; i < length; ++i) {
                if (i > 0) text += ' ';
                text += words[random() % std::size(words)];
            }
            return text;
        };
        database_->withConnection([](storage::SQLiteConnection& connection) {
            connection.execute("PRAGMA synchronous = OFF", "speeding up the fixture");
        });
        for (int m = 0; m < 10'000; ++m) {
            MeetingMetadata meeting(Uuid::random(), "Meeting " + std::to_string(m), Instant::fromSecondsSince1970(m * 3600.0),
                                    std::nullopt, MeetingStatus::ready, "general", MeetingCaptureMode::conversation);
            database_->upsertMeeting(meeting);
            std::vector<TranscriptSegment> segments;
            for (int s = 0; s < 20; ++s) {
                segments.push_back({s * 5000, s * 5000 + 4000, AudioChannel::system, "Them", sentence(15)});
            }
            database_->replaceTranscript(TranscriptDocument(meeting.id, std::move(segments)));
            database_->replaceRawNotes({RawNote{0, sentence(8), true}, RawNote{60000, sentence(8), true}}, meeting.id);
            database_->saveEnhancedNotes("# Summary\n\n" + sentence(60), meeting.id, meeting.startedAt);
        }
    }
    ~LibraryIndex() {
        database_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    MeetingDatabase& database() { return *database_; }

private:
    std::filesystem::path folder_;
    std::unique_ptr<MeetingDatabase> database_;
};

LibraryIndex& library() {
    static LibraryIndex index;
    return index;
}

// What the search box costs as the user types: one word, a prefix, and two words that must meet in one row.
void BM_SearchTenThousandMeetings(benchmark::State& state, const char* query) {
    MeetingDatabase& database = library().database();
    for (auto _ : state) benchmark::DoNotOptimize(database.search(query, 50));
}
BENCHMARK_CAPTURE(BM_SearchTenThousandMeetings, word, "budget")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchTenThousandMeetings, prefix, "mig")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchTenThousandMeetings, twoWords, "pricing secur")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace lumivane
