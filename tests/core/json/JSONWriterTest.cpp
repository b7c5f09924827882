#include "core/json/ISO8601Date.h"
#include "core/json/JSONReading.h"
#include "core/json/JSONWriter.h"

#include <gtest/gtest.h>

#include <limits>

namespace lumivane {
namespace {

TEST(JSONWriter, LibraryFormIsTwoSpacePrettyWithSpacedColonsAndByteOrderedKeys) {
    const auto value = nlohmann::json::parse(R"({
        "title": "Q3 / planning",
        "importedColumns": [{"value": "x", "name": "Owner"}],
        "importSourceID": "granola:abc",
        "Zeta": {"b": [], "a": {}},
        "count": 12.0,
        "ratio": 0.1,
        "big": -7,
        "flag": true,
        "none": null
    })");
    const std::string expected = "{\n"
                                 "  \"Zeta\" : {\n"
                                 "    \"a\" : {},\n"
                                 "    \"b\" : []\n"
                                 "  },\n"
                                 "  \"big\" : -7,\n"
                                 "  \"count\" : 12,\n"
                                 "  \"flag\" : true,\n"
                                 "  \"importSourceID\" : \"granola:abc\",\n"
                                 "  \"importedColumns\" : [\n"
                                 "    {\n"
                                 "      \"name\" : \"Owner\",\n"
                                 "      \"value\" : \"x\"\n"
                                 "    }\n"
                                 "  ],\n"
                                 "  \"none\" : null,\n"
                                 "  \"ratio\" : 0.1,\n"
                                 "  \"title\" : \"Q3 / planning\"\n"
                                 "}";
    EXPECT_EQ(writeJSON(value), expected);
}

TEST(JSONWriter, KeysSortByUtf8BytesNotByCodePointsOfUtf16) {
    // U+FF21 (EF BC A1) sorts after U+1F600 in UTF-16 units but before it in UTF-8 bytes.
    nlohmann::json value = nlohmann::json::object();
    value["\xF0\x9F\x98\x80"] = 1;
    value["\xEF\xBC\xA1"] = 2;
    value["a"] = 3;
    EXPECT_EQ(writeJSON(value, JSONWriteOptions{false, true, false}), "{\"a\":3,\"\xEF\xBC\xA1\":2,\"\xF0\x9F\x98\x80\":1}");
}

TEST(JSONWriter, EscapesQuotesBackslashesAndControlCharactersOnly) {
    const nlohmann::json value = std::string("a\"b\\c/d\n\t\x01\xC3\xA9");
    EXPECT_EQ(writeJSON(value), "\"a\\\"b\\\\c/d\\n\\t\\u0001\xC3\xA9\"");
    EXPECT_EQ(writeJSON(value, JSONWriteOptions::compact()), "\"a\\\"b\\\\c\\/d\\n\\t\\u0001\xC3\xA9\"");
}

TEST(JSONWriter, CompactFormKeepsInsertionOrder) {
    nlohmann::ordered_json value = nlohmann::ordered_json::object();
    value["z"] = 1;
    value["a"] = nlohmann::ordered_json::array({1.5, "x"});
    EXPECT_EQ(writeJSON(value, JSONWriteOptions::compact()), R"({"z":1,"a":[1.5,"x"]})");
}

TEST(JSONWriter, NumbersRoundTripExactly) {
    for (const double number : {0.1, 1.0 / 3.0, 1e300, -2.5e-8, 1234567.875, 9007199254740993.0}) {
        const auto text = writeJSON(nlohmann::json(number));
        EXPECT_EQ(nlohmann::json::parse(text).get<double>(), number) << text;
    }
    EXPECT_THROW(writeJSON(nlohmann::json(std::numeric_limits<double>::infinity())), std::invalid_argument);
}

TEST(ISO8601Date, WritesWholeSecondsInUtc) {
    EXPECT_EQ(ISO8601Date::format(Instant::fromSecondsSince1970(0)), "1970-01-01T00:00:00Z");
    EXPECT_EQ(ISO8601Date::format(Instant::fromSecondsSince1970(1741941005.999)), "2025-03-14T08:30:05Z");
    EXPECT_EQ(ISO8601Date::format(Instant::fromSecondsSince1970(-0.5)), "1969-12-31T23:59:59Z");
    EXPECT_EQ(ISO8601Date::format(Instant::fromSecondsSince1970(951782400)), "2000-02-29T00:00:00Z");
}

TEST(ISO8601Date, ReadsOnlyTheExactForm) {
    EXPECT_EQ(ISO8601Date::parse("2025-03-14T08:30:05Z"), Instant::fromSecondsSince1970(1741941005));
    EXPECT_EQ(ISO8601Date::parse("2000-02-29T00:00:00Z"), Instant::fromSecondsSince1970(951782400));
    for (const char* text : {"2025-03-14T08:30:05.5Z", "2025-03-14T08:30:05", "2025-03-14T08:30:05+01:00",
                             "2025-03-14 08:30:05Z", "2025-02-29T00:00:00Z", "2025-13-01T00:00:00Z",
                             "2025-03-14T24:00:00Z", "2025-03-14t08:30:05z", ""}) {
        EXPECT_FALSE(ISO8601Date::parse(text)) << text;
    }
}

TEST(JSONObjectReader, OptionalMembersRefuseTheWrongTypeButAcceptNull) {
    const auto value = nlohmann::json::parse(R"({"a": null, "b": 3, "c": 4.0, "d": 4.5, "e": "x"})");
    const JSONObjectReader reader(value);
    EXPECT_FALSE(reader.optionalString("a"));
    EXPECT_FALSE(reader.optionalString("missing"));
    EXPECT_THROW(reader.optionalString("b"), JSONDecodingError);
    EXPECT_EQ(reader.integer("c"), 4);
    EXPECT_THROW(reader.integer("d"), JSONDecodingError);
    EXPECT_THROW(reader.string("a"), JSONDecodingError);
    EXPECT_THROW(JSONObjectReader(nlohmann::json::array()), JSONDecodingError);
}

} // namespace
} // namespace lumivane
