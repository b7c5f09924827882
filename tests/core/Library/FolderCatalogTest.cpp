#include "core/Library/FolderOrder.h"
#include "core/Library/MeetingFolderStore.h"
#include "core/Templates/LibraryListPreservation.h"
#include "core/json/JSONReading.h"

#include "platform/defaults/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <unicode/locid.h>
#include <sys/stat.h>

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TestEnvironment;
using testing::writeFile;
using Kind = MeetingFolderStoreError::Kind;

template <typename F>
std::optional<Kind> folderErrorOf(F&& body) {
    try {
        body();
    } catch (const MeetingFolderStoreError& error) {
        return error.kind();
    }
    return std::nullopt;
}

MeetingFolder folder(const std::string& name, std::optional<double> sortIndex = std::nullopt) {
    return MeetingFolder(Uuid::random(), name, Instant::fromSecondsSince1970(1742342460.123456), std::nullopt, std::nullopt, false,
                         sortIndex);
}

TEST(MeetingFolderStore, SavesAndLoadsTheCatalogInTheLibraryForm) {
    TestEnvironment env;
    const auto store = MeetingFolderStore::defaultStore();
    EXPECT_EQ(store.url(), env.libraryRoot() / "folders.json");
    EXPECT_TRUE(store.loadFolders().empty());
    EXPECT_FALSE(fs::exists(store.url()));

    store.saveFolders({});
    EXPECT_EQ(readFile(store.url()), "{\n  \"folders\" : [],\n  \"version\" : 1\n}");

    auto linked = folder("Clients");
    linked.bookmarkData = std::string("\x01\x02\x03", 3);
    linked.linkedFolderDisplayName = "Clients";
    linked.keepOnDevice = true;
    linked.overviewNoteID = Uuid::random();
    const std::vector<MeetingFolder> folders{linked, folder("Team", 2.5)};
    store.saveFolders(folders);
    EXPECT_EQ(store.loadFolders(), folders);
    struct stat info {};
    ASSERT_EQ(::stat(store.url().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    const auto written = parseJSONText(readFile(store.url()));
    EXPECT_EQ(written["folders"][0]["bookmarkData"], "AQID");
    EXPECT_DOUBLE_EQ(written["folders"][0]["createdAt"].get<double>(), 1742342460.123456 - 978307200);
    EXPECT_FALSE(written["folders"][1].contains("keepOnDevice"));
}

TEST(MeetingFolderStore, LenientAndStrictMembers) {
    TestEnvironment env;
    const MeetingFolderStore store(env.root() / "folders.json");
    writeFile(store.url(), R"({"version":1,"folders":[{"id":"6f1c2a7e-0b9d-4c3e-9a51-2d7e8f4b1c60","name":"A","createdAt":1,
        "keepOnDevice":"yes","sortIndex":"x","overviewNoteID":"nope","defaultTemplateID":"  "},
        {"id":"7f1c2a7e-0b9d-4c3e-9a51-2d7e8f4b1c60","name":"B","createdAt":2,"keepOnDevice":null,
        "overviewNoteID":"6f1c2a7e-0b9d-4c3e-9a51-2d7e8f4b1c60","defaultTemplateID":" general "}]})");
    const auto folders = store.loadFolders();
    ASSERT_EQ(folders.size(), 2U);
    EXPECT_TRUE(folders[0].keepOnDevice);
    EXPECT_FALSE(folders[0].sortIndex);
    EXPECT_FALSE(folders[0].overviewNoteID);
    EXPECT_FALSE(folders[0].defaultTemplateID);
    EXPECT_TRUE(folders[1].keepOnDevice);
    EXPECT_EQ(folders[1].defaultTemplateID, "general");

    for (const auto& [text, kind] : std::vector<std::pair<std::string, std::optional<Kind>>>{
             {R"({"version":2,"folders":[]})", Kind::unsupportedCatalogVersion},
             {R"({"version":0,"folders":[]})", Kind::unsupportedCatalogVersion},
             {R"({"folders":[]})", std::nullopt},
             {R"({"version":1,"folders":[{"id":"x","name":"A","createdAt":1}]})", std::nullopt},
             {R"({"version":1,"folders":[{"id":"6f1c2a7e-0b9d-4c3e-9a51-2d7e8f4b1c60","name":"A","createdAt":1,"bookmarkData":"!!"}]})",
              std::nullopt}}) {
        writeFile(store.url(), text);
        if (kind) {
            EXPECT_EQ(folderErrorOf([&] { store.loadFolders(); }), kind) << text;
        } else {
            EXPECT_THROW(store.loadFolders(), JSONDecodingError) << text;
        }
    }
}

