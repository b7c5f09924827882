#include "app/LumivaneApp/AppMenus.h"

#include "support/TestEnvironment.h"

#include <QKeySequence>
#include <gtest/gtest.h>
#include <map>

namespace lumivane {
namespace {

using testing::TestEnvironment;

const MenuEntry* find(const std::vector<MenuEntry>& entries, const std::string& id) {
    for (const auto& entry : entries) {
        if (entry.id == id)
            return &entry;
        if (const auto* inner = find(entry.children, id))
            return inner;
    }
    return nullptr;
}

std::vector<std::string> ids(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries)
        result.push_back(entry.id);
    return result;
}

std::vector<std::string> enabledIDs(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries)
        if (entry.kind != MenuEntry::Kind::separator && entry.enabled)
            result.push_back(entry.id);
    return result;
}

std::vector<RecordingPhase> allPhases() {
    return {RecordingPhase::idle(),     RecordingPhase::preparing(), RecordingPhase::recording(),
            RecordingPhase::paused(),   RecordingPhase::stopping(),  RecordingPhase::stopFailed("x"),
            RecordingPhase::failed("x")};
}

class AppMenusTest : public ::testing::Test {
protected:
    TestEnvironment environment;
    MenuContext context;
    MenuCommands commands;
    std::vector<std::string> calls;

