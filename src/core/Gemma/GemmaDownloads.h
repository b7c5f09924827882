#pragma once

#include "core/Gemma/GemmaCatalog.h"
#include "core/NetworkLog/HttpClient.h"
#include "core/concurrency/Clock.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>

namespace lumivane {

class NetworkRecorder;

struct GemmaDownloadStatus {
    enum class Kind { stopped, downloading, absent, checking, ready };
    Kind kind = Kind::absent;
    std::uint64_t bytes = 0;  // stopped: bytes in the partial file; downloading: bytes received

    static GemmaDownloadStatus stopped(std::uint64_t bytes) { return {Kind::stopped, bytes}; }
    static GemmaDownloadStatus downloading(std::uint64_t bytes) { return {Kind::downloading, bytes}; }
    static GemmaDownloadStatus absent() { return {Kind::absent, 0}; }
    static GemmaDownloadStatus checking() { return {Kind::checking, 0}; }
    static GemmaDownloadStatus ready() { return {Kind::ready, 0}; }
    bool operator==(const GemmaDownloadStatus&) const = default;
};

// Why a download ended; what() is the description written to the diagnostics log.
class GemmaDownloadError : public std::runtime_error {
public:
    enum class Case { noSpace, status, io, cancelled, busy, notBuilt, unreachable, mismatch };

    static GemmaDownloadError noSpace(std::uint64_t needed) { return {Case::noSpace, needed, 0, {}}; }
    static GemmaDownloadError status(int code) { return {Case::status, 0, code, {}}; }
    static GemmaDownloadError io(std::string word) { return {Case::io, 0, 0, std::move(word)}; }
    static GemmaDownloadError cancelled() { return {Case::cancelled, 0, 0, {}}; }
    static GemmaDownloadError busy() { return {Case::busy, 0, 0, {}}; }
    static GemmaDownloadError notBuilt() { return {Case::notBuilt, 0, 0, {}}; }
    static GemmaDownloadError unreachable() { return {Case::unreachable, 0, 0, {}}; }
    static GemmaDownloadError mismatch() { return {Case::mismatch, 0, 0, {}}; }

    Case errorCase() const { return case_; }
    std::uint64_t neededBytes() const { return needed_; }
    int statusCode() const { return code_; }
    const std::string& word() const { return word_; }
    std::string description() const { return what(); }

    friend bool operator==(const GemmaDownloadError& a, const GemmaDownloadError& b) {
        return a.case_ == b.case_ && a.needed_ == b.needed_ && a.code_ == b.code_ && a.word_ == b.word_;
    }

private:
    GemmaDownloadError(Case c, std::uint64_t needed, int code, std::string word);
    Case case_;
    std::uint64_t needed_;
    int code_;
    std::string word_;
};

enum class GemmaFetchReply { partial, full };

class GemmaFetchError : public std::runtime_error {
public:
    enum class Case { status, notBuilt, unreachable };
    static GemmaFetchError status(int code) { return {Case::status, code}; }
    static GemmaFetchError notBuilt() { return {Case::notBuilt, 0}; }
    static GemmaFetchError unreachable() { return {Case::unreachable, 0}; }
    Case errorCase() const { return case_; }
    int statusCode() const { return code_; }

private:
    GemmaFetchError(Case c, int code);
    Case case_;
    int code_;
};

// A response body read chunk by chunk; dropping it stops the transfer.
class GemmaByteStream {
public:
    virtual ~GemmaByteStream() = default;
    // The next chunk, nothing at the end of the body; throws when the transfer fails.
    virtual std::optional<std::string> next(std::stop_token stop) = 0;
};

struct GemmaTransportResponse {
    GemmaFetchReply reply = GemmaFetchReply::full;
    std::unique_ptr<GemmaByteStream> body;
};

// Where the model's bytes come from.
class GemmaRangeTransport {
public:
    virtual ~GemmaRangeTransport() = default;
    // Starts fetching `url` from byte `offset` (0: the whole file); returns once the head is in.
    // Throws GemmaFetchError.
    virtual GemmaTransportResponse open(const std::string& url, std::uint64_t offset, std::stop_token stop) = 0;
};

// An HTTPS GET with an open-ended range, listed in the network log as a model download.
class GemmaURLSessionTransport final : public GemmaRangeTransport {
public:
    GemmaURLSessionTransport(std::shared_ptr<HttpClient> client, std::shared_ptr<NetworkRecorder> recorder);
    GemmaTransportResponse open(const std::string& url, std::uint64_t offset, std::stop_token stop) override;

private:
    std::shared_ptr<HttpClient> client_;
    std::shared_ptr<NetworkRecorder> recorder_;
};

// The model file on disk: downloads it (resuming from the partial file), proves it against the
// pinned digest before it is ever used, and deletes it.
class GemmaDownloads {
public:
    using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;
    static constexpr std::size_t blockBytes = 1048576;

    GemmaDownloads(std::filesystem::path directory, GemmaModelPin pin, std::shared_ptr<GemmaRangeTransport> transport,
                   std::function<std::uint64_t()> freeBytes, Clock& clock);

    const std::filesystem::path& directory() const { return directory_; }
    const GemmaModelPin& pin() const { return pin_; }
    std::filesystem::path modelURL() const { return directory_ / pin_.fileName; }
    std::filesystem::path partURL() const { return directory_ / (pin_.fileName + GemmaCatalog::partSuffix); }
    std::filesystem::path recordURL() const { return directory_ / (pin_.fileName + ".ok"); }

    GemmaDownloadStatus status() const;
    // The model file exists with the pinned size (not hashed).
    bool hasModelFile() const;
    // The model file is proven to match the pin; may hash it.
    bool verified();
    // Downloads, proves and installs the file. Throws GemmaDownloadError; a stop request ends it as
    // cancelled.
    void download(const Progress& progress, std::stop_token stop = {});
    void cancel();
    // Stops a running download (waiting up to 10 s) and removes the model, partial and record files.
    void remove();

private:
    struct Stamp {
        std::uint64_t bytes = 0;
        std::string modified;
        bool operator==(const Stamp&) const = default;
    };
    static std::optional<std::uint64_t> size(const std::filesystem::path& file);
    static std::optional<Stamp> stamp(const std::filesystem::path& file);
    static std::optional<std::string> sha256(const std::filesystem::path& file, const std::function<bool()>& stop);
    bool recordMatches(const Stamp& stamp) const;
    void writeRecord(const Stamp& stamp) const;
    std::uint64_t fetch(std::uint64_t offset, const Progress& progress, std::stop_token stop);
    bool cancelRequested(const std::stop_token& stop) const;
    void downloadActive(const Progress& progress, std::stop_token stop);

    std::filesystem::path directory_;
    GemmaModelPin pin_;
    std::shared_ptr<GemmaRangeTransport> transport_;
    std::function<std::uint64_t()> freeBytes_;
    Clock& clock_;

    mutable std::mutex lock_;
    bool active_ = false;
    bool checking_ = false;
    bool cancelFlag_ = false;
    std::uint64_t done_ = 0;
    std::optional<Stamp> checked_;
};

} // namespace lumivane
