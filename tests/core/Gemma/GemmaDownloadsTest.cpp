#include "core/Gemma/GemmaDownloads.h"
#include "core/base/SHA256.h"

#include "core/NetworkLog/NetworkRecorder.h"
#include "core/concurrency/SystemClock.h"

#include "support/TestEnvironment.h"
#include "support/TestHttpServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace lumivane::testing {
namespace {

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::uint64_t fileSize(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

// A model host on 127.0.0.1 over HTTPS, serving one file with open-ended ranges, and able to misbehave.
struct ModelHost {
    enum class Mode { normal, ignoreRange, rangeNotSatisfiable, oversize, redirectToHttp, slow };

    TestHttpServer server{TestHttpServer::Scheme::https};
    std::string content;
    std::atomic<Mode> mode{Mode::normal};
    std::atomic<int> truncateNextAt{-1};  // the next body stops after this many bytes
    std::mutex mutex;
    std::vector<std::string> ranges;  // the Range header of each request ("" when none)

    explicit ModelHost(std::size_t size) {
        content.resize(size);
        std::uint32_t state = 12345;
        for (auto& byte : content) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<char>(state >> 24);
        }
        server.server().Get("/google/repo/resolve/rev/model.gguf", [this](const httplib::Request& request,
                                                                         httplib::Response& response) {
            const auto range = request.get_header_value("Range");
            {
                std::lock_guard lock(mutex);
                ranges.push_back(range);
            }
            if (mode == Mode::redirectToHttp) {
                response.set_redirect("http://127.0.0.1:" + std::to_string(server.port()) + "/elsewhere");
                return;
            }
            if (mode == Mode::rangeNotSatisfiable && !range.empty()) {
                response.status = 416;
                return;
            }
            std::size_t offset = 0;
            if (!range.empty() && mode != Mode::ignoreRange) {
                offset = std::stoull(range.substr(6));
                response.status = 206;
                response.set_header("Content-Range", "bytes " + std::to_string(offset) + "-" +
                                                         std::to_string(content.size() - 1) + "/" +
                                                         std::to_string(content.size()));
            } else {
                response.status = 200;
            }
            auto body = std::make_shared<std::string>(content.substr(offset));
            if (mode == Mode::oversize) *body += "more bytes than pinned";
            const int truncateAt = truncateNextAt.exchange(-1);
            const bool slow = mode == Mode::slow;
            response.set_chunked_content_provider(
                "application/octet-stream", [body, truncateAt, slow](std::size_t sent, httplib::DataSink& sink) {
                    if (truncateAt >= 0 && sent >= static_cast<std::size_t>(truncateAt)) return false;
                    if (sent >= body->size()) {
                        sink.done();
                        return true;
                    }
                    std::size_t length = std::min<std::size_t>(8192, body->size() - sent);
                    if (truncateAt >= 0) length = std::min(length, static_cast<std::size_t>(truncateAt) - sent);
                    if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return sink.write(body->data() + sent, length);
                });
        });
        server.start();
    }

    std::vector<std::string> seenRanges() {
        std::lock_guard lock(mutex);
        return ranges;
    }
};

class GemmaDownloadsTest : public ::testing::Test {
protected:
    GemmaDownloadsTest() {
        pin.fileName = "model.gguf";
        pin.url = host.server.baseUrl() + "/google/repo/resolve/rev/model.gguf";
        pin.bytes = host.content.size();
        pin.sha256 = sha256Hex(host.content);
    }

    std::unique_ptr<GemmaDownloads> make() {
        SystemHttpClient::Options options;
        options.caFile = host.server.caCertificatePath();
        auto transport = std::make_shared<GemmaURLSessionTransport>(std::make_shared<SystemHttpClient>(options),
                                                                    recorder);
        return std::make_unique<GemmaDownloads>(folder, pin, transport, [this] { return freeBytes.load(); },
                                                SystemClock::shared());
    }

    // Runs a download; the error it ended with, if any.
    std::optional<GemmaDownloadError> run(GemmaDownloads& downloads, std::stop_token stop = {}) {
        try {
            downloads.download(
                [this](std::uint64_t done, std::uint64_t total) {
                    std::lock_guard lock(progressMutex);
                    progress.emplace_back(done, total);
                },
                stop);
            return std::nullopt;
        } catch (const GemmaDownloadError& error) {
            return error;
        }
    }

