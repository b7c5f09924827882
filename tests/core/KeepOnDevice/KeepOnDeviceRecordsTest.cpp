#include "KeepOnDeviceTestSupport.h"

#include "core/KeepOnDevice/KeepOnDeviceWords.h"
#include "core/KeepOnDevice/MCPKeptMeetingsSetting.h"
#include "core/KeepOnDevice/NoteWritingToolsSource.h"
#include "core/KeepOnDevice/NoteWrittenWhere.h"
#include "core/base/AtomicFile.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace lumivane {
namespace {

using testing::TestEnvironment;
using testing::writeFile;

TEST(KeepOnDeviceWordsTest, WordsForEachDevice) {
    EXPECT_EQ(KeepOnDeviceWords::kept(0, KeepDevice::mac), "This meeting is kept on this computer.");
    EXPECT_EQ(KeepOnDeviceWords::kept(2, KeepDevice::iPhone), "These meetings are kept on this phone.");
    EXPECT_FALSE(KeepOnDeviceWords::keptOut(0, KeepDevice::mac));
    EXPECT_EQ(KeepOnDeviceWords::keepAllQuestion(4, "Clients", KeepDevice::mac),
              "Also keep the 4 meetings already in Clients on this computer?");
    EXPECT_EQ(KeepOnDeviceWords::writtenEarlier(std::nullopt, KeepDevice::mac, {}),
              "Written with your key. From now on this meeting stays on this computer.");
    // 5 March 23:30 UTC is already 6 March in Tokyo: the calendar's zone decides the day.
    const Instant late = Instant::fromSecondsSince1970(1741217400);
    EXPECT_EQ(KeepOnDeviceWords::writtenEarlier(late, KeepDevice::iPhone, {"UTC", "en_US"}),
              "Written with your key on Mar 5. From now on this meeting stays on this phone.");
    EXPECT_EQ(KeepOnDeviceWords::writtenEarlier(late, KeepDevice::iPhone, {"Asia/Tokyo", "en_US"}),
              "Written with your key on Mar 6. From now on this meeting stays on this phone.");
    EXPECT_EQ(KeepOnDeviceWords::menuLines(KeepDevice::mac, false, true, true, std::nullopt, true, {"a", "b"}, {}).size(),
              6u);
    EXPECT_EQ(KeepOnDeviceWords::menuLines(KeepDevice::mac, false, false, true, std::nullopt, false, {"a"}, {}),
              std::vector<std::string>{KeepOnDeviceWords::explanation(false, KeepDevice::mac)});
    EXPECT_FALSE(keep_device::fromRaw("Mac"));
    EXPECT_EQ(keep_device::fromRaw("iPhone"), KeepDevice::iPhone);
}

TEST(KeepOnDeviceValueTest, ReadsTheFlagFromTheBytes) {
    const auto id = testing::meetingID(1);
    const std::pair<std::string, bool> cases[] = {
        {R"({"keepOnDevice": true})", true},  {R"({"keepOnDevice": false})", false},
        {R"({"keepOnDevice": 0})", true},     {R"({"keepOnDevice": null})", true},
        {"{}", false},                        {"[true]", false},
        {"not json", false},                  {R"({"id": 5, "keepOnDevice": true})", true},
        {R"({"id": ")" + testing::meetingID(2).uuidString() + R"(", "keepOnDevice": true})", false},
        {R"({"id": ")" + id.lowercased() + R"(", "keepOnDevice": true})", true},
    };
    for (const auto& [json, kept] : cases) EXPECT_EQ(KeepOnDeviceValue::isKept(json, id), kept) << json;
}

TEST(MCPKeptMeetingsSettingTest, FailsClosed) {
    TestEnvironment environment;
    const auto file = MCPKeptMeetingsSetting::url(environment.libraryRoot());
    EXPECT_FALSE(MCPKeptMeetingsSetting::readsKeptMeetings(file));
    const std::pair<std::string, bool> cases[] = {
        {R"({"readsKeptMeetings": true, "version": 1})", true},  {R"({"readsKeptMeetings": true, "version": 2})", false},
        {R"({"readsKeptMeetings": true})", false},               {R"({"readsKeptMeetings": 1, "version": 1})", false},
        {R"({"readsKeptMeetings": true, "version": 1.0})", true},
        {R"({"readsKeptMeetings": true, "version": 1})" + std::string(4097, ' '), false},
    };
    for (const auto& [text, allowed] : cases) {
        writeFile(file, text);
        EXPECT_EQ(MCPKeptMeetingsSetting::readsKeptMeetings(file), allowed) << text;
    }

    std::filesystem::remove(file);
    MCPKeptMeetingsSetting::write(true, file);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(MCPKeptMeetingsSetting::readsKeptMeetings(file));
    EXPECT_EQ(testing::readFile(file), "{\n  \"readsKeptMeetings\" : true,\n  \"version\" : 1\n}");

    const auto target = environment.root() / "elsewhere.json";
    std::filesystem::rename(file, target);
    std::filesystem::create_symlink(target, file);
    EXPECT_FALSE(MCPKeptMeetingsSetting::readsKeptMeetings(file));
    EXPECT_THROW(MCPKeptMeetingsSetting::write(false, file), FileError);
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_TRUE(MCPKeptMeetingsSetting::readsKeptMeetings(target));
}

TEST(NoteWritingToolsTest, FactsFromTheRecordFailClosed) {
    TestEnvironment environment;
    using Facts = NoteWritingToolsSource::Facts;
    const std::pair<std::string, Facts> cases[] = {
        {R"({"keepOnDevice": false})", {false, false, false}},
        {R"({"keepOnDevice": "yes"})", {true, false, false}},
        {R"({"requires": ["sealed-folder/1"]})", {false, false, true}},
        {R"({"requires": ["other/2"]})", {false, true, false}},
        {R"({"requires": []})", {false, false, false}},
        {R"({"requires": "sealed-folder/1"})", {false, true, false}},
        {"not json", {true, false, false}},
    };
    int n = 0;
    for (const auto& [json, facts] : cases) {
        const auto folder = environment.root() / ("m" + std::to_string(n++));
        writeFile(folder / "meeting.json", json);
        EXPECT_EQ(NoteWritingToolsSource::facts(folder), facts) << json;
    }
    EXPECT_EQ(NoteWritingToolsSource::facts(environment.root() / "missing"), (Facts{true, false, false}));
    EXPECT_EQ(NoteWritingToolsSource::mode(environment.root() / "m0", true), NoteWritingToolsMode::complete);
    EXPECT_EQ(NoteWritingToolsSource::mode(environment.root() / "m0", false), NoteWritingToolsMode::system);
    EXPECT_EQ(NoteWritingToolsSource::mode(environment.root() / "missing", true), NoteWritingToolsMode::off);
}

TEST(NoteWritingToolsTest, CacheFollowsTheStampsOfBothFiles) {
    TestEnvironment environment;
    const auto folder = environment.root() / "meeting";
    writeFile(folder / "meeting.json", R"({"keepOnDevice": false})");
    EXPECT_FALSE(NoteWritingToolsSource::facts(folder).kept);
    // Rewrite the record with the same size and modification time: the cache still answers.
    struct stat before {};
    ASSERT_EQ(::stat((folder / "meeting.json").c_str(), &before), 0);
    writeFile(folder / "meeting.json", R"({"keepOnDevice": true })");
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "meeting.json").c_str(), times, 0), 0);
    EXPECT_FALSE(NoteWritingToolsSource::facts(folder).kept);
    // A change of the typed notes alone makes the next question read the record again.
    writeFile(folder / "raw-notes.md", "typed");
    EXPECT_TRUE(NoteWritingToolsSource::facts(folder).kept);
    for (int i = 0; i < 401; ++i) NoteWritingToolsSource::facts(environment.root() / ("f" + std::to_string(i)));
    EXPECT_LE(NoteWritingToolsSource::cachedFolderCount(), 400u);
}

