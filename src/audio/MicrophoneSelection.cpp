#include "audio/MicrophoneSelection.h"

#include "platform/defaults/UserDefaults.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace lumivane {

std::optional<std::string> MicrophoneResolution::deviceUID() const {
    if (const auto* chosen = std::get_if<Chosen>(&value)) return chosen->device.uid;
    return std::nullopt;
}

namespace {
std::optional<std::string> nonEmpty(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}
} // namespace

std::optional<std::string> MicrophonePreferenceStore::preferredUID() const { return nonEmpty(defaults->string(uidKey)); }

std::optional<std::string> MicrophonePreferenceStore::preferredName() const {
    if (!preferredUID()) return std::nullopt;
    return nonEmpty(defaults->string(nameKey));
}

void MicrophonePreferenceStore::choose(const std::optional<std::string>& uid, const std::optional<std::string>& name) {
    if (uid && !uid->empty()) {
        defaults->setString(uidKey, *uid);
        if (name && !name->empty()) {
            defaults->setString(nameKey, *name);
        } else {
            defaults->remove(nameKey);
        }
        return;
    }
    defaults->remove(uidKey);
    defaults->remove(nameKey);
}

MicrophoneListChange MicrophoneListChange::diff(const std::vector<MicrophoneDevice>& from,
                                                const std::vector<MicrophoneDevice>& to) {
    std::map<std::string, const MicrophoneDevice*> old;
    std::map<std::string, const MicrophoneDevice*> fresh;
    for (const auto& device : from) old.try_emplace(device.uid, &device);
    for (const auto& device : to) fresh.try_emplace(device.uid, &device);
    MicrophoneListChange change;
    for (const auto& device : to) {
        const auto found = old.find(device.uid);
        if (found == old.end()) {
            change.added.push_back(device);
        } else if (found->second->name != device.name) {
            change.renamed.push_back(device);
        }
    }
    for (const auto& device : from) {
        if (!fresh.count(device.uid)) change.removed.push_back(device);
    }
    return change;
}

std::vector<MicrophoneDevice> MicrophoneListing::displayOrder(const std::vector<MicrophoneDevice>& devices) {
    std::vector<MicrophoneDevice> taken;
    std::set<std::string> seen;
    for (const auto& device : devices) {
        if (seen.insert(device.uid).second) taken.push_back(device);
    }
    // Case-insensitive but accent-sensitive, in the user's locale.
    // The C/POSIX locale's collation orders every capital before every small letter; names then sort
    // by the common root order instead.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string(locale.getName()) == "en_US_POSIX" || std::string(locale.getLanguage()).empty()) locale = icu::Locale::getRoot();
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_SUCCESS(status) && collator) collator->setStrength(icu::Collator::SECONDARY);
    auto compareNames = [&](const std::string& a, const std::string& b) {
        if (!collator || U_FAILURE(status)) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
        UErrorCode error = U_ZERO_ERROR;
        const auto result = collator->compare(icu::UnicodeString::fromUTF8(a), icu::UnicodeString::fromUTF8(b), error);
        return result == UCOL_LESS ? -1 : (result == UCOL_EQUAL ? 0 : 1);
    };
    std::stable_sort(taken.begin(), taken.end(), [&](const MicrophoneDevice& a, const MicrophoneDevice& b) {
        const int byName = compareNames(a.name, b.name);
        if (byName != 0) return byName < 0;
        return a.uid < b.uid; // UTF-8 byte order is Unicode scalar order
    });
    return taken;
}

MicrophoneResolution MicrophoneResolver::resolve(const std::optional<std::string>& preferredUID,
                                                 const std::vector<MicrophoneDevice>& available) {
    if (!preferredUID || preferredUID->empty()) return {MicrophoneResolution::SystemDefault{}};
    for (const auto& device : available) {
        if (device.uid == *preferredUID) return {MicrophoneResolution::Chosen{device}};
    }
    return {MicrophoneResolution::FellBack{*preferredUID}};
}

} // namespace lumivane
