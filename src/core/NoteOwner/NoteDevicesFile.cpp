#include "core/NoteOwner/NoteDevicesFile.h"

#include "core/Library/LibraryWriteCoordinator.h"
#include "core/base/AtomicFile.h"
#include "core/json/JSONWriter.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace lumivane {

namespace {

using json = nlohmann::json;

constexpr std::size_t kMaximumDevices = 32;

const json* member(const json& object, std::string_view key)
{
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> stringMember(const json& object, std::string_view key)
{
    const auto* value = member(object, key);
    if (!value || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::string idOf(const json& item)
{
    return stringMember(item, "id").value_or(std::string());
}

int64_t writtenAtOf(const json& item)
{
    return NoteDevicesFile::int64(member(item, "writtenAt")).value_or(0);
}

json emptyRoot()
{
    return json{{"version", 1}};
}

} // namespace

NoteDevicesFile::NoteDevicesFile() : root_(emptyRoot()) {}

NoteDevicesFile::NoteDevicesFile(const std::optional<std::string>& data) : root_(emptyRoot())
{
    if (!data) {
        return;
    }
    const auto parsed = json::parse(*data, nullptr, false);
    const auto version = parsed.is_object() ? int64(member(parsed, "version")) : std::nullopt;
    const auto* devices = parsed.is_object() ? member(parsed, "devices") : nullptr;
    if (version != 1 || !devices || !devices->is_array()) {
        root_ = json::object();
        isWritable_ = false;
        return;
    }
    root_ = parsed;
    std::map<std::string, std::size_t> byID;
    for (const auto& element : *devices) {
        const auto id = stringMember(element, "id");
        if (!id) {
            continue;
        }
        const auto held = byID.find(*id);
        if (held == byID.end()) {
            byID[*id] = items_.size();
            items_.push_back(element);
        } else {
            items_[held->second] = newer(items_[held->second], element);
        }
    }
}

std::optional<int64_t> NoteDevicesFile::int64(const json* value)
{
    if (!value || !value->is_number_integer()) {
        return std::nullopt;
    }
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<uint64_t>();
        if (unsignedValue > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<int64_t>(unsignedValue);
    }
    return value->get<int64_t>();
}

std::string NoteDevicesFile::canonical(const json& value)
{
    return writeJSON(value, JSONWriteOptions{false, true, false});
}

std::vector<json> NoteDevicesFile::sorted(std::vector<json> items)
{
    std::stable_sort(items.begin(), items.end(), [](const json& a, const json& b) { return idOf(a) < idOf(b); });
    return items;
}

const json& NoteDevicesFile::newer(const json& first, const json& second)
{
    const auto a = writtenAtOf(first);
    const auto b = writtenAtOf(second);
    if (a != b) {
        return a > b ? first : second;
    }
    return canonical(first) < canonical(second) ? second : first;
}

std::optional<NoteDeviceEntry> NoteDevicesFile::entry(const json& item)
{
    const auto id = stringMember(item, "id");
    if (!id) {
        return std::nullopt;
    }
    NoteDeviceEntry entry;
    entry.id = *id;
    entry.kind = stringMember(item, "kind").value_or(std::string());
    entry.usedAt = int64(member(item, "usedAt")).value_or(0);
    entry.writtenAt = int64(member(item, "writtenAt")).value_or(0);
    if (const auto* sends = member(item, "sends"); sends && sends->is_array()) {
        for (const auto& channel : *sends) {
            if (channel.is_string()) {
                entry.sends.push_back(channel.get<std::string>());
            }
        }
    }
    if (const auto* notes = member(item, "notes"); notes && notes->is_object()) {
        for (const auto& [channel, value] : notes->items()) {
            const auto period = stringMember(value, "period");
            const auto fireAt = int64(member(value, "fireAt"));
            const auto stateText = stringMember(value, "state");
            const auto state = stateText ? fromRaw<NoteChannelState::State>(*stateText) : std::nullopt;
            if (!period || !fireAt || !state) {
                continue;
            }
            entry.notes[channel] = NoteChannelState{*period, *fireAt, *state, stringMember(value, "to")};
        }
    }
    return entry;
}

json NoteDevicesFile::object(const NoteChannelState& state)
{
    json value{{"period", state.period}, {"fireAt", state.fireAt}, {"state", std::string(rawValue(state.state))}};
    if (state.to) {
        value["to"] = *state.to;
    }
    return value;
}

std::vector<NoteDeviceEntry> NoteDevicesFile::entries() const
{
    std::vector<NoteDeviceEntry> result;
    for (const auto& item : sorted(items_)) {
        if (auto decoded = entry(item)) {
            result.push_back(std::move(*decoded));
        }
    }
    return result;
}

std::string NoteDevicesFile::data() const
{
    auto written = root_;
    written["version"] = 1;
    written["devices"] = json::array();
    for (const auto& item : sorted(items_)) {
        written["devices"].push_back(item);
    }
    try {
        return writeJSON(written, JSONWriteOptions::library());
    } catch (const std::exception&) {
        return {};
    }
}

const json* NoteDevicesFile::heldItem(std::string_view id) const
{
    for (const auto& item : items_) {
        if (stringMember(item, "id") == id) {
            return &item;
        }
    }
    return nullptr;
}

void NoteDevicesFile::replace(std::string_view id, json item)
{
    std::erase_if(items_, [id](const json& held) { return stringMember(held, "id") == id; });
    items_.push_back(std::move(item));
}

bool NoteDevicesFile::recordUse(std::string_view me, NoteDeviceKind kind, int64_t now)
{
    if (!isWritable_) {
        return false;
    }
    const auto times = NoteOwnerRule::use(me, rawValue(kind), now, entries());
    if (!times) {
        return false;
    }
    const auto* held = heldItem(me);
    json item = held ? *held : json::object();
    item["id"] = std::string(me);
    item["kind"] = std::string(rawValue(kind));
    item["usedAt"] = times->first;
    item["writtenAt"] = times->second;
    replace(me, std::move(item));
    return true;
}

bool NoteDevicesFile::setChannel(std::string_view me, NoteDeviceKind kind, std::string_view channel, bool on,
                                 const std::optional<NoteChannelState>& state, int64_t now)
{
    if (!isWritable_) {
        return false;
    }
    const auto* held = heldItem(me);
    json item = held ? *held : json{{"id", std::string(me)}, {"kind", std::string(rawValue(kind))}, {"usedAt", 0}};

    std::set<std::string> sends;
    if (const auto* list = member(item, "sends"); list && list->is_array()) {
        for (const auto& element : *list) {
            if (element.is_string()) {
                sends.insert(element.get<std::string>());
            }
        }
    }
    if (on) {
        sends.insert(std::string(channel));
    } else {
        sends.erase(std::string(channel));
    }
    if (sends.empty()) {
        item.erase("sends");
    } else {
        item["sends"] = json(std::vector<std::string>(sends.begin(), sends.end()));
    }

    json notes = json::object();
    if (const auto* existing = member(item, "notes"); existing && existing->is_object()) {
        notes = *existing;
    }
    if (state) {
        notes[std::string(channel)] = object(*state);
    } else {
        notes.erase(std::string(channel));
    }
    if (notes.empty()) {
        item.erase("notes");
    } else {
        item["notes"] = std::move(notes);
    }

    if (held) {
        if (item == *held) {
            return false;
        }
        const auto previous = int64(member(*held, "writtenAt"));
        if (previous) {
            const auto next = *previous == std::numeric_limits<int64_t>::max() ? *previous : *previous + 1;
            item["writtenAt"] = std::max(now, next);
        } else {
            item["writtenAt"] = now;
        }
    } else {
        item["writtenAt"] = now;
    }
    replace(me, std::move(item));
    return true;
}

std::string NoteDevicesFile::unionOf(const std::vector<std::optional<std::string>>& copies)
{
    NoteDevicesFile merged;
    std::map<std::string, json> devices;
    for (const auto& bytes : copies) {
        const NoteDevicesFile copy(bytes);
        if (!copy.isWritable()) {
            continue;
        }
        for (const auto& [key, value] : copy.root_.items()) {
            if (key == "version" || key == "devices") {
                continue;
            }
            const auto held = merged.root_.find(key);
            if (held == merged.root_.end() || canonical(*held) < canonical(value)) {
                merged.root_[key] = value;
            }
        }
        for (const auto& item : copy.items_) {
            const auto id = idOf(item);
            const auto held = devices.find(id);
            if (held == devices.end()) {
                devices.emplace(id, item);
            } else {
                held->second = json(newer(held->second, item));
            }
        }
    }
    for (auto& [id, item] : devices) {
        merged.items_.push_back(std::move(item));
    }
    if (merged.items_.size() > kMaximumDevices) {
        std::stable_sort(merged.items_.begin(), merged.items_.end(), [](const json& a, const json& b) {
            const auto left = writtenAtOf(a);
            const auto right = writtenAtOf(b);
            return left != right ? left > right : idOf(a) < idOf(b);
        });
        merged.items_.resize(kMaximumDevices);
    }
    return merged.data();
}

NoteDeviceFileStore::NoteDeviceFileStore(const std::filesystem::path& libraryRoot, std::function<void()> didWrite)
    : url_(libraryRoot / std::string(NoteDevicesFile::fileName)), didWrite_(std::move(didWrite))
{
}

std::optional<std::string> NoteDeviceFileStore::read()
{
    try {
        return readRegularFile(url_);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void NoteDeviceFileStore::update(const Transform& transform)
{
    const bool wrote = LibraryWriteCoordinator::withLock([&] {
        std::error_code error;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(url_, error))) {
            return false;
        }
        const auto current = read();
        const auto next = transform(current);
        if (!next || (current && *next == *current)) {
            return false;
        }
        std::filesystem::create_directories(url_.parent_path(), error);
        try {
            writeFileAtomically(url_, *next, 0600);
        } catch (const std::exception&) {
            return false;
        }
        return true;
    });
    if (wrote) {
        LibraryWriteCoordinator::notify({url_.lexically_normal(), LibraryWriteCoordinator::Origin::app});
        if (didWrite_) {
            didWrite_();
        }
    }
}

std::optional<std::string> NoteDeviceMemoryStore::data() const
{
    std::lock_guard guard(lock_);
    return bytes_;
}

void NoteDeviceMemoryStore::setData(std::optional<std::string> bytes)
{
    std::lock_guard guard(lock_);
    bytes_ = std::move(bytes);
}

int NoteDeviceMemoryStore::writes() const
{
    std::lock_guard guard(lock_);
    return writes_;
}

void NoteDeviceMemoryStore::update(const Transform& transform)
{
    std::lock_guard guard(lock_);
    auto next = transform(bytes_);
    if (next && next != bytes_) {
        bytes_ = std::move(next);
        ++writes_;
    }
}

} // namespace lumivane
