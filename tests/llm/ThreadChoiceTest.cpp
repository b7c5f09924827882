#include "ThreadChoice.h"

#include <gtest/gtest.h>

namespace lumivane::llm {
namespace {

TEST(ThreadChoice, FollowsTheCoresWhenTheCallerLeavesItOpen)
{
    struct Case {
        int32_t requested;
        unsigned cores;
        int32_t expected;
    };
    const Case cases[] = {{0, 0, 4},  {0, 3, 2},  {0, 4, 2},   {0, 10, 5},
                          {0, 16, 8}, {0, 64, 8}, {-3, 10, 5}, {6, 64, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(chooseThreadCount(c.requested, c.cores), c.expected)
            << "requested " << c.requested << ", cores " << c.cores;
    }
}

TEST(ThreadChoice, BatchDefaultsTo512AndTheMicroBatchIsCapped)
{
    EXPECT_EQ(chooseBatch(0), 512);
    EXPECT_EQ(chooseBatch(-5), 512);
    EXPECT_EQ(chooseMicroBatch(chooseBatch(0)), 512);
    EXPECT_EQ(chooseMicroBatch(chooseBatch(100)), 100);
    EXPECT_EQ(chooseMicroBatch(chooseBatch(2048)), 512);
}

} // namespace
} // namespace lumivane::llm
