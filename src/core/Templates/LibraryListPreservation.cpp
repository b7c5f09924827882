#include "core/Templates/LibraryListPreservation.h"

#include "core/Library/LibraryWriteCoordinator.h"
#include "core/base/AtomicFile.h"
#include "core/base/Uuid.h"
#include "core/json/JSONReading.h"

#include <algorithm>
#include <cerrno>
#include <map>

namespace lumivane {
namespace {

using Member = JSONTopLevelMembers::Member;
using Members = LibraryListPreservation::Members;

const Member* firstNamed(const Members& members, std::string_view key) {
    const auto it = std::find_if(members.begin(), members.end(), [&](const Member& m) { return m.key == key; });
    return it == members.end() ? nullptr : &*it;
}

std::string sortedObject(Members members, const char* memberIndent, const char* closeIndent) {
    std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
    std::string out = "{\n";
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) out += ",\n";
        out += memberIndent + members[i].keyToken + " : " + members[i].valueText;
    }
    out += "\n";
    out += closeIndent;
    out += "}";
    return out;
}

std::string renderedList(const std::vector<std::string>& elements) {
    std::string out = "[\n";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i > 0) out += ",\n";
        out += "    " + elements[i];
    }
    out += "\n  ]";
    return out;
}

std::optional<std::string> idString(const nlohmann::json& entry) {
    const auto id = entry.find("id");
    if (id == entry.end() || !id->is_string()) return std::nullopt;
    return id->get<std::string>();
}

} // namespace

std::optional<std::string> LibraryListPreservation::entryID(const Members& entry) {
    const auto* id = firstNamed(entry, "id");
    if (id == nullptr) return std::nullopt;
    const auto value = tryParseJSONText(id->valueText);
    if (!value || !value->is_string()) return std::nullopt;
    const auto uuid = Uuid::parse(value->get<std::string>());
    if (!uuid) return std::nullopt;
    return uuid->uuidString();
}

std::string LibraryListPreservation::preservingUnknownKeys(const std::string& encoded, const std::optional<std::string>& existing) const {
    if (!existing) return encoded;
    const auto oldMembers = JSONTopLevelMembers::members(*existing);
    const auto newMembers = JSONTopLevelMembers::members(encoded);
    if (!oldMembers || !newMembers) return encoded;

    std::set<std::string> encodedNames;
    for (const auto& m : *newMembers) encodedNames.insert(m.key);
    Members unknownTop;
    std::set<std::string> unknownTopNames;
    for (const auto& m : *oldMembers) {
        if (knownFileKeys.count(m.key) || encodedNames.count(m.key)) continue;
        unknownTop.push_back(m);
        unknownTopNames.insert(m.key);
    }

    std::map<std::string, Members> remembered;
    std::vector<std::string> setAside;
    if (const auto* list = firstNamed(*oldMembers, listKey)) {
        if (const auto elements = JSONTopLevelMembers::arrayElements(list->valueText)) {
            for (const auto& element : *elements) {
                const auto entry = JSONTopLevelMembers::members(element);
                const auto id = entry ? entryID(*entry) : std::nullopt;
                if (isReadable && (!entry || !id || !isReadable(*entry))) {
                    setAside.push_back(element);
                    continue;
                }
                if (!entry || !id) continue;
                Members unknown;
                for (const auto& m : *entry) {
                    if (!knownEntryKeys.count(m.key)) unknown.push_back(m);
                }
                if (!unknown.empty()) remembered[*id] = std::move(unknown);
            }
        }
    }

    std::optional<std::string> newList;
    std::size_t encodedElementCount = 0;
    if (!remembered.empty() || !setAside.empty()) {
        const auto* list = firstNamed(*newMembers, listKey);
        const auto elements = list ? JSONTopLevelMembers::arrayElements(list->valueText) : std::nullopt;
        if (elements) {
            encodedElementCount = elements->size();
            bool rebuilt = false;
            std::vector<std::string> out;
            for (const auto& element : *elements) {
                const auto entry = JSONTopLevelMembers::members(element);
                const auto id = entry ? entryID(*entry) : std::nullopt;
                const auto found = id ? remembered.find(*id) : remembered.end();
                if (found == remembered.end()) {
                    out.push_back(element);
                    continue;
                }
                std::set<std::string> own;
                for (const auto& m : *entry) own.insert(m.key);
                Members merged = *entry;
                for (const auto& m : found->second) {
                    if (!own.count(m.key)) merged.push_back(m);
                }
                if (merged.size() == entry->size()) {
                    out.push_back(element);
                    continue;
                }
                out.push_back(sortedObject(std::move(merged), "      ", "    "));
                rebuilt = true;
            }
            for (const auto& element : setAside) out.push_back(element);
            if (rebuilt || !setAside.empty()) newList = renderedList(out);
        }
    }
    if (!newList && unknownTop.empty()) return encoded;

    Members merged;
    for (const auto& m : *newMembers) {
        if (newList && m.key == listKey && &m == firstNamed(*newMembers, listKey)) {
            merged.push_back({m.key, m.keyToken, *newList});
        } else {
            merged.push_back(m);
        }
    }
    for (const auto& m : unknownTop) merged.push_back(m);
    const auto text = JSONTopLevelMembers::render(std::move(merged));

    // The merge must check out; otherwise the encoded bytes are written as they are.
    const auto check = tryParseJSONText(text);
    const auto fresh = tryParseJSONText(encoded);
    if (!check || !check->is_object() || !fresh || !fresh->is_object()) return encoded;
    std::set<std::string> names;
    for (auto it = check->begin(); it != check->end(); ++it) names.insert(it.key());
    auto expected = encodedNames;
    expected.insert(unknownTopNames.begin(), unknownTopNames.end());
    if (names != expected) return encoded;
    if (newList) {
        const auto freshList = fresh->find(listKey);
        const auto mergedList = check->find(listKey);
        if (freshList == fresh->end() || mergedList == check->end() || !freshList->is_array() || !mergedList->is_array()) return encoded;
        if (mergedList->size() != freshList->size() + (isReadable ? setAside.size() : 0)) return encoded;
        if (freshList->size() != encodedElementCount) return encoded;
        for (std::size_t i = 0; i < freshList->size(); ++i) {
            const auto& a = (*freshList)[i];
            const auto& b = (*mergedList)[i];
            if (!a.is_object() || !b.is_object()) return encoded;
            for (auto it = a.begin(); it != a.end(); ++it) {
                if (!b.contains(it.key())) return encoded;
            }
            if (idString(a) != idString(b)) return encoded;
        }
    }
    return text;
}

void LibraryListPreservation::replaceFile(const std::filesystem::path& file, const std::string& encoded, std::size_t maximumBytes) const {
    LibraryWriteCoordinator::perform(file, LibraryWriteCoordinator::Origin::app, [&] {
        std::optional<std::string> existing;
        try {
            existing = readRegularFile(file);
        } catch (const FileError&) {
        }
        const auto merged = preservingUnknownKeys(encoded, existing);
        if (merged.size() > maximumBytes) throw FileError("The file " + file.filename().string() + " is too large.", EFBIG);
        writeFileAtomically(file, merged, 0600);
    });
}

const LibraryListPreservation& FolderCatalogPreservation::configuration() {
    static const LibraryListPreservation value{
        "folders",
        {"version", "folders"},
        {"id", "name", "createdAt", "bookmarkData", "linkedFolderDisplayName", "keepOnDevice", "overviewNoteID", "sortIndex",
         "defaultTemplateID"},
        nullptr};
    return value;
}

} // namespace lumivane
