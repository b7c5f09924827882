#include "app/Import/ImportWords.h"

#include "app/Model/AppText.h"
#include "core/Localization/Localization.h"
#include "core/base/Text.h"

namespace lumivane {

std::optional<std::string> ImportedSourceTag::displayName(std::string_view source) {
    const auto trimmed = trimmedWhitespaceAndNewlines(source);
    if (trimmed.empty())
        return std::nullopt;
    if (lowercased(trimmed) == lowercased(appText("Audio file")))
        return appText("an audio file");
    return trimmed;
}

std::optional<std::string> ImportedSourceTag::tag(std::string_view source) {
    const auto name = displayName(source);
    if (!name)
        return std::nullopt;
    if (*name == appText("an audio file"))
        return appText("From an audio file");
    return formatLocalized(appText("From %@"), {*name});
}

std::string ImportWords::folderName(std::string_view source) {
    if (auto tagged = ImportedSourceTag::tag(source))
        return *tagged;
    return appText("Imported");
}

std::string ImportWords::showImported() {
    return appText("Show Imported");
}

std::string ImportWords::summaryLine(const ImportReport& report) {
    const std::string source = ImportedSourceTag::displayName(report.source).value_or(appText("another app"));
    std::string line;
    if (report.imported < 1)
        line = formatLocalized(appText("No new meetings from %@."), {source});
    else if (report.imported == 1)
        line = formatLocalized(appText("Imported %lld meeting from %@."), {"1", source});
    else
        line = formatLocalized(appText("Imported %lld meetings from %@."), {std::to_string(report.imported), source});
    const auto skipped = report.duplicates + static_cast<std::int64_t>(report.undatedTitles.size()) + report.emptyRows;
    if (skipped > 0)
        line += " " + formatLocalized(appText("%lld skipped."), {std::to_string(skipped)});
    if (report.failed > 0)
        line += " " + formatLocalized(appText("%lld could not be read."), {std::to_string(report.failed)});
    return line;
}

} // namespace lumivane
