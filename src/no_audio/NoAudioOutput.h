#pragma once

#include "no_audio/NoAudioVocabulary.h"

#include <cstdint>
#include <optional>

namespace lumivane {

// What the silence watch asks of the interface: show a notice for a cause, or take it down.
class NoAudioOutput {
public:
    enum class Kind { show, clear };

    static NoAudioOutput show(NoAudioCause cause, std::int64_t atMs) { return {Kind::show, cause, {}, atMs}; }
    static NoAudioOutput clear(NoAudioClearReason reason, std::int64_t atMs) {
        return {Kind::clear, {}, reason, atMs};
    }

    Kind kind() const { return kind_; }
    bool isShow() const { return kind_ == Kind::show; }
    // Present exactly for a show.
    std::optional<NoAudioCause> cause() const { return cause_; }
    // Present exactly for a clear.
    std::optional<NoAudioClearReason> reason() const { return reason_; }
    std::int64_t atMs() const { return atMs_; }

    bool operator==(const NoAudioOutput&) const = default;

private:
    NoAudioOutput(Kind kind, std::optional<NoAudioCause> cause, std::optional<NoAudioClearReason> reason,
                  std::int64_t atMs)
        : kind_(kind), cause_(cause), reason_(reason), atMs_(atMs) {}

    Kind kind_;
    std::optional<NoAudioCause> cause_;
    std::optional<NoAudioClearReason> reason_;
    std::int64_t atMs_;
};

} // namespace lumivane
