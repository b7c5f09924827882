#pragma once

#include "core/Speakers/AccessibilitySnapshot.h"
#include "core/Speakers/SpeakerTimeline.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

using IdentifierSet = std::set<std::string, std::less<>>;

// What the application knows of one meeting app: where its meetings run, which windows are meetings,
// and who its window shows as speaking. Application identifiers are the macOS bundle identifiers and,
// for the same apps on Linux, their desktop-file ids and window classes.
class MeetingSpeakerAdapter {
public:
    virtual ~MeetingSpeakerAdapter() = default;

    virtual const std::string& appName() const = 0;
    virtual const IdentifierSet& bundleIdentifiers() const = 0;
    virtual bool isMeetingWindow(const std::optional<std::string>& title,
                                 std::string_view bundleIdentifier) const = 0;
    virtual std::vector<ObservedSpeaker>
    activeSpeakers(const AccessibilityWindowSnapshot& snapshot) const = 0;
};

// Browsers in which web meetings run.
struct MeetingBrowsers {
    MeetingBrowsers() = delete;
    static const IdentifierSet& chromium();
    static const IdentifierSet& safari();
    // Firefox stands where Safari stands on the Mac: the browser many Linux desktops ship.
    static const IdentifierSet& firefox();
    static const IdentifierSet& all();
};

class ZoomSpeakerAdapter final : public MeetingSpeakerAdapter {
public:
    const std::string& appName() const override;
    const IdentifierSet& bundleIdentifiers() const override;
    bool isMeetingWindow(const std::optional<std::string>& title,
                         std::string_view bundleIdentifier) const override;
    std::vector<ObservedSpeaker> activeSpeakers(const AccessibilityWindowSnapshot& snapshot) const override;
};

class GoogleMeetSpeakerAdapter final : public MeetingSpeakerAdapter {
public:
    const std::string& appName() const override;
    const IdentifierSet& bundleIdentifiers() const override;
    bool isMeetingWindow(const std::optional<std::string>& title,
                         std::string_view bundleIdentifier) const override;
    std::vector<ObservedSpeaker> activeSpeakers(const AccessibilityWindowSnapshot& snapshot) const override;
};

class TeamsSpeakerAdapter final : public MeetingSpeakerAdapter {
public:
    static const IdentifierSet& nativeBundleIdentifiers();

    const std::string& appName() const override;
    const IdentifierSet& bundleIdentifiers() const override;
    bool isMeetingWindow(const std::optional<std::string>& title,
                         std::string_view bundleIdentifier) const override;
    std::vector<ObservedSpeaker> activeSpeakers(const AccessibilityWindowSnapshot& snapshot) const override;
};

class SlackHuddleSpeakerAdapter final : public MeetingSpeakerAdapter {
public:
    const std::string& appName() const override;
    const IdentifierSet& bundleIdentifiers() const override;
    bool isMeetingWindow(const std::optional<std::string>& title,
                         std::string_view bundleIdentifier) const override;
    std::vector<ObservedSpeaker> activeSpeakers(const AccessibilityWindowSnapshot& snapshot) const override;
};

class WebexSpeakerAdapter final : public MeetingSpeakerAdapter {
public:
    const std::string& appName() const override;
    const IdentifierSet& bundleIdentifiers() const override;
    bool isMeetingWindow(const std::optional<std::string>& title,
                         std::string_view bundleIdentifier) const override;
    std::vector<ObservedSpeaker> activeSpeakers(const AccessibilityWindowSnapshot& snapshot) const override;
};

struct MeetingSpeakerAdapters {
    MeetingSpeakerAdapters() = delete;
    // Zoom, Google Meet, Microsoft Teams, Slack, Webex.
    static const std::vector<std::shared_ptr<const MeetingSpeakerAdapter>>& all();
    static const IdentifierSet& bundleIdentifiers();
    // The adapters that claim an application, in the order of all().
    static std::vector<std::shared_ptr<const MeetingSpeakerAdapter>>
    adapters(std::string_view bundleIdentifier);
};

// The three ways a window shows who is speaking.
struct SpeakerSignals {
    SpeakerSignals() = delete;

    static const IdentifierSet& tileRoles();
    static const IdentifierSet& controlRoles();

    // Texts anywhere in the window that say someone is speaking.
    static std::vector<ObservedSpeaker> speakingLabels(const AccessibilityNode& root);
    // One named video tile much larger than every other.
    static std::vector<ObservedSpeaker> dominantTile(const AccessibilityNode& root, double dominance,
                                                     bool allowsSingleTile, double minimumWidth,
                                                     double minimumHeight);
    static std::optional<ObservedSpeaker> tileName(const AccessibilityNode& tile, double minimumWidth,
                                                   double minimumHeight);
    // The speaker of the last row of a captions region.
    static std::vector<ObservedSpeaker> newestCaptionSpeaker(const AccessibilityNode& root,
                                                             const IdentifierSet& regionNames);
};

// What the window reader must not copy: fields the user types into, chat and message areas.
struct AccessibilityPrivacyFilter {
    AccessibilityPrivacyFilter() = delete;

    static const IdentifierSet& skippedRoles();
    static const std::vector<std::string>& privateRegionWords();

    // `labels` untrimmed, as the element reports them.
    static bool skipsSubtree(const std::optional<std::string>& role,
                             const std::optional<std::string>& subrole,
                             const std::vector<std::string>& labels);
};

} // namespace lumivane
