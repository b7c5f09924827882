#include "core/Gemma/GemmaController.h"

namespace lumivane {

namespace {

constexpr const char* category = "note-writing";

using Kind = GemmaController::Phase::Kind;

std::optional<GemmaController::Phase> failurePhase(const GemmaDownloadError& error) {
    switch (error.errorCase()) {
    case GemmaDownloadError::Case::cancelled: return std::nullopt;
    case GemmaDownloadError::Case::noSpace: return GemmaController::Phase::of(Kind::notEnoughSpace);
    case GemmaDownloadError::Case::status:
    case GemmaDownloadError::Case::io:
    case GemmaDownloadError::Case::notBuilt: return GemmaController::Phase::of(Kind::failed);
    case GemmaDownloadError::Case::busy: return GemmaController::Phase::of(Kind::notDownloaded);
    case GemmaDownloadError::Case::unreachable: return GemmaController::Phase::of(Kind::noConnection);
    case GemmaDownloadError::Case::mismatch: return GemmaController::Phase::of(Kind::checkFailed);
    }
    return GemmaController::Phase::of(Kind::failed);
}

} // namespace

GemmaController::GemmaController(std::shared_ptr<GemmaRuntime> runtime, MainExecutor& main, Diagnostics diagnostics)
    : runtime_(std::move(runtime)), main_(main), diagnostics_(std::move(diagnostics)) {
    refresh();
}

GemmaController::~GemmaController() {
    *alive_ = false;
    if (task_.joinable()) {
        runtime_->downloads()->cancel();
        task_.request_stop();
        task_.join();
    }
    if (deleting_.joinable()) deleting_.join();
}

void GemmaController::setPhase(Phase phase) {
    if (phase == phase_) return;
    phase_ = phase;
    if (onChange_) onChange_();
}

void GemmaController::refresh() {
    const auto status = runtime_->downloads()->status();
    switch (status.kind) {
    case GemmaDownloadStatus::Kind::downloading: setPhase(Phase::of(Kind::downloading, status.bytes)); return;
    case GemmaDownloadStatus::Kind::checking: setPhase(Phase::of(Kind::checking)); return;
    case GemmaDownloadStatus::Kind::ready: setPhase(Phase::of(Kind::ready)); return;
    case GemmaDownloadStatus::Kind::stopped: setPhase(failure_.value_or(Phase::of(Kind::stopped, status.bytes))); return;
    case GemmaDownloadStatus::Kind::absent: setPhase(failure_.value_or(Phase::of(Kind::notDownloaded))); return;
    }
}

void GemmaController::start() {
    if (!runtime_->isOffered() || running_) return;
    if (task_.joinable()) task_.join();  // the last download has ended; its thread is finishing
    failure_.reset();
    const auto status = runtime_->downloads()->status();
    setPhase(Phase::of(Kind::downloading, status.kind == GemmaDownloadStatus::Kind::stopped ? status.bytes : 0));
    running_ = true;
    auto downloads = runtime_->downloads();
    task_ = std::jthread([this, downloads, alive = alive_, &main = main_](std::stop_token stop) {
        std::optional<GemmaDownloadError> error;
        try {
            downloads->download(
                [this, alive, &main](std::uint64_t done, std::uint64_t) {
                    main.post([this, alive, done] {
                        if (*alive && phase_.kind == Kind::downloading) setPhase(Phase::of(Kind::downloading, done));
                    });
                },
                stop);
        } catch (const GemmaDownloadError& thrown) {
            error = thrown;
        } catch (...) {
            error = GemmaDownloadError::io("other");
        }
        main.post([this, alive, error] {
            if (*alive) finished(error);
        });
    });
}

void GemmaController::cancel() { runtime_->downloads()->cancel(); }

void GemmaController::finished(std::optional<GemmaDownloadError> error) {
    running_ = false;
    failure_ = error ? failurePhase(*error) : std::nullopt;
    if (error && error->errorCase() != GemmaDownloadError::Case::cancelled && diagnostics_) {
        diagnostics_("Gemma download stopped, kind: " + error->description(), category);
    }
    refresh();
}

void GemmaController::remove() {
    failure_.reset();
    if (deleting_.joinable()) deleting_.join();
    deleting_ = std::jthread([this, runtime = runtime_, alive = alive_, &main = main_] {
        std::optional<std::string> failure;
        try {
            runtime->slot()->unload();
            runtime->downloads()->remove();
        } catch (const std::exception& error) {
            failure = error.what();
        } catch (...) {
            failure = "other";
        }
        main.post([this, alive, failure] {
            if (!*alive) return;
            if (failure && diagnostics_) diagnostics_("Gemma delete failed, kind: " + *failure, category);
            refresh();
        });
    });
}

} // namespace lumivane
