#pragma once

#include "core/NetworkLog/HttpClient.h"

#include <string>

namespace lumivane {

// A provider request, fully prepared: the endpoint, the headers (set one by one) and the JSON body.
// The sender adds the method and the time-out.
struct EnhancementRequestPlan {
    std::string url;
    HttpHeaders headers;
    std::string body;

    bool operator==(const EnhancementRequestPlan&) const = default;
    std::optional<std::string> header(std::string_view name) const { return headerValue(headers, name); }
};

} // namespace lumivane