TEST(MeetingFolderStore, ValidationRules) {
    const std::string name120 = std::string(119, 'a') + "\xF0\x9F\x98\x80"; // an emoji counts as one
    EXPECT_NO_THROW(MeetingFolderStore::validate({folder(name120)}));
    struct Case {
        std::vector<MeetingFolder> folders;
        Kind kind;
    };
    auto same = folder("A");
    auto halfLinked = folder("Half");
    halfLinked.bookmarkData = "x";
    auto emptyBookmark = folder("Empty");
    emptyBookmark.bookmarkData = "";
    emptyBookmark.linkedFolderDisplayName = "Empty";
    auto bigBookmark = emptyBookmark;
    bigBookmark.bookmarkData = std::string(1024 * 1024 + 1, 'x');
    auto badDisplay = emptyBookmark;
    badDisplay.bookmarkData = "x";
    badDisplay.linkedFolderDisplayName = " Empty";
    const std::vector<Case> cases{
        {{folder(std::string(121, 'a'))}, Kind::invalidFolderName},
        {{folder("")}, Kind::invalidFolderName},
        {{folder(" lead")}, Kind::invalidFolderName},
        {{folder("tab\tinside")}, Kind::invalidFolderName},
        {{folder("Clients"), folder("CLIENTS")}, Kind::duplicateFolderName},
        {{folder("Caf\xC3\xA9"), folder("Cafe\xCC\x81")}, Kind::duplicateFolderName},
        {{same, same}, Kind::duplicateFolderID},
        {{halfLinked}, Kind::incompleteFinderLink},
        {{emptyBookmark}, Kind::invalidBookmarkSize},
        {{bigBookmark}, Kind::invalidBookmarkSize},
        {{badDisplay}, Kind::invalidLinkedFolderDisplayName},
    };
    for (const auto& c : cases) EXPECT_EQ(folderErrorOf([&] { MeetingFolderStore::validate(c.folders); }), c.kind) << c.folders[0].name;
    try {
        MeetingFolderStore::validate({folder("Clients"), folder("CLIENTS")});
    } catch (const MeetingFolderStoreError& error) {
        EXPECT_STREQ(error.what(), "A folder named \u201CCLIENTS\u201D already exists.");
    }
    EXPECT_NO_THROW(MeetingFolderStore::validate({folder("Caf\xC3\xA9"), folder("Cafe")}));
    std::vector<MeetingFolder> many;
    for (int i = 0; i < 10001; ++i) many.push_back(folder(""));
    EXPECT_EQ(folderErrorOf([&] { MeetingFolderStore::validate(many); }), Kind::tooManyFolders);
}

TEST(MeetingFolderStore, RefusesLinksAndOversizedCatalogs) {
    TestEnvironment env;
    const MeetingFolderStore store(env.root() / "lib" / "folders.json");
    writeFile(env.root() / "real.json", R"({"version":1,"folders":[]})");
    fs::create_directories(store.url().parent_path());
    fs::create_symlink(env.root() / "real.json", store.url());
    EXPECT_EQ(folderErrorOf([&] { store.loadFolders(); }), Kind::symbolicLinkCatalog);
    EXPECT_EQ(folderErrorOf([&] { store.saveFolders({}); }), Kind::symbolicLinkCatalog);
    EXPECT_EQ(readFile(env.root() / "real.json"), R"({"version":1,"folders":[]})");
    fs::remove(store.url());
    fs::create_symlink(env.root() / "missing.json", store.url());
    EXPECT_TRUE(store.loadFolders().empty());
    fs::remove(store.url());
    writeFile(store.url(), std::string(16 * 1024 * 1024 + 1, ' '));
    EXPECT_EQ(folderErrorOf([&] { store.loadFolders(); }), Kind::catalogTooLarge);
}

