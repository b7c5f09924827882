#pragma once

#include "core/Library/MeetingFolderStore.h"
#include "core/Models/MeetingMetadata.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace lumivane {

// Whether meetings filed in a library folder are kept on this computer. Implementations may throw;
// every rule below counts a failure as "keeps".
class FolderRuleLookup {
public:
    virtual ~FolderRuleLookup() = default;
    virtual bool keepsMeetings(const Uuid& folderID) const = 0;
};

class FolderRuleError : public std::runtime_error {
public:
    enum class Kind { folderNotFound, catalogUnavailable };
    explicit FolderRuleError(Kind kind)
        : std::runtime_error(kind == Kind::folderNotFound ? "The folder is not in the catalog."
                                                          : "No folders catalog is open."),
          kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// Used when no folders catalog is open: every question fails, so every folder keeps.
class NoCatalogFolderRuleLookup final : public FolderRuleLookup {
public:
    bool keepsMeetings(const Uuid&) const override { throw FolderRuleError(FolderRuleError::Kind::catalogUnavailable); }
};

// The rule read afresh from the folders catalog at every question.
class CatalogFolderRuleLookup final : public FolderRuleLookup {
public:
    explicit CatalogFolderRuleLookup(MeetingFolderStore store) : store_(std::move(store)) {}
    // Throws MeetingFolderStoreError (catalogURLMustBeAFile or the catalog's own errors) or
    // FolderRuleError::folderNotFound.
    bool keepsMeetings(const Uuid& folderID) const override;

private:
    MeetingFolderStore store_;
};

struct FolderKeepRule {
    struct FiledMeeting {
        Uuid id;
        std::optional<Uuid> folderID;
        bool keepOnDevice = false;
        bool operator==(const FiledMeeting&) const = default;
    };

    static bool takesRule(const std::optional<Uuid>& folderID, const FolderRuleLookup* lookup);
    static bool newMeetingIsKept(bool defaultKeepsNewMeetings, const std::optional<Uuid>& folderID,
                                 const FolderRuleLookup* lookup);
    // Files the meeting into the folder; true when that made it kept. Never clears the flag.
    static bool file(MeetingMetadata& meeting, const std::optional<Uuid>& folderID, const FolderRuleLookup* lookup);
    // A copy of the list with that folder's flag set, or none when the folder is not in it.
    static std::optional<std::vector<MeetingFolder>> settingRule(bool keeps, const Uuid& folderID,
                                                                 const std::vector<MeetingFolder>& folders);
    static std::vector<Uuid> meetingsToKeepAll(const Uuid& folderID, const std::vector<MeetingMetadata>& meetings);
    static std::vector<Uuid> meetingsFiledIntoKeptFolders(std::vector<FiledMeeting> changed,
                                                          const std::map<Uuid, std::optional<Uuid>>& previousFolders,
                                                          const FolderRuleLookup* lookup);
};

} // namespace lumivane
