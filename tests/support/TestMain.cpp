#include "support/ChildProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (auto code = lumivane::testing::runChildIfRequested(argc, argv)) return *code;
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
