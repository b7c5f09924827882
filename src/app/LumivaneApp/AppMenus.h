#pragma once

#include "app/Labs/MacFeatureMenuItems.h"
#include "app/LumivaneApp/MenuEntry.h"
#include "app/LumivaneMenu/GetAppPlatform.h"
#include "app/Model/LumivaneAppModel.h"
#include "app/Model/MeetingListItem.h"
#include "app/Model/RecordingPhase.h"
#include "core/Library/MeetingFolderStore.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumivane {

// The names the menus post for the main window's views; each carries nothing.
namespace MenuNotifications {
inline constexpr const char* renameSelectedMeeting = "lumiVaneRenameSelectedMeeting";
inline constexpr const char* showNotePane = "lumiVaneShowNotePane";
inline constexpr const char* showTranscriptPane = "lumiVaneShowTranscriptPane";
inline constexpr const char* toggleSidebar = "lumiVaneToggleSidebar";
inline constexpr const char* editWrittenNote = "lumiVaneEditWrittenNote";
} // namespace MenuNotifications

// Any recording of the application that is not idle or failed.
bool isRecorderBusy(const RecordingPhase& phase);

// Everything the menus are decided from, taken when the menu bar is built.
struct MenuContext {
    RecordingPhase phase = RecordingPhase::idle();
    bool isInstantStartPending = false;
    bool isBeginningRecording = false;
    // The meeting the focused main window shows.
    std::optional<MeetingListItem> focusedMeeting;
    std::vector<MeetingFolder> folders;

    // Stored settings.
    std::string appearanceRaw = "system";
    std::string dozuStyleRaw = "dozu";
    bool showsDozuPicture = true;
    bool menuCollapsed = false;

    // Build and neighbours.
    bool canCheckForUpdates = false;
    bool hasReleaseNotes = false;
    bool shareCardsOn = false;
    std::optional<int> yearCardYear;
    std::optional<int> holidayCardYear;

    // About the focused meeting, from the note and sharing services.
    bool canImproveNow = false;
    bool canEditWrittenNote = false;
    bool hasWrittenNote = false;
    bool canSaveToFinderFolder = false;
    // Managed settings and the note writer's choice.
    bool onDeviceOnly = false;
    std::optional<bool> ownKeyAIAllowed;
    std::string noteWritingModeRaw;
    // Providers (raw values) with a stored key.
    std::set<std::string> providersWithKeys;

    // The window's navigation and looks.
    bool showsLiveWorkspace = false;
    LiveMeetingSurface liveMeetingSurface = LiveMeetingSurface::notes;
    bool canGoBack = false;
    bool canGoForward = false;
    bool onboardingShowing = false;
    bool dozuMapOn = false;
    bool wordsShowsFixes = false;
    bool voiceEnabled = false;
    std::vector<FeatureCommand> editFeatureCommands;
};

// What the menus do. An empty callback is an operation this build does not have yet: its command does
// nothing. Every command that needs the focused meeting asks `focusedMeeting` again when it runs.
struct MenuCommands {
    std::function<std::optional<MeetingListItem>()> focusedMeeting;
    std::function<std::optional<MeetingListItem>()> selectedMeeting;

    // Windows and the application.
    std::function<void()> bringMainWindowForward;
    std::function<void()> openVoiceHistory;
    std::function<void()> openSettings;
    std::function<void()> showAbout;
    std::function<void()> quit;
    std::function<void()> minimizeWindow;
    std::function<void()> zoomWindow;
    // "undo", "redo", "cut", "copy", "paste", "selectAll" on the focused text field.
    std::function<void(const std::string&)> pasteboard;
    std::function<void(const char* name)> post;

    // Application and Help menus.
    std::function<void()> checkForUpdates;
    std::function<void(GetAppPlatform)> showGetApp;
    std::function<void()> tellAFriend;
    std::function<void()> openGuide;
    std::function<void()> presentFeedback;
    std::function<void()> showTroubleshooting;
    std::function<void()> replayOnboarding;
    std::function<void()> showRecentMessages;
    std::function<void()> showWhatsNew;
    std::function<void()> showDozu;

