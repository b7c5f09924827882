#include "core/Speakers/MeetingSpeakerAdapters.h"

#include "core/Speakers/SpeakerLabelParser.h"
#include "core/text/UnicodeText.h"

#include <algorithm>
#include <functional>

namespace lumivane {

namespace {

using text::contains;
using text::lowercased;
using text::startsWith;

IdentifierSet unite(std::initializer_list<const IdentifierSet*> sets) {
    IdentifierSet all;
    for (const auto* set : sets)
        all.insert(set->begin(), set->end());
    return all;
}

// Pre-order over a tree without copying it.
void visit(const AccessibilityNode& root, const std::function<bool(const AccessibilityNode&)>& each) {
    std::vector<const AccessibilityNode*> stack{&root};
    while (!stack.empty()) {
        const AccessibilityNode* node = stack.back();
        stack.pop_back();
        if (!each(*node))
            return;
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            stack.push_back(&*child);
    }
}

bool hasRole(const AccessibilityNode& node, const IdentifierSet& roles) {
    return node.role && roles.contains(*node.role);
}

bool atLeast(const AccessibilityNode& node, double minimumWidth, double minimumHeight) {
    return node.frame && node.frame->width >= minimumWidth && node.frame->height >= minimumHeight;
}

std::vector<ObservedSpeaker> speakingOrElse(const AccessibilityWindowSnapshot& snapshot,
                                            const std::function<std::vector<ObservedSpeaker>()>& second) {
    auto speaking = SpeakerSignals::speakingLabels(snapshot.root);
    if (!speaking.empty())
        return speaking;
    return second();
}

std::optional<ObservedSpeaker> searchStaticTexts(const std::vector<AccessibilityNode>& nodes, int depth,
                                                 double minimumWidth, double minimumHeight) {
    if (depth < 1)
        return std::nullopt;
    for (const auto& node : nodes) {
        // A large element inside a tile is another tile or the video, never its caption.
        if (atLeast(node, minimumWidth, minimumHeight))
            continue;
        if (node.role == "AXStaticText") {
            for (const auto& label : node.labels()) {
                if (auto name = SpeakerLabelParser::participantName(label))
                    return name;
            }
        }
        if (auto found = searchStaticTexts(node.children, depth - 1, minimumWidth, minimumHeight))
            return found;
    }
    return std::nullopt;
}

} // namespace

const IdentifierSet& MeetingBrowsers::chromium() {
    static const IdentifierSet ids{"com.google.Chrome", "com.google.Chrome.beta", "com.google.Chrome.canary",
                                   "company.thebrowser.Browser", "com.microsoft.edgemac", "com.brave.Browser",
                                   // Linux
                                   "google-chrome", "google-chrome-beta", "google-chrome-unstable",
                                   "chromium", "chromium-browser", "org.chromium.Chromium", "brave-browser",
                                   "microsoft-edge", "microsoft-edge-beta", "com.microsoft.Edge"};
    return ids;
}

const IdentifierSet& MeetingBrowsers::safari() {
    static const IdentifierSet ids{"com.apple.Safari", "com.apple.SafariTechnologyPreview"};
    return ids;
}

const IdentifierSet& MeetingBrowsers::firefox() {
    static const IdentifierSet ids{"firefox", "firefox-esr", "org.mozilla.firefox"};
    return ids;
}

const IdentifierSet& MeetingBrowsers::all() {
    static const IdentifierSet ids = unite({&chromium(), &safari(), &firefox()});
    return ids;
}

// Zoom

const std::string& ZoomSpeakerAdapter::appName() const {
    static const std::string name = "Zoom";
    return name;
}

const IdentifierSet& ZoomSpeakerAdapter::bundleIdentifiers() const {
    static const IdentifierSet ids{"us.zoom.xos", "zoom", "us.zoom.Zoom"};
    return ids;
}

bool ZoomSpeakerAdapter::isMeetingWindow(const std::optional<std::string>& title, std::string_view) const {
    if (!title)
        return false;
    const std::string lower = lowercased(*title);
    if (contains(lower, "chat"))
        return false;
    return contains(lower, "meeting") || contains(lower, "webinar");
}

std::vector<ObservedSpeaker>
ZoomSpeakerAdapter::activeSpeakers(const AccessibilityWindowSnapshot& snapshot) const {
    return speakingOrElse(snapshot,
                          [&] { return SpeakerSignals::dominantTile(snapshot.root, 2.5, true, 160, 90); });
}

// Google Meet

const std::string& GoogleMeetSpeakerAdapter::appName() const {
    static const std::string name = "Google Meet";
    return name;
}

const IdentifierSet& GoogleMeetSpeakerAdapter::bundleIdentifiers() const {
    return MeetingBrowsers::all();
}

bool GoogleMeetSpeakerAdapter::isMeetingWindow(const std::optional<std::string>& title,
                                               std::string_view) const {
    if (!title)
        return false;
    const std::string lower = lowercased(*title);
    return startsWith(lower, "meet - ") || startsWith(lower, "meet \u2013 ") || startsWith(lower, "meet: ") ||
           contains(lower, "google meet") || contains(lower, "meet.google.com");
}

std::vector<ObservedSpeaker>
GoogleMeetSpeakerAdapter::activeSpeakers(const AccessibilityWindowSnapshot& snapshot) const {
    return speakingOrElse(snapshot,
                          [&] { return SpeakerSignals::newestCaptionSpeaker(snapshot.root, {"captions"}); });
}

// Microsoft Teams

const IdentifierSet& TeamsSpeakerAdapter::nativeBundleIdentifiers() {
    static const IdentifierSet ids{"com.microsoft.teams", "com.microsoft.teams2",
                                   // Linux
                                   "teams", "teams-for-linux", "com.github.IsmaelMartinez.teams_for_linux"};
    return ids;
}

const std::string& TeamsSpeakerAdapter::appName() const {
    static const std::string name = "Microsoft Teams";
    return name;
}

const IdentifierSet& TeamsSpeakerAdapter::bundleIdentifiers() const {
    static const IdentifierSet ids = unite({&nativeBundleIdentifiers(), &MeetingBrowsers::all()});
    return ids;
}

bool TeamsSpeakerAdapter::isMeetingWindow(const std::optional<std::string>& title,
                                          std::string_view bundleIdentifier) const {
    const std::string lower = lowercased(title.value_or(""));
    for (const char* prefix : {"chat |", "activity |", "calendar |", "files |"}) {
        if (startsWith(lower, prefix))
            return false;
    }
    if (nativeBundleIdentifiers().contains(bundleIdentifier))
        return true;
    return contains(lower, "microsoft teams") && (contains(lower, "meeting") || contains(lower, "call"));
}

std::vector<ObservedSpeaker>
TeamsSpeakerAdapter::activeSpeakers(const AccessibilityWindowSnapshot& snapshot) const {
    return speakingOrElse(snapshot, [&] {
        return SpeakerSignals::newestCaptionSpeaker(snapshot.root, {"live captions", "captions"});
    });
}

// Slack

const std::string& SlackHuddleSpeakerAdapter::appName() const {
    static const std::string name = "Slack";
    return name;
}

const IdentifierSet& SlackHuddleSpeakerAdapter::bundleIdentifiers() const {
    static const IdentifierSet ids{"com.tinyspeck.slackmacgap", "slack", "com.slack.Slack"};
    return ids;
}

bool SlackHuddleSpeakerAdapter::isMeetingWindow(const std::optional<std::string>& title,
                                                std::string_view) const {
    return title && contains(lowercased(*title), "huddle");
}

std::vector<ObservedSpeaker>
SlackHuddleSpeakerAdapter::activeSpeakers(const AccessibilityWindowSnapshot& snapshot) const {
    return SpeakerSignals::speakingLabels(snapshot.root);
}

// Webex

const std::string& WebexSpeakerAdapter::appName() const {
    static const std::string name = "Webex";
    return name;
}

const IdentifierSet& WebexSpeakerAdapter::bundleIdentifiers() const {
    static const IdentifierSet ids{"Cisco-Systems.Spark", "com.webex.meetingmanager", "webex", "Webex"};
    return ids;
}

bool WebexSpeakerAdapter::isMeetingWindow(const std::optional<std::string>& title, std::string_view) const {
    if (!title || title->empty())
        return false;
    const std::string lower = lowercased(*title);
    if (contains(lower, "chat") || contains(lower, "messag") || contains(lower, "spaces"))
        return false;
    return lower != "webex" && lower != "webex meetings";
}

std::vector<ObservedSpeaker>
WebexSpeakerAdapter::activeSpeakers(const AccessibilityWindowSnapshot& snapshot) const {
    return speakingOrElse(snapshot,
                          [&] { return SpeakerSignals::dominantTile(snapshot.root, 3.0, false, 160, 90); });
}

// The adapter list

const std::vector<std::shared_ptr<const MeetingSpeakerAdapter>>& MeetingSpeakerAdapters::all() {
    static const std::vector<std::shared_ptr<const MeetingSpeakerAdapter>> adapters{
        std::make_shared<ZoomSpeakerAdapter>(), std::make_shared<GoogleMeetSpeakerAdapter>(),
        std::make_shared<TeamsSpeakerAdapter>(), std::make_shared<SlackHuddleSpeakerAdapter>(),
        std::make_shared<WebexSpeakerAdapter>()};
    return adapters;
}

const IdentifierSet& MeetingSpeakerAdapters::bundleIdentifiers() {
    static const IdentifierSet ids = [] {
        IdentifierSet all;
        for (const auto& adapter : MeetingSpeakerAdapters::all()) {
            all.insert(adapter->bundleIdentifiers().begin(), adapter->bundleIdentifiers().end());
        }
        return all;
    }();
    return ids;
}

std::vector<std::shared_ptr<const MeetingSpeakerAdapter>>
MeetingSpeakerAdapters::adapters(std::string_view bundleIdentifier) {
    std::vector<std::shared_ptr<const MeetingSpeakerAdapter>> claiming;
    for (const auto& adapter : all()) {
        if (adapter->bundleIdentifiers().contains(bundleIdentifier))
            claiming.push_back(adapter);
    }
    return claiming;
}

// Signals

const IdentifierSet& SpeakerSignals::tileRoles() {
    static const IdentifierSet roles{"AXGroup", "AXButton", "AXImage", "AXLayoutArea", "AXUnknown", "AXCell"};
    return roles;
}

const IdentifierSet& SpeakerSignals::controlRoles() {
    static const IdentifierSet roles{"AXButton",     "AXCheckBox",    "AXMenuItem",
                                     "AXMenuButton", "AXPopUpButton", "AXRadioButton"};
    return roles;
}

std::vector<ObservedSpeaker> SpeakerSignals::speakingLabels(const AccessibilityNode& root) {
    std::vector<ObservedSpeaker> found;
    visit(root, [&found](const AccessibilityNode& node) {
        for (const auto& label : node.labels()) {
            auto speaker = SpeakerLabelParser::speakingName(label);
            if (!speaker)
                continue;
            const bool known =
                std::any_of(found.begin(), found.end(),
                            [&speaker](const ObservedSpeaker& seen) { return seen.name == speaker->name; });
            if (!known)
                found.push_back(std::move(*speaker));
        }
        return true;
    });
    return found;
}

std::optional<ObservedSpeaker> SpeakerSignals::tileName(const AccessibilityNode& tile, double minimumWidth,
                                                        double minimumHeight) {
    for (const auto& label : tile.labels()) {
        if (auto name = SpeakerLabelParser::participantName(label))
            return name;
    }
    return searchStaticTexts(tile.children, 3, minimumWidth, minimumHeight);
}

std::vector<ObservedSpeaker> SpeakerSignals::dominantTile(const AccessibilityNode& root, double dominance,
                                                          bool allowsSingleTile, double minimumWidth,
                                                          double minimumHeight) {
    struct Entry {
        ObservedSpeaker participant;
        double area;
    };
    std::vector<Entry> entries;
    visit(root, [&](const AccessibilityNode& node) {
        if (!atLeast(node, minimumWidth, minimumHeight) || !hasRole(node, tileRoles()))
            return true;
        const auto& frame = *node.frame;
        const double ratio = frame.height > 1 ? frame.width / frame.height : frame.width;
        if (!(ratio >= 0.9 && ratio <= 2.6))
            return true;
        const auto labels = node.labels();
        if (std::any_of(labels.begin(), labels.end(), [](const std::string& label) {
                return SpeakerLabelParser::looksLikeScreenShare(label);
            })) {
            return true;
        }
        auto name = tileName(node, minimumWidth, minimumHeight);
        if (!name)
            return true;
        const auto known = std::find_if(entries.begin(), entries.end(), [&name](const Entry& entry) {
            return entry.participant.name == name->name;
        });
        if (known != entries.end()) {
            known->area = std::max(known->area, frame.area());
        } else {
            entries.push_back({std::move(*name), frame.area()});
        }
        return true;
    });
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.area > b.area; });
    if (entries.empty() || entries.front().participant.isSelf)
        return {};
    const ObservedSpeaker winner(entries.front().participant.name, false);
    if (entries.size() == 1)
        return allowsSingleTile ? std::vector{winner} : std::vector<ObservedSpeaker>{};
    if (entries[0].area >= dominance * entries[1].area)
        return {winner};
    return {};
}

