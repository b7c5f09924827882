#include "core/Transcription/WhisperJSONParser.h"
#include "core/json/JSONReading.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

std::string entry(const std::string& from, const std::string& to, const std::string& text) {
    return R"({"timestamps":{"from":")" + from + R"(","to":")" + to + R"("},"offsets":{"from":0,"to":1},"text":")" + text + "\"}";
}

std::string output(const std::vector<std::string>& entries) {
    std::string joined;
    for (const auto& e : entries) joined += (joined.empty() ? "" : ",") + e;
    return R"({"systeminfo":"x","result":{"language":"en"},"transcription":[)" + joined + "]}";
}

TEST(WhisperJSONParser, ReadsEntriesIntoSegmentsOfTheChannel) {
    EXPECT_TRUE(WhisperJSONParser::parse(output({}), AudioChannel::microphone).empty());
    const auto segments = WhisperJSONParser::parse(
        output({entry("00:00:01,000", "00:00:02.500", " Hello there\\n"), entry("bad", "bad", "  "),
                entry("00:00:02,000", "00:00:02,000", "Zero")}),
        AudioChannel::system);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0], TranscriptSegment::make(1000, 2500, AudioChannel::system, std::string("Them"), "Hello there"));
    EXPECT_EQ(segments[1].startMilliseconds, segments[1].endMilliseconds);
    EXPECT_EQ(WhisperJSONParser::parse(output({entry("00:00:00,000", "00:00:01,000", "hi")}), AudioChannel::microphone)[0].speaker,
              "Me");
}

TEST(WhisperJSONParser, RefusesBadTimesAndShapes) {
    try {
        WhisperJSONParser::parse(output({entry("00:00:01,000", "00:00:00,500", "x")}), AudioChannel::microphone);
        ADD_FAILURE();
    } catch (const WhisperJSONError& error) {
        EXPECT_STREQ(error.what(), "whisper.cpp segment 0 ends before it starts (1000 ms \u2192 500 ms).");
    }
    try {
        WhisperJSONParser::parse(output({entry("", "", " "), entry("00:61:00,000", "00:00:01,000", "x")}), AudioChannel::microphone);
        ADD_FAILURE();
    } catch (const WhisperJSONError& error) {
        EXPECT_STREQ(error.what(), "whisper.cpp segment 1 has invalid timestamps `00:61:00,000` \u2192 `00:00:01,000`.");
    }
    for (const char* bad : {"not json", "{}", R"({"transcription":{}})", R"({"transcription":[{"text":"x"}]})",
                            R"({"transcription":[{"timestamps":{"from":"00:00:00,000","to":1},"text":"x"}]})"})
        EXPECT_THROW(WhisperJSONParser::parse(bad, AudioChannel::microphone), JSONDecodingError) << bad;
}

} // namespace
} // namespace lumivane