    TestEnvironment environment;
    ModelHost host{600 * 1024};
    std::shared_ptr<NetworkRecorder> recorder = NetworkRecorder::make();
    std::filesystem::path folder = environment.home() / "data" / "models" / "llm";
    GemmaModelPin pin;
    std::atomic<std::uint64_t> freeBytes{std::uint64_t{1} << 50};
    std::mutex progressMutex;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
};

TEST_F(GemmaDownloadsTest, DownloadsProvesAndInstallsTheFile)
{
    auto downloads = make();
    EXPECT_EQ(downloads->status(), GemmaDownloadStatus::absent());
    EXPECT_FALSE(run(*downloads).has_value());
    EXPECT_EQ(readAll(downloads->modelURL()), host.content);
    EXPECT_FALSE(std::filesystem::exists(downloads->partURL()));
    EXPECT_EQ(host.seenRanges(), std::vector<std::string>{""});
    EXPECT_EQ(progress.front(), std::make_pair(std::uint64_t{0}, pin.bytes));
    EXPECT_EQ(progress.back(), std::make_pair(pin.bytes, pin.bytes));
    EXPECT_EQ(downloads->status(), GemmaDownloadStatus::ready());
    EXPECT_TRUE(downloads->hasModelFile());
    EXPECT_TRUE(std::filesystem::exists(folder / "CACHEDIR.TAG"));

    const auto record = nlohmann::json::parse(readAll(downloads->recordURL()));
    EXPECT_EQ(record["sha256"], pin.sha256);
    EXPECT_EQ(record["bytes"], pin.bytes);
    EXPECT_TRUE(record["modified"].is_string());

    // A later process trusts the record while size and time are unchanged, without reading the file.
    auto later = make();
    ::chmod(later->modelURL().c_str(), 0);
    EXPECT_TRUE(later->verified());
    ::chmod(later->modelURL().c_str(), 0600);
    EXPECT_FALSE(run(*later).has_value());
    EXPECT_EQ(host.seenRanges().size(), 1u);
    EXPECT_EQ(recorder->allEntries().size(), 1u);
}

TEST_F(GemmaDownloadsTest, AnInterruptedDownloadResumesFromThePartialFile)
{
    auto downloads = make();
    host.truncateNextAt = 200000;
    const auto error = run(*downloads);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->errorCase(), GemmaDownloadError::Case::unreachable);
    const auto kept = fileSize(downloads->partURL());
    EXPECT_EQ(kept, 200000u);
    EXPECT_EQ(downloads->status(), GemmaDownloadStatus::stopped(kept));
    EXPECT_FALSE(std::filesystem::exists(downloads->modelURL()));

    progress.clear();
    EXPECT_FALSE(run(*downloads).has_value());
    EXPECT_EQ(host.seenRanges().back(), "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(progress.front().first, kept);
    EXPECT_EQ(readAll(downloads->modelURL()), host.content);
    EXPECT_TRUE(downloads->verified());
}

TEST_F(GemmaDownloadsTest, AServerIgnoringTheRangeRestartsTheFile)
{
    auto downloads = make();
    std::filesystem::create_directories(folder);
    std::ofstream(downloads->partURL(), std::ios::binary) << host.content.substr(0, 1000);
    host.mode = ModelHost::Mode::ignoreRange;
    EXPECT_FALSE(run(*downloads).has_value());
    EXPECT_EQ(host.seenRanges().back(), "bytes=1000-");
    EXPECT_EQ(progress.front().first, 0u);
    EXPECT_EQ(readAll(downloads->modelURL()), host.content);
}

TEST_F(GemmaDownloadsTest, AFileThatDoesNotMatchTheDigestIsDeleted)
{
    pin.sha256 = std::string(64, '0');
    auto downloads = make();
    const auto error = run(*downloads);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, GemmaDownloadError::mismatch());
    EXPECT_FALSE(std::filesystem::exists(downloads->partURL()));
    EXPECT_FALSE(std::filesystem::exists(downloads->modelURL()));
    EXPECT_EQ(downloads->status(), GemmaDownloadStatus::absent());
    EXPECT_FALSE(downloads->verified());
}

