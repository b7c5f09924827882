#include "core/Gemma/GemmaDownloads.h"

#include "core/NetworkLog/NetworkEntry.h"
#include "core/NetworkLog/NetworkRecorder.h"
#include "core/NetworkLog/RecordedNetwork.h"
#include "core/base/AtomicFile.h"
#include "core/concurrency/Cancellation.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

namespace lumivane {

namespace {

std::string describe(GemmaDownloadError::Case c, std::uint64_t, int code, const std::string& word) {
    switch (c) {
    case GemmaDownloadError::Case::noSpace: return "noSpace";
    case GemmaDownloadError::Case::status: return "status " + std::to_string(code);
    case GemmaDownloadError::Case::io: return "io " + word;
    case GemmaDownloadError::Case::cancelled: return "cancelled";
    case GemmaDownloadError::Case::busy: return "busy";
    case GemmaDownloadError::Case::notBuilt: return "notBuilt";
    case GemmaDownloadError::Case::unreachable: return "unreachable";
    case GemmaDownloadError::Case::mismatch: return "mismatch";
    }
    return "unreachable";
}

std::string fetchDescription(GemmaFetchError::Case c, int code) {
    switch (c) {
    case GemmaFetchError::Case::status: return "status " + std::to_string(code);
    case GemmaFetchError::Case::notBuilt: return "notBuilt";
    case GemmaFetchError::Case::unreachable: return "unreachable";
    }
    return "unreachable";
}

void removeQuietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

bool present(const std::filesystem::path& file) {
    struct stat info {};
    return lstat(file.c_str(), &info) == 0;
}

// Model caches are not worth backing up; backup tools that honour cache tags skip the folder.
void markExcludedFromBackup(const std::filesystem::path& folder) {
    const auto tag = folder / "CACHEDIR.TAG";
    if (present(tag)) return;
    try {
        writeFileAtomically(tag, "Signature: 8a477f597d28d172789f06886806bc55\n"
                                 "# This folder holds downloaded model files of Lumivane.\n");
    } catch (...) {
    }
}

// The body of one HTTP response, read on the caller's thread.
class HttpByteStream final : public GemmaByteStream {
public:
    explicit HttpByteStream(std::unique_ptr<HttpBodyStream> body) : body_(std::move(body)) {}
    std::optional<std::string> next(std::stop_token stop) override { return body_->next(std::move(stop)); }

private:
    std::unique_ptr<HttpBodyStream> body_;
};

// A file descriptor closed on every path.
struct File {
    int fd = -1;
    ~File() {
        if (fd >= 0) ::close(fd);
    }
    bool writeAll(const std::string& bytes) const {
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            written += static_cast<std::size_t>(n);
        }
        return true;
    }
};

} // namespace

GemmaDownloadError::GemmaDownloadError(Case c, std::uint64_t needed, int code, std::string word)
    : std::runtime_error(describe(c, needed, code, word)), case_(c), needed_(needed), code_(code), word_(std::move(word)) {}

GemmaFetchError::GemmaFetchError(Case c, int code) : std::runtime_error(fetchDescription(c, code)), case_(c), code_(code) {}

GemmaURLSessionTransport::GemmaURLSessionTransport(std::shared_ptr<HttpClient> client,
                                                   std::shared_ptr<NetworkRecorder> recorder)
    : client_(std::move(client)), recorder_(std::move(recorder)) {}

