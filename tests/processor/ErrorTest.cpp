#include "processor/LocalMeetingProcessorError.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(LocalMeetingProcessorError, MismatchNamesBothIdentifiersInUpperCase) {
    const auto expected = Uuid::parse("0a1b2c3d-0000-4000-8000-00000000000a").value();
    const auto found = Uuid::parse("0a1b2c3d-0000-4000-8000-00000000000b").value();
    const auto error = LocalMeetingProcessorError::meetingIdentifierMismatch(expected, found);
    EXPECT_STREQ(error.what(),
                 "The selected meeting id (0A1B2C3D-0000-4000-8000-00000000000A) does not match its stored metadata "
                 "(0A1B2C3D-0000-4000-8000-00000000000B).");
}

TEST(LocalMeetingProcessorError, PathMessagesEndWithTheFullStop) {
    EXPECT_STREQ(LocalMeetingProcessorError::unsafeArtifact("/x/mic.wav").what(),
                 "Lumivane refused a linked or non-regular meeting artifact: /x/mic.wav.");
    EXPECT_STREQ(LocalMeetingProcessorError::artifactsOutsideStore("/elsewhere").what(),
                 "Refusing to process a meeting outside the configured Lumivane library: /elsewhere.");
}

} // namespace
} // namespace lumivane
