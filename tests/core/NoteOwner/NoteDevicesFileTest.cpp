#include "core/Library/LibraryWriteCoordinator.h"
#include "core/NoteOwner/NoteDevicesFile.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace lumivane {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

json parsed(const std::string& bytes) { return json::parse(bytes); }

TEST(NoteDevicesFile, RecordUseOnAMissingFileWritesOneMinimalDevice)
{
    NoteDevicesFile file(std::nullopt);
    ASSERT_TRUE(file.isWritable());
    ASSERT_TRUE(file.recordUse("a1", NoteDeviceKind::mac, 5000));
    EXPECT_EQ(parsed(file.data()),
              json::parse(R"({"version":1,"devices":[{"id":"a1","kind":"mac","usedAt":5000,"writtenAt":5000}]})"));
    EXPECT_EQ(file.data().find("\\/"), std::string::npos);
}

TEST(NoteDevicesFile, OtherVersionsAreNeverWritten)
{
    for (const char* bytes : {R"({"version":2,"devices":[]})", R"({"version":"1","devices":[]})",
                              R"({"version":true,"devices":[]})", R"({"version":1.0,"devices":[]})",
                              R"({"version":1})", R"([1])", "not json"}) {
        NoteDevicesFile file{std::string(bytes)};
        EXPECT_FALSE(file.isWritable()) << bytes;
        EXPECT_FALSE(file.recordUse("a", NoteDeviceKind::mac, 1)) << bytes;
        EXPECT_FALSE(file.setChannel("a", NoteDeviceKind::mac, "c", true, std::nullopt, 1)) << bytes;
        EXPECT_TRUE(file.entries().empty());
    }
}

TEST(NoteDevicesFile, DuplicateIdsKeepTheNewerAndUnknownMembersSurvive)
{
    const std::string bytes = R"({"version":1,"future":{"x":"a/b"},"devices":[
        {"id":"B","kind":"phone-of-tomorrow","writtenAt":5,"usedAt":5,"color":"red",
         "notes":{"other":{"period":"2026-01","fireAt":9,"state":"holds","extra":1},"bad":{"period":1}}},
        {"id":"a","writtenAt":3,"usedAt":3,"kind":"mac"},
        {"id":"a","writtenAt":4,"usedAt":1,"kind":"mac"},
        {"id":"c","writtenAt":7,"z":1},{"id":"c","writtenAt":7,"a":1},
        {"no":"id"}, 5]})";
    NoteDevicesFile file{bytes};
    const auto entries = file.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].id, "B") << "ids sort by bytes: B before a";
    EXPECT_EQ(entries[0].kind, "phone-of-tomorrow");
    EXPECT_EQ(entries[0].notes.size(), 1u);
    EXPECT_EQ(entries[1].writtenAt, 4);
    const auto c = json::parse(file.data())["devices"][2];
    EXPECT_TRUE(c.contains("z")) << R"({"id":"c",..."z"} is the later canonical form)";

    ASSERT_TRUE(file.setChannel("B", NoteDeviceKind::iphone, "monthly-dozu", true,
                                NoteChannelState{"2026-02", 100, NoteChannelState::State::wants, std::nullopt}, 2));
    const auto written = json::parse(file.data());
    EXPECT_EQ(written["future"], json::parse(R"({"x":"a/b"})"));
    const auto b = written["devices"][0];
    EXPECT_EQ(b["color"], "red");
    EXPECT_EQ(b["kind"], "phone-of-tomorrow") << "an existing entry keeps its kind";
    EXPECT_EQ(b["notes"]["other"]["extra"], 1);
    EXPECT_EQ(b["notes"]["bad"], json::parse(R"({"period":1})"));
    EXPECT_EQ(b["sends"], json::parse(R"(["monthly-dozu"])"));
    EXPECT_EQ(b["writtenAt"], 6) << "at least the old value + 1, even when now is earlier";
    EXPECT_EQ(written["devices"].size(), 3u);
}