    // File menu.
    std::function<void()> startInstantly;
    std::function<void()> newNote;
    std::function<void()> presentCardMaker;
    std::function<void()> showWordCloudMaker;
    std::function<void(bool holiday)> showYearCardMaker;
    std::function<void()> requestDetailedStart;
    std::function<void()> presentTemplateBrowser;
    std::function<void()> importFromAnotherApp;
    std::function<void()> presentGranolaImport;
    std::function<void(const MeetingListItem&)> importEnhancedMarkdown;
    std::function<void()> beginLibraryExport;
    std::function<void(const std::filesystem::path&)> revealInFileManager;

    // Note menu.
    std::function<void(const MeetingListItem&)> enhanceNow;
    std::function<void()> openPlaybooks;
    std::function<void(const MeetingListItem&, std::optional<Uuid> folderID)> assignMeeting;
    std::function<void(const Uuid& meetingID)> presentNewFolder;
    std::function<void(const MeetingListItem&)> togglePin;
    std::function<void(const MeetingListItem&)> deleteMeeting;
    std::function<void()> markMoment;
    std::function<void()> insertCurrentTimestamp;
    std::function<void()> stopRecording;

    // Share menu.
    std::function<void(const MeetingListItem&)> copyNote;
    std::function<void(const MeetingListItem&)> copyNoteForSlack;
    std::function<void(const MeetingListItem&)> exportNote;
    std::function<void(const MeetingListItem&)> presentSaveAsFile;
    std::function<void(const MeetingListItem&)> saveSubtitles;
    std::function<void(const MeetingListItem&)> exportNoteToLinkedFolder;
    std::function<void(const MeetingListItem&)> sendNoteToAppleNotes;
    std::function<void(const MeetingListItem&)> emailThis;
    std::function<void(const MeetingListItem&)> presentShareLink;
    std::function<void(const MeetingListItem&)> createShareablePage;

    // View menu.
    std::function<bool()> looksPlain;
    std::function<void(LiveMeetingSurface)> setLiveMeetingSurface;
    std::function<void()> goBack;
    std::function<void()> goForward;
    std::function<void()> showHome;
    std::function<void()> showMeetings;
    std::function<void()> showNotes;
    std::function<void()> showAsk;
    std::function<bool()> dozuMapIsOn;
    std::function<void()> showDozuMap;
    std::function<bool()> recorderIsBusy;
    std::function<bool()> isDozuMapOnScreen;
    std::function<bool()> isCommandPaletteVisible;
    std::function<void(bool)> setCommandPaletteVisible;
    std::function<void()> requestDozuJump;
    std::function<void(const std::string&)> setAppearance;
    std::function<void(const std::string&)> setDozuStyle;
    std::function<void(bool)> setShowsDozuPicture;
    std::function<void(bool)> setShowsWordFixes;

    // Edit menu. `teachSelection` reads the focused text field's selection and hands it, or the empty
    // text, to `teachWord`.
    std::function<void()> teachSelection;
    std::function<void(const std::string& selection)> teachWord;
    std::function<void(const FeatureCommand&)> performFeatureCommand;
};

namespace AppMenus {

std::vector<MenuEntry> applicationMenuAdditions(const MenuContext& context, const MenuCommands& commands);
std::vector<MenuEntry> helpMenuAdditions(const MenuContext& context, const MenuCommands& commands);
std::vector<MenuEntry> windowMenuAdditions(const MenuContext& context, const MenuCommands& commands);
std::vector<MenuEntry> fileMenu(const MenuContext& context, const MenuCommands& commands);
std::vector<MenuEntry> noteMenu(const MenuContext& context, const MenuCommands& commands);
std::vector<MenuEntry> shareMenu(const MenuContext& context, const MenuCommands& commands);
std::vector<MenuEntry> viewMenuAdditions(const MenuContext& context, const MenuCommands& commands);
std::vector<MenuEntry> editMenuAdditions(const MenuContext& context, const MenuCommands& commands);

// The whole menu bar, with the menus a Linux desktop application carries itself ("Lumivane", Edit's
// clipboard group, Window's arrangement group) around the additions above.
std::vector<Menu> menuBar(const MenuContext& context, const MenuCommands& commands);

// The tray icon's menu, for desktops that only show menus.
std::vector<MenuEntry> trayMenu(const MenuContext& context, const MenuCommands& commands);

// Keys that common Linux desktops keep for themselves; no menu uses them.
const std::vector<std::string>& desktopReservedShortcuts();

} // namespace AppMenus
} // namespace lumivane
