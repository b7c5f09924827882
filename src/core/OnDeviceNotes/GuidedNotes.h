#pragma once

#include "core/OnDeviceNotes/LanguageModel.h"
#include "core/Processing/MeetingNotes.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// The typed values the on-device model fills through guided generation. Each has its schema (property
// names, order and descriptions are what the model sees), construction from generated content (strict:
// a missing or mistyped required property throws GeneratedContentParsingError), its own generated
// content, and a partial twin for the snapshots of a stream, whose fields are all optional.

using SentenceIDs = std::vector<std::int64_t>;

struct CitedDetail {
    std::string text;
    SentenceIDs sourceIDs;
    bool operator==(const CitedDetail&) const = default;

    struct PartiallyGenerated {
        std::string id;
        std::optional<std::string> text;
        std::optional<SentenceIDs> sourceIDs;
        bool operator==(const PartiallyGenerated&) const = default;
        static PartiallyGenerated fromGeneratedContent(const GeneratedContent& content);
    };
    static const nlohmann::ordered_json& schema();
    static CitedDetail fromGeneratedContent(const GeneratedContent& content);
    GeneratedContent generatedContent() const;
};

struct Cited {
    std::string text;
    SentenceIDs sourceIDs;
    std::vector<CitedDetail> details;
    bool operator==(const Cited&) const = default;

    struct PartiallyGenerated {
        std::string id;
        std::optional<std::string> text;
        std::optional<SentenceIDs> sourceIDs;
        std::optional<std::vector<CitedDetail::PartiallyGenerated>> details;
        bool operator==(const PartiallyGenerated&) const = default;
        static PartiallyGenerated fromGeneratedContent(const GeneratedContent& content);
    };
    static const nlohmann::ordered_json& schema();
    static Cited fromGeneratedContent(const GeneratedContent& content);
    GeneratedContent generatedContent() const;
};

struct Topic {
    std::string title;
    std::vector<Cited> points;
    bool operator==(const Topic&) const = default;

    struct PartiallyGenerated {
        std::string id;
        std::optional<std::string> title;
        std::optional<std::vector<Cited::PartiallyGenerated>> points;
        bool operator==(const PartiallyGenerated&) const = default;
        static PartiallyGenerated fromGeneratedContent(const GeneratedContent& content);
    };
    static const nlohmann::ordered_json& schema();
    static Topic fromGeneratedContent(const GeneratedContent& content);
    GeneratedContent generatedContent() const;
};

struct Action {
    std::string what;
    std::optional<std::string> owner;
    SentenceIDs sourceIDs;
    bool operator==(const Action&) const = default;

    struct PartiallyGenerated {
        std::string id;
        std::optional<std::string> what;
        std::optional<std::string> owner;
        std::optional<SentenceIDs> sourceIDs;
        bool operator==(const PartiallyGenerated&) const = default;
        static PartiallyGenerated fromGeneratedContent(const GeneratedContent& content);
    };
    static const nlohmann::ordered_json& schema();
    static Action fromGeneratedContent(const GeneratedContent& content);
    GeneratedContent generatedContent() const;
};

struct ChunkNotes {
    std::vector<Topic> topics;
    std::vector<Cited> decisions;
    std::vector<Action> actions;
    std::vector<Cited> questions;
    std::string titleHint;
    bool operator==(const ChunkNotes&) const = default;

    struct PartiallyGenerated {
        std::string id;
        std::optional<std::vector<Topic::PartiallyGenerated>> topics;
        std::optional<std::vector<Cited::PartiallyGenerated>> decisions;
        std::optional<std::vector<Action::PartiallyGenerated>> actions;
        std::optional<std::vector<Cited::PartiallyGenerated>> questions;
        std::optional<std::string> titleHint;
        bool operator==(const PartiallyGenerated&) const = default;
        static PartiallyGenerated fromGeneratedContent(const GeneratedContent& content);
    };
    static const nlohmann::ordered_json& schema();
    static ChunkNotes fromGeneratedContent(const GeneratedContent& content);
    GeneratedContent generatedContent() const;

    // The stored form and back; the round trip is exact.
    MeetingNotes plain() const;
    static ChunkNotes fromPlain(const MeetingNotes& notes);
};

struct MergedNotes {
    std::string title;
    std::vector<Topic> topics;
    std::vector<Cited> decisions;
    std::vector<Action> actions;
    std::vector<Cited> questions;
    bool operator==(const MergedNotes&) const = default;

    struct PartiallyGenerated {
        std::string id;
        std::optional<std::string> title;
        std::optional<std::vector<Topic::PartiallyGenerated>> topics;
        std::optional<std::vector<Cited::PartiallyGenerated>> decisions;
        std::optional<std::vector<Action::PartiallyGenerated>> actions;
        std::optional<std::vector<Cited::PartiallyGenerated>> questions;
        bool operator==(const PartiallyGenerated&) const = default;
        static PartiallyGenerated fromGeneratedContent(const GeneratedContent& content);
    };
    static const nlohmann::ordered_json& schema();
    static MergedNotes fromGeneratedContent(const GeneratedContent& content);
    GeneratedContent generatedContent() const;

    MeetingNotes plain() const;
    // A merge result standing in as one chunk of the next merge level.
    ChunkNotes asChunkNotes() const;
    static MergedNotes fromChunkNotes(const ChunkNotes& notes);
};

struct OverviewNotes {
    std::string heading;
    std::vector<Cited> points;
    bool operator==(const OverviewNotes&) const = default;

    struct PartiallyGenerated {
        std::string id;
        std::optional<std::string> heading;
        std::optional<std::vector<Cited::PartiallyGenerated>> points;
        bool operator==(const PartiallyGenerated&) const = default;
        static PartiallyGenerated fromGeneratedContent(const GeneratedContent& content);
    };
    static const nlohmann::ordered_json& schema();
    static OverviewNotes fromGeneratedContent(const GeneratedContent& content);
    GeneratedContent generatedContent() const;
};

} // namespace lumivane
