#include "processor/SpeakerLabelingSettings.h"

#include <algorithm>

namespace lumivane {

std::vector<DiarizedTurn> RoomPartDiarizer::diarize(const std::filesystem::path& audio, const RunContext& context) {
    std::vector<DiarizedTurn> room;
    if (!base_ || untilMilliseconds_ <= 0) return room;
    for (const auto& turn : base_->diarize(audio, context)) {
        if (turn.startMilliseconds >= untilMilliseconds_) continue;
        room.emplace_back(turn.startMilliseconds, std::min(turn.endMilliseconds, untilMilliseconds_), turn.cluster);
    }
    return room;
}

} // namespace lumivane
