#include "core/Gemma/GemmaSettingsWords.h"

#include "core/Localization/Localization.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace lumivane {

namespace GemmaSettingsWords {

std::string defaultLanguage() { return "en"; }

std::string number(std::uint64_t bytes, const std::string& language) {
    const std::uint64_t d = bytes + 50000000ULL;
    const std::uint64_t tenths = d / 100000000ULL;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(icu::Locale::createCanonical(language.c_str()), status));
    if (U_SUCCESS(status) && format) {
        format->setMinimumFractionDigits(1);
        format->setMaximumFractionDigits(1);
        icu::UnicodeString text;
        format->format(static_cast<double>(tenths) / 10.0, text);
        std::string out;
        text.toUTF8String(out);
        if (!out.empty()) return out;
    }
    return std::to_string(d / 1000000000ULL) + "." + std::to_string(tenths % 10);
}

std::string number(std::uint64_t bytes) { return number(bytes, defaultLanguage()); }

std::string size(std::uint64_t bytes) { return formatLocalized(L("%@ GB"), {number(bytes)}); }

std::string line(const GemmaController::Phase& phase, std::uint64_t total) {
    using Kind = GemmaController::Phase::Kind;
    switch (phase.kind) {
    case Kind::downloading: return formatLocalized(L("Downloading, %@ of %@"), {number(phase.bytes), size(total)});
    case Kind::stopped: return formatLocalized(L("Stopped at %@ of %@"), {number(phase.bytes), size(total)});
    case Kind::notDownloaded:
        return formatLocalized(
            L("Gemma writes full notes on this computer, with no AI key. Your meetings never leave it. %@ download."),
            {size(total)});
    case Kind::notEnoughSpace:
        return formatLocalized(L("Gemma needs %@ free. Free up some space, then try again."), {size(total)});
    case Kind::checking: return L("Checking the download");
    case Kind::checkFailed: return L("The download did not match. Try again.");
    case Kind::noConnection: return L("The download could not reach Hugging Face. Try again.");
    case Kind::failed: return L("The download could not finish. Try again.");
    case Kind::ready: return L("Gemma writes your notes on this computer.");
    }
    return {};
}

Layout layout(const GemmaController::Phase& phase) {
    using Kind = GemmaController::Phase::Kind;
    using B = Layout::Button;
    switch (phase.kind) {
    case Kind::downloading: return {{B::cancel}, false, true};
    case Kind::stopped: return {{B::resume, B::remove}, false, false};
    case Kind::notDownloaded: return {{B::download}, false, false};
    case Kind::notEnoughSpace: return {{B::download}, true, false};
    case Kind::checking: return {{}, false, false};
    case Kind::checkFailed: return {{B::download}, true, false};
    case Kind::noConnection: return {{B::resume}, true, false};
    case Kind::failed: return {{B::resume, B::remove}, true, false};
    case Kind::ready: return {{B::remove}, false, false};
    }
    return {};
}

std::string title(Layout::Button button) {
    switch (button) {
    case Layout::Button::download: return L("Download");
    case Layout::Button::resume: return L("Resume");
    case Layout::Button::cancel: return L("Cancel");
    case Layout::Button::remove: return L("Delete");
    }
    return {};
}

} // namespace GemmaSettingsWords

} // namespace lumivane