GemmaTransportResponse GemmaURLSessionTransport::open(const std::string& url, std::uint64_t offset,
                                                      std::stop_token stop) {
    if (url.rfind("https://", 0) != 0) throw GemmaFetchError::notBuilt();
    try {
        checkOutboundUrl(url, false);
    } catch (const UrlError&) {
        throw GemmaFetchError::notBuilt();
    }
    HttpRequest request;
    request.method = "GET";
    request.url = url;
    request.idleTimeoutSeconds = 60;
    request.followsRedirects = true;
    if (offset > 0) request.headers.emplace_back("Range", "bytes=" + std::to_string(offset) + "-");
    RecordedNetwork::RecordedChunks chunks;
    try {
        chunks = RecordedNetwork::chunks(request, NetworkFeature::modelDownload, std::nullopt, client_, *recorder_,
                                         std::move(stop));
    } catch (...) {
        throw GemmaFetchError::unreachable();
    }
    const int status = chunks.head.status;
    GemmaTransportResponse response;
    if (status == 206 && offset > 0) {
        response.reply = GemmaFetchReply::partial;
    } else if (status == 200 || status == 206) {
        response.reply = GemmaFetchReply::full;
    } else {
        throw GemmaFetchError::status(status);  // dropping the body cancels the transfer
    }
    response.body = std::make_unique<HttpByteStream>(std::move(chunks.body));
    return response;
}

GemmaDownloads::GemmaDownloads(std::filesystem::path directory, GemmaModelPin pin,
                               std::shared_ptr<GemmaRangeTransport> transport, std::function<std::uint64_t()> freeBytes,
                               Clock& clock)
    : directory_(std::move(directory)),
      pin_(std::move(pin)),
      transport_(std::move(transport)),
      freeBytes_(std::move(freeBytes)),
      clock_(clock) {}

