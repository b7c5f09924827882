#include "core/Transcription/WhisperCLICapabilities.h"
#include "core/Transcription/WhisperLanguage.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace lumivane {
namespace {

using testing::TestEnvironment;
using testing::readFile;
using testing::writeFile;

TEST(WhisperCLICapabilities, ParsesLongOptionNamesOnly) {
    const auto options = WhisperCLICapabilities::parse(
        "  -ng,       --no-gpu   [false] disable GPU\n"
        "  --Max-len  capitals are not names\n"
        "  --max-context2-x N\n"
        "  x--inside word-not-an-option 9--nine\n"
        "  ---triple\n");
    EXPECT_EQ(options, (std::set<std::string>{"--no-gpu", "--max-context2-x"}));
}

std::filesystem::path helpTool(const TestEnvironment& env, const std::string& name, const std::string& helpText,
                               int status = 0) {
    const auto path = env.root() / name;
    writeFile(path, "#!/bin/sh\necho run >> \"" + (env.root() / (name + ".runs")).string() + "\"\ncat <<'HELP' >&2\n" +
                        helpText + "\nHELP\nexit " + std::to_string(status) + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

int runs(const TestEnvironment& env, const std::string& name) {
    const auto path = env.root() / (name + ".runs");
    if (!std::filesystem::exists(path)) return 0;
    const auto text = readFile(path);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(WhisperCLICapabilities, ProbesOncePerToolFileAndAgainWhenItChanges) {
    TestEnvironment env;
    const auto tool = helpTool(env, "whisper", "usage: --suppress-nst --max-context N", 1);
    EXPECT_EQ(WhisperCLICapabilities::of(tool, 10), (std::set<std::string>{"--suppress-nst", "--max-context"}));
    EXPECT_EQ(WhisperCLICapabilities::of(tool, 10).size(), 2u);
    EXPECT_EQ(runs(env, "whisper"), 1);

    std::filesystem::create_symlink(tool, env.root() / "link1");
    std::filesystem::create_symlink(tool, env.root() / "link2");
    WhisperCLICapabilities::of(env.root() / "link1", 10);
    WhisperCLICapabilities::of(env.root() / "link2", 10);
    EXPECT_EQ(runs(env, "whisper"), 1);

    helpTool(env, "whisper", "usage: --suppress-nst --max-context N --prompt PROMPT --entropy-thold");
    EXPECT_EQ(WhisperCLICapabilities::of(tool, 10).count("--prompt"), 1u);
    EXPECT_EQ(runs(env, "whisper"), 2);
}

TEST(WhisperCLICapabilities, AToolWithoutLongOptionsIsProbedEachTime) {
    TestEnvironment env;
    const auto tool = helpTool(env, "plain", "usage: -m MODEL -f FILE");
    EXPECT_TRUE(WhisperCLICapabilities::of(tool, 10).empty());
    EXPECT_TRUE(WhisperCLICapabilities::of(tool, 10).empty());
    EXPECT_EQ(runs(env, "plain"), 2);
    EXPECT_TRUE(WhisperCLICapabilities::of(env.root() / "absent", 10).empty());
}

TEST(WhisperCLICapabilities, AHangingToolGivesNothingAfterTheTimeOut) {
    TestEnvironment env;
    const auto path = env.root() / "hang";
    writeFile(path, "#!/bin/sh\necho --late\nexec sleep 60\n");
    ::chmod(path.c_str(), 0755);
    EXPECT_TRUE(WhisperCLICapabilities::of(path, 0.2).empty());
}

TEST(WhisperLanguage, NamesAndCodes) {
    EXPECT_EQ(WhisperLanguage::common().size(), 16u);
    EXPECT_EQ(WhisperLanguage::displayName("  EN "), "English");
    EXPECT_EQ(WhisperLanguage::displayName("SV"), "sv");
    EXPECT_EQ(WhisperLanguage::displayName(""), "Detect automatically");
    EXPECT_EQ(WhisperLanguage::displayName("auto"), "Detect automatically");
    EXPECT_TRUE(WhisperLanguage::isCommon("AUTO"));
    EXPECT_FALSE(WhisperLanguage::isCommon(""));
}

} // namespace
} // namespace lumivane