    MeetingListItem meeting(bool isNote = false) {
        MeetingMetadata metadata(Uuid::random(), "Weekly", Instant::fromSecondsSince1970(1'767'225'600),
                                 Instant::fromSecondsSince1970(1'767'229'200), MeetingStatus::ready,
                                 "general", MeetingCaptureMode::conversation);
        if (isNote)
            metadata.kind = MeetingMetadata::noteKind;
        const auto folder = environment.root() / metadata.id.uuidString();
        std::filesystem::create_directories(folder);
        return MeetingListItem{metadata, MeetingArtifacts(folder)};
    }

    void record(std::function<void()>& slot, const std::string& name) {
        slot = [this, name] {
            calls.push_back(name);
        };
    }
    void recordMeeting(std::function<void(const MeetingListItem&)>& slot, const std::string& name) {
        slot = [this, name](const MeetingListItem& item) {
            calls.push_back(name + " " + item.metadata.title);
        };
    }
};

TEST_F(AppMenusTest, NewTranscriptionAndDetailedSetupFollowTheRecorder) {
    for (const auto& phase : allPhases()) {
        context.phase = phase;
        const auto menu = AppMenus::fileMenu(context, commands);
        const bool expected =
            phase.kind() == RecordingPhase::Case::idle || phase.kind() == RecordingPhase::Case::failed;
        EXPECT_EQ(find(menu, "newTranscription")->enabled, expected) << static_cast<int>(phase.kind());
        EXPECT_EQ(find(menu, "detailedSetup")->enabled, expected);
    }
    context.phase = RecordingPhase::failed("x");
    context.isInstantStartPending = true;
    EXPECT_FALSE(find(AppMenus::fileMenu(context, commands), "newTranscription")->enabled);
    context.isInstantStartPending = false;
    context.isBeginningRecording = true;
    EXPECT_FALSE(find(AppMenus::fileMenu(context, commands), "detailedSetup")->enabled);
}

TEST_F(AppMenusTest, FileMenuEntriesComeAndGoWithTheirConditions) {
    const std::vector<std::string> base{
        "newTranscription", "newNote",        "newCard",       "detailedSetup",
        "templates",        "importOtherApp", "importGranola", "importFinishedNote",
        "exportAll",        "separator",      "revealFiles"};
    EXPECT_EQ(ids(AppMenus::fileMenu(context, commands)), base);
    context.shareCardsOn = true;
    context.holidayCardYear = 2026;
    EXPECT_EQ(ids(AppMenus::fileMenu(context, commands)),
              (std::vector<std::string>{"newTranscription", "newNote", "newCard", "wordCloud", "holidayCard",
                                        "detailedSetup", "templates", "importOtherApp", "importGranola",
                                        "importFinishedNote", "exportAll", "separator", "revealFiles"}));
}

TEST_F(AppMenusTest, ImportFinishedNoteNeedsATranscriptInTheFocusedFolder) {
    context.focusedMeeting = meeting();
    EXPECT_FALSE(find(AppMenus::fileMenu(context, commands), "importFinishedNote")->enabled);
    testing::writeFile(context.focusedMeeting->artifacts.transcript(), "{}");
    EXPECT_TRUE(find(AppMenus::fileMenu(context, commands), "importFinishedNote")->enabled);
    context.phase = RecordingPhase::stopFailed("x");
    EXPECT_FALSE(find(AppMenus::fileMenu(context, commands), "importFinishedNote")->enabled);
    EXPECT_FALSE(find(AppMenus::fileMenu(context, commands), "revealFiles")->enabled);
}

TEST_F(AppMenusTest, CommandsBringTheWindowForwardBeforeCallingTheModel) {
    record(commands.bringMainWindowForward, "forward");
    record(commands.startInstantly, "start");
    record(commands.showDozu, "dozu");
    find(AppMenus::fileMenu(context, commands), "newTranscription")->perform();
    find(AppMenus::windowMenuAdditions(context, commands), "takeFive")->perform();
    // Take five asks for the dozu first.
    EXPECT_EQ(calls, (std::vector<std::string>{"forward", "start", "dozu", "forward"}));
}

TEST_F(AppMenusTest, TakeFiveIsAbsentOnlyWithThePlainStyle) {
    for (const std::string style : {"dozu", "", "sparkly"}) {
        context.dozuStyleRaw = style;
        EXPECT_EQ(ids(AppMenus::windowMenuAdditions(context, commands)),
                  (std::vector<std::string>{"separator.takeFive", "takeFive"}))
            << style;
    }
    context.dozuStyleRaw = "plain";
    EXPECT_TRUE(AppMenus::windowMenuAdditions(context, commands).empty());
    context.voiceEnabled = true;
    EXPECT_EQ(ids(AppMenus::windowMenuAdditions(context, commands)),
              (std::vector<std::string>{"voiceHistory"}));
}

TEST_F(AppMenusTest, HelpMenuEndsWithRecentMessagesWithoutReleaseNotes) {
    EXPECT_EQ(ids(AppMenus::helpMenuAdditions(context, commands)).back(), "recentMessages");
    context.hasReleaseNotes = true;
    const auto help = AppMenus::helpMenuAdditions(context, commands);
    EXPECT_EQ(help.back().id, "whatsNew");
    EXPECT_EQ(help.back().title, "What’s New");
}

TEST_F(AppMenusTest, NoteMenuByPhase) {
    context.focusedMeeting = meeting();
    struct Case {
        RecordingPhase phase;
        std::vector<std::string> enabled;
    };
    const std::vector<Case> cases{
        {RecordingPhase::stopFailed("x"), {"stopAndSave"}},
        {RecordingPhase::paused(), {"markMoment", "stopAndSave"}},
        {RecordingPhase::recording(), {"markMoment", "insertTimestamp", "stopAndSave"}},
        {RecordingPhase::failed("x"), {"applyPlaybook", "moveToFolder", "pin", "rename", "delete"}},
        {RecordingPhase::idle(), {"applyPlaybook", "moveToFolder", "pin", "rename", "delete"}},
    };
    for (const auto& c : cases) {
        context.phase = c.phase;
        EXPECT_EQ(enabledIDs(AppMenus::noteMenu(context, commands)), c.enabled)
            << static_cast<int>(c.phase.kind());
    }
}

TEST_F(AppMenusTest, EditNoteIgnoresTheRecorder) {
    context.focusedMeeting = meeting();
    context.phase = RecordingPhase::recording();
    context.canEditWrittenNote = true;
    EXPECT_FALSE(find(AppMenus::noteMenu(context, commands), "editNote")->enabled);
    context.hasWrittenNote = true;
    EXPECT_TRUE(find(AppMenus::noteMenu(context, commands), "editNote")->enabled);
}

TEST_F(AppMenusTest, WithoutAFocusedMeetingImproveWaitsAndPinReadsPin) {
    const auto menu = AppMenus::noteMenu(context, commands);
    EXPECT_FALSE(find(menu, "improve")->enabled);
    EXPECT_EQ(find(menu, "improve")->toolTip, "Available once the transcript is ready");
    EXPECT_EQ(find(menu, "pin")->title, "Pin");
    context.focusedMeeting = meeting();
    context.focusedMeeting->metadata.pinnedAt = Instant::fromSecondsSince1970(1);
    EXPECT_EQ(find(AppMenus::noteMenu(context, commands), "pin")->title, "Unpin");
}

TEST_F(AppMenusTest, ImproveRulesInOrder) {
    struct Case {
        bool canImprove;
        bool onDeviceOnly;
        std::optional<bool> ownKeyAllowed;
        std::string mode;
        std::set<std::string> keys;
        bool enabled;
        std::string toolTip;
    };
    const std::string ready = "Improve";
    const std::string waiting = "Available once the transcript is ready";
    const std::vector<Case> cases{
        {false, false, std::nullopt, "apiKey", {"openai"}, false, waiting},
        {true, true, std::nullopt, "apiKey", {"openai"}, false, ready},
        {true, false, false, "apiKey", {"openai"}, false, ready},
        {true, false, true, "apiKey", {"openai"}, true, ready},
        {true, false, std::nullopt, "onDevice", {"openai"}, false, ready},
        {true, false, std::nullopt, "bogus", {"openai"}, false, ready},
        {true, false, std::nullopt, "apiKey", {}, false, ready},
        {true, false, std::nullopt, "apiKey", {"custom"}, true, ready},
        {true, false, std::nullopt, "apiKey", {"somebody"}, false, ready},
    };
    context.focusedMeeting = meeting();
    for (const auto& c : cases) {
        context.canImproveNow = c.canImprove;
        context.onDeviceOnly = c.onDeviceOnly;
        context.ownKeyAIAllowed = c.ownKeyAllowed;
        context.noteWritingModeRaw = c.mode;
        context.providersWithKeys = c.keys;
        const auto menu = AppMenus::noteMenu(context, commands);
        const auto* improve = find(menu, "improve");
        EXPECT_EQ(improve->enabled, c.enabled) << c.mode;
        EXPECT_EQ(improve->toolTip, c.toolTip);
    }
}

TEST_F(AppMenusTest, MoveToFolderListsFoldersBetweenSeparators) {
    context.focusedMeeting = meeting();
    const auto emptyMenu = AppMenus::noteMenu(context, commands);
    const auto* empty = find(emptyMenu, "moveToFolder");
    EXPECT_EQ(ids(empty->children),
              (std::vector<std::string>{"unfiled", "separator.newFolder", "newFolder"}));

    MeetingFolder clients{Uuid::random(), "Clients", Instant::fromSecondsSince1970(0)};
    MeetingFolder team{Uuid::random(), "Team", Instant::fromSecondsSince1970(0)};
    context.folders = {clients, team};
    std::vector<std::optional<Uuid>> assigned;
    commands.focusedMeeting = [this] {
        return context.focusedMeeting;
    };
    commands.assignMeeting = [&](const MeetingListItem&, std::optional<Uuid> folder) {
        assigned.push_back(folder);
    };
    const auto menu = AppMenus::noteMenu(context, commands);
    const auto* move = find(menu, "moveToFolder");
    ASSERT_EQ(move->children.size(), 6u);
    EXPECT_EQ(move->children[2].title, "Clients");
    EXPECT_EQ(move->children[3].title, "Team");
    move->children[3].perform();
    move->children[0].perform();
    EXPECT_EQ(assigned, (std::vector<std::optional<Uuid>>{team.id, std::nullopt}));
}

TEST_F(AppMenusTest, MeetingCommandsLookTheFocusedMeetingUpWhenTheyRun) {
    context.focusedMeeting = meeting();
    std::optional<MeetingListItem> focusedNow;
    commands.focusedMeeting = [&] {
        return focusedNow;
    };
    recordMeeting(commands.deleteMeeting, "delete");
    recordMeeting(commands.exportNote, "export");
    const auto note = AppMenus::noteMenu(context, commands);
    const auto share = AppMenus::shareMenu(context, commands);
    find(note, "delete")->perform();
    find(share, "saveMarkdown")->perform();
    EXPECT_TRUE(calls.empty());
    focusedNow = meeting();
    focusedNow->metadata.title = "Retro";
    find(note, "delete")->perform();
    find(share, "saveMarkdown")->perform();
    EXPECT_EQ(calls, (std::vector<std::string>{"delete Retro", "export Retro"}));
}

TEST_F(AppMenusTest, PinActsOnTheModelsSelectedMeeting) {
    context.focusedMeeting = meeting();
    std::optional<MeetingListItem> selected;
    commands.selectedMeeting = [&] {
        return selected;
    };
    recordMeeting(commands.togglePin, "pin");
    const auto menu = AppMenus::noteMenu(context, commands);
    const auto* pin = find(menu, "pin");
    EXPECT_TRUE(pin->enabled);
    pin->perform();
    EXPECT_TRUE(calls.empty());
    selected = meeting();
    pin->perform();
    EXPECT_EQ(calls, (std::vector<std::string>{"pin Weekly"}));
}

TEST_F(AppMenusTest, ShareMenuFollowsTheFocusedMeetingAndTheRecorder) {
    const std::vector<std::string> all{"copyNote",      "copyForSlack",       "saveMarkdown", "saveAsFile",
                                       "saveSubtitles", "saveToLinkedFolder", "sendToNotes",  "emailThis",
                                       "shareLink",     "shareablePage"};
    EXPECT_EQ(ids(AppMenus::shareMenu(context, commands)), all);
    EXPECT_TRUE(enabledIDs(AppMenus::shareMenu(context, commands)).empty());

    context.focusedMeeting = meeting();
    context.canSaveToFinderFolder = true;
    for (const auto& phase : allPhases()) {
        context.phase = phase;
        const bool busy = isRecorderBusy(phase);
        EXPECT_EQ(enabledIDs(AppMenus::shareMenu(context, commands)).size(), busy ? 0u : 10u)
            << static_cast<int>(phase.kind());
    }
    context.phase = RecordingPhase::idle();
    context.focusedMeeting = meeting(true);
    auto enabled = enabledIDs(AppMenus::shareMenu(context, commands));
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), "saveSubtitles"), 0);
    EXPECT_EQ(enabled.size(), 9u);
    context.focusedMeeting = meeting();
    context.canSaveToFinderFolder = false;
    enabled = enabledIDs(AppMenus::shareMenu(context, commands));
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), "saveToLinkedFolder"), 0);
    EXPECT_EQ(enabled.size(), 9u);
}

