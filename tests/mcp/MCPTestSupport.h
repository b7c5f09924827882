#pragma once
#include "core/ConnectAIApp/MCPConnections.h"
#include "core/Library/ArtifactStore.h"
#include "core/Models/MeetingMetadata.h"
#include "core/Models/TranscriptDocument.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace lumivane::testing {

// One running lumivane-mcp, spoken to line by line.
class MCPSession {
public:
    explicit MCPSession(std::vector<std::string> arguments = {"--app", "claude-code"}) : child_(start(arguments)) {}

    // Sends one line and returns the reply line, or none when none came within the time-out.
    std::optional<std::string> send(const std::string& line) {
        child_.writeToStdin(line + "\n");
        return child_.readLine(std::chrono::seconds(20));
    }
    void write(const std::string& bytes) { child_.writeToStdin(bytes); }
    std::optional<std::string> readLine() { return child_.readLine(std::chrono::seconds(20)); }

    // A tools/call; returns the result object (content and isError).
    nlohmann::json call(const std::string& tool, const nlohmann::json& arguments) {
        nlohmann::json request{{"jsonrpc", "2.0"}, {"id", ++nextID_}, {"method", "tools/call"},
                               {"params", {{"name", tool}, {"arguments", arguments}}}};
        auto reply = send(request.dump());
        if (!reply) {
            ADD_FAILURE() << "no reply to " << tool;
            return {};
        }
        return nlohmann::json::parse(*reply).at("result");
    }
    // The text of a tool result that must have succeeded.
    std::string ok(const std::string& tool, const nlohmann::json& arguments) {
        auto result = call(tool, arguments);
        EXPECT_EQ(result.value("isError", true), false) << result.dump();
        return result.at("content").at(0).at("text").get<std::string>();
    }
    // The text of a tool result that must have failed.
    std::string refused(const std::string& tool, const nlohmann::json& arguments) {
        auto result = call(tool, arguments);
        EXPECT_EQ(result.value("isError", false), true) << result.dump();
        return result.at("content").at(0).at("text").get<std::string>();
    }

    ExitStatus finish() {
        child_.closeStdin();
        auto status = child_.wait(std::chrono::seconds(20));
        if (!status) {
            ADD_FAILURE() << "lumivane-mcp did not end";
            return {};
        }
        return *status;
    }
    const std::string& standardError() const { return child_.standardError(); }
    ChildProcess& child() { return child_; }

private:
    static ChildProcess start(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{LUMIVANE_MCP_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return ChildProcess::spawn(argv);
    }
    ChildProcess child_;
    int nextID_ = 0;
};

// A small library made by the real store.
struct LibraryFixture {
    TestEnvironment& environment;
    ArtifactStore store{environment.libraryRoot() / "meetings"};

    MeetingArtifacts addMeeting(const MeetingMetadata& record) { return store.createMeeting(record); }

    MeetingMetadata record(const std::string& title, double startedAt, std::optional<double> endedAt = std::nullopt) {
        return MeetingMetadata(Uuid::random(), title, Instant::fromSecondsSince1970(startedAt),
                               endedAt ? std::optional<Instant>(Instant::fromSecondsSince1970(*endedAt)) : std::nullopt,
                               MeetingStatus::ready, "general", MeetingCaptureMode::conversation);
    }
    void transcript(const MeetingMetadata& record, const MeetingArtifacts& artifacts,
                    const std::vector<std::pair<std::int64_t, std::string>>& lines) {
        std::vector<TranscriptSegment> segments;
        for (const auto& [start, text] : lines)
            segments.push_back(TranscriptSegment::make(start, start + 1000, AudioChannel::system, "Ana", text));
        store.save(TranscriptDocument(record.id, segments), artifacts);
    }
    void grant(std::set<MCPClientApp> apps) { MCPConnections::write(apps, MCPConnections::url(environment.libraryRoot())); }
};

} // namespace lumivane::testing
