#include "core/ConnectAIApp/MCPConnections.h"
#include "core/ConnectAIApp/MCPUsageLog.h"
#include "core/KeepOnDevice/MCPKeptMeetingsSetting.h"
#include "core/base/AtomicFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace lumivane::testing {
namespace {

TEST(MCPConnections, OnlyAWellFormedRegularFileGrantsAnything) {
    TestEnvironment environment;
    auto file = MCPConnections::url(environment.libraryRoot());
    const std::set<MCPClientApp> none;
    const std::set<MCPClientApp> cursor{MCPClientApp::cursor};
    const std::vector<std::pair<std::string, std::set<MCPClientApp>>> cases{
        {R"({"apps":["cursor"],"version":1})", cursor},
        {R"({"apps":["cursor","lumivane-test","someday-app"],"version":1.0})", cursor},
        {R"({"apps":["cursor",3],"version":1})", none},
        {R"({"apps":["cursor"],"version":2})", none},
        {R"({"apps":["cursor"],"version":"1"})", none},
        {R"({"apps":"cursor","version":1})", none},
        {R"(["cursor"])", none},
        {"not json", none},
        {R"({"apps":["cursor"],"version":1,"padding":")" + std::string(9000, 'x') + "\"}", none},
    };
    for (const auto& [contents, apps] : cases) {
        writeFile(file, contents);
        EXPECT_EQ(MCPConnections::apps(file), apps) << contents.substr(0, 60);
    }
    std::filesystem::remove(file);
    EXPECT_EQ(MCPConnections::apps(file), none);
    writeFile(environment.root() / "real.json", R"({"apps":["cursor"],"version":1})");
    std::filesystem::create_symlink(environment.root() / "real.json", file);
    EXPECT_EQ(MCPConnections::apps(file), none);
    EXPECT_THROW(MCPConnections::write(cursor, file), FileError);
}

TEST(MCPConnections, TheDecisionNeedsAGrantAndNeverServesTheSelfTest) {
    TestEnvironment environment;
    auto root = environment.libraryRoot();
    auto connections = MCPConnections::url(root);
    auto kept = MCPKeptMeetingsSetting::url(root);
    MCPConnections::write({MCPClientApp::cursor, MCPClientApp::lumiVaneTest, MCPClientApp::other}, connections);
    EXPECT_EQ(nlohmann::json::parse(readFile(connections)), nlohmann::json::parse(R"({"apps":["cursor","other"],"version":1})"));
    EXPECT_EQ(MCPAccess::decide(MCPClientApp::cursor, connections, kept), MCPAccessDecision(MCPAccessGrant{MCPClientApp::cursor, false}));
    EXPECT_EQ(MCPAccess::decide(MCPClientApp::codex, connections, kept), MCPAccessDecision(MCPAccessNotConnected{}));
    EXPECT_EQ(MCPAccess::decide(MCPClientApp::lumiVaneTest, connections, kept), MCPAccessDecision(MCPAccessNotConnected{}));
    EXPECT_EQ(MCPAccess::decide(std::nullopt, connections, kept), MCPAccessDecision(MCPAccessNotConnected{}));
    EXPECT_EQ(MCPAccess::decide(MCPClientApp::cursor, std::nullopt, kept), MCPAccessDecision(MCPAccessNotConnected{}));
    MCPKeptMeetingsSetting::write(true, kept);
    EXPECT_EQ(MCPAccess::decide(MCPClientApp::cursor, connections, kept), MCPAccessDecision(MCPAccessGrant{MCPClientApp::cursor, true}));
    EXPECT_EQ(MCPAccess::decide(MCPClientApp::cursor, connections, std::nullopt),
              MCPAccessDecision(MCPAccessGrant{MCPClientApp::cursor, false}));
}

TEST(MCPClientApp, LaunchArgumentsAndEarlierSetups) {
    using mcp_client_app::fromLaunchArguments;
    EXPECT_EQ(fromLaunchArguments({"lumivane-mcp", "--app", "gemini-cli"}), MCPClientApp::geminiCLI);
    EXPECT_EQ(fromLaunchArguments({"lumivane-mcp", "--app", "cursor", "--app", "codex"}), MCPClientApp::cursor);
    EXPECT_EQ(fromLaunchArguments({"lumivane-mcp", "--app", "Cursor", "--app", "codex"}), std::nullopt);
    EXPECT_EQ(fromLaunchArguments({"lumivane-mcp", "--app"}), std::nullopt);
    EXPECT_EQ(fromLaunchArguments({"lumivane-mcp"}), std::nullopt);
    EXPECT_EQ(mcp_client_app::earlierEntry("claude-ai"), MCPClientApp::claudeDesktop);
    EXPECT_EQ(mcp_client_app::earlierEntry("claude-code"), MCPClientApp::claudeCode);
    EXPECT_EQ(mcp_client_app::earlierEntry("cursor"), std::nullopt);
}

TEST(MCPUsageLog, ClientFamiliesAndRollOver) {
    const std::vector<std::pair<std::optional<std::string>, std::string>> families{
        {std::nullopt, "none"}, {"", "none"}, {"Claude Code", "claude"}, {"cursor-vscode", "cursor"},
        {"LM Studio", "lm-studio"}, {"GitHub Copilot", "vscode"}, {"Visual Studio Code", "vscode"},
        {"gemini-cli-mcp-client", "gemini"}, {"openai-codex", "codex"}, {"lumivane-self-test", "lumivane"},
        {"mcp-inspector", "other"}};
    for (const auto& [name, family] : families) EXPECT_EQ(MCPUsageLog::clientFamily(name), family) << name.value_or("-");

    TestEnvironment environment;
    auto log = MCPUsageLog::fromLibraryRoot(environment.libraryRoot());
    writeFile(log.url(), std::string(MCPUsageLog::capBytes - 10, 'x'));
    log.tool("delete_everything", MCPClientApp::codex, MCPUsageLog::Result::ok, -4, Instant::fromSecondsSince1970(1741082400.25));
    EXPECT_EQ(std::filesystem::file_size(log.rolledURL()), MCPUsageLog::capBytes - 10);
    EXPECT_EQ(readFile(log.url()), "2025-03-04T10:00:00.250Z tool app=codex tool=unknown result=ok items=0\n");
    log.started(std::nullopt, std::nullopt, false, Instant::fromSecondsSince1970(1741082401));
    EXPECT_EQ(readFile(log.url()), "2025-03-04T10:00:00.250Z tool app=codex tool=unknown result=ok items=0\n"
                                   "2025-03-04T10:00:01.000Z start app=unknown client=none access=not-connected\n");

    // A log path that is not a regular file is left alone.
    std::filesystem::remove(log.url());
    std::filesystem::create_symlink(environment.root() / "target.log", log.url());
    log.started(MCPClientApp::cursor, "Cursor", true, Instant::fromSecondsSince1970(1741082402));
    EXPECT_FALSE(std::filesystem::exists(environment.root() / "target.log"));
}

} // namespace
} // namespace lumivane::testing
