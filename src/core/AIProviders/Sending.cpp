#include "core/AIProviders/AIEnhancementService.h"

#include "core/NetworkLog/RecordedNetwork.h"

#include <algorithm>
#include <memory>

namespace lumivane {

namespace detail {

std::vector<Uuid> sortedMeetingIDs(const CloudAIClearance& clearance) {
    const auto ids = clearance.meetingIDs();
    std::vector<Uuid> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const Uuid& a, const Uuid& b) { return a.uuidString() < b.uuidString(); });
    return sorted;
}

HttpRequest providerRequest(const EnhancementRequestPlan& plan, EnhancementProvider provider) {
    HttpRequest request;
    request.method = "POST";
    request.url = plan.url;
    request.headers = plan.headers;
    request.body = plan.body;
    request.idleTimeoutSeconds = AIEnhancementService::requestTimeout;
    // The plan already allows plain http for the custom endpoint on "localhost" alone.
    request.allowsPlainHttpToLoopback = provider == EnhancementProvider::custom;
    request.followsRedirects = false;
    return request;
}

// The registration of one request with its clearance, removed on every way out.
class ClearanceRegistration {
public:
    ClearanceRegistration(CloudAIClearance& clearance, const std::stop_token& callerStop)
        : clearance_(clearance), stopper_(std::make_shared<CloudAIRequestStopper>()),
          callerStop_(callerStop, Canceller{requestStop_}) {
        token_ = clearance_.begin([stopper = stopper_] { stopper->fire(); });
        stopper_->arm([source = requestStop_]() mutable { source.request_stop(); });
    }
    ~ClearanceRegistration() { clearance_.end(token_); }
    ClearanceRegistration(const ClearanceRegistration&) = delete;
    ClearanceRegistration& operator=(const ClearanceRegistration&) = delete;

    // Stops when the clearance is revoked or the caller cancels.
    std::stop_token token() const { return requestStop_.get_token(); }

private:
    struct Canceller {
        std::stop_source source;
        void operator()() { source.request_stop(); }
    };
    CloudAIClearance& clearance_;
    std::shared_ptr<CloudAIRequestStopper> stopper_;
    std::stop_source requestStop_;
    std::stop_callback<Canceller> callerStop_;
    Uuid token_;
};

} // namespace detail

std::string AIEnhancementService::send(const EnhancementRequestPlan& plan, CloudAIClearance& clearance,
                                       EnhancementProvider provider, const AIProviderSession& session,
                                       std::optional<NetworkPurpose> purpose, const ResponseAction& onResponse) {
    clearance.checkStillCleared();
    const HttpRequest request = detail::providerRequest(plan, provider);
    detail::ClearanceRegistration registration(clearance, session.stop);
    RecordedRequestInfo info;
    info.feature = NetworkFeature::aiKey;
    info.meetings = detail::sortedMeetingIDs(clearance);
    info.purpose = purpose;
    info.provider = enhancement_provider::displayName(provider);

    HttpResponse response;
    try {
        response = RecordedNetwork::data(request, info, *session.client, *session.recorder, registration.token());
    } catch (...) {
        // A revoked clearance's error replaces the request's own.
        clearance.checkStillCleared();
        throw;
    }
    clearance.checkStillCleared();
    if (onResponse) onResponse(response.body);
    const int status = response.head.status;
    if (status < 200 || status > 299) throw AIEnhancementError::httpFailure(status, safeErrorDetail(response.body));
    return std::move(response.body);
}

} // namespace lumivane
