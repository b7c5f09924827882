#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// Splits the bytes of a server-sent-events body into lines (ended by CR, LF or CR LF). Lines are cut
// on bytes, so a character split across network pieces is never broken; ill-formed UTF-8 becomes U+FFFD.
class SSELineSplitter {
public:
    // Feeds one byte; a completed line (possibly empty) or nothing.
    std::optional<std::string> append(std::uint8_t byte);
    // Ends the input: the unfinished last line, or nothing when nothing is pending.
    std::optional<std::string> finish();
    // Bytes of the line being collected.
    std::size_t pendingSize() const { return buffer_.size(); }

    static std::vector<std::string> lines(std::string_view bytes);

private:
    std::string complete();

    std::vector<std::uint8_t> buffer_;
    bool afterCR_ = false;
};

// One event of a streamed answer.
struct AskStreamEvent {
    enum class Kind { text, failed, finished, refused };
    Kind kind = Kind::finished;
    std::string text;  // the piece of answer text, or the provider's error message

    static AskStreamEvent textPiece(std::string text) { return {Kind::text, std::move(text)}; }
    static AskStreamEvent failed(std::string message) { return {Kind::failed, std::move(message)}; }
    static AskStreamEvent finished() { return {Kind::finished, {}}; }
    static AskStreamEvent refused() { return {Kind::refused, {}}; }
    bool operator==(const AskStreamEvent&) const = default;
};

} // namespace lumivane