TEST_F(AppMenusTest, ViewMenuChecksTheLenientAppearanceAndTheDozuStyle) {
    auto checked = [&](const std::string& submenu) {
        std::vector<std::string> result;
        const auto view = AppMenus::viewMenuAdditions(context, commands);
        for (const auto& entry : find(view, submenu)->children)
            if (entry.checked.value_or(false))
                result.push_back(entry.id);
        return result;
    };
    const std::vector<std::pair<std::string, std::string>> appearances{{"system", "appearance.system"},
                                                                       {"light", "appearance.light"},
                                                                       {"dark", "appearance.dark"},
                                                                       {"sea", "appearance.dark"},
                                                                       {"purple", "appearance.system"}};
    for (const auto& [stored, expected] : appearances) {
        context.appearanceRaw = stored;
        EXPECT_EQ(checked("appearance"), (std::vector<std::string>{expected})) << stored;
    }
    context.dozuStyleRaw = "plain";
    EXPECT_EQ(checked("dozuStyle"), (std::vector<std::string>{"dozuStyle.plain"}));
    EXPECT_FALSE(find(AppMenus::viewMenuAdditions(context, commands), "dozuPicture")->enabled);
    context.dozuStyleRaw = "sparkly";
    EXPECT_TRUE(checked("dozuStyle").empty());
    EXPECT_TRUE(find(AppMenus::viewMenuAdditions(context, commands), "dozuPicture")->enabled);
    const auto view = AppMenus::viewMenuAdditions(context, commands);
    const auto* deep = find(find(view, "appearance")->children, "appearance.dark");
    EXPECT_EQ(deep->title, "Deep");
}