std::vector<ObservedSpeaker> SpeakerSignals::newestCaptionSpeaker(const AccessibilityNode& root,
                                                                  const IdentifierSet& regionNames) {
    std::vector<const AccessibilityNode*> regions;
    {
        std::vector<const AccessibilityNode*> stack{&root};
        while (!stack.empty()) {
            const AccessibilityNode* node = stack.back();
            stack.pop_back();
            if (!hasRole(*node, controlRoles()) && !node->children.empty()) {
                const auto labels = node->labels();
                if (std::any_of(labels.begin(), labels.end(), [&regionNames](const std::string& label) {
                        return regionNames.contains(lowercased(label));
                    })) {
                    regions.push_back(node);
                }
            }
            for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
                stack.push_back(&*child);
        }
    }
    for (const auto* region : regions) {
        for (auto row = region->children.rbegin(); row != region->children.rend(); ++row) {
            if (row->children.empty())
                continue;
            std::vector<std::string> texts;
            for (const auto& child : row->children) {
                visit(child, [&texts](const AccessibilityNode& node) {
                    if (node.role == "AXStaticText" || node.role == "AXImage") {
                        const auto labels = node.labels();
                        if (!labels.empty())
                            texts.push_back(labels.front());
                    }
                    return true;
                });
            }
            if (texts.size() < 2)
                continue;
            if (auto speaker = SpeakerLabelParser::participantName(texts.front()))
                return {std::move(*speaker)};
        }
    }
    return {};
}

// Privacy

const IdentifierSet& AccessibilityPrivacyFilter::skippedRoles() {
    static const IdentifierSet roles{"AXTextArea", "AXTextField", "AXSecureTextField", "AXComboBox",
                                     "AXSearchField"};
    return roles;
}

const std::vector<std::string>& AccessibilityPrivacyFilter::privateRegionWords() {
    static const std::vector<std::string> words{
        "chat",     "in-call messages", "messages", "message list", "conversation",
        "comments", "thread",           "posts",    "reply",        "compose"};
    return words;
}

bool AccessibilityPrivacyFilter::skipsSubtree(const std::optional<std::string>& role,
                                              const std::optional<std::string>& subrole,
                                              const std::vector<std::string>& labels) {
    if (role && skippedRoles().contains(*role))
        return true;
    if (subrole == "AXSecureTextField")
        return true;
    for (const auto& label : labels) {
        const std::string lower = lowercased(label);
        for (const auto& word : privateRegionWords()) {
            if (lower == word || startsWith(lower, word + " ") || text::endsWith(lower, " " + word))
                return true;
        }
    }
    return false;
}

} // namespace lumivane
