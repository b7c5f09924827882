#pragma once

#include "core/AIProviders/EnhancementProvider.h"
#include "core/NetworkLog/HttpClient.h"
#include "core/NetworkLog/NetworkRecorder.h"
#include "core/concurrency/Executor.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace lumivane {

// What a provider request is sent with: the HTTP client, the network log, the vendors' hosts, the
// thread that receives streamed text, and the caller's cancellation.
struct AIProviderSession {
    std::shared_ptr<HttpClient> client = SystemHttpClient::shared();
    std::shared_ptr<NetworkRecorder> recorder = NetworkRecorder::shared();
    ProviderHosts hosts = ProviderHosts::standard();
    // Streamed text is handed to this executor and the reader waits for each delivery; without one,
    // or when the caller already runs on it, text is handed over on the calling thread.
    std::shared_ptr<MainExecutor> main;
    // A stop request cancels the request in flight.
    std::stop_token stop;

    // Runs `work` on the main executor and waits for it; rethrows what it throws. Gives up with a
    // CancellationError when `stop` is requested while waiting.
    void onMain(const std::function<void()>& work) const;
};

// The request arguments every provider operation takes.
struct ProviderTarget {
    EnhancementProvider provider = EnhancementProvider::openAI;
    std::string model;
    std::string apiKey;
    std::optional<std::string> customBaseURL;
    std::optional<std::string> workspaceID;
    bool thinking = false;
};

} // namespace lumivane
