#include "core/Processing/MeetingNotes.h"

#include "core/json/JSONReading.h"

namespace lumivane {

namespace {

nlohmann::json ids(const std::vector<std::int64_t>& values) { return nlohmann::json(values); }

nlohmann::json pointJSON(const MeetingNotesPoint& point) {
    nlohmann::json details = nlohmann::json::array();
    for (const auto& d : point.details) details.push_back({{"text", d.text}, {"sourceIDs", ids(d.sourceIDs)}});
    return {{"text", point.text}, {"sourceIDs", ids(point.sourceIDs)}, {"details", details}};
}

const nlohmann::json& requiredArray(const JSONObjectReader& reader, std::string_view key) {
    const auto* value = reader.find(key);
    if (!value || value->is_null()) reader.fail(key, "The member is missing.");
    if (!value->is_array()) reader.fail(key, "Expected an array.");
    return *value;
}

std::vector<std::int64_t> readIDs(const JSONObjectReader& reader) {
    const auto& array = requiredArray(reader, "sourceIDs");
    std::vector<std::int64_t> values;
    for (const auto& element : array) {
        const auto number = element.is_number() ? jsonInteger(element) : std::nullopt;
        if (!number) reader.fail("sourceIDs", "Expected an integer.");
        values.push_back(*number);
    }
    return values;
}

MeetingNotesPoint readPoint(const nlohmann::json& value, const std::string& path) {
    const JSONObjectReader reader(value, path);
    MeetingNotesPoint point{reader.string("text"), readIDs(reader), {}};
    if (!reader.isAbsentOrNull("details")) {
        const auto& details = requiredArray(reader, "details");
        for (std::size_t i = 0; i < details.size(); ++i) {
            const JSONObjectReader detail(details[i], reader.pathOf("details") + "[" + std::to_string(i) + "]");
            point.details.push_back({detail.string("text"), readIDs(detail)});
        }
    }
    return point;
}

std::vector<MeetingNotesPoint> readPoints(const JSONObjectReader& reader, std::string_view key) {
    std::vector<MeetingNotesPoint> points;
    const auto& array = requiredArray(reader, key);
    for (std::size_t i = 0; i < array.size(); ++i)
        points.push_back(readPoint(array[i], reader.pathOf(key) + "[" + std::to_string(i) + "]"));
    return points;
}

} // namespace

nlohmann::json MeetingNotes::toJSON() const {
    nlohmann::json topicList = nlohmann::json::array();
    for (const auto& topic : topics) {
        nlohmann::json points = nlohmann::json::array();
        for (const auto& p : topic.points) points.push_back(pointJSON(p));
        topicList.push_back({{"title", topic.title}, {"points", points}});
    }
    nlohmann::json decisionList = nlohmann::json::array();
    for (const auto& p : decisions) decisionList.push_back(pointJSON(p));
    nlohmann::json questionList = nlohmann::json::array();
    for (const auto& p : questions) questionList.push_back(pointJSON(p));
    nlohmann::json actionList = nlohmann::json::array();
    for (const auto& a : actions) {
        nlohmann::json action = {{"what", a.what}, {"sourceIDs", ids(a.sourceIDs)}};
        if (a.owner) action["owner"] = *a.owner;
        actionList.push_back(action);
    }
    return {{"title", title}, {"topics", topicList}, {"decisions", decisionList}, {"actions", actionList},
            {"questions", questionList}};
}

MeetingNotes MeetingNotes::fromJSON(const nlohmann::json& value) {
    const JSONObjectReader reader(value);
    MeetingNotes notes;
    notes.title = reader.string("title");
    const auto& topics = requiredArray(reader, "topics");
    for (std::size_t i = 0; i < topics.size(); ++i) {
        const JSONObjectReader topic(topics[i], "topics[" + std::to_string(i) + "]");
        notes.topics.push_back({topic.string("title"), readPoints(topic, "points")});
    }
    notes.decisions = readPoints(reader, "decisions");
    const auto& actions = requiredArray(reader, "actions");
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const JSONObjectReader action(actions[i], "actions[" + std::to_string(i) + "]");
        notes.actions.push_back({action.string("what"), action.optionalString("owner"), readIDs(action)});
    }
    notes.questions = readPoints(reader, "questions");
    return notes;
}

const nlohmann::json& MeetingNotesComposer::jsonSchema() {
    static const nlohmann::json schema = [] {
        const nlohmann::json integers = {{"type", "integer"}};
        const nlohmann::json detail = {
            {"type", "object"},
            {"additionalProperties", false},
            {"properties", {{"text", {{"type", "string"}}}, {"sourceIDs", {{"type", "array"}, {"items", integers}}}}},
            {"required", nlohmann::json::array({"text", "sourceIDs"})}};
        const nlohmann::json point = {
            {"type", "object"},
            {"additionalProperties", false},
            {"properties",
             {{"text",
               {{"type", "string"},
                {"description", "One concrete thing said or agreed. Keep names, numbers, dates, amounts, product names, "
                                "reasons and examples exactly as spoken."}}},
              {"sourceIDs",
               {{"type", "array"}, {"items", integers}, {"description", "The numbered transcript turn ids this point is drawn from."}}},
              {"details",
               {{"type", "array"},
                {"description", "Specifics that hang under this point: a name, a number, a reason, an example. Zero to four. "
                                "Each cites its own turn ids."},
                {"maxItems", 4},
                {"items", detail}}}}},
            {"required", nlohmann::json::array({"text", "sourceIDs", "details"})}};
        const nlohmann::json topic = {
            {"type", "object"},
            {"additionalProperties", false},
            {"properties",
             {{"title", {{"type", "string"}, {"description", "A short topic heading, in the form of the subject."}}},
              {"points", {{"type", "array"}, {"items", point}}}}},
            {"required", nlohmann::json::array({"title", "points"})}};
        const nlohmann::json action = {
            {"type", "object"},
            {"additionalProperties", false},
            {"properties",
             {{"what", {{"type", "string"}, {"description", "A terse imperative, at most 14 words."}}},
              {"owner",
               {{"type", nlohmann::json::array({"string", "null"})},
                {"description", "Who will do it, only when the transcript names them. Null when nobody took it on, never a guess."}}},
              {"sourceIDs", {{"type", "array"}, {"items", integers}}}}},
            {"required", nlohmann::json::array({"what", "owner", "sourceIDs"})}};
        return nlohmann::json{
            {"type", "object"},
            {"additionalProperties", false},
            {"properties",
             {{"title", {{"type", "string"}, {"description", "3-7 words naming the meeting's subject, not 'Meeting about...'."}}},
              {"topics", {{"type", "array"}, {"items", topic}}},
              {"decisions", {{"type", "array"}, {"items", point}}},
              {"actions", {{"type", "array"}, {"items", action}}},
              {"questions", {{"type", "array"}, {"items", point}}}}},
            {"required", nlohmann::json::array({"title", "topics", "decisions", "actions", "questions"})}};
    }();
    return schema;
}

} // namespace lumivane
