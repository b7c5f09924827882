#include "core/Library/MeetingJSONPreservation.h"

#include "core/base/AtomicFile.h"
#include "core/base/Uuid.h"
#include "core/json/JSONReading.h"
#include "core/json/JSONTopLevelMembers.h"

namespace lumivane {
namespace {

bool sameMeeting(const nlohmann::json& a, const nlohmann::json& b) {
    const auto ia = a.find("id");
    const auto ib = b.find("id");
    if (ia == a.end() || ib == b.end() || !ia->is_string() || !ib->is_string()) return false;
    const auto ua = Uuid::parse(ia->get<std::string>());
    const auto ub = Uuid::parse(ib->get<std::string>());
    return ua && ub && *ua == *ub;
}

[[noreturn]] void fileWriteUnknown() { throw FileError("The file couldn't be saved.", 0); }

} // namespace

std::string MeetingJSONPreservation::preservingUnknownKeys(const std::string& encoded, const std::optional<std::string>& existing,
                                                           const std::set<std::string>& knownKeys) {
    if (!existing) return encoded;
    const auto old = tryParseJSONText(*existing);
    if (!old || !old->is_object()) return encoded;
    bool anyUnknown = false;
    for (auto it = old->begin(); it != old->end() && !anyUnknown; ++it) anyUnknown = !knownKeys.count(it.key());
    if (!anyUnknown) return encoded;
    const auto fresh = tryParseJSONText(encoded);
    if (!fresh || !fresh->is_object()) return encoded;
    if (!sameMeeting(*old, *fresh)) return encoded;
    const auto oldMembers = JSONTopLevelMembers::members(*existing);
    const auto newMembers = JSONTopLevelMembers::members(encoded);
    if (!oldMembers || !newMembers) return encoded;

    std::set<std::string> encodedKeys;
    for (const auto& member : *newMembers) encodedKeys.insert(member.key);
    auto merged = *newMembers;
    std::set<std::string> unknownKeys;
    for (const auto& member : *oldMembers) {
        if (knownKeys.count(member.key) || encodedKeys.count(member.key)) continue;
        merged.push_back(member);
        unknownKeys.insert(member.key);
    }
    if (unknownKeys.empty()) return encoded;

    auto text = JSONTopLevelMembers::render(std::move(merged));
    const auto check = tryParseJSONText(text);
    if (!check || !check->is_object()) return encoded;
    std::set<std::string> expected = encodedKeys;
    expected.insert(unknownKeys.begin(), unknownKeys.end());
    std::set<std::string> actual;
    for (auto it = check->begin(); it != check->end(); ++it) actual.insert(it.key());
    if (actual != expected) return encoded;
    return text;
}

std::string MeetingJSONPreservation::changingOnly(const std::set<std::string>& keys, const std::string& encoded,
                                                  const std::string& existing) {
    const auto oldMembers = JSONTopLevelMembers::members(existing);
    if (!oldMembers) fileWriteUnknown();
    const auto newMembers = JSONTopLevelMembers::members(encoded);
    if (!newMembers) fileWriteUnknown();
    const auto old = parseJSONText(existing);
    const auto fresh = parseJSONText(encoded);
    if (!old.is_object() || !fresh.is_object()) fileWriteUnknown();
    if (!sameMeeting(old, fresh) || keys.count("id")) fileWriteUnknown();
    std::vector<JSONTopLevelMembers::Member> result;
    for (const auto& member : *oldMembers) {
        if (!keys.count(member.key)) result.push_back(member);
    }
    for (const auto& member : *newMembers) {
        if (keys.count(member.key)) result.push_back(member);
    }
    return JSONTopLevelMembers::render(std::move(result));
}

} // namespace lumivane
