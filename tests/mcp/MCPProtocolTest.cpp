#include "MCPTestSupport.h"

#include "mcp/LumivaneMCP.h"
#include "mcp/MCPServer.h"

#include <csignal>
#include <filesystem>
#include <unistd.h>

namespace lumivane::testing {
namespace {

const std::string serverVersion = MCPServer::version();

std::string initializeLine(const std::string& id, const std::string& version) {
    return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"initialize","params":{"protocolVersion":")" + version +
           R"(","capabilities":{},"clientInfo":{"name":"claude-code","version":"2.0"}}})";
}

TEST(MCPProtocol, HandshakeEchoesEachSupportedVersionAndOffersTheNewestOtherwise) {
    TestEnvironment environment;
    MCPSession session;
    const std::vector<std::pair<std::string, std::string>> cases{
        {"2024-11-05", "2024-11-05"}, {"2025-03-26", "2025-03-26"}, {"2025-06-18", "2025-06-18"},
        {"2030-01-01", "2025-06-18"}, {"", "2025-06-18"}};
    for (const auto& [requested, answered] : cases) {
        EXPECT_EQ(session.send(initializeLine("1", requested)),
                  R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"tools":{}},"protocolVersion":")" + answered +
                      R"(","serverInfo":{"name":"lumivane","version":")" + serverVersion + R"("}}})");
    }
    auto status = session.finish();
    EXPECT_TRUE(status.succeeded());
    EXPECT_EQ(session.standardError(), "");
}

TEST(MCPProtocol, EnvelopesAreCheckedAndRepliesComeInRequestOrder) {
    TestEnvironment environment;
    MCPSession session;
    const std::string invalid = R"({"error":{"code":-32600,"message":"Invalid Request"},"id":null,"jsonrpc":"2.0"})";
    const std::string parse = R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})";
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"jsonrpc":"2.0","id":7,"method":"ping"})", R"({"id":7,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":"a/b","method":"ping"})", R"({"id":"a/b","jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":-3,"method":"ping"})", R"({"id":-3,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})", R"({"id":1.5,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":9007199254740993,"method":"ping"})",
         R"({"id":9007199254740993,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":true,"method":"ping"})", invalid},
        {R"({"jsonrpc":"2.0","id":[1],"method":"ping"})", invalid},
        {R"({"jsonrpc":"2.0","id":{},"method":"ping"})", invalid},
        {R"({"jsonrpc":"2.0","id":1,"method":"ping","params":[1]})", invalid},
        {R"({"jsonrpc":"1.0","id":1,"method":"ping"})", invalid},
        {R"({"id":1,"method":"ping"})", invalid},
        {R"({"jsonrpc":"2.0","id":1})", invalid},
        {R"({"jsonrpc":"2.0","method":"ping","params":"x"})", invalid},
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", invalid},
        {"[]", invalid},
        {"42", invalid},
        {"", parse},
        {"{\"jsonrpc\":", parse},
        {R"({"jsonrpc":"2.0","id":4,"method":"resources/list"})",
         R"({"error":{"code":-32601,"message":"Method not found"},"id":4,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":5,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"x"}}})",
         R"({"error":{"code":-32602,"message":"Invalid initialize parameters"},"id":5,"jsonrpc":"2.0"})"},
    };
    for (const auto& [request, reply] : cases) EXPECT_EQ(session.send(request), reply) << request;

    // Notifications get no reply, whatever the method; the next reply is the next request's.
    session.write(R"({"jsonrpc":"2.0","method":"ping"})" "\n");
    session.write(R"({"jsonrpc":"2.0","id":8,"method":"notifications/initialized"})" "\n");
    session.write(R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"list_meetings"}})" "\r\n");
    EXPECT_EQ(session.send(R"({"jsonrpc":"2.0","id":9,"method":"ping"})" "\r"), R"({"id":9,"jsonrpc":"2.0","result":{}})");

    // A last line without a line ending is still answered.
    session.write(R"({"jsonrpc":"2.0","id":10,"method":"ping"})");
    session.child().closeStdin();
    EXPECT_EQ(session.readLine(), R"({"id":10,"jsonrpc":"2.0","result":{}})");
    auto status = session.child().wait(std::chrono::seconds(20));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->succeeded());
    EXPECT_EQ(session.child().standardError(), "");
}

