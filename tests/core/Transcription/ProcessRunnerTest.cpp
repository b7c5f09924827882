#include "core/Transcription/ProcessRunner.h"
#include "core/Transcription/WhisperCLIError.h"
#include "core/concurrency/Cancellation.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <thread>

namespace lumivane {
namespace {

using namespace std::chrono_literals;
using testing::TestEnvironment;
using testing::readFile;
using testing::writeFile;

std::filesystem::path script(const TestEnvironment& env, const std::string& name, const std::string& body) {
    const auto path = env.root() / name;
    writeFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
}

bool processExists(pid_t pid) { return ::kill(pid, 0) == 0; }

pid_t readPid(const std::filesystem::path& file) { return static_cast<pid_t>(std::stol(readFile(file))); }

TEST(ProcessRunner, ReturnsTheExitStatusAndKeepsTheTailOfTheErrorOutput) {
    TestEnvironment env;
    std::string payload(1 << 20, 'a');
    payload.replace(payload.size() - 5, 5, "tail\n");
    writeFile(env.root() / "payload", payload);
    const auto tool = script(env, "tool", "cat \"$1\" >&2\nexit 2\n");
    BoundedDiagnosticCollector collector(16384);
    ChildProcessLaunch launch{tool, {(env.root() / "payload").string()}, -1, collector.writeDescriptor()};
    EXPECT_EQ(ProcessRunner::run(launch, 30), 2);
    collector.finish();
    collector.finish(); // a second finish does nothing
    const auto text = collector.text();
    EXPECT_EQ(text.size(), 16383u); // the last 16384 bytes, the final line break trimmed
    EXPECT_EQ(text.substr(text.size() - 4), "tail");
}

TEST(ProcessRunner, ACutInsideAMultiByteCharacterGivesAReplacementCharacter) {
    TestEnvironment env;
    std::string payload;
    for (int i = 0; i < 20000; ++i) payload += "\xC3\xA9"; // é
    payload += "z";
    writeFile(env.root() / "payload", payload);
    const auto tool = script(env, "tool", "cat \"$1\" >&2\n");
    BoundedDiagnosticCollector collector(16384);
    EXPECT_EQ(ProcessRunner::run({tool, {(env.root() / "payload").string()}, -1, collector.writeDescriptor()}, 30), 0);
    collector.finish();
    const auto text = collector.text();
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBF\xBD");
    EXPECT_EQ(text.back(), 'z');
}

TEST(ProcessRunner, ATimeOutStopsAChildThatIgnoresTerminateAndWhatItStarted) {
    TestEnvironment env;
    const auto tool = script(env, "stubborn",
                             "trap '' TERM\necho $$ > \"$1/pid\"\nsleep 60 &\necho $! > \"$1/grandchild\"\nwait\n");
    try {
        ProcessRunner::run({tool, {env.root().string()}, -1, -1}, 0.5);
        ADD_FAILURE() << "expected a time-out";
    } catch (const WhisperCLIError& error) {
        EXPECT_EQ(error.errorCase(), WhisperCLIError::Case::timedOut);
        EXPECT_STREQ(error.what(), "whisper-cli exceeded its 0-second timeout and was stopped.");
    }
    EXPECT_FALSE(processExists(readPid(env.root() / "pid")));
    // The grandchild may linger as a zombie of init for a moment; it must not be left running.
    const auto grandchild = readPid(env.root() / "grandchild");
    for (int i = 0; i < 200 && processExists(grandchild); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(processExists(grandchild));
}

TEST(ProcessRunner, CancellationBeforeTheStartLaunchesNothing) {
    TestEnvironment env;
    const auto tool = script(env, "tool", "touch \"$1/ran\"\n");
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(ProcessRunner::run({tool, {env.root().string()}, -1, -1}, 30, stop.get_token()), CancellationError);
    EXPECT_FALSE(std::filesystem::exists(env.root() / "ran"));
}

TEST(ProcessRunner, CancellationWhileRunningStopsTheChild) {
    TestEnvironment env;
    const auto tool = script(env, "tool", "echo $$ > \"$1/pid.tmp\"; mv \"$1/pid.tmp\" \"$1/pid\"\nexec sleep 60\n");
    std::stop_source stop;
    auto running = std::async(std::launch::async, [&] {
        return ProcessRunner::run({tool, {env.root().string()}, -1, -1}, 120, stop.get_token());
    });
    for (int i = 0; i < 1000 && !std::filesystem::exists(env.root() / "pid"); ++i) std::this_thread::sleep_for(10ms);
    stop.request_stop();
    ASSERT_EQ(running.wait_for(30s), std::future_status::ready);
    EXPECT_THROW(running.get(), CancellationError);
    EXPECT_FALSE(processExists(readPid(env.root() / "pid")));
}

TEST(ProcessRunner, AMissingProgramIsALaunchError) {
    TestEnvironment env;
    EXPECT_THROW(ProcessRunner::run({env.root() / "missing", {}, -1, -1}, 30), std::system_error);
}

TEST(ProcessRunner, ArgumentsReachTheChildUnchangedWithoutAShell) {
    TestEnvironment env;
    const auto tool = script(env, "tool", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$OUT\"\n");
    env.setVariable("OUT", (env.root() / "args").string());
    ProcessRunner::run({tool, {"a b", "$(touch pwned)", "; rm -rf x", "*"}, -1, -1}, 30);
    EXPECT_EQ(readFile(env.root() / "args"), "a b\n$(touch pwned)\n; rm -rf x\n*\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(WhisperCLIError, Messages) {
    EXPECT_STREQ(WhisperCLIError::invalidTimeout(0).what(), "The whisper.cpp timeout must be positive and finite; received 0.0.");
    EXPECT_STREQ(WhisperCLIError::invalidTimeout(-5).what(), "The whisper.cpp timeout must be positive and finite; received -5.0.");
    EXPECT_STREQ(WhisperCLIError::invalidTimeout(NAN).what(), "The whisper.cpp timeout must be positive and finite; received nan.");
    EXPECT_STREQ(WhisperCLIError::invalidTimeout(INFINITY).what(), "The whisper.cpp timeout must be positive and finite; received inf.");
    EXPECT_STREQ(WhisperCLIError::processFailed(1, "").what(), "whisper-cli exited with status 1.");
    EXPECT_STREQ(WhisperCLIError::processFailed(1, "bad model").what(), "whisper-cli exited with status 1: bad model");
    EXPECT_STREQ(WhisperCLIError::timedOut(7200.9).what(), "whisper-cli exceeded its 7200-second timeout and was stopped.");
    EXPECT_STREQ(WhisperCLIError::missingOutput("/x/out.json").what(), "whisper-cli completed without creating /x/out.json.");
    EXPECT_STREQ(WhisperCLIError::executableNotFound("/x/w").what(), "whisper-cli is not executable at /x/w.");
}

} // namespace
} // namespace lumivane