TEST_F(AppMenusTest, ViewMenuTitlesAndEnablement) {
    context.menuCollapsed = true;
    EXPECT_EQ(find(AppMenus::viewMenuAdditions(context, commands), "toggleMenu")->title, "Show Menu");
    context.menuCollapsed = false;
    EXPECT_EQ(find(AppMenus::viewMenuAdditions(context, commands), "toggleMenu")->title, "Hide Menu");

    context.canGoBack = context.canGoForward = true;
    context.onboardingShowing = true;
    auto view = AppMenus::viewMenuAdditions(context, commands);
    EXPECT_FALSE(find(view, "back")->enabled);
    EXPECT_FALSE(find(view, "forward")->enabled);

    context.showsLiveWorkspace = true;
    context.liveMeetingSurface = LiveMeetingSurface::dozu;
    view = AppMenus::viewMenuAdditions(context, commands);
    EXPECT_EQ(find(view, "liveSurface")->title, "Show Notes");
    EXPECT_TRUE(find(view, "liveSurface")->enabled);
    context.dozuStyleRaw = "plain";
    EXPECT_FALSE(find(AppMenus::viewMenuAdditions(context, commands), "liveSurface")->enabled);

    EXPECT_EQ(find(view, "dozuMap"), nullptr);
    context.dozuMapOn = true;
    EXPECT_NE(find(AppMenus::viewMenuAdditions(context, commands), "dozuMap"), nullptr);

    EXPECT_FALSE(find(view, "notePane")->enabled);
    context.focusedMeeting = meeting();
    EXPECT_TRUE(find(AppMenus::viewMenuAdditions(context, commands), "notePane")->enabled);
    context.phase = RecordingPhase::paused();
    EXPECT_FALSE(find(AppMenus::viewMenuAdditions(context, commands), "transcriptPane")->enabled);
    EXPECT_FALSE(find(AppMenus::viewMenuAdditions(context, commands), "search")->enabled);
}

