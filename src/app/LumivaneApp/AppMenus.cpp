#include "app/LumivaneApp/AppMenus.h"

#include "core/AIProviders/EnhancementProvider.h"
#include "app/Model/AppText.h"

#include <system_error>

namespace lumivane {

bool isRecorderBusy(const RecordingPhase& phase) {
    return phase.holdsRecording();
}

namespace AppMenus {

namespace {

using Callback = std::function<void()>;

MenuEntry action(std::string id, std::string title, std::string shortcut, bool enabled, Callback perform) {
    MenuEntry entry;
    entry.id = std::move(id);
    entry.title = std::move(title);
    entry.shortcut = std::move(shortcut);
    entry.enabled = enabled;
    entry.perform = std::move(perform);
    return entry;
}

void call(const Callback& callback) {
    if (callback)
        callback();
}

// Brings the main window forward, then runs `then`.
Callback forward(const MenuCommands& commands, Callback then) {
    return [bring = commands.bringMainWindowForward, then = std::move(then)] {
        call(bring);
        call(then);
    };
}

// Runs `operation` on the focused meeting as it is when the command runs; nothing without one.
Callback onFocused(const MenuCommands& commands, std::function<void(const MeetingListItem&)> operation,
                   bool bringsWindowForward = false) {
    return [focused = commands.focusedMeeting, bring = commands.bringMainWindowForward,
            operation = std::move(operation), bringsWindowForward] {
        const auto meeting = focused ? focused() : std::nullopt;
        if (!meeting)
            return;
        if (bringsWindowForward)
            call(bring);
        if (operation)
            operation(*meeting);
    };
}

bool isPlainStyle(const std::string& raw) {
    return raw == "plain";
}

// The stored appearance read leniently: the old "sea" is dark, anything unknown is system.
std::string lenientAppearance(const std::string& raw) {
    if (raw == "sea" || raw == "dark")
        return "dark";
    if (raw == "light")
        return "light";
    return "system";
}

bool improveIsEnabled(const MenuContext& context) {
    if (!context.focusedMeeting || !context.canImproveNow)
        return false;
    if (context.onDeviceOnly)
        return false;
    if (context.ownKeyAIAllowed == false)
        return false;
    if (context.noteWritingModeRaw != "apiKey")
        return false;
    for (auto provider : enhancement_provider::allCases())
        if (context.providersWithKeys.count(std::string(enhancement_provider::rawValue(provider))))
            return true;
    return false;
}

bool folderHasTranscript(const MeetingListItem& meeting) {
    std::error_code error;
    return std::filesystem::exists(meeting.artifacts.directory() / "transcript.json", error);
}

} // namespace

std::vector<MenuEntry> applicationMenuAdditions(const MenuContext& context, const MenuCommands& commands) {
    std::vector<MenuEntry> entries;
    entries.push_back(action("checkForUpdates", appText("Check for Updates…"), "", context.canCheckForUpdates,
                             commands.checkForUpdates));
    entries.push_back(MenuEntry::separator());
    auto getApp = [&commands](GetAppPlatform platform) {
        return forward(commands, [show = commands.showGetApp, platform] {
            if (show)
                show(platform);
        });
    };
    entries.push_back(action("getAppPhone", appText("Get Lumivane for Your Phone…"), "", true, getApp(GetAppPlatform::iPhone)));
    entries.push_back(action("getAppWatch", appText("Get Lumivane for Your Watch…"), "", true, getApp(GetAppPlatform::watch)));
    entries.push_back(action("tellAFriend", appText("Tell a Friend"), "", true, commands.tellAFriend));
    return entries;
}

std::vector<MenuEntry> helpMenuAdditions(const MenuContext& context, const MenuCommands& commands) {
    std::vector<MenuEntry> entries;
    entries.push_back(action("guide", appText("Lumivane Guide"), "", true, commands.openGuide));
    entries.push_back(action("feedback", appText("Send Feedback…"), "", true, forward(commands, commands.presentFeedback)));
    entries.push_back(
        action("troubleshooting", appText("Troubleshooting…"), "", true, forward(commands, commands.showTroubleshooting)));
    entries.push_back(
        action("onboarding", appText("Show Onboarding Again"), "", true, forward(commands, commands.replayOnboarding)));
    entries.push_back(
        action("recentMessages", appText("Recent Messages"), "", true, forward(commands, commands.showRecentMessages)));
    if (context.hasReleaseNotes)
        entries.push_back(action("whatsNew", appText("What’s New"), "", true, forward(commands, commands.showWhatsNew)));
    return entries;
}

std::vector<MenuEntry> windowMenuAdditions(const MenuContext& context, const MenuCommands& commands) {
    std::vector<MenuEntry> entries;
    if (!isPlainStyle(context.dozuStyleRaw)) {
        entries.push_back(MenuEntry::separator("separator.takeFive"));
        // The dozu is asked for first, so the window opens onto it.
        entries.push_back(action("takeFive", appText("Take five"), "Ctrl+Alt+5", true,
                                 [show = commands.showDozu, bring = commands.bringMainWindowForward] {
                                     call(show);
                                     call(bring);
                                 }));
    }
    if (context.voiceEnabled)
        entries.push_back(action("voiceHistory", appText("Voice History"), "", true, commands.openVoiceHistory));
    return entries;
}

std::vector<MenuEntry> fileMenu(const MenuContext& context, const MenuCommands& commands) {
    const bool busy = isRecorderBusy(context.phase);
    const bool canStart = !busy && !context.isInstantStartPending && !context.isBeginningRecording;
    std::vector<MenuEntry> entries;
    entries.push_back(
        action("newTranscription", appText("New Transcription"), "Ctrl+N", canStart, forward(commands, commands.startInstantly)));
    entries.push_back(action("newNote", appText("New Note"), "Ctrl+Alt+N", true, forward(commands, commands.newNote)));
    entries.push_back(action("newCard", appText("New Card…"), "", true, forward(commands, commands.presentCardMaker)));
    if (context.shareCardsOn)
        entries.push_back(action("wordCloud", appText("Make a Word Cloud…"), "", true,
                                 forward(commands, commands.showWordCloudMaker)));
    if (context.yearCardYear)
        entries.push_back(action("yearCard", appText("Your Year in Meetings…"), "", true,
                                 forward(commands, [show = commands.showYearCardMaker] {
                                     if (show)
                                         show(false);
                                 })));
    if (context.holidayCardYear)
        entries.push_back(action("holidayCard", appText("Holiday Card from Your Year…"), "", true,
                                 forward(commands, [show = commands.showYearCardMaker] {
                                     if (show)
                                         show(true);
                                 })));
    entries.push_back(action("detailedSetup", appText("Detailed Setup…"), "Ctrl+Alt+Shift+N", canStart,
                             forward(commands, commands.requestDetailedStart)));
    entries.push_back(
        action("templates", appText("Note Templates…"), "", true, forward(commands, commands.presentTemplateBrowser)));
    entries.push_back(action("importOtherApp", appText("Import from Another App…"), "", true,
                             forward(commands, commands.importFromAnotherApp)));
    entries.push_back(
        action("importGranola", appText("Import from Granola…"), "", true, forward(commands, commands.presentGranolaImport)));
    const bool canImportNote = !busy && context.focusedMeeting && folderHasTranscript(*context.focusedMeeting);
    entries.push_back(action("importFinishedNote", appText("Import Finished Note…"), "", canImportNote,
                             onFocused(commands, commands.importEnhancedMarkdown, true)));
    entries.push_back(action("exportAll", appText("Export All Meetings…"), "", true, commands.beginLibraryExport));
    entries.push_back(MenuEntry::separator());
    entries.push_back(action("revealFiles", appText("Show Lumivane Files in Files"), "", context.focusedMeeting && !busy,
                             onFocused(commands, [reveal = commands.revealInFileManager](const MeetingListItem& meeting) {
                                 if (reveal)
                                     reveal(meeting.artifacts.directory());
                             })));
    return entries;
}

std::vector<MenuEntry> noteMenu(const MenuContext& context, const MenuCommands& commands) {
    const bool busy = isRecorderBusy(context.phase);
    const bool hasMeeting = context.focusedMeeting.has_value();
    const bool meetingCommands = hasMeeting && !busy;
    const auto kind = context.phase.kind();
    std::vector<MenuEntry> entries;

    auto improve = action("improve", appText("Improve"), "Ctrl+E", improveIsEnabled(context),
                          onFocused(commands, commands.enhanceNow));
    improve.toolTip = hasMeeting && context.canImproveNow ? appText("Improve") : appText("Available once the transcript is ready");
    entries.push_back(std::move(improve));
    entries.push_back(
        action("applyPlaybook", appText("Apply Playbook…"), "", !busy, forward(commands, commands.openPlaybooks)));
    entries.push_back(MenuEntry::separator("separator.1"));

    MenuEntry move;
    move.kind = MenuEntry::Kind::submenu;
    move.id = "moveToFolder";
    move.title = appText("Move to Folder");
    move.enabled = meetingCommands;
    auto assign = [&commands](std::optional<Uuid> folderID) {
        return onFocused(commands, [assign = commands.assignMeeting, folderID](const MeetingListItem& meeting) {
            if (assign)
                assign(meeting, folderID);
        });
    };
    move.children.push_back(action("unfiled", appText("Unfiled"), "", true, assign(std::nullopt)));
    if (!context.folders.empty()) {
        move.children.push_back(MenuEntry::separator("separator.folders"));
        for (const auto& folder : context.folders)
            move.children.push_back(action("folder." + folder.id.uuidString(), folder.name, "", true, assign(folder.id)));
    }
    move.children.push_back(MenuEntry::separator("separator.newFolder"));
    move.children.push_back(
        action("newFolder", appText("New Folder…"), "", true,
               onFocused(commands, [bring = commands.bringMainWindowForward,
                                    present = commands.presentNewFolder](const MeetingListItem& meeting) {
                   call(bring);
                   if (present)
                       present(meeting.id());
               })));
    entries.push_back(std::move(move));

    const bool pinned = hasMeeting && context.focusedMeeting->metadata.pinnedAt.has_value();
    entries.push_back(action("pin", pinned ? appText("Unpin") : appText("Pin"), "Ctrl+Shift+P", meetingCommands,
                             [selected = commands.selectedMeeting, toggle = commands.togglePin] {
                                 // Pin acts on the meeting selected in the model, as the window shows it.
                                 const auto meeting = selected ? selected() : std::nullopt;
                                 if (meeting && toggle)
                                     toggle(*meeting);
                             }));
    entries.push_back(action("rename", appText("Rename"), "Ctrl+R", meetingCommands,
                             onFocused(commands, [post = commands.post](const MeetingListItem&) {
                                 if (post)
                                     post(MenuNotifications::renameSelectedMeeting);
                             })));
    entries.push_back(action("editNote", appText("Edit Note"), "Ctrl+Alt+E",
                             hasMeeting && context.canEditWrittenNote && context.hasWrittenNote,
                             onFocused(commands, [post = commands.post](const MeetingListItem&) {
                                 if (post)
                                     post(MenuNotifications::editWrittenNote);
                             })));
    auto remove = action("delete", appText("Delete"), "", meetingCommands, onFocused(commands, commands.deleteMeeting));
    remove.destructive = true;
    entries.push_back(std::move(remove));
    entries.push_back(MenuEntry::separator("separator.2"));
    const bool recording = kind == RecordingPhase::Case::recording;
    const bool paused = kind == RecordingPhase::Case::paused;
    entries.push_back(action("markMoment", appText("Mark Moment"), "Ctrl+Shift+M", recording || paused, commands.markMoment));
    // Ctrl+Alt+T opens a terminal on most Linux desktops.
    entries.push_back(
        action("insertTimestamp", appText("Insert Timestamp"), "Ctrl+Shift+T", recording, commands.insertCurrentTimestamp));
    entries.push_back(action("stopAndSave", appText("Stop and Save"), "Ctrl+Alt+.",
                             recording || paused || kind == RecordingPhase::Case::stopFailed, commands.stopRecording));
    return entries;
}

std::vector<MenuEntry> shareMenu(const MenuContext& context, const MenuCommands& commands) {
    const bool busy = isRecorderBusy(context.phase);
    const auto& meeting = context.focusedMeeting;
    const bool usual = meeting && !busy;
    std::vector<MenuEntry> entries;
    entries.push_back(action("copyNote", appText("Copy Note"), "", usual, onFocused(commands, commands.copyNote)));
    entries.push_back(
        action("copyForSlack", appText("Copy for Slack"), "", usual, onFocused(commands, commands.copyNoteForSlack)));
    entries.push_back(
        action("saveMarkdown", appText("Save Markdown As…"), "Ctrl+S", usual, onFocused(commands, commands.exportNote)));
    entries.push_back(
        action("saveAsFile", appText("Save as Word or PDF…"), "", usual, onFocused(commands, commands.presentSaveAsFile)));
    entries.push_back(action("saveSubtitles", appText("Save Subtitles…"), "", meeting && !meeting->metadata.isNote() && !busy,
                             onFocused(commands, commands.saveSubtitles)));
    entries.push_back(action("saveToLinkedFolder", appText("Save to Linked Folder"), "",
                             meeting && context.canSaveToFinderFolder && !busy,
                             onFocused(commands, commands.exportNoteToLinkedFolder)));
    entries.push_back(
        action("sendToNotes", appText("Send to Notes"), "", usual, onFocused(commands, commands.sendNoteToAppleNotes)));
    entries.push_back(action("emailThis", appText("Email This"), "", usual, onFocused(commands, commands.emailThis)));
    entries.push_back(
        action("shareLink", appText("Share Link…"), "", usual, onFocused(commands, commands.presentShareLink)));
    entries.push_back(action("shareablePage", appText("Create Shareable Page…"), "", usual,
                             onFocused(commands, commands.createShareablePage)));
    return entries;
}

std::vector<MenuEntry> viewMenuAdditions(const MenuContext& context, const MenuCommands& commands) {
    const bool busy = isRecorderBusy(context.phase);
    const bool plain = isPlainStyle(context.dozuStyleRaw);
    const bool paneEnabled = context.focusedMeeting && !busy;
    std::vector<MenuEntry> entries;
    auto poster = [post = commands.post](const char* name) {
        return [post, name] {
            if (post)
                post(name);
        };
    };
    entries.push_back(action("notePane", appText("Note"), "Ctrl+1", paneEnabled, poster(MenuNotifications::showNotePane)));
    entries.push_back(
        action("transcriptPane", appText("Transcript"), "Ctrl+2", paneEnabled, poster(MenuNotifications::showTranscriptPane)));
    const bool showingNotes = context.liveMeetingSurface == LiveMeetingSurface::notes;
    entries.push_back(action("liveSurface", showingNotes ? appText("Show Dozu") : appText("Show Notes"), "Ctrl+Alt+R",
                             context.showsLiveWorkspace && !plain,
                             [looksPlain = commands.looksPlain, set = commands.setLiveMeetingSurface, showingNotes] {
                                 if (looksPlain && looksPlain())
                                     return;
                                 if (set)
                                     set(showingNotes ? LiveMeetingSurface::dozu : LiveMeetingSurface::notes);
                             }));
    entries.push_back(
        action("back", appText("Back"), "Ctrl+[", context.canGoBack && !context.onboardingShowing, commands.goBack));
    entries.push_back(action("forward", appText("Forward"), "Ctrl+]", context.canGoForward && !context.onboardingShowing,
                             commands.goForward));
    entries.push_back(action("home", appText("Home"), "Ctrl+T", true, commands.showHome));
    entries.push_back(action("meetings", appText("Meetings"), "Ctrl+Shift+A", true, forward(commands, commands.showMeetings)));
    entries.push_back(action("notes", appText("Notes"), "Ctrl+Shift+N", true, forward(commands, commands.showNotes)));
    entries.push_back(action("ask", appText("Ask"), "Ctrl+J", true, forward(commands, commands.showAsk)));
    if (context.dozuMapOn)
        entries.push_back(action("dozuMap", appText("Dozu Map"), "Ctrl+Shift+R", true,
                                 forward(commands, [isOn = commands.dozuMapIsOn, show = commands.showDozuMap] {
                                     if (isOn && isOn())
                                         call(show);
                                 })));
    entries.push_back(action("search", appText("Search…"), "Ctrl+K", !busy, [commands] {
        if (commands.recorderIsBusy && commands.recorderIsBusy())
            return;
        const bool paletteShown = commands.isCommandPaletteVisible && commands.isCommandPaletteVisible();
        if (commands.isDozuMapOnScreen && commands.isDozuMapOnScreen() && !paletteShown) {
            call(commands.requestDozuJump);
            return;
        }
        if (!paletteShown)
            call(commands.bringMainWindowForward);
        if (commands.setCommandPaletteVisible)
            commands.setCommandPaletteVisible(!paletteShown);
    }));
    entries.push_back(MenuEntry::separator("separator.1"));
    // Ctrl+Meta+S: the Super key belongs to the desktop on most Linux sessions.
    entries.push_back(action("toggleMenu", context.menuCollapsed ? appText("Show Menu") : appText("Hide Menu"), "Ctrl+Alt+S", true,
                             poster(MenuNotifications::toggleSidebar)));

    MenuEntry appearance;
    appearance.kind = MenuEntry::Kind::submenu;
    appearance.id = "appearance";
    appearance.title = appText("Appearance");
    const std::string stored = lenientAppearance(context.appearanceRaw);
    for (const auto& [raw, title] : std::vector<std::pair<std::string, std::string>>{
             {"system", appText("System")}, {"light", appText("Shallows")}, {"dark", appText("Deep")}}) {
        auto entry = action("appearance." + raw, title, "", true, [set = commands.setAppearance, raw = raw] {
            if (set)
                set(raw);
        });
        entry.checked = stored == raw;
        appearance.children.push_back(std::move(entry));
    }
    entries.push_back(std::move(appearance));

    MenuEntry dozu;
    dozu.kind = MenuEntry::Kind::submenu;
    dozu.id = "dozuStyle";
    dozu.title = appText("Dozu");
    for (const auto& [raw, title] :
         std::vector<std::pair<std::string, std::string>>{{"dozu", appText("On")}, {"plain", appText("Plain")}}) {
        auto entry = action("dozuStyle." + raw, title, "", true, [set = commands.setDozuStyle, raw = raw] {
            if (set)
                set(raw);
        });
        entry.checked = context.dozuStyleRaw == raw;
        dozu.children.push_back(std::move(entry));
    }
    entries.push_back(std::move(dozu));

    auto picture = action("dozuPicture", appText("Dozu Picture"), "", !plain,
                          [set = commands.setShowsDozuPicture, value = !context.showsDozuPicture] {
                              if (set)
                                  set(value);
                          });
    picture.checked = context.showsDozuPicture;
    entries.push_back(std::move(picture));
    auto fixes = action("showWordFixes", appText("Show Word Fixes"), "", true,
                        [set = commands.setShowsWordFixes, value = !context.wordsShowsFixes] {
                            if (set)
                                set(value);
                        });
    fixes.checked = context.wordsShowsFixes;
    entries.push_back(std::move(fixes));
    return entries;
}

std::vector<MenuEntry> editMenuAdditions(const MenuContext& context, const MenuCommands& commands) {
    std::vector<MenuEntry> entries;
    entries.push_back(action("teachWord", appText("Always write this as…"), "", true, commands.teachSelection));
    for (auto& entry :
         MacFeatureMenuItems::entries(FeatureMenuPlace::edit, context.editFeatureCommands, commands.performFeatureCommand))
        entries.push_back(std::move(entry));
    return entries;
}

std::vector<Menu> menuBar(const MenuContext& context, const MenuCommands& commands) {
    std::vector<Menu> menus;

    Menu application{"application", appText("Lumivane"), {}};
    application.entries.push_back(action("about", appText("About Lumivane"), "", true, commands.showAbout));
    for (auto& entry : applicationMenuAdditions(context, commands))
        application.entries.push_back(std::move(entry));
    application.entries.push_back(MenuEntry::separator("separator.settings"));
    application.entries.push_back(action("settings", appText("Settings…"), "Ctrl+,", true, commands.openSettings));
    application.entries.push_back(MenuEntry::separator("separator.quit"));
    application.entries.push_back(action("quit", appText("Quit Lumivane"), "Ctrl+Q", true, commands.quit));
    menus.push_back(std::move(application));

    menus.push_back(Menu{"file", appText("File"), fileMenu(context, commands)});

    Menu edit{"edit", appText("Edit"), {}};
    auto clipboard = [&commands](const char* name) {
        return [paste = commands.pasteboard, name] {
            if (paste)
                paste(name);
        };
    };
    edit.entries.push_back(action("undo", appText("Undo"), "Ctrl+Z", true, clipboard("undo")));
    edit.entries.push_back(action("redo", appText("Redo"), "Ctrl+Shift+Z", true, clipboard("redo")));
    edit.entries.push_back(MenuEntry::separator("separator.clipboard"));
    edit.entries.push_back(action("cut", appText("Cut"), "Ctrl+X", true, clipboard("cut")));
    edit.entries.push_back(action("copy", appText("Copy"), "Ctrl+C", true, clipboard("copy")));
    edit.entries.push_back(action("paste", appText("Paste"), "Ctrl+V", true, clipboard("paste")));
    edit.entries.push_back(action("selectAll", appText("Select All"), "Ctrl+A", true, clipboard("selectAll")));
    edit.entries.push_back(MenuEntry::separator("separator.additions"));
    for (auto& entry : editMenuAdditions(context, commands))
        edit.entries.push_back(std::move(entry));
    menus.push_back(std::move(edit));

    menus.push_back(Menu{"view", appText("View"), viewMenuAdditions(context, commands)});
    menus.push_back(Menu{"note", appText("Note"), noteMenu(context, commands)});
    menus.push_back(Menu{"share", appText("Share"), shareMenu(context, commands)});

    Menu window{"window", appText("Window"), {}};
    window.entries.push_back(action("minimize", appText("Minimize"), "Ctrl+M", true, commands.minimizeWindow));
    window.entries.push_back(action("zoom", appText("Zoom"), "", true, commands.zoomWindow));
    for (auto& entry : windowMenuAdditions(context, commands))
        window.entries.push_back(std::move(entry));
    menus.push_back(std::move(window));

    menus.push_back(Menu{"help", appText("Help"), helpMenuAdditions(context, commands)});
    return menus;
}

std::vector<MenuEntry> trayMenu(const MenuContext& context, const MenuCommands& commands) {
    const auto kind = context.phase.kind();
    const bool canStart =
        !isRecorderBusy(context.phase) && !context.isInstantStartPending && !context.isBeginningRecording;
    std::vector<MenuEntry> entries;
    entries.push_back(action("open", appText("Open Lumivane"), "", true, commands.bringMainWindowForward));
    entries.push_back(MenuEntry::separator("separator.recording"));
    entries.push_back(
        action("newTranscription", appText("New Transcription"), "", canStart, forward(commands, commands.startInstantly)));
    entries.push_back(action("stopAndSave", appText("Stop and Save"), "",
                             kind == RecordingPhase::Case::recording || kind == RecordingPhase::Case::paused ||
                                 kind == RecordingPhase::Case::stopFailed,
                             commands.stopRecording));
    entries.push_back(MenuEntry::separator("separator.settings"));
    entries.push_back(action("settings", appText("Settings…"), "", true, commands.openSettings));
    entries.push_back(action("quit", appText("Quit Lumivane"), "", true, commands.quit));
    return entries;
}

const std::vector<std::string>& desktopReservedShortcuts() {
    static const std::vector<std::string> reserved{
        "Ctrl+Alt+T",     "Ctrl+Alt+Del",  "Ctrl+Alt+L",    "Ctrl+Alt+Left", "Ctrl+Alt+Right", "Ctrl+Alt+Up",
        "Ctrl+Alt+Down",  "Ctrl+Alt+Backspace", "Ctrl+Alt+D", "Ctrl+Alt+Tab", "Alt+Tab",       "Alt+F4",
        "Alt+F2",         "Ctrl+Alt+F1",   "Ctrl+Alt+F2",   "Ctrl+Alt+F3",   "Ctrl+Alt+F7"};
    return reserved;
}

} // namespace AppMenus
} // namespace lumivane
