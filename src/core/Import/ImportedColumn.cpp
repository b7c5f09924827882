#include "core/Import/ImportedColumn.h"

#include "core/json/JSONReading.h"

namespace lumivane {

nlohmann::json ImportedColumn::toJSON() const { return {{"name", name}, {"value", value}}; }

ImportedColumn ImportedColumn::fromJSON(const nlohmann::json& value) {
    const JSONObjectReader reader(value);
    return {reader.string("name"), reader.string("value")};
}

std::vector<ImportedColumn> ImportedColumn::lenientList(const nlohmann::json& object, std::string_view key) {
    std::vector<ImportedColumn> result;
    if (!object.is_object()) return result;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return result;
    for (const auto& element : *it) {
        try {
            auto column = fromJSON(element);
            if (column.name.empty()) continue;
            result.push_back(std::move(column));
        } catch (const JSONDecodingError&) {
        }
    }
    return result;
}

} // namespace lumivane
