#include "WordFixTestSupport.h"

#include "core/Words/WordFixStore.h"
#include "core/base/AtomicFile.h"
#include "core/json/JSONReading.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace lumivane {
namespace {

using testing::fixID;
using testing::makeFix;
using testing::readFile;
using testing::writeFile;

class WordFixStoreTest : public ::testing::Test {
protected:
    testing::TestEnvironment environment;
    WordFixStore store = WordFixStore::besideFolders(environment.libraryRoot() / "folders.json");

    WordFixStoreError storeError(const std::function<void()>& body) {
        try {
            body();
        } catch (const WordFixStoreError& error) {
            return error;
        }
        ADD_FAILURE() << "expected a store error";
        return WordFixStoreError::symbolicLink();
    }
};

std::string entry(const char* id, const char* extra = "") {
    return std::string(R"({"id":")") + id + R"(","kind":"fix","heardAs":["tav rix"],"writeAs":"Tavrix","createdAt":"2025-03-01T09:30:00Z")" + extra + "}";
}

TEST_F(WordFixStoreTest, FirstUpdateCreatesAPrivateFileInTheLibraryLayout) {
    EXPECT_TRUE(store.load().empty());
    const auto returned = store.update([](std::vector<WordFix>& fixes) {
        fixes.push_back(makeFix(1, {"cooper tino"}, "Cupertino"));
        fixes.push_back(makeFix(2, {}, "  "));  // unusable: kept in the list returned, not written
    });
    EXPECT_EQ(returned.size(), 2u);
    struct stat info {};
    ASSERT_EQ(::stat(store.url().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(readFile(store.url()),
              "{\n  \"fixes\" : [\n    {\n      \"createdAt\" : \"2023-11-14T22:13:20Z\",\n      \"heardAs\" : [\n"
              "        \"cooper tino\"\n      ],\n      \"id\" : \"00000000-0000-4000-8000-000000000001\",\n"
              "      \"kind\" : \"fix\",\n      \"updatedAt\" : \"2023-11-14T22:13:20Z\",\n"
              "      \"writeAs\" : \"Cupertino\"\n    }\n  ],\n  \"version\" : 1\n}");
    EXPECT_EQ(store.load().size(), 1u);
}

TEST_F(WordFixStoreTest, ReadsEntriesLeniently) {
    const std::string file = std::string(R"({"version":1,"fixes":[)") + entry("00000000-0000-4000-8000-000000000001") + "," +
                             entry("00000000-0000-4000-8000-000000000001", R"(,"pinned":true)") + "," +
                             R"({"id":"00000000-0000-4000-8000-000000000002","kind":"acronym","writeAs":"X","createdAt":"2025-03-01T09:30:00Z"},)" +
                             R"({"id":null,"kind":"fix","writeAs":"X","createdAt":"2025-03-01T09:30:00Z"},)" +
                             R"({"id":"00000000-0000-4000-8000-000000000003","kind":"spelling","writeAs":"Qelmo","createdAt":"2025-03-01"},)" +
                             R"({"id":"00000000-0000-4000-8000-00000000000a","kind":"spelling","heardAs":null,"writeAs":"Borelo","createdAt":"2025-03-01T09:30:00.900Z","pinned":false}]})";
    const auto fixes = WordFixStore::decode(file);
    ASSERT_EQ(fixes.size(), 2u);
    EXPECT_FALSE(fixes[0].pinned);
    EXPECT_EQ(fixes[1].writeAs, "Borelo");
    EXPECT_EQ(fixes[1].updatedAt, fixes[1].createdAt);
    EXPECT_EQ(WordFixStore::encode({fixes[1]}).find("09:30:00Z"), WordFixStore::encode({fixes[1]}).find("\"2025-03-01T09:30:00Z\"") + 12);
    EXPECT_EQ(WordFixStore::encode({fixes[1]}).find("pinned"), std::string::npos);
    EXPECT_NE(WordFixStore::encode({fixes[1]}).find("00000000-0000-4000-8000-00000000000A"), std::string::npos);

    EXPECT_THROW(WordFixStore::decode(R"({"version":"1","fixes":[]})"), JSONDecodingError);
    EXPECT_THROW(WordFixStore::decode("not json"), JSONDecodingError);
    EXPECT_EQ(storeError([] { WordFixStore::decode(R"({"version":2,"fixes":[]})"); }).errorDescription(),
              "The words file is version 2, but this build supports version 1.");
    EXPECT_EQ(storeError([] { WordFixStore::decode(R"({"version":0,"fixes":[]})"); }).payload(),
              (std::vector<std::int64_t>{0, 1}));
}

TEST_F(WordFixStoreTest, SizeAndEntryLimits) {
    const std::string head = R"({"version":1,"fixes":[]})";
    writeFile(store.url(), head + std::string(WordFixStore::sizeLimit - head.size(), ' '));
    EXPECT_TRUE(store.load().empty());
    writeFile(store.url(), head + std::string(WordFixStore::sizeLimit - head.size() + 1, ' '));
    const auto error = storeError([&] { store.load(); });
    EXPECT_EQ(error.kind(), WordFixStoreError::Kind::tooLarge);
    EXPECT_EQ(error.errorDescription(), "The words file is too large (4194305 bytes).");
    EXPECT_THROW(store.update([](auto&) {}), WordFixStoreError);

    std::vector<WordFix> many;
    for (int i = 0; i < 5001; ++i) many.push_back(makeFix(i + 1, {"w" + std::to_string(i)}, "W" + std::to_string(i)));
    EXPECT_EQ(storeError([&] { store.save(many); }).payload(), std::vector<std::int64_t>{5001});
    many.pop_back();
    std::filesystem::remove(store.url());
    store.save(many);
    EXPECT_EQ(store.load().size(), 5000u);
}

TEST_F(WordFixStoreTest, RefusesALinkedFile) {
    const auto target = environment.root() / "real.json";
    writeFile(target, R"({"version":1,"fixes":[]})");
    std::filesystem::create_directories(store.url().parent_path());
    std::filesystem::create_symlink(target, store.url());
    for (const auto& attempt : std::vector<std::function<void()>>{[&] { store.load(); }, [&] { store.save({}); },
                                                                  [&] { store.update([](auto&) {}); }})
        EXPECT_EQ(storeError(attempt).errorDescription(), "Refusing to read or replace a linked words file.");
    EXPECT_EQ(readFile(target), R"({"version":1,"fixes":[]})");
}

TEST_F(WordFixStoreTest, SavesInCreationOrderThenById) {
    auto late = makeFix(3, {"c"}, "C");
    late.createdAt = Instant::fromSecondsSince1970(5);
    auto b = WordFix(*Uuid::parse("B0000000-0000-4000-8000-000000000000"), WordFix::Kind::fix, {"b"}, "B", std::nullopt,
                     false, false, Instant::fromSecondsSince1970(1));
    auto a = WordFix(*Uuid::parse("A0000000-0000-4000-8000-000000000000"), WordFix::Kind::fix, {"a"}, "A", std::nullopt,
                     false, false, Instant::fromSecondsSince1970(1));
    store.save({late, b, a});
    const auto loaded = store.load();
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].writeAs, "A");
    EXPECT_EQ(loaded[1].writeAs, "B");
    EXPECT_EQ(loaded[2].writeAs, "C");
}

TEST_F(WordFixStoreTest, KeepsWhatThisBuildDoesNotKnow) {
    writeFile(store.url(), std::string("{\n  \"aNote\" : {\"x\": [1,\n    2]},\n  \"fixes\" : [\n    ") +
                               entry("00000000-0000-4000-8000-00000000000a", ",\"zExtra\" : {\n        \"deep\" : true\n      }") +
                               ",\n    " + entry("00000000-0000-4000-8000-000000000002", ",\"gone\":1") +
                               ",\n    {\"id\":\"00000000-0000-4000-8000-000000000003\",\"kind\":\"acronym\",\"writeAs\":\"NASA\"},\n    "
                               "{\"kind\":\"fix\"},\n    42\n  ],\n  \"version\" : 1\n}");
    store.update([](std::vector<WordFix>& fixes) {
        std::erase_if(fixes, [](const WordFix& fix) { return fix.id == fixID(2); });
        fixes.push_back(makeFix(7, {"x y"}, "XY"));
    });
    const auto text = readFile(store.url());
    const auto json = parseJSONText(text);
    ASSERT_TRUE(json.contains("aNote")) << text;
    EXPECT_EQ(json["aNote"]["x"].size(), 2u);
    EXPECT_LT(text.find("\"aNote\""), text.find("\"fixes\""));
    const auto& fixes = json["fixes"];
    ASSERT_EQ(fixes.size(), 4u);
    // The new fix was created earlier, so it comes first; the kept entry gets its extra member back.
    ASSERT_TRUE(fixes[1].contains("zExtra")) << text;
    EXPECT_EQ(fixes[1]["zExtra"]["deep"], true);
    EXPECT_NE(text.find("\"zExtra\" : {\n        \"deep\" : true\n      }"), std::string::npos);
    EXPECT_EQ(fixes[2]["kind"], "acronym");
    EXPECT_EQ(fixes[3]["kind"], "fix");
    EXPECT_EQ(text.find("gone"), std::string::npos);
    // Saved again, the unknown entries stay at the end.
    store.update([](std::vector<WordFix>& list) { list.push_back(makeFix(8, {"p q"}, "PQ")); });
    const auto again = parseJSONText(readFile(store.url()))["fixes"];
    ASSERT_EQ(again.size(), 5u);
    EXPECT_EQ(again[3]["kind"], "acronym");

    EXPECT_EQ(WordFixPreservation::preservingUnknownKeys("{\n}", std::string("not json")), "{\n}");
    EXPECT_EQ(WordFixPreservation::preservingUnknownKeys("{\n}", std::nullopt), "{\n}");
}

} // namespace
} // namespace lumivane
