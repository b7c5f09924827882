#include "core/Notes/NoteCursorMemory.h"
#include "core/Notes/NoteDocumentStore.h"
#include "core/concurrency/FakeClock.h"
#include "core/concurrency/ManualMainExecutor.h"
#include "core/concurrency/NotificationCenter.h"
#include "platform/defaults/UserDefaults.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace lumivane {
namespace {

class CountingDefaults final : public UserDefaults {
public:
    std::optional<nlohmann::json> value(std::string_view key) const override
    {
        const auto found = values.find(std::string(key));
        return found == values.end() ? std::nullopt : std::optional(found->second);
    }
    void setValue(std::string_view key, const nlohmann::json& value) override
    {
        ++writes;
        values[std::string(key)] = value;
    }
    void remove(std::string_view key) override { values.erase(std::string(key)); }

    std::map<std::string, nlohmann::json> values;
    int writes = 0;
};

Uuid numbered(int n)
{
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return *Uuid::parse(text);
}

TEST(NoteCursorMemory, LoadsWellFormedEntriesAndSkipsTheRest)
{
    CountingDefaults defaults;
    defaults.values[std::string(NoteCursorMemory::key)] = nlohmann::json( {{numbered(1).uuidString(), {4, 2}},
                                                    {numbered(2).uuidString(), {-3, 7, 9}},
                                                    {"not-an-id", {1, 1}},
                                                    {numbered(3).uuidString(), nlohmann::json::array({5})}});
    NoteCursorMemory memory(&defaults);
    EXPECT_EQ(memory.selection(numbered(1)), (NoteTextRange{4, 2}));
    EXPECT_EQ(memory.selection(numbered(2)), (NoteTextRange{0, 7}));
    EXPECT_EQ(memory.selection(numbered(3)), std::nullopt);

    defaults.values[std::string(NoteCursorMemory::key)] = nlohmann::json( {{numbered(1).uuidString(), {4, "2"}}});
    EXPECT_EQ(NoteCursorMemory(&defaults).selection(numbered(1)), std::nullopt) << "a wrong shape loads nothing";
}

TEST(NoteCursorMemory, RemembersOnceAndPrunesTheIdsThatSortFirst)
{
    CountingDefaults defaults;
    NoteCursorMemory memory(&defaults);
    memory.remember({3, 0}, numbered(500));
    memory.remember({3, 0}, numbered(500));
    EXPECT_EQ(defaults.writes, 1);
    EXPECT_EQ(NoteCursorMemory(&defaults).selection(numbered(500)), (NoteTextRange{3, 0}));

    for (int n = 1; n < 200; ++n) {
        memory.remember({n, 0}, numbered(100 + n));
    }
    EXPECT_EQ(defaults.value(NoteCursorMemory::key)->size(), 200u);
    memory.remember({1, 1}, numbered(900));
    auto stored = *defaults.value(NoteCursorMemory::key);
    EXPECT_EQ(stored.size(), 200u);
    EXPECT_FALSE(stored.contains(numbered(101).uuidString())) << "the id sorting first goes";

    memory.remember({1, 1}, numbered(1)); // sorts first itself: kept, so 201 stay
    stored = *defaults.value(NoteCursorMemory::key);
    EXPECT_EQ(stored.size(), 201u);
    EXPECT_TRUE(stored.contains(numbered(1).uuidString()));
    EXPECT_EQ(memory.selection(numbered(101)), (NoteTextRange{1, 0})) << "this run's memory is never pruned";
}

TEST(NoteDocumentStore, FlushMomentsSaveEveryDocumentAndRememberItsSelection)
{
    testing::TestEnvironment env;
    ManualMainExecutor main;
    FakeClock clock;
    NotificationCenter center(main);
    CountingDefaults defaults;
    const auto note = env.libraryRoot() / "n" / "raw-notes.md";
    std::filesystem::create_directories(note.parent_path());

    NoteDocumentStore::Options options;
    options.disk = NoteDocumentDisk::plainFiles("1a2b3c4d");
    options.cursorMemory = std::make_shared<NoteCursorMemory>(&defaults);
    options.flushMoments = {"willResignActive"};
    options.center = &center;
    auto store = NoteDocumentStore::make(std::move(options), main, clock);
    const auto id = numbered(7);
    const auto document = store->document(id, note);
    document->editorDidChange("typed", std::nullopt);
    document->selection = NoteTextRange{5, 0};

    center.post("somethingElse");
    EXPECT_FALSE(std::filesystem::exists(note));
    std::thread([&] { center.post("willResignActive"); }).join();
    ASSERT_TRUE(main.runUntil([&] { return std::filesystem::exists(note); }, std::chrono::seconds(5)));
    EXPECT_EQ(testing::readFile(note), "typed");
    EXPECT_EQ(NoteCursorMemory(&defaults).selection(id), (NoteTextRange{5, 0}));

    // A new document of the same note starts at the remembered place.
    EXPECT_TRUE(store->drop(*document));
    EXPECT_EQ(store->document(id, note)->selection, (NoteTextRange{5, 0}));

    store.reset();
    center.post("willResignActive"); // the store is gone: nobody is told
}

} // namespace
} // namespace lumivane
