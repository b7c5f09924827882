#pragma once

#include "core/base/URLParser.h"
#include "core/base/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// A link of the application's own scheme ("lumivane://meeting/<id>?t=90" and its siblings), read
// into a value. One grammar reads every such link, wherever it was written: notes, widgets,
// notifications, the MCP server, exported Markdown.
class LumivaneLink {
public:
    // In declaration order; the order takes part in hashing.
    enum class Kind {
        meeting,
        transcript,
        folder,
        record,
        recordResume,
        recordStop,
        search,
        ask,
        settings,
        recentlyDeleted,
        dozu,
        debugLibrary,
        debugCapture,
    };

    static constexpr std::string_view scheme = "lumivane";
    // User-perceived characters of a search query.
    static constexpr std::size_t maximumQueryLength = 200;
    // One day: the largest moment a link may carry.
    static constexpr std::int64_t maximumMomentSeconds = 86400;

    static LumivaneLink meeting(const Uuid& id, std::optional<std::int64_t> momentMilliseconds = std::nullopt);
    static LumivaneLink transcript(const Uuid& id, std::optional<std::int64_t> momentMilliseconds = std::nullopt);
    static LumivaneLink folder(const Uuid& id);
    static LumivaneLink record();
    static LumivaneLink recordResume(const Uuid& meetingID);
    static LumivaneLink recordStop(const Uuid& meetingID);
    static LumivaneLink search(std::string query);
    static LumivaneLink ask(std::optional<Uuid> meetingID = std::nullopt);
    static LumivaneLink settings();
    static LumivaneLink recentlyDeleted();
    static LumivaneLink dozu();
    static LumivaneLink debugLibrary();
    static LumivaneLink debugCapture();

    // Reads a URL; nothing when it is not a valid link of this scheme. `allowsDebug` decides whether
    // the two debug forms are read: readers that only list or hide links pass true, every reader
    // that acts on a link passes false.
    static std::optional<LumivaneLink> read(const ParsedURL& url, bool allowsDebug);
    // Parses `text` as a URL first; nothing when it is not one.
    static std::optional<LumivaneLink> read(std::string_view text, bool allowsDebug);

    // The link to a meeting, optionally at a moment in whole seconds; every meeting link the
    // application or the MCP server writes comes from here. A negative moment is left out; one
    // past a day is written (and refused when read back).
    static std::string meetingURL(const Uuid& id, std::optional<std::int64_t> momentSeconds);

    // The value of a `t` query item in milliseconds: whole seconds from 0 to one day, or a
    // timecode up to one day.
    static std::optional<std::int64_t> moment(std::string_view value);

    Kind kind() const { return kind_; }
    // The identifier of meeting, transcript and folder links; the meeting of the record and ask forms.
    const std::optional<Uuid>& identifier() const { return id_; }
    // The text of a search link.
    const std::string& query() const { return query_; }

    // The meeting a link is about, for previews and link states: meeting and transcript links and
    // an ask link with a meeting. The record forms name a meeting but do not point at it.
    std::optional<Uuid> targetMeetingID() const;
    // The moment of a meeting or transcript link.
    std::optional<std::int64_t> momentMilliseconds() const { return moment_; }

    bool operator==(const LumivaneLink&) const = default;

private:
    LumivaneLink(Kind kind, std::optional<Uuid> id, std::optional<std::int64_t> moment, std::string query)
        : kind_(kind), id_(id), moment_(moment), query_(std::move(query)) {}

    Kind kind_;
    std::optional<Uuid> id_;
    std::optional<std::int64_t> moment_;
    std::string query_;
};

} // namespace lumivane

template <>
struct std::hash<lumivane::LumivaneLink> {
    std::size_t operator()(const lumivane::LumivaneLink& link) const noexcept;
};
