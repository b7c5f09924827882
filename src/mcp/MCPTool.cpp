#include "mcp/MCPTool.h"

#include "core/base/InternetDate.h"
#include "core/base/Uuid.h"
#include "core/json/ISO8601Date.h"
#include "core/text/UnicodeText.h"
#include "mcp/MCPToolFailure.h"

#include <cmath>
#include <cstdint>

namespace lumivane {

namespace {

nlohmann::json meetingID() {
    return {{"type", "string"}, {"format", "uuid"}, {"description", "Meeting UUID from list_meetings or search_meetings."}};
}
nlohmann::json dateBound() {
    return {{"type", "string"},
            {"description", "ISO 8601 timestamp or YYYY-MM-DD, inclusive. Date-only values use midnight UTC."}};
}
nlohmann::json nonEmptyText() { return {{"type", "string"}, {"minLength", 1}}; }
nlohmann::json limit(int defaultValue) {
    return {{"type", "integer"}, {"minimum", 1}, {"maximum", 100}, {"default", defaultValue}};
}

std::vector<MCPTool> makeCatalog() {
    std::vector<MCPTool> tools;
    tools.push_back({"list_meetings",
                     "List meetings newest first. Optionally filter by title and inclusive start dates. Returns logical "
                     "folder names, never file paths.",
                     {{"query", nonEmptyText()}, {"since", dateBound()}, {"until", dateBound()}, {"limit", limit(20)}},
                     {}});
    tools.push_back({"search_meetings",
                     "Search meeting notes and speech transcripts using the local full-text index, with file scanning "
                     "when needed. Returns a short snippet per meeting.",
                     {{"query", nonEmptyText()}, {"limit", limit(10)}},
                     {"query"}});
    tools.push_back({"get_meeting",
                     "Read meeting metadata and the best saved markdown note, followed by the person's own typed notes "
                     "under a separate heading. Does not return audio or file paths.",
                     {{"id", meetingID()}},
                     {"id"}});
    tools.push_back({"get_transcript",
                     "Read speaker-labeled speech with timecodes. Recognizer noise is removed. Long transcripts end with "
                     "a clear truncation marker. style raw (the default) is the transcript as it was recognized, one "
                     "line per turn; style clean has every word and fact kept but fillers and stutters removed, "
                     "punctuation fixed and paragraphs made.",
                     {{"id", meetingID()},
                      {"max_characters", {{"type", "integer"}, {"minimum", 1}, {"default", 60000}}},
                      {"style", {{"type", "string"}, {"enum", {"raw", "clean"}}, {"default", "raw"}}}},
                     {"id"}});
    tools.push_back({"save_note",
                     "Save markdown as the finished note, labeled Written with Claude. Ask the user before setting "
                     "replace_existing to true. Replacements back up the old note. Optional titles only replace blank "
                     "or automatic titles.",
                     {{"id", meetingID()},
                      {"markdown", {{"type", "string"}}},
                      {"title", nonEmptyText()},
                      {"replace_existing", {{"type", "boolean"}, {"default", false}}}},
                     {"id", "markdown"}});
    return tools;
}

// The value as a signed 64-bit integer when it is a JSON number (not a boolean) without a fraction.
std::optional<std::int64_t> wholeNumber(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        double number = value.get<double>();
        if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
        if (number < -9223372036854775808.0 || number >= 9223372036854775808.0) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

void fail(const std::string& message) { throw MCPToolFailure(message); }

} // namespace

const std::vector<MCPTool>& MCPTool::all() {
    static const std::vector<MCPTool> catalog = makeCatalog();
    return catalog;
}

const MCPTool* MCPTool::named(std::string_view name) {
    for (const auto& tool : all())
        if (tool.name == name) return &tool;
    return nullptr;
}

nlohmann::json MCPTool::descriptor() const {
    return {{"name", name},
            {"description", description},
            {"inputSchema",
             {{"type", "object"},
              {"properties", properties},
              {"required", required.empty() ? nlohmann::json::array() : nlohmann::json(required)},
              {"additionalProperties", false}}}};
}

void MCPTool::validate(const nlohmann::json& arguments) const {
    static const std::string shapeMessage = "Missing required arguments or unexpected arguments.";
    if (!arguments.is_object()) fail(shapeMessage);
    for (const auto& [key, value] : arguments.items())
        if (!properties.contains(key)) fail(shapeMessage);
    for (const auto& key : required)
        if (!arguments.contains(key)) fail(shapeMessage);

    for (const auto& [key, value] : arguments.items()) {
        const auto& fragment = properties.at(key);
        auto type = fragment.find("type");
        if (type == fragment.end() || !type->is_string()) fail("Invalid tool schema.");
        const std::string& typeName = type->get_ref<const std::string&>();
        if (typeName == "string") {
            std::int64_t minLength = 0;
            if (auto found = fragment.find("minLength"); found != fragment.end())
                minLength = wholeNumber(*found).value_or(0);
            if (!value.is_string() ||
                static_cast<std::int64_t>(text::graphemeCount(value.get_ref<const std::string&>())) < minLength)
                fail(key + " must be a string with the required length.");
            const auto& string = value.get_ref<const std::string&>();
            if (auto format = fragment.find("format"); format != fragment.end() && *format == "uuid" &&
                                                       !Uuid::parse(string))
                fail("id must be a UUID, not a path.");
            if (auto choices = fragment.find("enum"); choices != fragment.end() && choices->is_array()) {
                bool allText = true, found = false;
                std::string joined;
                for (const auto& choice : *choices) {
                    if (!choice.is_string()) { allText = false; break; }
                    if (!joined.empty()) joined += ", ";
                    joined += choice.get<std::string>();
                    found = found || choice == string;
                }
                if (allText && !found) fail(key + " must be one of: " + joined + ".");
            }
            if ((key == "since" || key == "until") && !date(string))
                fail(key + " must be an ISO date or timestamp.");
        } else if (typeName == "integer") {
            auto number = value.is_boolean() ? std::nullopt : wholeNumber(value);
            std::int64_t minimum = 1;
            if (auto found = fragment.find("minimum"); found != fragment.end()) minimum = wholeNumber(*found).value_or(1);
            std::optional<std::int64_t> maximum;
            if (auto found = fragment.find("maximum"); found != fragment.end()) maximum = wholeNumber(*found);
            if (!number || *number < minimum || (maximum && *number > *maximum))
                fail(key + " must be an integer within the stated bounds.");
        } else if (typeName == "boolean") {
            if (!value.is_boolean()) fail(key + " must be a boolean.");
        } else {
            fail("Invalid tool schema.");
        }
    }
}

std::optional<Instant> MCPTool::date(std::string_view text) {
    if (auto instant = parseInternetDate(text, false)) return instant;
    if (auto instant = parseInternetDate(text, true)) return instant;
    // "yyyy-MM-dd", strictly: it must read back exactly as given.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    for (std::size_t index : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[index] < '0' || text[index] > '9') return std::nullopt;
    auto number = [&](std::size_t from, std::size_t count) {
        unsigned value = 0;
        for (std::size_t index = from; index < from + count; ++index) value = value * 10 + unsigned(text[index] - '0');
        return value;
    };
    unsigned year = number(0, 4), month = number(5, 2), day = number(8, 2);
    if (month < 1 || month > 12 || day < 1) return std::nullopt;
    std::int64_t days = daysFromCivil(year, month, day);
    std::int64_t backYear = 0;
    unsigned backMonth = 0, backDay = 0;
    civilFromDays(days, backYear, backMonth, backDay);
    if (backYear != static_cast<std::int64_t>(year) || backMonth != month || backDay != day) return std::nullopt;
    return Instant::fromSecondsSince1970(static_cast<double>(days) * 86400.0);
}

} // namespace lumivane
