#include "mcp/MCPServer.h"

#include "core/ConnectAIApp/MCPConnections.h"
#include "core/base/Text.h"
#include "mcp/MCPTool.h"
#include "mcp/MCPToolFailure.h"

#include <chrono>

#ifndef LUMIVANE_VERSION
#define LUMIVANE_VERSION "1.0"
#endif

namespace lumivane {

namespace {

nlohmann::json success(const nlohmann::json& id, nlohmann::json result) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

nlohmann::json rpcError(const nlohmann::json& id, int code, const char* message) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

nlohmann::json toolResult(const std::string& text, bool isError) {
    return {{"content", nlohmann::json::array({{{"type", "text"}, {"text", text}}})}, {"isError", isError}};
}

bool validID(const nlohmann::json& id) { return id.is_string() || id.is_null() || id.is_number(); }

Instant systemNow() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return Instant::fromSecondsSince1970(std::chrono::duration<double>(since).count());
}

} // namespace

MCPServer::MCPServer(MCPLibrary library, std::optional<MCPClientApp> launchApp, std::optional<MCPUsageLog> usage,
                     std::function<Instant()> now)
    : library_(std::move(library)), version_(version()), launchApp_(launchApp), usage_(std::move(usage)),
      now_(now ? std::move(now) : std::function<Instant()>(systemNow)) {}

std::string MCPServer::version() { return LUMIVANE_VERSION; }

std::optional<std::string> MCPServer::handle(const std::string& line) {
    try {
        nlohmann::json reply;
        auto request = nlohmann::json::parse(line, nullptr, false);
        if (request.is_discarded()) {
            reply = rpcError(nullptr, -32700, "Parse error");
        } else {
            bool valid = request.is_object();
            if (valid) {
                auto version = request.find("jsonrpc");
                auto method = request.find("method");
                auto id = request.find("id");
                auto params = request.find("params");
                valid = version != request.end() && *version == "2.0" && method != request.end() &&
                        method->is_string() && (id == request.end() || validID(*id)) &&
                        (params == request.end() || params->is_object());
            }
            if (!valid) {
                reply = rpcError(nullptr, -32600, "Invalid Request");
            } else {
                auto id = request.find("id");
                if (id == request.end()) return std::nullopt;
                const auto& method = request["method"].get_ref<const std::string&>();
                nlohmann::json params = request.contains("params") ? request["params"] : nlohmann::json::object();
                if (method == "initialize")
                    reply = initialize(*id, params);
                else if (method == "notifications/initialized")
                    return std::nullopt;
                else if (method == "ping")
                    reply = success(*id, nlohmann::json::object());
                else if (method == "tools/list") {
                    nlohmann::json tools = nlohmann::json::array();
                    for (const auto& tool : MCPTool::all()) tools.push_back(tool.descriptor());
                    reply = success(*id, {{"tools", std::move(tools)}});
                } else if (method == "tools/call")
                    reply = callTool(*id, params);
                else
                    reply = rpcError(*id, -32601, "Method not found");
            }
        }
        auto text = MCPLibrary::json(reply);
        if (!isValidUTF8(text)) return std::string(internalErrorLine);
        return text;
    } catch (...) {
        return std::string(internalErrorLine);
    }
}

nlohmann::json MCPServer::initialize(const nlohmann::json& id, const nlohmann::json& params) {
    auto protocolVersion = params.find("protocolVersion");
    auto capabilities = params.find("capabilities");
    auto clientInfo = params.find("clientInfo");
    bool valid = protocolVersion != params.end() && protocolVersion->is_string() && capabilities != params.end() &&
                 capabilities->is_object() && clientInfo != params.end() && clientInfo->is_object() &&
                 clientInfo->contains("name") && (*clientInfo)["name"].is_string() && clientInfo->contains("version") &&
                 (*clientInfo)["version"].is_string();
    if (!valid) return rpcError(id, -32602, "Invalid initialize parameters");

    clientName_ = (*clientInfo)["name"].get<std::string>();
    auto app = clientApp();
    auto decision = MCPAccess::decide(app, library_.connectionsURL, std::nullopt);
    if (usage_)
        usage_->started(app, clientName_, !std::holds_alternative<MCPAccessNotConnected>(decision), now_());

    const auto& requested = protocolVersion->get_ref<const std::string&>();
    bool supported = requested == "2024-11-05" || requested == "2025-03-26" || requested == "2025-06-18";
    return success(id, {{"protocolVersion", supported ? requested : std::string(preferredProtocolVersion)},
                        {"serverInfo", {{"name", "lumivane"}, {"version", version_}}},
                        {"capabilities", {{"tools", nlohmann::json::object()}}}});
}

std::optional<MCPClientApp> MCPServer::clientApp() const {
    return launchApp_ ? launchApp_ : mcp_client_app::earlierEntry(clientName_);
}

void MCPServer::logTool(const std::string& name, MCPUsageLog::Result result, std::int64_t items) const {
    if (usage_) usage_->tool(name, clientApp(), result, items, now_());
}

nlohmann::json MCPServer::callTool(const nlohmann::json& id, const nlohmann::json& params) {
    static const std::string invalidCall = "Unknown tool or invalid tool call.";
    for (const auto& [key, value] : params.items())
        if (key != "name" && key != "arguments" && key != "_meta") {
            logTool("unknown", MCPUsageLog::Result::refused, 0);
            return success(id, toolResult(invalidCall, true));
        }
    auto name = params.find("name");
    const MCPTool* tool = name != params.end() && name->is_string() ? MCPTool::named(name->get<std::string>()) : nullptr;
    if (!tool) {
        logTool("unknown", MCPUsageLog::Result::refused, 0);
        return success(id, toolResult(invalidCall, true));
    }
    nlohmann::json arguments = nlohmann::json::object();
    if (auto found = params.find("arguments"); found != params.end()) {
        if (!found->is_object()) {
            logTool("unknown", MCPUsageLog::Result::refused, 0);
            return success(id, toolResult("Tool arguments must be a JSON object.", true));
        }
        arguments = *found;
    }

    auto decision = MCPAccess::decide(clientApp(), library_.connectionsURL, library_.keptSettingURL);
    const auto* grant = std::get_if<MCPAccessGrant>(&decision);
    if (!grant) {
        logTool(tool->name, MCPUsageLog::Result::notConnected, 0);
        return success(id, toolResult(MCPAccess::notConnectedMessage(), true));
    }

    try {
        tool->validate(arguments);
        // The grant lives only as long as this call: the server's own view never reads kept meetings.
        MCPLibrary copy = library_;
        copy.readsKept = grant->readsKeptMeetings;
        auto text = copy.run(tool->name, arguments);
        logTool(tool->name, MCPUsageLog::Result::ok, items(text));
        return success(id, toolResult(text, false));
    } catch (const MCPToolFailure& failure) {
        bool kept = failure.message() == MCPLibrary::keptMessage();
        logTool(tool->name, kept ? MCPUsageLog::Result::kept : MCPUsageLog::Result::refused, 0);
        return success(id, toolResult(failure.message(), true));
    } catch (...) {
        logTool(tool->name, MCPUsageLog::Result::error, 0);
        return success(id, toolResult("The meeting could not be read or saved safely. Check the local library and try "
                                      "again.",
                                      true));
    }
}

std::int64_t MCPServer::items(const std::string& text) {
    if (text.empty() || text.front() != '[') return 1;
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_array()) return 1;
    return static_cast<std::int64_t>(value.size());
}

} // namespace lumivane
