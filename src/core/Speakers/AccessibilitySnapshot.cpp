#include "core/Speakers/AccessibilitySnapshot.h"

#include "core/json/JSONReading.h"
#include "core/text/UnicodeText.h"

#include <algorithm>
#include <cmath>

namespace lumivane {

namespace {

const char* const textKeys[] = {"role", "subrole", "title", "description", "value", "identifier", "help"};

std::optional<std::string>* textField(AccessibilityNode& node, std::size_t index) {
    std::optional<std::string>* fields[] = {&node.role,  &node.subrole,    &node.title, &node.description,
                                            &node.value, &node.identifier, &node.help};
    return fields[index];
}

const std::optional<std::string>& textField(const AccessibilityNode& node, std::size_t index) {
    return *textField(const_cast<AccessibilityNode&>(node), index);
}

double side(double value) {
    return std::isnan(value) ? 0.0 : std::max(value, 0.0);
}

AccessibilityNode::Frame frameFromJson(const nlohmann::json& json, const std::string& path) {
    const JSONObjectReader reader(json, path);
    return {reader.number("x"), reader.number("y"), reader.number("width"), reader.number("height")};
}

nlohmann::json frameToJson(const AccessibilityNode::Frame& frame) {
    return {{"x", frame.x}, {"y", frame.y}, {"width", frame.width}, {"height", frame.height}};
}

// Reads one node's own fields; its children are read by the caller's loop.
void readFields(const JSONObjectReader& reader, AccessibilityNode& node) {
    for (std::size_t i = 0; i < std::size(textKeys); ++i)
        *textField(node, i) = reader.optionalString(textKeys[i]);
    if (!reader.isAbsentOrNull("frame"))
        node.frame = frameFromJson(*reader.find("frame"), reader.pathOf("frame"));
}

} // namespace

double AccessibilityNode::Frame::area() const {
    return side(width) * side(height);
}

std::vector<std::string> AccessibilityNode::labels() const {
    std::vector<std::string> result;
    for (const auto* field : {&title, &description, &value, &help}) {
        if (!*field)
            continue;
        std::string label = text::trimmed(**field);
        if (!label.empty())
            result.push_back(std::move(label));
    }
    return result;
}

std::vector<AccessibilityNode> AccessibilityNode::allNodes() const {
    std::vector<AccessibilityNode> result;
    std::vector<const AccessibilityNode*> stack{this};
    while (!stack.empty()) {
        const AccessibilityNode* node = stack.back();
        stack.pop_back();
        result.push_back(*node);
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            stack.push_back(&*child);
    }
    return result;
}

std::optional<AccessibilityNode>
AccessibilityNode::firstDescendant(int maximumDepth,
                                   const std::function<bool(const AccessibilityNode&)>& predicate) const {
    if (maximumDepth < 1)
        return std::nullopt;
    for (const auto& child : children) {
        if (predicate(child))
            return child;
        if (auto found = child.firstDescendant(maximumDepth - 1, predicate))
            return found;
    }
    return std::nullopt;
}

nlohmann::json AccessibilityNode::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    for (std::size_t i = 0; i < std::size(textKeys); ++i) {
        if (const auto& field = textField(*this, i))
            json[textKeys[i]] = *field;
    }
    if (frame)
        json["frame"] = frameToJson(*frame);
    nlohmann::json list = nlohmann::json::array();
    for (const auto& child : children)
        list.push_back(child.toJson());
    json["children"] = std::move(list);
    return json;
}

AccessibilityNode AccessibilityNode::fromJson(const nlohmann::json& json) {
    return fromJsonAt(json, {});
}

AccessibilityNode AccessibilityNode::fromJsonAt(const nlohmann::json& json, const std::string& path) {
    AccessibilityNode root;
    // Iterative, so that a deep document cannot exhaust the stack.
    struct Work {
        const nlohmann::json* source;
        AccessibilityNode* node;
        std::string path;
    };
    std::vector<Work> work{{&json, &root, path}};
    while (!work.empty()) {
        Work item = std::move(work.back());
        work.pop_back();
        const JSONObjectReader reader(*item.source, item.path);
        readFields(reader, *item.node);
        if (reader.isAbsentOrNull("children"))
            continue;
        const nlohmann::json& children = *reader.find("children");
        if (!children.is_array())
            reader.fail("children", "is not a list");
        item.node->children.resize(children.size());
        for (std::size_t i = 0; i < children.size(); ++i) {
            work.push_back({&children[i], &item.node->children[i],
                            reader.pathOf("children") + "[" + std::to_string(i) + "]"});
        }
    }
    return root;
}

nlohmann::json AccessibilityWindowSnapshot::toJson() const {
    nlohmann::json json = {{"bundleIdentifier", bundleIdentifier}};
    if (windowTitle)
        json["windowTitle"] = *windowTitle;
    json["root"] = root.toJson();
    return json;
}

AccessibilityWindowSnapshot AccessibilityWindowSnapshot::fromJson(const nlohmann::json& json) {
    const JSONObjectReader reader(json);
    AccessibilityWindowSnapshot snapshot;
    snapshot.bundleIdentifier = reader.string("bundleIdentifier");
    snapshot.windowTitle = reader.optionalString("windowTitle");
    if (reader.isAbsentOrNull("root"))
        reader.fail("root", "is missing");
    snapshot.root = AccessibilityNode::fromJsonAt(*reader.find("root"), reader.pathOf("root"));
    return snapshot;
}

} // namespace lumivane