TEST(MeetingFolderStore, KeepsWhatANewerBuildWrote) {
    TestEnvironment env;
    const MeetingFolderStore store(env.root() / "folders.json");
    writeFile(store.url(), "{\n  \"folders\" : [\n    {\n      \"createdAt\" : 1,\n      \"id\" : \"6F1C2A7E-0B9D-4C3E-9A51-2D7E8F4B1C60\",\n"
                           "      \"name\" : \"A\",\n      \"zColor\" : \"#fff\"\n    }\n  ],\n  \"Sync\" : {\"x\" : [1]},\n  \"version\" : 1\n}");
    auto folders = store.loadFolders();
    folders[0].name = "Renamed";
    store.saveFolders(folders);
    EXPECT_EQ(readFile(store.url()), "{\n  \"Sync\" : {\"x\" : [1]},\n  \"folders\" : [\n    {\n      \"createdAt\" : 1,\n"
                                     "      \"id\" : \"6F1C2A7E-0B9D-4C3E-9A51-2D7E8F4B1C60\",\n      \"name\" : \"Renamed\",\n"
                                     "      \"zColor\" : \"#fff\"\n    }\n  ],\n  \"version\" : 1\n}");
    store.saveFolders({});
    EXPECT_EQ(readFile(store.url()).find("zColor"), std::string::npos);
    EXPECT_NE(readFile(store.url()).find("\"Sync\""), std::string::npos);
}

TEST(LibraryListPreservation, CarriesUnreadableEntriesToTheEndAndSplitsArrays) {
    EXPECT_EQ(JSONTopLevelMembers::arrayElements(R"([ 1 , {"a":"]"} ])"), (std::vector<std::string>{"1", R"({"a":"]"})"}));
    EXPECT_EQ(JSONTopLevelMembers::arrayElements("[]"), std::vector<std::string>{});
    EXPECT_EQ(JSONTopLevelMembers::arrayElements("[1,,2,]"), (std::vector<std::string>{"1", "2"}));
    EXPECT_FALSE(JSONTopLevelMembers::arrayElements("[1, 2"));
    EXPECT_FALSE(JSONTopLevelMembers::arrayElements(R"({"a":1})"));

    const LibraryListPreservation templates{"templates", {"version", "templates"}, {"id", "name"},
                                            [](const LibraryListPreservation::Members& entry) {
                                                return std::none_of(entry.begin(), entry.end(), [](const auto& m) { return m.key == "future"; });
                                            }};
    const std::string existing = R"({"version":1,"templates":[{"id":"6F1C2A7E-0B9D-4C3E-9A51-2D7E8F4B1C60","name":"a","x":1},
        {"id":"7F1C2A7E-0B9D-4C3E-9A51-2D7E8F4B1C60","name":"b","future":true}, "bare", {"name":"no id"}]})";
    const std::string encoded = "{\n  \"templates\" : [\n    {\n      \"id\" : \"6F1C2A7E-0B9D-4C3E-9A51-2D7E8F4B1C60\",\n"
                                "      \"name\" : \"A\"\n    }\n  ],\n  \"version\" : 1\n}";
    const auto merged = parseJSONText(templates.preservingUnknownKeys(encoded, existing));
    ASSERT_EQ(merged["templates"].size(), 4U);
    EXPECT_EQ(merged["templates"][0]["x"], 1);
    EXPECT_EQ(merged["templates"][0]["name"], "A");
    EXPECT_EQ(merged["templates"][1]["future"], true);
    EXPECT_EQ(merged["templates"][2], "bare");
    EXPECT_EQ(templates.preservingUnknownKeys(encoded, "{\"templates\" : [zork], \"q\" : 1}"), encoded);
}

