#pragma once

#include "app/Import/ImportTypes.h"
#include "core/Library/ArtifactStore.h"
#include "core/Models/MeetingCalendarEvent.h"
#include "core/Models/MeetingMetadata.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumivane {

// Where the Granola connection keeps its secrets and which service endpoint it talks to, with its retry
// policy. The connection itself comes with the Granola connector.
struct GranolaConnectionSettings {
    // The secret-store service of the connection's tokens: "<prefix>.app.granola".
    std::string credentialService;
    std::string mcpServerURL = "https://mcp.granola.ai/mcp";
    int maxAttempts = 6;
    double baseDelaySeconds = 1;
    double maxDelaySeconds = 60;

    static std::string service(const std::string& prefix) { return prefix + ".app.granola"; }
};

// The Granola import sheet's model as the application wires it to the library: where imported meetings
// are written, which meetings exist already, how attendee addresses are sealed and what happens when an
// import ends. Every closure the application gives holds the application model weakly.
struct GranolaImportViewModel {
    ArtifactStore store{std::filesystem::path()};
    std::function<std::vector<MeetingMetadata>()> existing;
    std::function<std::shared_ptr<const PeopleAddressSealer>()> sealer;
    std::function<void(const GranolaImportSummary&, const ImportOptions&, const ImportReport&)> onFinished;
    std::function<void()> showImported;
    bool networkImportsAllowed = true;
    bool showsOrganizationExplanation = false;
    // The Granola desktop app's folder of cached meetings.
    std::filesystem::path supportDirectory;
    GranolaConnectionSettings connection;

    // The Granola desktop app's data folder in the user's home on this system.
    static std::filesystem::path defaultSupportDirectory();
};

} // namespace lumivane
