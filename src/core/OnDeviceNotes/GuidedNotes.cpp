#include "core/OnDeviceNotes/GuidedNotes.h"

#include "core/base/Uuid.h"

namespace lumivane {

namespace {

using json = nlohmann::json;
using ordered = nlohmann::ordered_json;

// ---- schemas ----

ordered stringProperty(const char* description) { return ordered{{"type", "string"}, {"description", description}}; }

ordered idsProperty(const char* description) {
    return ordered{{"type", "array"}, {"items", ordered{{"type", "integer"}}}, {"description", description}};
}

ordered listProperty(const ordered& items, const char* description) {
    return ordered{{"type", "array"}, {"items", items}, {"description", description}};
}

ordered objectSchema(const char* title, std::vector<std::pair<const char*, ordered>> properties,
                     std::vector<const char*> required) {
    ordered props = ordered::object();
    for (auto& [name, property] : properties) props[name] = std::move(property);
    ordered requiredList = ordered::array();
    for (const auto* name : required) requiredList.push_back(name);
    return ordered{{"title", title},
                   {"type", "object"},
                   {"properties", std::move(props)},
                   {"required", std::move(requiredList)},
                   {"additionalProperties", false}};
}

constexpr const char* topicsDescription =
    "First: Overview with 2 to 4 synthesized points on purpose and outcomes. Then 2 to 6 topic sections with short "
    "descriptive headings and 2 to 6 concise paraphrased points each. Use fewer only when evidence is insufficient.";
constexpr const char* decisionsDescription =
    "Put decisions someone clearly settled in the relevant topic's points with original sentence ids. Leave this "
    "array empty.";
constexpr const char* actionsDescription =
    "Only next steps someone committed to. Never invent owners or deadlines. Leave empty when none were stated.";
constexpr const char* questionsDescription =
    "Put open questions actually raised in the relevant topic's points with original sentence ids. Leave this array "
    "empty.";
constexpr const char* titleDescription =
    "A specific 4 to 9 word title naming the topic and outcome, not 'Meeting', 'Untitled', or a date.";

// ---- reading ----

[[noreturn]] void fail(const std::string& what) { throw GeneratedContentParsingError(what); }

const json& object(const json& value, const char* type) {
    if (!value.is_object()) fail(std::string("Expected an object for ") + type);
    return value;
}

const json& required(const json& value, const char* name) {
    const auto found = value.find(name);
    if (found == value.end() || found->is_null()) fail(std::string("Missing property ") + name);
    return *found;
}

const json* optional(const json& value, const char* name) {
    const auto found = value.find(name);
    if (found == value.end() || found->is_null()) return nullptr;
    return &*found;
}

std::string asString(const json& value, const char* name) {
    if (!value.is_string()) fail(std::string("Property is not a string: ") + name);
    return value.get<std::string>();
}

SentenceIDs asIDs(const json& value, const char* name) {
    if (!value.is_array()) fail(std::string("Property is not a list: ") + name);
    SentenceIDs ids;
    for (const auto& element : value) {
        if (!element.is_number_integer()) fail(std::string("Property holds a non-integer id: ") + name);
        ids.push_back(element.get<std::int64_t>());
    }
    return ids;
}

template <typename T>
std::vector<T> asList(const json& value, const char* name) {
    if (!value.is_array()) fail(std::string("Property is not a list: ") + name);
    std::vector<T> items;
    for (const auto& element : value) items.push_back(T::fromGeneratedContent(GeneratedContent{element, std::nullopt}));
    return items;
}

std::string partialID(const GeneratedContent& content) {
    return content.generationID ? *content.generationID : Uuid::random().uuidString();
}

std::optional<std::string> partialString(const json& value, const char* name) {
    const auto* found = optional(value, name);
    if (!found) return std::nullopt;
    return asString(*found, name);
}

std::optional<SentenceIDs> partialIDs(const json& value, const char* name) {
    const auto* found = optional(value, name);
    if (!found) return std::nullopt;
    return asIDs(*found, name);
}

template <typename T>
std::optional<std::vector<T>> partialList(const json& value, const char* name) {
    const auto* found = optional(value, name);
    if (!found) return std::nullopt;
    return asList<T>(*found, name);
}

// ---- writing ----

template <typename T>
json contentList(const std::vector<T>& items) {
    json list = json::array();
    for (const auto& item : items) list.push_back(item.generatedContent().value);
    return list;
}

// ---- conversions ----

MeetingNotesPoint toPoint(const Cited& cited) {
    MeetingNotesPoint point{cited.text, cited.sourceIDs, {}};
    for (const auto& detail : cited.details) point.details.push_back({detail.text, detail.sourceIDs});
    return point;
}

Cited fromPoint(const MeetingNotesPoint& point) {
    Cited cited{point.text, point.sourceIDs, {}};
    for (const auto& detail : point.details) cited.details.push_back({detail.text, detail.sourceIDs});
    return cited;
}

std::vector<MeetingNotesPoint> toPoints(const std::vector<Cited>& items) {
    std::vector<MeetingNotesPoint> points;
    for (const auto& item : items) points.push_back(toPoint(item));
    return points;
}

std::vector<Cited> fromPoints(const std::vector<MeetingNotesPoint>& points) {
    std::vector<Cited> items;
    for (const auto& point : points) items.push_back(fromPoint(point));
    return items;
}

MeetingNotes toPlain(const std::string& title, const std::vector<Topic>& topics, const std::vector<Cited>& decisions,
                     const std::vector<Action>& actions, const std::vector<Cited>& questions) {
    MeetingNotes notes;
    notes.title = title;
    for (const auto& topic : topics) notes.topics.push_back({topic.title, toPoints(topic.points)});
    notes.decisions = toPoints(decisions);
    for (const auto& action : actions) notes.actions.push_back({action.what, action.owner, action.sourceIDs});
    notes.questions = toPoints(questions);
    return notes;
}

} // namespace

// ---- CitedDetail ----

const ordered& CitedDetail::schema() {
    static const ordered value = objectSchema(
        "CitedDetail",
        {{"text", stringProperty("A supporting name, number, reason or example exactly as spoken. Use only supplied "
                                 "evidence.")},
         {"sourceIDs", idsProperty("This detail's own numbered transcript sentence ids, never timecodes. Preserve the "
                                   "original ids.")}},
        {"text", "sourceIDs"});
    return value;
}

CitedDetail CitedDetail::fromGeneratedContent(const GeneratedContent& content) {
    const auto& value = object(content.value, "CitedDetail");
    return {asString(required(value, "text"), "text"), asIDs(required(value, "sourceIDs"), "sourceIDs")};
}

GeneratedContent CitedDetail::generatedContent() const {
    json value = json::object();
    value["text"] = text;
    value["sourceIDs"] = sourceIDs;
    return {value, std::nullopt};
}

CitedDetail::PartiallyGenerated CitedDetail::PartiallyGenerated::fromGeneratedContent(const GeneratedContent& content) {
    const auto& value = object(content.value, "CitedDetail");
    return {partialID(content), partialString(value, "text"), partialIDs(value, "sourceIDs")};
}

// ---- Cited ----

const ordered& Cited::schema() {
    static const ordered value = objectSchema(
        "Cited",
        {{"text", stringProperty("One concrete thing said or agreed. Keep names, numbers, dates, amounts, product names, "
                                 "reasons and examples exactly as spoken. No filler such as 'the team discussed'. Put "
                                 "supporting specifics in details.")},
         {"sourceIDs", idsProperty("The numbered transcript sentence ids this point comes from. Use the ids exactly as "
                                   "numbered, never timecodes.")},
         {"details", listProperty(CitedDetail::schema(),
                                  "Specifics that hang under this point: a name, a number, a reason, an example. Zero to "
                                  "four. Each cites its own sentence ids.")}},
        {"text", "sourceIDs", "details"});
    return value;
}

Cited Cited::fromGeneratedContent(const GeneratedContent& content) {
    const auto& value = object(content.value, "Cited");
    return {asString(required(value, "text"), "text"), asIDs(required(value, "sourceIDs"), "sourceIDs"),
            asList<CitedDetail>(required(value, "details"), "details")};
}

GeneratedContent Cited::generatedContent() const {
    json value = json::object();
    value["text"] = text;
    value["sourceIDs"] = sourceIDs;
    value["details"] = contentList(details);
    return {value, std::nullopt};
}

Cited::PartiallyGenerated Cited::PartiallyGenerated::fromGeneratedContent(const GeneratedContent& content) {
    const auto& value = object(content.value, "Cited");
    return {partialID(content), partialString(value, "text"), partialIDs(value, "sourceIDs"),
            partialList<CitedDetail::PartiallyGenerated>(value, "details")};
}

// ---- Topic ----

const ordered& Topic::schema() {
    static const ordered value = objectSchema(
        "Topic",
        {{"title", stringProperty("A short noun-phrase title naming a distinct topic the meeting moved through.")},
         {"points", listProperty(Cited::schema(),
                                 "Two to six concrete points supported by the supplied evidence. Keep names, numbers, "
                                 "reasons and examples, with supporting specifics under each point as details. Never "
                                 "invent content to fill a topic.")}},
        {"title", "points"});
    return value;
}

Topic Topic::fromGeneratedContent(const GeneratedContent& content) {
    const auto& value = object(content.value, "Topic");
    return {asString(required(value, "title"), "title"), asList<Cited>(required(value, "points"), "points")};
}

GeneratedContent Topic::generatedContent() const {
    json value = json::object();
    value["title"] = title;
    value["points"] = contentList(points);
    return {value, std::nullopt};
}

Topic::PartiallyGenerated Topic::PartiallyGenerated::fromGeneratedContent(const GeneratedContent& content) {
    const auto& value = object(content.value, "Topic");
    return {partialID(content), partialString(value, "title"), partialList<Cited::PartiallyGenerated>(value, "points")};
}

// ---- Action ----

const ordered& Action::schema() {
    static const ordered value = objectSchema(
        "Action",
        {{"what", stringProperty("A concrete next step someone committed to, as a concise imperative. Keep the exact "
                                 "names, numbers and deadlines spoken; never invent a commitment.")},
         {"owner", stringProperty("Who owns this, only if a name was actually said. Omit rather than guess.")},
         {"sourceIDs", idsProperty("The numbered transcript sentence ids stating this commitment, never timecodes.")}},
        {"what", "sourceIDs"});
    return value;
}

Action Action::fromGeneratedContent(const GeneratedContent& content) {
    const auto& value = object(content.value, "Action");
    std::optional<std::string> owner;
    if (const auto* found = optional(value, "owner")) owner = asString(*found, "owner");
    return {asString(required(value, "what"), "what"), owner, asIDs(required(value, "sourceIDs"), "sourceIDs")};
}

GeneratedContent Action::generatedContent() const {
    json value = json::object();
    value["what"] = what;
    if (owner) value["owner"] = *owner;
    value["sourceIDs"] = sourceIDs;
    return {value, std::nullopt};
}

Action::PartiallyGenerated Action::PartiallyGenerated::fromGeneratedContent(const GeneratedContent& content) {
    const auto& value = object(content.value, "Action");
    return {partialID(content), partialString(value, "what"), partialString(value, "owner"),
            partialIDs(value, "sourceIDs")};
}

// ---- ChunkNotes ----

const ordered& ChunkNotes::schema() {
    static const ordered value =
        objectSchema("ChunkNotes",
                     {{"topics", listProperty(Topic::schema(), topicsDescription)},
                      {"decisions", listProperty(Cited::schema(), decisionsDescription)},
                      {"actions", listProperty(Action::schema(), actionsDescription)},
                      {"questions", listProperty(Cited::schema(), questionsDescription)},
                      {"titleHint", stringProperty(titleDescription)}},
                     {"topics", "decisions", "actions", "questions", "titleHint"});
    return value;
}

ChunkNotes ChunkNotes::fromGeneratedContent(const GeneratedContent& content) {
    const auto& value = object(content.value, "ChunkNotes");
    return {asList<Topic>(required(value, "topics"), "topics"), asList<Cited>(required(value, "decisions"), "decisions"),
            asList<Action>(required(value, "actions"), "actions"),
            asList<Cited>(required(value, "questions"), "questions"),
            asString(required(value, "titleHint"), "titleHint")};
}

GeneratedContent ChunkNotes::generatedContent() const {
    json value = json::object();
    value["topics"] = contentList(topics);
    value["decisions"] = contentList(decisions);
    value["actions"] = contentList(actions);
    value["questions"] = contentList(questions);
    value["titleHint"] = titleHint;
    return {value, std::nullopt};
}

ChunkNotes::PartiallyGenerated ChunkNotes::PartiallyGenerated::fromGeneratedContent(const GeneratedContent& content) {
    const auto& value = object(content.value, "ChunkNotes");
    return {partialID(content), partialList<Topic::PartiallyGenerated>(value, "topics"),
            partialList<Cited::PartiallyGenerated>(value, "decisions"),
            partialList<Action::PartiallyGenerated>(value, "actions"),
            partialList<Cited::PartiallyGenerated>(value, "questions"), partialString(value, "titleHint")};
}

MeetingNotes ChunkNotes::plain() const { return toPlain(titleHint, topics, decisions, actions, questions); }

ChunkNotes ChunkNotes::fromPlain(const MeetingNotes& notes) {
    ChunkNotes chunk;
    for (const auto& topic : notes.topics) chunk.topics.push_back({topic.title, fromPoints(topic.points)});
    chunk.decisions = fromPoints(notes.decisions);
    for (const auto& action : notes.actions) chunk.actions.push_back({action.what, action.owner, action.sourceIDs});
    chunk.questions = fromPoints(notes.questions);
    chunk.titleHint = notes.title;
    return chunk;
}

// ---- MergedNotes ----

const ordered& MergedNotes::schema() {
    static const ordered value =
        objectSchema("MergedNotes",
                     {{"title", stringProperty(titleDescription)},
                      {"topics", listProperty(Topic::schema(), topicsDescription)},
                      {"decisions", listProperty(Cited::schema(), decisionsDescription)},
                      {"actions", listProperty(Action::schema(), actionsDescription)},
                      {"questions", listProperty(Cited::schema(), questionsDescription)}},
                     {"title", "topics", "decisions", "actions", "questions"});
    return value;
}

MergedNotes MergedNotes::fromGeneratedContent(const GeneratedContent& content) {
    const auto& value = object(content.value, "MergedNotes");
    return {asString(required(value, "title"), "title"), asList<Topic>(required(value, "topics"), "topics"),
            asList<Cited>(required(value, "decisions"), "decisions"),
            asList<Action>(required(value, "actions"), "actions"),
            asList<Cited>(required(value, "questions"), "questions")};
}

GeneratedContent MergedNotes::generatedContent() const {
    json value = json::object();
    value["title"] = title;
    value["topics"] = contentList(topics);
    value["decisions"] = contentList(decisions);
    value["actions"] = contentList(actions);
    value["questions"] = contentList(questions);
    return {value, std::nullopt};
}

MergedNotes::PartiallyGenerated MergedNotes::PartiallyGenerated::fromGeneratedContent(const GeneratedContent& content) {
    const auto& value = object(content.value, "MergedNotes");
    return {partialID(content),
            partialString(value, "title"),
            partialList<Topic::PartiallyGenerated>(value, "topics"),
            partialList<Cited::PartiallyGenerated>(value, "decisions"),
            partialList<Action::PartiallyGenerated>(value, "actions"),
            partialList<Cited::PartiallyGenerated>(value, "questions")};
}

MeetingNotes MergedNotes::plain() const { return toPlain(title, topics, decisions, actions, questions); }

ChunkNotes MergedNotes::asChunkNotes() const { return {topics, decisions, actions, questions, title}; }

MergedNotes MergedNotes::fromChunkNotes(const ChunkNotes& notes) {
    return {notes.titleHint, notes.topics, notes.decisions, notes.actions, notes.questions};
}

// ---- OverviewNotes ----

const ordered& OverviewNotes::schema() {
    static const ordered value = objectSchema(
        "OverviewNotes",
        {{"heading", stringProperty("The one-word heading for this section: Overview, in the note language.")},
         {"points", listProperty(Cited::schema(),
                                 "Two to four short points saying what the meeting was and what came out of it. Each "
                                 "cites the numbered sentence ids of the points it summarizes, ids exactly as numbered. "
                                 "Never add a fact the topics do not hold.")}},
        {"heading", "points"});
    return value;
}

OverviewNotes OverviewNotes::fromGeneratedContent(const GeneratedContent& content) {
    const auto& value = object(content.value, "OverviewNotes");
    return {asString(required(value, "heading"), "heading"), asList<Cited>(required(value, "points"), "points")};
}

GeneratedContent OverviewNotes::generatedContent() const {
    json value = json::object();
    value["heading"] = heading;
    value["points"] = contentList(points);
    return {value, std::nullopt};
}

OverviewNotes::PartiallyGenerated OverviewNotes::PartiallyGenerated::fromGeneratedContent(
    const GeneratedContent& content) {
    const auto& value = object(content.value, "OverviewNotes");
    return {partialID(content), partialString(value, "heading"),
            partialList<Cited::PartiallyGenerated>(value, "points")};
}

} // namespace lumivane
