#pragma once

#include "core/Speakers/SpeakerDiarizer.h"

#include <cstdint>
#include <memory>

namespace lumivane {

// Speaker labelling for one processing run. `voiceSplit` tells voices apart with `diarizer` (the
// application's shared offline diarizer with its voice-split fallback); off, speakers are named from
// the meeting app's timeline alone.
struct SpeakerLabelingSettings {
    bool voiceSplit = true;
    std::shared_ptr<SpeakerDiarizer> diarizer;
};

// Diarizes only the room stretch of an upgraded call: the turns `base` finds before `untilMilliseconds`,
// cut at that point.
class RoomPartDiarizer final : public SpeakerDiarizer {
public:
    RoomPartDiarizer(std::shared_ptr<SpeakerDiarizer> base, std::int64_t untilMilliseconds)
        : base_(std::move(base)), untilMilliseconds_(untilMilliseconds) {}

    std::vector<DiarizedTurn> diarize(const std::filesystem::path& audio, const RunContext& context) override;

    std::int64_t untilMilliseconds() const { return untilMilliseconds_; }

private:
    std::shared_ptr<SpeakerDiarizer> base_;
    std::int64_t untilMilliseconds_;
};

} // namespace lumivane