TEST_F(AppMenusTest, SearchOpensThePaletteOrTheDozuJump) {
    bool busy = false, onMap = false, palette = false;
    record(commands.bringMainWindowForward, "forward");
    record(commands.requestDozuJump, "jump");
    commands.recorderIsBusy = [&] {
        return busy;
    };
    commands.isDozuMapOnScreen = [&] {
        return onMap;
    };
    commands.isCommandPaletteVisible = [&] {
        return palette;
    };
    commands.setCommandPaletteVisible = [&](bool visible) {
        palette = visible;
        calls.push_back(visible ? "palette on" : "palette off");
    };
    const auto search = *find(AppMenus::viewMenuAdditions(context, commands), "search");
    search.perform();
    search.perform();
    onMap = true;
    search.perform();
    palette = true;
    search.perform();
    busy = true;
    search.perform();
    EXPECT_EQ(calls,
              (std::vector<std::string>{"forward", "palette on", "palette off", "jump", "palette off"}));
}

TEST_F(AppMenusTest, LiveSurfaceSwitchDoesNothingWhileTheAppLooksPlain) {
    bool plain = true;
    std::vector<LiveMeetingSurface> set;
    commands.looksPlain = [&] {
        return plain;
    };
    commands.setLiveMeetingSurface = [&](LiveMeetingSurface surface) {
        set.push_back(surface);
    };
    context.showsLiveWorkspace = true;
    const auto entry = *find(AppMenus::viewMenuAdditions(context, commands), "liveSurface");
    entry.perform();
    plain = false;
    entry.perform();
    EXPECT_EQ(set, (std::vector<LiveMeetingSurface>{LiveMeetingSurface::dozu}));
}