TEST(NoteWrittenWhereTest, ChipsForEachCase) {
    const auto keptHere = NoteWrittenWhere::of(true, false, std::string("OpenAI"), std::nullopt);
    EXPECT_EQ(KeepChipFace::of(keptHere, true, KeepDevice::mac), (KeepChipFace{"lock", "On this computer only", true}));
    const auto keptSynced = NoteWrittenWhere::of(true, true, std::nullopt, std::nullopt);
    EXPECT_EQ(keptSynced.text(KeepDevice::iPhone), "On your devices only");
    const auto key = NoteWrittenWhere::of(false, false, std::string("OpenAI"), std::nullopt);
    EXPECT_EQ(key.text(KeepDevice::mac), "Your key · OpenAI");
    EXPECT_EQ(key.systemImage(KeepDevice::mac), "key");
    EXPECT_EQ(NoteWrittenWhere::of(false, false, std::nullopt, NoteWriterKind::extractive).text(KeepDevice::mac),
              "Highlights only");
    EXPECT_EQ(NoteWrittenWhere::of(false, false, std::nullopt, std::nullopt).systemImage(KeepDevice::mac), "text.quote");
    EXPECT_EQ(NoteWrittenWhere::of(false, false, true, std::nullopt, std::nullopt).text(KeepDevice::mac), "Your key");
    const auto device = NoteWrittenWhere::of(false, false, std::nullopt, NoteWriterKind::onDeviceModel);
    EXPECT_EQ(device.text(KeepDevice::iPhone), "Written on this phone");
    EXPECT_EQ(device.systemImage(KeepDevice::iPhone), "iphone");
    EXPECT_EQ(KeepChipFace::of(key, false, KeepDevice::iPhone), (KeepChipFace{"lock.open", "Keep on this phone", false}));
}

} // namespace
} // namespace lumivane
