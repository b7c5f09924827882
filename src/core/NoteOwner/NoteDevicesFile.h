#pragma once

#include "core/NoteOwner/NoteOwnerRule.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <mutex>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// One copy of the library's "devices.json": each of the user's devices with its kind, last use, the
// channels it sends and its claims on their scheduled notifications. Every member this build does not
// know passes through; a copy of another format version is read as not writable and never changed.
class NoteDevicesFile {
public:
    static constexpr std::string_view fileName = "devices.json";

    NoteDevicesFile();
    explicit NoteDevicesFile(const std::optional<std::string>& data);

    bool isWritable() const { return isWritable_; }
    // Sorted by id (UTF-8 bytes).
    std::vector<NoteDeviceEntry> entries() const;
    // Pretty-printed, keys sorted, devices sorted by id.
    std::string data() const;

    // Device `me` is in use at `now` (milliseconds). True when its entry changed.
    bool recordUse(std::string_view me, NoteDeviceKind kind, int64_t now);
    // Whether `me` sends `channel`, and its state for it. True when its entry changed.
    bool setChannel(std::string_view me, NoteDeviceKind kind, std::string_view channel, bool on,
                    const std::optional<NoteChannelState>& state, int64_t now);

    // The written form of the merge of several copies (none: no copy on that side).
    static std::string unionOf(const std::vector<std::optional<std::string>>& copies);

    static std::vector<nlohmann::json> sorted(std::vector<nlohmann::json> items);
    static const nlohmann::json& newer(const nlohmann::json& first, const nlohmann::json& second);
    static std::optional<NoteDeviceEntry> entry(const nlohmann::json& item);
    static nlohmann::json object(const NoteChannelState& state);
    // A whole JSON number that fits a signed 64-bit integer; never a boolean or a floating-point number.
    static std::optional<int64_t> int64(const nlohmann::json* value);
    // No whitespace, keys sorted, "/" unescaped: the bytes every device compares.
    static std::string canonical(const nlohmann::json& value);

    const nlohmann::json& root() const { return root_; }
    const std::vector<nlohmann::json>& items() const { return items_; }

private:
    void replace(std::string_view id, nlohmann::json item);
    const nlohmann::json* heldItem(std::string_view id) const;

    nlohmann::json root_;
    std::vector<nlohmann::json> items_;
    bool isWritable_ = true;
};

// Where the devices file is kept. `update` runs `transform` on the current bytes (none: no file) and stores
// what it returns; none, or the same bytes, change nothing. A store may skip the transform altogether.
class NoteDeviceStore {
public:
    using Transform = std::function<std::optional<std::string>(const std::optional<std::string>&)>;
    virtual ~NoteDeviceStore() = default;
    virtual std::optional<std::string> read() = 0;
    virtual void update(const Transform& transform) = 0;
};

// "devices.json" in the library root, changed under the library write lock and written atomically (0600).
// Reports no errors: a linked file, a failed read or a failed write leave things as they were.
class NoteDeviceFileStore final : public NoteDeviceStore {
public:
    explicit NoteDeviceFileStore(const std::filesystem::path& libraryRoot, std::function<void()> didWrite = {});

    const std::filesystem::path& url() const { return url_; }
    std::optional<std::string> read() override;
    void update(const Transform& transform) override;

private:
    std::filesystem::path url_;
    std::function<void()> didWrite_;
};

// Bytes held in memory, for tests and for a library not attached yet.
class NoteDeviceMemoryStore final : public NoteDeviceStore {
public:
    explicit NoteDeviceMemoryStore(std::optional<std::string> bytes = std::nullopt) : bytes_(std::move(bytes)) {}

    std::optional<std::string> data() const;
    void setData(std::optional<std::string> bytes); // not counted as a write
    int writes() const;
    std::optional<std::string> read() override { return data(); }
    void update(const Transform& transform) override;

private:
    mutable std::mutex lock_;
    std::optional<std::string> bytes_;
    int writes_ = 0;
};

} // namespace lumivane