TEST(NoteDevicesFile, SetChannelChangesOnlyWhatDiffers)
{
    NoteDevicesFile file;
    const NoteChannelState holds{"2026-02", 100, NoteChannelState::State::holds, std::nullopt};
    ASSERT_TRUE(file.setChannel("me", NoteDeviceKind::mac, "ch", true, holds, 10));
    EXPECT_FALSE(file.setChannel("me", NoteDeviceKind::mac, "ch", true, holds, 20));
    EXPECT_EQ(file.entries()[0].writtenAt, 10);
    ASSERT_TRUE(file.setChannel("me", NoteDeviceKind::mac, "ch", false, std::nullopt, 30));
    const auto me = json::parse(file.data())["devices"][0];
    EXPECT_FALSE(me.contains("sends"));
    EXPECT_FALSE(me.contains("notes"));
    EXPECT_EQ(me["writtenAt"], 30);
    EXPECT_EQ(me["usedAt"], 0);

    NoteDevicesFile huge{std::string(R"({"version":1,"devices":[{"id":"me","writtenAt":9223372036854775807}]})")};
    ASSERT_TRUE(huge.setChannel("me", NoteDeviceKind::mac, "ch", true, std::nullopt, 1));
    EXPECT_EQ(huge.entries()[0].writtenAt, INT64_MAX);
    NoteDevicesFile unsignedTime{std::string(R"({"version":1,"devices":[{"id":"me","writtenAt":18446744073709551615}]})")};
    EXPECT_EQ(unsignedTime.entries()[0].writtenAt, 0) << "beyond 64-bit signed is no integer";
}

TEST(NoteDevicesFile, UnionKeepsTheNewestThirtyTwoAndSkipsOtherVersions)
{
    std::vector<std::optional<std::string>> copies;
    json first{{"version", 1}, {"devices", json::array()}, {"shared", "a"}};
    json second{{"version", 1}, {"devices", json::array()}, {"shared", "b"}};
    for (int n = 0; n < 33; ++n) {
        auto& target = n % 2 ? first : second;
        target["devices"].push_back({{"id", "d" + std::to_string(100 + n)}, {"writtenAt", n}});
    }
    first["devices"].push_back({{"id", "d132"}, {"writtenAt", 1}});
    copies.push_back(first.dump());
    copies.push_back(second.dump());
    copies.push_back(std::string(R"({"version":2,"devices":[{"id":"zz","writtenAt":999}],"shared":"z"})"));
    copies.push_back(std::nullopt);
    const auto merged = json::parse(NoteDevicesFile::unionOf(copies));
    EXPECT_EQ(merged["shared"], "b");
    ASSERT_EQ(merged["devices"].size(), 32u);
    EXPECT_EQ(merged["devices"][0]["id"], "d101") << "d100, written first, is the one that goes";
    for (const auto& device : merged["devices"]) {
        EXPECT_NE(device["id"], "zz");
        if (device["id"] == "d132") {
            EXPECT_EQ(device["writtenAt"], 32);
        }
    }
}

TEST(NoteDeviceFileStore, WritesPrivatelyUnderTheLockAndNeverThroughALink)
{
    testing::TestEnvironment env;
    int didWrite = 0;
    NoteDeviceFileStore store(env.libraryRoot(), [&] { ++didWrite; });
    std::vector<LibraryWriteCoordinator::Write> told;
    const auto token = LibraryWriteCoordinator::addObserver([&](const auto& write) { told.push_back(write); });

    store.update([](const std::optional<std::string>& bytes) {
        EXPECT_FALSE(bytes);
        NoteDevicesFile file(bytes);
        file.recordUse("me", NoteDeviceKind::mac, 1);
        return std::optional(file.data());
    });
    ASSERT_TRUE(store.read());
    struct stat info {};
    ASSERT_EQ(::stat(store.url().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(didWrite, 1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].url, store.url());

    store.update([](const std::optional<std::string>& bytes) { return bytes; });
    store.update([](const std::optional<std::string>&) { return std::optional<std::string>(); });
    EXPECT_EQ(didWrite, 1);

    fs::remove(store.url());
    testing::writeFile(env.root() / "elsewhere.json", "{}");
    fs::create_symlink(env.root() / "elsewhere.json", store.url());
    bool ran = false;
    store.update([&](const std::optional<std::string>&) {
        ran = true;
        return std::optional<std::string>("x");
    });
    EXPECT_FALSE(ran);
    EXPECT_EQ(store.read(), std::nullopt);
    EXPECT_EQ(testing::readFile(env.root() / "elsewhere.json"), "{}");
    LibraryWriteCoordinator::removeObserver(token);

    NoteDeviceMemoryStore memory;
    memory.update([](const auto&) { return std::optional<std::string>("a"); });
    memory.update([](const auto&) { return std::optional<std::string>("a"); });
    memory.setData("b");
    EXPECT_EQ(memory.writes(), 1);
    EXPECT_EQ(memory.read(), "b");
}

} // namespace
} // namespace lumivane
