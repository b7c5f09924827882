#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// One element of a meeting window, copied with its descendants so that everything after the copy works
// on plain values and never on the live accessibility tree.
struct AccessibilityNode {
    // The element's rectangle in screen points.
    struct Frame {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;

        Frame() = default;
        Frame(double x, double y, double width, double height) : x(x), y(y), width(width), height(height) {}

        // Negative and NaN sides count as 0.
        double area() const;

        bool operator==(const Frame&) const = default;
    };

    std::optional<std::string> role;
    std::optional<std::string> subrole;
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> value;
    std::optional<std::string> identifier;
    std::optional<std::string> help;
    std::optional<Frame> frame;
    std::vector<AccessibilityNode> children;

    // The human-readable texts: title, description, value and help, trimmed, empty ones dropped.
    std::vector<std::string> labels() const;
    // This node and all its descendants, depth-first pre-order.
    std::vector<AccessibilityNode> allNodes() const;
    // The first descendant (children are depth 1) within `maximumDepth` for which `predicate` holds.
    std::optional<AccessibilityNode>
    firstDescendant(int maximumDepth, const std::function<bool(const AccessibilityNode&)>& predicate) const;

    nlohmann::json toJson() const;
    // Throws JSONDecodingError when a required key is missing or a key has the wrong type.
    static AccessibilityNode fromJson(const nlohmann::json& json);
    static AccessibilityNode fromJsonAt(const nlohmann::json& json, const std::string& path);

    bool operator==(const AccessibilityNode&) const = default;
};

// One window of one meeting app at one moment.
struct AccessibilityWindowSnapshot {
    std::string bundleIdentifier;
    std::optional<std::string> windowTitle;
    AccessibilityNode root;

    nlohmann::json toJson() const;
    static AccessibilityWindowSnapshot fromJson(const nlohmann::json& json);

    bool operator==(const AccessibilityWindowSnapshot&) const = default;
};

} // namespace lumivane