std::optional<std::uint64_t> GemmaDownloads::size(const std::filesystem::path& file) {
    struct stat info {};
    if (lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

std::optional<GemmaDownloads::Stamp> GemmaDownloads::stamp(const std::filesystem::path& file) {
    struct stat info {};
    if (lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const double seconds = static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    char modified[64];
    std::snprintf(modified, sizeof modified, "%.9f", seconds);
    return Stamp{static_cast<std::uint64_t>(info.st_size), modified};
}

std::optional<std::string> GemmaDownloads::sha256(const std::filesystem::path& file, const std::function<bool()>& stop) {
    File in{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    if (in.fd < 0) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hasher(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!hasher || EVP_DigestInit_ex(hasher.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::vector<unsigned char> buffer(blockBytes);
    if (stop()) return std::nullopt;
    while (true) {
        const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (stop()) return std::nullopt;
        if (n == 0) break;
        EVP_DigestUpdate(hasher.get(), buffer.data(), static_cast<std::size_t>(n));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(hasher.get(), digest, &length) != 1) return std::nullopt;
    std::string text;
    char hex[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        text += hex;
    }
    return text;
}

GemmaDownloadStatus GemmaDownloads::status() const {
    {
        std::lock_guard guard(lock_);
        if (checking_) return GemmaDownloadStatus::checking();
        if (active_) return GemmaDownloadStatus::downloading(done_);
    }
    if (present(modelURL())) return GemmaDownloadStatus::ready();
    const auto part = size(partURL());
    if (!part) return GemmaDownloadStatus::absent();
    return GemmaDownloadStatus::stopped(std::min(pin_.bytes, *part));
}

bool GemmaDownloads::hasModelFile() const { return size(modelURL()) == pin_.bytes; }

bool GemmaDownloads::recordMatches(const Stamp& stamp) const {
    std::optional<std::string> text;
    try {
        text = readRegularFile(recordURL());
    } catch (...) {
        return false;
    }
    if (!text) return false;
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_object()) return false;
    const auto sha = json.find("sha256");
    const auto bytes = json.find("bytes");
    const auto modified = json.find("modified");
    return sha != json.end() && sha->is_string() && sha->get<std::string>() == pin_.sha256 && bytes != json.end() &&
           bytes->is_number_unsigned() && bytes->get<std::uint64_t>() == stamp.bytes && modified != json.end() &&
           modified->is_string() && modified->get<std::string>() == stamp.modified;
}

void GemmaDownloads::writeRecord(const Stamp& stamp) const {
    nlohmann::json record = {{"sha256", pin_.sha256}, {"bytes", stamp.bytes}, {"modified", stamp.modified}};
    try {
        writeFileAtomically(recordURL(), record.dump());
    } catch (...) {
    }
}

bool GemmaDownloads::verified() {
    const auto current = stamp(modelURL());
    if (!current || current->bytes != pin_.bytes) return false;
    {
        std::lock_guard guard(lock_);
        if (checked_ == current) return true;
    }
    if (recordMatches(*current)) {
        std::lock_guard guard(lock_);
        checked_ = current;
        return true;
    }
    // An empty expected digest never matches: nothing unproven is used.
    const auto digest = sha256(modelURL(), [] { return false; });
    if (pin_.sha256.empty() || !digest || *digest != pin_.sha256) return false;
    writeRecord(*current);
    std::lock_guard guard(lock_);
    checked_ = current;
    return true;
}

bool GemmaDownloads::cancelRequested(const std::stop_token& stop) const {
    std::lock_guard guard(lock_);
    return cancelFlag_ || stop.stop_requested();
}

void GemmaDownloads::cancel() {
    std::lock_guard guard(lock_);
    cancelFlag_ = true;
}

void GemmaDownloads::download(const Progress& progress, std::stop_token stop) {
    {
        std::lock_guard guard(lock_);
        if (active_) throw GemmaDownloadError::busy();
        active_ = true;
        cancelFlag_ = false;
    }
    try {
        downloadActive(progress, std::move(stop));
    } catch (...) {
        std::lock_guard guard(lock_);
        active_ = false;
        checking_ = false;
        throw;
    }
    std::lock_guard guard(lock_);
    active_ = false;
}

void GemmaDownloads::downloadActive(const Progress& progress, std::stop_token stop) {
    const std::uint64_t bytes = pin_.bytes;
    const auto report = [&](std::uint64_t done, std::uint64_t total) {
        if (progress) progress(done, total);
    };
    if (verified()) {
        report(bytes, bytes);
        return;
    }
    if (pin_.url.rfind("https://", 0) != 0) throw GemmaDownloadError::io("url");
    try {
        createPrivateDirectories(directory_);
    } catch (...) {
        throw GemmaDownloadError::io("folder");
    }
    markExcludedFromBackup(directory_);
    removeQuietly(modelURL());
    removeQuietly(recordURL());

    std::uint64_t offset = size(partURL()).value_or(0);
    if (offset > bytes) {
        removeQuietly(partURL());
        offset = 0;
    }
    const std::uint64_t needed = (bytes - offset) + GemmaCatalog::freeSpaceMarginBytes;
    if (freeBytes_() < needed) throw GemmaDownloadError::noSpace(needed);
    {
        std::lock_guard guard(lock_);
        done_ = offset;
    }
    if (offset < bytes) {
        if (fetch(offset, progress, stop) != bytes) throw GemmaDownloadError::unreachable();
    }

    {
        std::lock_guard guard(lock_);
        checking_ = true;
    }
    const auto digest = sha256(partURL(), [&] { return cancelRequested(stop); });
    {
        std::lock_guard guard(lock_);
        checking_ = false;
    }
    if (!digest) {
        if (cancelRequested(stop)) throw GemmaDownloadError::cancelled();
        throw GemmaDownloadError::io("read");
    }
    if (pin_.sha256.empty() || *digest != pin_.sha256) {
        removeQuietly(partURL());
        throw GemmaDownloadError::mismatch();
    }
    removeQuietly(modelURL());
    std::error_code error;
    std::filesystem::rename(partURL(), modelURL(), error);
    if (error) throw GemmaDownloadError::io("rename");
    if (const auto installed = stamp(modelURL())) {
        writeRecord(*installed);
        std::lock_guard guard(lock_);
        checked_ = installed;
    }
    report(bytes, bytes);
}

std::uint64_t GemmaDownloads::fetch(std::uint64_t offset, const Progress& progress, std::stop_token stop) {
    const std::uint64_t total = pin_.bytes;
    const auto report = [&](std::uint64_t done) {
        if (progress) progress(done, total);
    };
    GemmaTransportResponse response;
    try {
        response = transport_->open(pin_.url, offset, stop);
    } catch (const GemmaFetchError& error) {
        switch (error.errorCase()) {
        case GemmaFetchError::Case::notBuilt: throw GemmaDownloadError::notBuilt();
        case GemmaFetchError::Case::unreachable: throw GemmaDownloadError::unreachable();
        case GemmaFetchError::Case::status:
            if (error.statusCode() == 416) {
                // The partial file no longer fits the file on the server: start over next time.
                removeQuietly(partURL());
                std::lock_guard guard(lock_);
                done_ = 0;
            }
            throw GemmaDownloadError::status(error.statusCode());
        }
        throw GemmaDownloadError::unreachable();
    } catch (...) {
        throw GemmaDownloadError::unreachable();
    }

    File out;
    std::uint64_t start = 0;
    if (response.reply == GemmaFetchReply::partial && offset > 0) {
        out.fd = ::open(partURL().c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        if (out.fd < 0 || ::lseek(out.fd, 0, SEEK_END) < 0) throw GemmaDownloadError::io("open");
        start = offset;
    } else {
        out.fd = ::open(partURL().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (out.fd < 0) throw GemmaDownloadError::io("create");
    }
    {
        std::lock_guard guard(lock_);
        done_ = start;
    }
    std::string buffer;
    buffer.reserve(blockBytes);
    auto lastReport = std::chrono::steady_clock::now();
    report(start);
    std::uint64_t written = start;
    try {
        while (true) {
            auto chunk = response.body->next(stop);
            if (!chunk) break;
            if (cancelRequested(stop)) {
                out.writeAll(buffer);
                throw GemmaDownloadError::cancelled();
            }
            written += chunk->size();
            if (written > total) {
                removeQuietly(partURL());
                std::lock_guard guard(lock_);
                done_ = 0;
                throw GemmaDownloadError::mismatch();
            }
            buffer += *chunk;
            {
                std::lock_guard guard(lock_);
                done_ = written;
            }
            if (buffer.size() >= blockBytes) {
                if (!out.writeAll(buffer)) throw GemmaDownloadError::io("write");
                buffer.clear();
            }
            const auto now = std::chrono::steady_clock::now();
            if (now - lastReport >= std::chrono::milliseconds(250)) {
                lastReport = now;
                report(written);
            }
        }
    } catch (const GemmaDownloadError&) {
        throw;
    } catch (...) {
        // What arrived stays: the next start resumes after it.
        out.writeAll(buffer);
        if (cancelRequested(stop)) throw GemmaDownloadError::cancelled();
        throw GemmaDownloadError::unreachable();
    }
    if (!out.writeAll(buffer) || ::fsync(out.fd) != 0) throw GemmaDownloadError::io("write");
    std::uint64_t done;
    {
        std::lock_guard guard(lock_);
        done = done_;
    }
    report(done);
    return done;
}

void GemmaDownloads::remove() {
    {
        std::lock_guard guard(lock_);
        cancelFlag_ = true;
    }
    const auto deadline = Deadline::after(clock_, std::chrono::seconds(10));
    while (true) {
        {
            std::lock_guard guard(lock_);
            if (!active_) break;
        }
        if (deadline.hasPassed(clock_)) throw GemmaDownloadError::busy();
        clock_.sleepFor(std::chrono::milliseconds(20));
    }
    {
        std::lock_guard guard(lock_);
        checked_.reset();
    }
    for (const auto& file : {modelURL(), partURL(), recordURL()}) {
        if (!present(file)) continue;
        std::error_code error;
        if (!std::filesystem::remove(file, error) || error) throw GemmaDownloadError::io("delete");
    }
}

} // namespace lumivane
