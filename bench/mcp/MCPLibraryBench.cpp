#include "core/Library/ArtifactStore.h"
#include "core/Models/TranscriptDocument.h"
#include "mcp/MCPLibrary.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace lumivane {
namespace {

// A library of 10,000 meetings with a short transcript each, made once for every benchmark.
const std::filesystem::path& libraryOf10000() {
    static const std::filesystem::path root = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumivane-mcp-bench-XXXXXX").string();
        std::filesystem::path folder = ::mkdtemp(pattern.data());
        ArtifactStore store(folder / "meetings");
        for (int index = 0; index < 10000; ++index) {
            MeetingMetadata record(Uuid::random(), "Weekly sync " + std::to_string(index),
                                   Instant::fromSecondsSince1970(1.7e9 + index * 3600.0), std::nullopt,
                                   MeetingStatus::ready, "general", MeetingCaptureMode::conversation);
            auto artifacts = store.createMeeting(record);
            std::string words = index == 17 ? "the quarterly budget was approved" : "we talked about the roadmap";
            store.save(TranscriptDocument(record.id, {TranscriptSegment::make(0, 1000, AudioChannel::system, "Ana", words)}),
                       artifacts);
        }
        return folder;
    }();
    return root;
}

struct Cleanup {
    ~Cleanup() {
        std::error_code ignored;
        if (made) std::filesystem::remove_all(libraryOf10000(), ignored);
    }
    bool made = false;
} cleanup;

void ListMeetings(benchmark::State& state) {
    MCPLibrary library{ArtifactStore(libraryOf10000() / "meetings")};
    cleanup.made = true;
    for (auto _ : state) benchmark::DoNotOptimize(library.run("list_meetings", {{"limit", 100}}));
}
BENCHMARK(ListMeetings)->Unit(benchmark::kMillisecond);

// A word found in one meeting only: every visible meeting's files are read once.
void SearchMeetings(benchmark::State& state) {
    MCPLibrary library{ArtifactStore(libraryOf10000() / "meetings")};
    cleanup.made = true;
    for (auto _ : state) benchmark::DoNotOptimize(library.run("search_meetings", {{"query", "quarterly budget"}}));
}
BENCHMARK(SearchMeetings)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace lumivane
