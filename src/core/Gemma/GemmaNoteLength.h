#pragma once

#include "core/Gemma/GemmaCatalog.h"
#include "core/Processing/NoteStyle.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumivane {

// How long a note of the local model is: its prompt style and its output cap.
enum class GemmaNoteLength { shorter, detailed };

inline std::string_view rawValue(GemmaNoteLength length) {
    return length == GemmaNoteLength::shorter ? "shorter" : "detailed";
}

inline std::optional<GemmaNoteLength> gemmaNoteLengthFromRaw(std::string_view raw) {
    if (raw == "shorter") return GemmaNoteLength::shorter;
    if (raw == "detailed") return GemmaNoteLength::detailed;
    return std::nullopt;
}

inline NoteStyle style(GemmaNoteLength length) {
    return length == GemmaNoteLength::shorter ? NoteStyle::shorter : NoteStyle::standard;
}

inline std::int64_t outputCap(GemmaNoteLength length) {
    return length == GemmaNoteLength::shorter ? GemmaCatalog::run().outputCapShorter
                                              : GemmaCatalog::run().outputCapStandard;
}

// A local note that could not be written; the text is a short kind ("load", "memory", "window",
// "engine", "nothingWritten", "other").
class GemmaNoteError : public std::runtime_error {
public:
    explicit GemmaNoteError(std::string text) : std::runtime_error(text), text_(std::move(text)) {}
    const std::string& text() const { return text_; }
    friend bool operator==(const GemmaNoteError& a, const GemmaNoteError& b) { return a.text_ == b.text_; }

private:
    std::string text_;
};

} // namespace lumivane
