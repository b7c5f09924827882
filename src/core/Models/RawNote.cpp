#include "core/Models/RawNote.h"

#include "core/json/JSONReading.h"

namespace lumivane {

nlohmann::json RawNote::toJSON() const { return {{"timestampMilliseconds", timestampMilliseconds}, {"text", text}}; }

RawNote RawNote::fromJSON(const nlohmann::json& value) {
    const JSONObjectReader reader(value);
    return {reader.integer("timestampMilliseconds"), reader.string("text"), true};
}

} // namespace lumivane