TEST(MCPProtocol, ToolsListOffersTheFiveToolsWithStrictSchemas) {
    TestEnvironment environment;
    MCPSession session(std::vector<std::string>{});
    auto reply = session.send(R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"cursor":"x"}})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->find("\\/"), std::string::npos);
    auto tools = nlohmann::json::parse(*reply).at("result").at("tools");
    std::vector<std::string> names;
    for (const auto& tool : tools) {
        names.push_back(tool.at("name"));
        EXPECT_EQ(tool.at("inputSchema").at("type"), "object");
        EXPECT_EQ(tool.at("inputSchema").at("additionalProperties"), false);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"list_meetings", "search_meetings", "get_meeting", "get_transcript",
                                               "save_note"}));
    EXPECT_EQ(tools[0].at("inputSchema").at("required"), nlohmann::json::array());
    EXPECT_EQ(tools[4].at("inputSchema").at("required"), nlohmann::json({"id", "markdown"}));
    EXPECT_EQ(tools[2].at("inputSchema").at("properties").at("id").at("format"), "uuid");
}

TEST(MCPProtocol, AppsWithoutAGrantAreRefusedEveryToolAfterTheShapeCheck) {
    TestEnvironment environment;
    LibraryFixture library{environment};
    library.grant({MCPClientApp::cursor});
    const std::string notConnected = "Lumivane is not connected to this app. To connect it, open Lumivane, then "
                                     "Settings, then Connect your AI app.";
    const std::vector<std::vector<std::string>> launches{
        {"--app", "claude-code"}, {"--app", "lumivane-test"}, {}, {"--app", "nonsense"}};
    for (const auto& arguments : launches) {
        MCPSession session(arguments);
        EXPECT_EQ(session.refused("list_meetings", nlohmann::json::object()), notConnected);
        EXPECT_EQ(session.refused("get_meeting", {{"id", "../../etc/passwd"}}), notConnected);
        EXPECT_EQ(session.refused("list_meetings", nlohmann::json::array()), "Tool arguments must be a JSON object.");
        EXPECT_EQ(session.send(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"nope"}})"),
                  R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"Unknown tool or invalid tool call.","type":"text"}],"isError":true}})");
        EXPECT_EQ(session.send(R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"list_meetings","extra":1}})"),
                  R"({"id":2,"jsonrpc":"2.0","result":{"content":[{"text":"Unknown tool or invalid tool call.","type":"text"}],"isError":true}})");
    }
    // Only the first "--app" counts.
    MCPSession twice({"--app", "cursor", "--app", "claude-code"});
    EXPECT_EQ(twice.ok("list_meetings", nlohmann::json::object()), "[]");
    // Without "--app", the client name of an earlier setup names the app.
    library.grant({MCPClientApp::claudeDesktop});
    MCPSession unnamed(std::vector<std::string>{});
    EXPECT_EQ(unnamed.refused("list_meetings", nlohmann::json::object()), notConnected);
    ASSERT_TRUE(unnamed.send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"claude-ai","version":"1"}}})"));
    EXPECT_EQ(unnamed.ok("list_meetings", nlohmann::json::object()), "[]");
}

TEST(MCPProtocol, ArgumentsAreValidatedWithTheirExactMessages) {
    TestEnvironment environment;
    LibraryFixture library{environment};
    library.grant({MCPClientApp::claudeCode});
    MCPSession session;
    const std::string shape = "Missing required arguments or unexpected arguments.";
    const std::string uuid = "2F1B6A8C-0D3E-4C5B-9A7F-1E2D3C4B5A69";
    struct Case {
        std::string tool;
        nlohmann::json arguments;
        std::string message;
    };
    const std::vector<Case> cases{
        {"list_meetings", {{"folder", "x"}}, shape},
        {"save_note", {{"id", uuid}}, shape},
        {"get_meeting", nlohmann::json::object(), shape},
        {"save_note", {{"id", uuid}, {"markdown", ""}, {"title", ""}}, "title must be a string with the required length."},
        {"list_meetings", {{"limit", 0}}, "limit must be an integer within the stated bounds."},
        {"list_meetings", {{"limit", 101}}, "limit must be an integer within the stated bounds."},
        {"list_meetings", {{"limit", "20"}}, "limit must be an integer within the stated bounds."},
        {"list_meetings", {{"limit", true}}, "limit must be an integer within the stated bounds."},
        {"list_meetings", {{"limit", 1.5}}, "limit must be an integer within the stated bounds."},
        {"get_transcript", {{"id", uuid}, {"max_characters", 0}}, "max_characters must be an integer within the stated bounds."},
        {"get_transcript", {{"id", uuid}, {"style", "Raw"}}, "style must be one of: raw, clean."},
        {"get_meeting", {{"id", "../meetings/x"}}, "id must be a UUID, not a path."},
        {"get_meeting", {{"id", "meeting.json"}}, "id must be a UUID, not a path."},
        {"search_meetings", {{"query", ""}}, "query must be a string with the required length."},
        {"search_meetings", {{"query", 3}}, "query must be a string with the required length."},
        {"list_meetings", {{"since", "2025-3-04"}}, "since must be an ISO date or timestamp."},
        {"list_meetings", {{"since", "2025-03-04T10:00:00"}}, "since must be an ISO date or timestamp."},
        {"list_meetings", {{"until", "yesterday"}}, "until must be an ISO date or timestamp."},
        {"list_meetings", {{"until", "2025-02-30"}}, "until must be an ISO date or timestamp."},
        {"save_note", {{"id", uuid}, {"markdown", "x"}, {"replace_existing", 1}}, "replace_existing must be a boolean."},
        {"list_meetings", {{"since", "2025-03-05"}, {"until", "2025-03-04"}}, "since must not be later than until."},
        {"get_meeting", {{"id", uuid}}, "Meeting not found, or its library record is ambiguous."},
        {"search_meetings", {{"query", " \n "}}, "query must contain words to search for."},
    };
    for (const auto& [tool, arguments, message] : cases)
        EXPECT_EQ(session.refused(tool, arguments), message) << tool << " " << arguments.dump();

    const std::vector<std::pair<std::string, nlohmann::json>> accepted{
        {"list_meetings", {{"limit", 20.0}}},
        {"list_meetings", {{"limit", 100}, {"query", " "}}},
        {"list_meetings", {{"since", "2025-03-04"}, {"until", "2025-03-04T10:00:00Z"}}},
        {"list_meetings", {{"since", "2025-03-04T10:00:00.250+02:00"}}},
        {"search_meetings", {{"query", "budget"}, {"limit", 1}}},
    };
    for (const auto& [tool, arguments] : accepted) EXPECT_EQ(session.ok(tool, arguments), "[]") << arguments.dump();
}

