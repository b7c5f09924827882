#pragma once

#include "core/base/RawValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The one document the dozu model works from: the library reduced to what the dozu needs, with the
// moment it was made. A plain value: it checks and computes nothing.
struct DozuInput {
    static constexpr std::string_view formatName = "lumivane.dozu-input";
    static constexpr std::int64_t currentVersion = 1;

    struct Me {
        std::vector<std::string> names;
        bool operator==(const Me&) const = default;
    };

    struct Hub {
        std::string id;
        std::string name;
        std::int64_t createdAt = 0;
        bool kept = false;
        std::optional<std::string> overview;
        bool operator==(const Hub&) const = default;
    };

    enum class Kind { meeting, note };

    struct Item {
        std::string id;
        Kind kind = Kind::meeting;
        std::string title;
        std::int64_t startedAt = 0;
        std::string localDay;
        std::int64_t durationSeconds = 0;
        std::optional<std::string> hub;
        bool kept = false;
        std::vector<std::string> people;
        std::optional<std::int64_t> todosDone;
        bool operator==(const Item&) const = default;
    };

    struct Person {
        std::string id;
        std::string name;
        std::optional<std::string> company;
        bool operator==(const Person&) const = default;
    };

    struct Link {
        std::string from;
        std::string to;
        std::optional<std::int64_t> seconds;
        bool operator==(const Link&) const = default;
    };

    enum class TodoSource { written, own };

    struct Todo {
        std::string item;
        TodoSource source = TodoSource::written;
        std::int64_t ordinal = 0;
        std::string text;
        std::optional<std::string> owner;
        std::optional<std::int64_t> seconds;
        bool operator==(const Todo&) const = default;
    };

    struct Decision {
        std::string item;
        std::int64_t ordinal = 0;
        std::string text;
        std::optional<std::int64_t> seconds;
        bool operator==(const Decision&) const = default;
    };

    struct Ticked {
        std::string item;
        std::optional<std::string> doneDay;
        bool operator==(const Ticked&) const = default;
    };

    DozuInput(std::int64_t now, std::string today, std::string timeZone, Me me, std::vector<Hub> hubs,
              std::vector<Item> items, std::vector<Person> people, std::vector<Link> links, std::vector<Todo> todos,
              std::vector<Decision> decisions, std::optional<std::vector<Ticked>> ticked)
        : now(now), today(std::move(today)), timeZone(std::move(timeZone)), me(std::move(me)), hubs(std::move(hubs)),
          items(std::move(items)), people(std::move(people)), links(std::move(links)), todos(std::move(todos)),
          decisions(std::move(decisions)), ticked(std::move(ticked)) {}

    std::string format{formatName};
    std::int64_t version = currentVersion;
    std::int64_t now = 0;
    std::string today;
    std::string timeZone;
    Me me;
    std::vector<Hub> hubs;
    std::vector<Item> items;
    std::vector<Person> people;
    std::vector<Link> links;
    std::vector<Todo> todos;
    std::vector<Decision> decisions;
    std::optional<std::vector<Ticked>> ticked;

    bool operator==(const DozuInput&) const = default;
};

inline std::string_view rawValue(DozuInput::Kind kind) { return kind == DozuInput::Kind::note ? "note" : "meeting"; }
inline std::string_view rawValue(DozuInput::TodoSource source) {
    return source == DozuInput::TodoSource::own ? "own" : "written";
}
template <>
inline std::optional<DozuInput::Kind> fromRaw<DozuInput::Kind>(std::string_view raw) {
    if (raw == "meeting") return DozuInput::Kind::meeting;
    if (raw == "note") return DozuInput::Kind::note;
    return std::nullopt;
}
template <>
inline std::optional<DozuInput::TodoSource> fromRaw<DozuInput::TodoSource>(std::string_view raw) {
    if (raw == "written") return DozuInput::TodoSource::written;
    if (raw == "own") return DozuInput::TodoSource::own;
    return std::nullopt;
}

} // namespace lumivane