TEST_F(AppMenusTest, EditMenuShowsTheTeachingEntryAndEditFeatureCommands) {
    EXPECT_EQ(ids(AppMenus::editMenuAdditions(context, commands)), (std::vector<std::string>{"teachWord"}));
    context.editFeatureCommands = {{"voice.start", "Start Voice", FeatureMenuPlace::edit,
                                    FeatureShortcut{"d", true, true, false, false}, "voice"},
                                   {"other", "Elsewhere", FeatureMenuPlace::view, std::nullopt, "x"}};
    const auto edit = AppMenus::editMenuAdditions(context, commands);
    ASSERT_EQ(edit.size(), 2u);
    EXPECT_EQ(edit[1].title, "Start Voice");
    EXPECT_EQ(edit[1].shortcut, "Ctrl+Alt+D");
}

TEST_F(AppMenusTest, TrayMenuOffersTheMainCommands) {
    EXPECT_EQ(ids(AppMenus::trayMenu(context, commands)),
              (std::vector<std::string>{"open", "separator.recording", "newTranscription", "stopAndSave",
                                        "separator.settings", "settings", "quit"}));
    context.phase = RecordingPhase::recording();
    EXPECT_EQ(enabledIDs(AppMenus::trayMenu(context, commands)),
              (std::vector<std::string>{"open", "stopAndSave", "settings", "quit"}));
}

void collectShortcuts(const std::vector<MenuEntry>& entries, std::map<std::string, std::string>& byKey,
                      std::vector<std::string>& clashes) {
    for (const auto& entry : entries) {
        collectShortcuts(entry.children, byKey, clashes);
        if (entry.shortcut.empty())
            continue;
        const auto key = QKeySequence(QString::fromStdString(entry.shortcut), QKeySequence::PortableText)
                             .toString(QKeySequence::PortableText)
                             .toStdString();
        ASSERT_FALSE(key.empty()) << entry.shortcut;
        if (!byKey.emplace(key, entry.id).second)
            clashes.push_back(key + ": " + byKey[key] + " and " + entry.id);
    }
}

TEST_F(AppMenusTest, ShortcutsAreUniqueAndLeaveTheDesktopsKeysAlone) {
    context.dozuMapOn = true;
    context.hasReleaseNotes = true;
    std::map<std::string, std::string> byKey;
    std::vector<std::string> clashes;
    for (const auto& menu : AppMenus::menuBar(context, commands))
        collectShortcuts(menu.entries, byKey, clashes);
    EXPECT_TRUE(clashes.empty()) << clashes.front();
    for (const auto& reserved : AppMenus::desktopReservedShortcuts()) {
        const auto key =
            QKeySequence(QString::fromStdString(reserved)).toString(QKeySequence::PortableText).toStdString();
        EXPECT_EQ(byKey.count(key), 0u) << reserved << " is used by " << byKey[key];
    }
    // Command is Ctrl, Option is Alt.
    const std::vector<std::pair<std::string, std::string>> mapped{
        {"Ctrl+N", "newTranscription"},
        {"Ctrl+Alt+N", "newNote"},
        {"Ctrl+Alt+Shift+N", "detailedSetup"},
        {"Ctrl+E", "improve"},
        {"Ctrl+Shift+P", "pin"},
        {"Ctrl+Alt+E", "editNote"},
        {"Ctrl+Shift+M", "markMoment"},
        {"Ctrl+Alt+.", "stopAndSave"},
        {"Ctrl+S", "saveMarkdown"},
        {"Ctrl+1", "notePane"},
        {"Ctrl+[", "back"},
        {"Ctrl+K", "search"},
        {"Ctrl+Alt+5", "takeFive"},
        {"Ctrl+Shift+T", "insertTimestamp"},
        {"Ctrl+Alt+S", "toggleMenu"},
    };
    for (const auto& [shortcut, id] : mapped) {
        const auto key =
            QKeySequence(QString::fromStdString(shortcut)).toString(QKeySequence::PortableText).toStdString();
        EXPECT_EQ(byKey[key], id) << shortcut;
    }
}

TEST_F(AppMenusTest, MenuBarOrder) {
    std::vector<std::string> titles;
    for (const auto& menu : AppMenus::menuBar(context, commands))
        titles.push_back(menu.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Lumivane", "File", "Edit", "View", "Note", "Share", "Window",
                                                "Help"}));
}

} // namespace
} // namespace lumivane
