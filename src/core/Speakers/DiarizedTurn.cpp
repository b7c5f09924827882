#include "core/Speakers/DiarizedTurn.h"

#include "core/json/JSONReading.h"

namespace lumivane {

nlohmann::json DiarizedTurn::toJson() const {
    return {
        {"startMilliseconds", startMilliseconds}, {"endMilliseconds", endMilliseconds}, {"cluster", cluster}};
}

DiarizedTurn DiarizedTurn::fromJson(const nlohmann::json& json) {
    const JSONObjectReader reader(json);
    DiarizedTurn turn;
    turn.startMilliseconds = reader.integer("startMilliseconds");
    turn.endMilliseconds = reader.integer("endMilliseconds");
    turn.cluster = reader.integer("cluster");
    return turn;
}

} // namespace lumivane