TEST_F(GemmaDownloadsTest, ServerMisbehaviourEndsWithTheRightErrorAndPartialFile)
{
    struct Case {
        ModelHost::Mode mode;
        std::size_t partial;
        GemmaDownloadError expected;
        bool partialLeft;
    };
    const std::vector<Case> cases = {
        {ModelHost::Mode::rangeNotSatisfiable, 1000, GemmaDownloadError::status(416), false},
        {ModelHost::Mode::oversize, 0, GemmaDownloadError::mismatch(), false},
        {ModelHost::Mode::redirectToHttp, 0, GemmaDownloadError::status(302), false},
        {ModelHost::Mode::redirectToHttp, 1000, GemmaDownloadError::status(302), true},
    };
    for (const auto& c : cases) {
        auto downloads = make();
        std::filesystem::remove_all(folder);
        if (c.partial > 0) {
            std::filesystem::create_directories(folder);
            std::ofstream(downloads->partURL(), std::ios::binary) << host.content.substr(0, c.partial);
        }
        host.mode = c.mode;
        const auto error = run(*downloads);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, c.expected) << error->description();
        EXPECT_EQ(std::filesystem::exists(downloads->partURL()), c.partialLeft) << c.expected.description();
        EXPECT_FALSE(std::filesystem::exists(downloads->modelURL()));
    }
}

TEST_F(GemmaDownloadsTest, NeedsTheRemainingBytesAndOneGibibyteFree)
{
    auto downloads = make();
    std::filesystem::create_directories(folder);
    std::ofstream(downloads->partURL(), std::ios::binary) << host.content.substr(0, 1000);
    const std::uint64_t needed = pin.bytes - 1000 + GemmaCatalog::freeSpaceMarginBytes;
    freeBytes = needed - 1;
    const auto error = run(*downloads);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, GemmaDownloadError::noSpace(needed));
    EXPECT_TRUE(host.seenRanges().empty());
    freeBytes = needed;
    EXPECT_FALSE(run(*downloads).has_value());
}

TEST_F(GemmaDownloadsTest, CancelStopsTheDownloadAndDeleteRemovesEverything)
{
    host.mode = ModelHost::Mode::slow;
    auto downloads = make();
    std::optional<GemmaDownloadError> error;
    std::thread runner([&] { error = run(*downloads); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (fileSize(downloads->partURL()) == 0 && downloads->status().bytes < 50000 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(downloads->status().kind, GemmaDownloadStatus::Kind::downloading);
    EXPECT_THROW(downloads->download({}), GemmaDownloadError);  // busy while one runs
    downloads->cancel();
    runner.join();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, GemmaDownloadError::cancelled());
    EXPECT_TRUE(std::filesystem::exists(downloads->partURL()));
    EXPECT_EQ(downloads->status().kind, GemmaDownloadStatus::Kind::stopped);

    downloads->remove();
    EXPECT_EQ(downloads->status(), GemmaDownloadStatus::absent());
}

TEST_F(GemmaDownloadsTest, ATouchedModelFileIsHashedAgainAndAForeignRecordIsIgnored)
{
    auto downloads = make();
    std::filesystem::create_directories(folder);
    std::ofstream(downloads->modelURL(), std::ios::binary) << host.content;
    std::ofstream(downloads->recordURL()) << R"({"sha256":")" << std::string(64, 'b') << R"(","bytes":1,"modified":"x"})";
    EXPECT_TRUE(downloads->verified());
    const auto record = nlohmann::json::parse(readAll(downloads->recordURL()));
    EXPECT_EQ(record["sha256"], pin.sha256);

    std::ofstream(downloads->modelURL(), std::ios::binary | std::ios::in) << "X";  // same size, new bytes
    std::filesystem::last_write_time(downloads->modelURL(),
                                     std::filesystem::last_write_time(downloads->modelURL()) + std::chrono::seconds(2));
    EXPECT_FALSE(downloads->verified());
    std::ofstream(downloads->modelURL(), std::ios::binary) << "short";
    EXPECT_EQ(downloads->status(), GemmaDownloadStatus::ready());
    EXPECT_FALSE(downloads->hasModelFile());
}

} // namespace
} // namespace lumivane::testing
