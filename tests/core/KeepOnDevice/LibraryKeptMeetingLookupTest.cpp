#include "KeepOnDeviceTestSupport.h"

#include "core/KeepOnDevice/LibraryKeptMeetingLookup.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using testing::meetingID;
using testing::writeFile;

class LibraryKeptMeetingLookupTest : public ::testing::Test {
protected:
    std::filesystem::path meeting(const Uuid& id, const std::string& extra, const std::string& name = "") {
        const auto folder = root / (name.empty() ? "20250301-093000-" + id.lowercased() : name);
        writeFile(folder / "meeting.json", R"({"id":")" + id.uuidString() +
                                               R"(","title":"T","startedAt":"2025-03-01T09:30:00Z","status":"ready",)"
                                               R"("templateID":"general","captureMode":"conversation")" + extra + "}");
        return folder;
    }

    testing::TestEnvironment environment;
    std::filesystem::path root = environment.libraryRoot() / "Meetings";
    ArtifactStore store{root};
};

TEST_F(LibraryKeptMeetingLookupTest, AnswersFromDiskAndFailsClosed) {
    const auto plain = meetingID(1), kept = meetingID(2), sealed = meetingID(3), odd = meetingID(4);
    meeting(plain, "");
    meeting(kept, R"(,"keepOnDevice":true)");
    meeting(sealed, R"(,"requires":["sealed-folder/1"])");
    meeting(odd, R"(,"requires":"sealed-folder/1")");
    const LibraryKeptMeetingLookup lookup(store);
    EXPECT_FALSE(lookup.isKeptOrUnreadable(plain));
    EXPECT_FALSE(lookup.isProtectedOrUnreadable(plain));
    EXPECT_TRUE(lookup.isKeptOrUnreadable(kept));
    EXPECT_TRUE(lookup.isProtectedOrUnreadable(sealed));
    EXPECT_TRUE(lookup.isProtectedOrUnreadable(odd));
    EXPECT_TRUE(lookup.isKeptOrUnreadable(meetingID(99)));
    EXPECT_THROW(lookup.isKeptOnDevice(meetingID(99)), KeptMeetingLookupError);
}

TEST_F(LibraryKeptMeetingLookupTest, HintsAndLinks) {
    const auto wanted = meetingID(1), other = meetingID(2);
    meeting(wanted, R"(,"keepOnDevice":true)");
    const auto otherFolder = meeting(other, "");
    // A hint naming another meeting's folder: the scan still finds the meeting.
    const LibraryKeptMeetingLookup wrongHint(store, [&](const Uuid&) { return otherFolder; });
    EXPECT_TRUE(wrongHint.isKeptOnDevice(wanted));
    // A hint naming a folder whose record is damaged fails the question.
    const auto damaged = root / "damaged";
    writeFile(damaged / "meeting.json", "{not json");
    const LibraryKeptMeetingLookup damagedHint(store, [&](const Uuid&) { return damaged; });
    EXPECT_THROW(damagedHint.isKeptOnDevice(other), std::exception);
    EXPECT_TRUE(damagedHint.isKeptOrUnreadable(other));
    // A meeting whose folder is a symbolic link is never read.
    const auto linked = meetingID(5);
    const auto real = environment.root() / "outside";
    writeFile(real / "meeting.json", R"({"id":")" + linked.uuidString() + R"(","title":"T","startedAt":"2025-03-01T09:30:00Z","status":"ready","templateID":"general","captureMode":"conversation"})");
    std::filesystem::create_directory_symlink(real, root / "linked");
    const LibraryKeptMeetingLookup lookup(store);
    EXPECT_TRUE(lookup.isKeptOrUnreadable(linked));
    EXPECT_TRUE(lookup.isProtectedOrUnreadable(linked));
}

} // namespace
} // namespace lumivane
