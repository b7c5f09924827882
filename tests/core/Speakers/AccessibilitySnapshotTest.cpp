#include "core/Speakers/AccessibilitySnapshot.h"

#include "core/json/JSONReading.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

AccessibilityNode node(std::string title, std::vector<AccessibilityNode> children = {}) {
    AccessibilityNode n;
    n.title = std::move(title);
    n.children = std::move(children);
    return n;
}

std::vector<std::string> titles(const std::vector<AccessibilityNode>& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes)
        out.push_back(n.title.value_or(""));
    return out;
}

TEST(AccessibilityNode, LabelsAreTrimmedReadableTextsOnly) {
    AccessibilityNode blank;
    blank.title = "  ";
    blank.description = "\n";
    blank.role = "AXGroup";
    blank.identifier = "tile";
    EXPECT_TRUE(blank.labels().empty());

    AccessibilityNode host;
    host.value = "";
    host.help = "Host";
    EXPECT_EQ(host.labels(), std::vector<std::string>{"Host"});

    AccessibilityNode tile;
    tile.title = " Rhea Tanaka ";
    tile.help = "Muted";
    EXPECT_EQ(tile.labels(), (std::vector<std::string>{"Rhea Tanaka", "Muted"}));
}

TEST(AccessibilityNode, WalksInPreOrder) {
    const auto tree = node("A", {node("B", {node("D")}), node("C")});
    EXPECT_EQ(titles(tree.allNodes()), (std::vector<std::string>{"A", "B", "D", "C"}));
    EXPECT_EQ(titles(node("leaf").allNodes()), std::vector<std::string>{"leaf"});
    EXPECT_EQ(tree.allNodes()[1], tree.children[0]); // a full copy with its subtree

    const auto isD = [](const AccessibilityNode& n) {
        return n.title == "D";
    };
    const auto isC = [](const AccessibilityNode& n) {
        return n.title == "C";
    };
    const auto isDOrC = [](const AccessibilityNode& n) {
        return n.title == "D" || n.title == "C";
    };
    EXPECT_EQ(tree.firstDescendant(2, isD), node("D"));
    EXPECT_EQ(tree.firstDescendant(1, isD), std::nullopt);
    EXPECT_EQ(tree.firstDescendant(0, isC), std::nullopt);
    EXPECT_EQ(tree.firstDescendant(5, [](const AccessibilityNode& n) { return n.title == "A"; }),
              std::nullopt);
    EXPECT_EQ(tree.firstDescendant(2, isDOrC), node("D")); // deep in the first child wins
}

TEST(AccessibilityNode, FrameArea) {
    EXPECT_EQ(AccessibilityNode::Frame(0, 0, -5, 10).area(), 0);
    EXPECT_EQ(AccessibilityNode::Frame(0, 0, 200, 90).area(), 18000);
    EXPECT_EQ(AccessibilityNode::Frame(0, 0, std::nan(""), 90).area(), 0);
}

TEST(AccessibilitySnapshot, JsonForm) {
    AccessibilityNode leaf;
    leaf.role = "AXStaticText";
    leaf.value = "";
    EXPECT_EQ(leaf.toJson(),
              nlohmann::json::parse(R"({"role": "AXStaticText", "value": "", "children": []})"));

    AccessibilityWindowSnapshot snapshot;
    snapshot.bundleIdentifier = "us.zoom.xos";
    snapshot.root = node("Zoom Meeting", {leaf});
    snapshot.root.frame = AccessibilityNode::Frame(1.5, 2, 640, 360);
    EXPECT_EQ(AccessibilityWindowSnapshot::fromJson(snapshot.toJson()), snapshot);
    EXPECT_FALSE(snapshot.toJson().contains("windowTitle"));
    snapshot.windowTitle = "Zoom Meeting";
    EXPECT_EQ(AccessibilityWindowSnapshot::fromJson(snapshot.toJson()), snapshot);

    const auto read = AccessibilityWindowSnapshot::fromJson(nlohmann::json::parse(
        R"({"bundleIdentifier": "x", "root": {"title": null, "enabled": true, "children": [{"help": "h"}]}})"));
    EXPECT_EQ(read.windowTitle, std::nullopt);
    EXPECT_EQ(read.root.title, std::nullopt);
    ASSERT_EQ(read.root.children.size(), 1u);
    EXPECT_EQ(read.root.children[0].help, "h");
    EXPECT_TRUE(read.root.children[0].children.empty());

    for (const char* broken : {
             R"({"bundleIdentifier": "x"})",
             R"({"root": {}})",
             R"({"bundleIdentifier": 3, "root": {}})",
             R"({"bundleIdentifier": "x", "root": {"frame": {"x": 0, "y": 0, "width": 1}}})",
             R"({"bundleIdentifier": "x", "root": {"children": [{"title": 5}]}})",
             R"({"bundleIdentifier": "x", "root": {"children": {}}})",
         }) {
        EXPECT_THROW(AccessibilityWindowSnapshot::fromJson(nlohmann::json::parse(broken)), JSONDecodingError)
            << broken;
    }
}

} // namespace
} // namespace lumivane
