#include "StorageTestSupport.h"

#include <thread>

namespace lumivane::testing {
namespace {

using ConcurrencyTest = IndexTest;

// Calls from several threads at once run one at a time: every write lands whole and reads see
// only whole states.
TEST_F(ConcurrencyTest, CallsFromManyThreadsAreSerialised) {
    const Uuid id = storedMeeting();
    constexpr int writers = 4;
    constexpr int rounds = 25;
    std::vector<std::thread> threads;
    std::atomic<int> torn{0};
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            for (int r = 0; r < rounds; ++r) {
                std::vector<RawNote> lines;
                for (int k = 0; k < 5; ++k) lines.push_back(RawNote{k, "writer" + std::to_string(w), true});
                database->replaceRawNotes(lines, id);
                const auto read = database->loadRawNotes(id);
                // A reader never sees lines of two writers mixed.
                if (!read || read->size() != 5 ||
                    std::any_of(read->begin(), read->end(), [&](const RawNote& n) { return n.text != read->front().text; })) {
                    ++torn;
                }
            }
        });
    }
    threads.emplace_back([&] {
        for (int r = 0; r < rounds; ++r) database->search("writer", 10);
    });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(database->loadRawNotes(id)->size(), 5u);
}

TEST_F(ConcurrencyTest, AnObserverMayReadTheDatabaseFromItsCallback) {
    const Uuid id = storedMeeting();
    std::int64_t seen = -1;
    database->addHubItemsObserver([&] { seen = database->openTodoCount({id}); });
    database->replaceTodos({storage::TodoItemValues{0, 0, "call back", std::nullopt}}, HubItemSource::own, id);
    EXPECT_EQ(seen, 1);
}

} // namespace
} // namespace lumivane::testing