TEST(FolderOrder, WorkedExamples) {
    auto a = folder("A");
    auto b = folder("B");
    auto c = folder("C");
    using Edits = std::map<Uuid, double>;
    EXPECT_EQ(FolderOrder::edits({a, b, c}, c.id, 0, FolderSortMode::newest), (Edits{{a.id, 1}, {b.id, 2}, {c.id, 0}}));
    EXPECT_EQ(FolderOrder::edits({a, b, c}, a.id, 3, FolderSortMode::newest), (Edits{{a.id, 4}, {b.id, 2}, {c.id, 3}}));
    a.sortIndex = 1;
    b.sortIndex = 2;
    c.sortIndex = 3;
    EXPECT_EQ(FolderOrder::edits({a, b, c}, c.id, 1, FolderSortMode::manual), (Edits{{c.id, 1.5}}));
    EXPECT_FALSE(FolderOrder::edits({a, b, c}, b.id, 1, FolderSortMode::manual));
    EXPECT_FALSE(FolderOrder::edits({a, b, c}, b.id, 2, FolderSortMode::manual));
    b.sortIndex = 1.0000005;
    EXPECT_EQ(FolderOrder::edits({a, b, c}, c.id, 1, FolderSortMode::manual), (Edits{{b.id, 3}, {c.id, 2}}));

    EXPECT_EQ(FolderOrder::slot(3, -5, 5), 2);
    EXPECT_FALSE(FolderOrder::slot(0, -1, 5));
    EXPECT_FALSE(FolderOrder::slot(4, 1, 5));
    EXPECT_EQ(FolderOrder::slot(1, 1, 5), 3);
    EXPECT_EQ(FolderOrder::reordered({a.id, b.id}, a.id, 99), (std::vector<Uuid>{b.id, a.id}));
    EXPECT_EQ(FolderOrder::reordered({a.id, b.id}, b.id, -4), (std::vector<Uuid>{b.id, a.id}));
    EXPECT_EQ(FolderOrder::applying({{a.id, 9}, {Uuid::random(), 1}}, {a})[0].sortIndex, 9);
    EXPECT_FALSE(FolderOrder::nextSortIndex({}));
    EXPECT_EQ(FolderOrder::nextSortIndex({a, b, folder("x")}), 2.0000005);
}

TEST(FolderOrder, SortsByNewestMeetingThenFinderNameOrder) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    const auto nine = folder("Project 9");
    const auto ten = folder("Project 10");
    auto recent = folder("Zed");
    auto negative = folder("Neg", -5);
    const auto newest = FolderOrder::newestMeetingDates(
        {{recent.id, Instant::fromSecondsSince1970(5)}, {recent.id, Instant::fromSecondsSince1970(9)}, {std::nullopt, Instant{}}});
    EXPECT_EQ(newest.at(recent.id), Instant::fromSecondsSince1970(9));
    auto names = [](const std::vector<MeetingFolder>& folders) {
        std::vector<std::string> out;
        for (const auto& f : folders) out.push_back(f.name);
        return out;
    };
    EXPECT_EQ(names(FolderOrder::sorted({ten, nine, recent}, newest, FolderSortMode::newest)),
              (std::vector<std::string>{"Zed", "Project 9", "Project 10"}));
    EXPECT_EQ(names(FolderOrder::sorted({ten, recent, negative}, newest, FolderSortMode::manual)),
              (std::vector<std::string>{"Neg", "Zed", "Project 10"}));
}

class MapDefaults final : public UserDefaults {
public:
    std::optional<nlohmann::json> value(std::string_view key) const override {
        const auto it = values.find(std::string(key));
        return it == values.end() ? std::nullopt : std::optional<nlohmann::json>(it->second);
    }
    void setValue(std::string_view key, const nlohmann::json& value) override { values[std::string(key)] = value; }
    void remove(std::string_view key) override { values.erase(std::string(key)); }
    std::map<std::string, nlohmann::json> values;
};

TEST(FolderSortMode, StoredUnderItsKey) {
    MapDefaults defaults;
    EXPECT_EQ(FolderSortModes::current(defaults), FolderSortMode::newest);
    FolderSortModes::save(FolderSortMode::manual, defaults);
    EXPECT_EQ(defaults.values.at("folders.sortMode"), "manual");
    EXPECT_EQ(FolderSortModes::current(defaults), FolderSortMode::manual);
    defaults.setString("folders.sortMode", "Manual");
    EXPECT_EQ(FolderSortModes::current(defaults), FolderSortMode::newest);
    EXPECT_EQ(FolderSortModes::title(FolderSortMode::manual), "Keep my order");
}

} // namespace
} // namespace lumivane