TEST(MCPProtocol, StartsAndToolCallsAreLoggedForTheApplication) {
    TestEnvironment environment;
    LibraryFixture library{environment};
    library.grant({MCPClientApp::claudeCode});
    {
        MCPSession session;
        ASSERT_TRUE(session.send(initializeLine("1", "2025-06-18")));
        session.ok("list_meetings", nlohmann::json::object());
        session.refused("get_meeting", {{"id", "x"}});
        session.refused("list_meetings", nlohmann::json::array());
        EXPECT_TRUE(session.finish().succeeded());
    }
    auto log = readFile(environment.libraryRoot() / "diagnostics" / "mcp.log");
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(log.substr(start, end - start));
    ASSERT_EQ(lines.size(), 4u) << log;
    const std::vector<std::string> expected{"start app=claude-code client=claude access=connected",
                                            "tool app=claude-code tool=list_meetings result=ok items=0",
                                            "tool app=claude-code tool=get_meeting result=refused items=0",
                                            "tool app=claude-code tool=unknown result=refused items=0"};
    for (std::size_t index = 0; index < lines.size(); ++index) {
        ASSERT_GT(lines[index].size(), 25u);
        EXPECT_EQ(lines[index][23], 'Z') << lines[index];
        EXPECT_EQ(lines[index].substr(25), expected[index]);
    }
    EXPECT_EQ(std::filesystem::status(environment.libraryRoot() / "diagnostics" / "mcp.log").permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(MCPProtocol, ItemCountsFollowTheTextsShape) {
    EXPECT_EQ(MCPServer::items(R"([{"a":1},{"b":2}])"), 2);
    EXPECT_EQ(MCPServer::items(R"({"a":1})"), 1);
    EXPECT_EQ(MCPServer::items("[]"), 0);
    EXPECT_EQ(MCPServer::items("[not json"), 1);
    EXPECT_EQ(MCPServer::items("Note saved."), 1);
}

TEST(MCPProtocol, AWriteThatFailsStopsWithTheOneFailureLine) {
    TestEnvironment environment;
    int input[2], output[2], error[2];
    ASSERT_EQ(::pipe(input), 0);
    ASSERT_EQ(::pipe(output), 0);
    ASSERT_EQ(::pipe(error), 0);
    ::close(output[0]); // nobody reads the replies
    std::string lines = std::string(R"({"jsonrpc":"2.0","id":1,"method":"ping"})") + "\n";
    ASSERT_EQ(::write(input[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ::close(input[1]);
    auto previous = std::signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(LumivaneMCP::main({"lumivane-mcp"}, input[0], output[1], error[1]), 0);
    std::signal(SIGPIPE, previous);
    ::close(error[1]);
    char buffer[256];
    auto count = ::read(error[0], buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, count > 0 ? static_cast<std::size_t>(count) : 0),
              "lumivane-mcp: local server stopped because an I/O operation failed.\n");
    for (int fd : {input[0], output[1], error[0]}) ::close(fd);
}

} // namespace
} // namespace lumivane::testing
