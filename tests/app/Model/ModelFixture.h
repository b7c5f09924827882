#pragma once

#include "app/Model/LumivaneAppModel.h"
#include "core/Library/LibraryLocation.h"
#include "core/concurrency/FakeClock.h"
#include "core/concurrency/ManualMainExecutor.h"
#include "platform/defaults/InMemoryUserDefaults.h"
#include "support/TestEnvironment.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace lumivane::testing {

// A 16 kHz mono 16-bit capture file of silence lasting `seconds`.
inline void writeCaptureFile(const std::filesystem::path& file, double seconds) {
    const auto samples = static_cast<std::uint32_t>(seconds * 16000);
    const std::uint32_t dataBytes = samples * 2;
    std::string bytes;
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto put16 = [&](std::uint16_t v) {
        for (int i = 0; i < 2; ++i)
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    bytes += "RIFF";
    put32(36 + dataBytes);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(16000);
    put32(32000);
    put16(2);
    put16(16);
    bytes += "data";
    put32(dataBytes);
    bytes.append(dataBytes, '\0');
    writeFile(file, bytes);
}

// What the neighbours of the model were told, in order.
struct NeighbourLog {
    std::vector<std::string> calls;
};

struct LoggingCleanTranscripts : CleanTranscriptCoordinator {
    explicit LoggingCleanTranscripts(std::shared_ptr<NeighbourLog> log) : log(std::move(log)) {}
    void holdChanged() override {
        log->calls.push_back(std::string("clean.hold recording=") + (recordingIsActive ? "1" : "0"));
    }
    std::shared_ptr<NeighbourLog> log;
};

struct LoggingCaptions : LiveTranscriptionSession {
    LoggingCaptions(std::shared_ptr<NeighbourLog> log, std::string name)
        : log(std::move(log)), name(std::move(name)) {}
    void start(const std::filesystem::path& audio, const std::optional<std::filesystem::path>& segment,
               std::optional<std::int64_t> segmentStart) override {
        log->calls.push_back(name + ".start");
        started.push_back({audio, segment, segmentStart});
    }
    struct Start {
        std::filesystem::path audio;
        std::optional<std::filesystem::path> segment;
        std::optional<std::int64_t> segmentStart;
    };
    std::vector<Start> started;
    void stop() override { log->calls.push_back(name + ".stop"); }
    std::shared_ptr<NeighbourLog> log;
    std::string name;
};

struct LoggingTips : UsedDayTracker {
    explicit LoggingTips(std::shared_ptr<NeighbourLog> log) : log(std::move(log)) {}
    void recorded() override { log->calls.push_back("tips.recorded"); }
    std::shared_ptr<NeighbourLog> log;
};

struct LoggingBusyMarker : BusyMarker {
    explicit LoggingBusyMarker(std::shared_ptr<NeighbourLog> log) : log(std::move(log)) {}
    void setBusy(bool busy) override { log->calls.push_back(std::string("busy=") + (busy ? "1" : "0")); }
    std::shared_ptr<NeighbourLog> log;
};

struct LoggingCrashRecovery : CrashRecoveryController {
    explicit LoggingCrashRecovery(std::shared_ptr<NeighbourLog> log) : log(std::move(log)) {}
    void attach(const std::filesystem::path& file) override {
        log->calls.push_back("crash.attach " + file.filename().string());
    }
    void markOpened(const Uuid& id) override { log->calls.push_back("crash.opened " + id.uuidString()); }
    std::shared_ptr<NeighbourLog> log;
};

struct LoggingWords : WordsModel {
    explicit LoggingWords(std::shared_ptr<NeighbourLog> log) : log(std::move(log)) {}
    void attach(const std::filesystem::path& file) override {
        log->calls.push_back("words.attach " + file.filename().string());
    }
    std::shared_ptr<NeighbourLog> log;
};

struct LoggingPrepSession : PrepSession {
    explicit LoggingPrepSession(std::shared_ptr<NeighbourLog> log) : log(std::move(log)) {}
    void end() override { log->calls.push_back("prep.end"); }
    std::shared_ptr<NeighbourLog> log;
};

// A temporary library, in-memory settings, a manual main executor and a fake clock, with every
// neighbour logging what it is told.
class ModelTest : public ::testing::Test {
protected:
    TestEnvironment environment;
    ManualMainExecutor main;
    InMemoryUserDefaults defaults;
    FakeClock clock;
    std::shared_ptr<NeighbourLog> log = std::make_shared<NeighbourLog>();
    bool withBusyMarker = false;

    std::filesystem::path meetingsDirectory() const { return LibraryLocation::meetingsDirectory(); }
    ArtifactStore library() const { return ArtifactStore(meetingsDirectory()); }

    AppModelServices services() {
        AppModelServices s;
        s.main = &main;
        s.defaults = &defaults;
        s.clock = &clock;
        s.isTestProcess = true;
        s.cleanTranscripts = std::make_shared<LoggingCleanTranscripts>(log);
        s.liveTranscription = std::make_shared<LoggingCaptions>(log, "mic");
        s.liveSystemTranscription = std::make_shared<LoggingCaptions>(log, "system");
        s.tipsUsage = std::make_shared<LoggingTips>(log);
        s.crashRecovery = std::make_shared<LoggingCrashRecovery>(log);
        s.words = std::make_shared<LoggingWords>(log);
        s.prepSession = std::make_shared<LoggingPrepSession>(log);
        auto sharedLog = log;
        if (withBusyMarker)
            s.makeBusyMarker = [sharedLog] {
                return std::make_unique<LoggingBusyMarker>(sharedLog);
            };
        return s;
    }

    // A meeting saved in the library as another build would have left it.
    MeetingListItem saveMeeting(const std::string& title, Instant startedAt,
                                MeetingStatus status = MeetingStatus::ready,
                                std::optional<Uuid> id = std::nullopt) {
        MeetingMetadata metadata(id.value_or(Uuid::random()), title, startedAt, startedAt + 60, status,
                                 "general", MeetingCaptureMode::conversation);
        const auto store = library();
        const auto artifacts = store.createMeeting(metadata);
        return MeetingListItem{metadata, artifacts};
    }

    std::shared_ptr<LumivaneAppModel> makeModel(LumivaneAppModel::Arguments arguments = {},
                                                std::optional<AppModelServices> given = {}) {
        auto model = LumivaneAppModel::make(std::move(arguments), given ? std::move(*given) : services());
        return model;
    }

    std::vector<std::string> takeCalls() { return std::exchange(log->calls, {}); }
};

} // namespace lumivane::testing
