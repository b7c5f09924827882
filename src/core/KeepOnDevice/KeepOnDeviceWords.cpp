#include "core/KeepOnDevice/KeepOnDeviceWords.h"

#include "core/Localization/Localization.h"
#include "core/Localization/LocalizedFormat.h"

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <clocale>
#include <memory>

namespace lumivane {

namespace {

// Picks the wording for the device; both are looked up by their English text.
std::string pick(KeepDevice device, std::string_view computer, std::string_view phone) {
    return L(device == KeepDevice::mac ? computer : phone);
}

icu::Locale localeFor(const DisplayCalendar& calendar) {
    if (!calendar.locale.empty()) return icu::Locale(calendar.locale.c_str());
    const char* current = std::setlocale(LC_TIME, nullptr);
    if (current && *current && std::string_view(current) != "C" && std::string_view(current) != "POSIX")
        return icu::Locale(std::string(current).substr(0, std::string(current).find('.')).c_str());
    return icu::Locale::getDefault();
}

std::string monthAndDay(Instant date, const DisplayCalendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = localeFor(calendar);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("MMMd"), status);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    if (!calendar.timeZone.empty())
        format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone)));
    icu::UnicodeString text;
    format.format(static_cast<UDate>(date.secondsSince1970() * 1000.0), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace

std::string_view keep_device::rawValue(KeepDevice device) {
    return device == KeepDevice::mac ? "mac" : "iPhone";
}

std::optional<KeepDevice> keep_device::fromRaw(std::string_view raw) {
    if (raw == "mac") return KeepDevice::mac;
    if (raw == "iPhone") return KeepDevice::iPhone;
    return std::nullopt;
}

std::string keep_device::phrase(KeepDevice device) {
    return pick(device, "this computer", "this phone");
}

std::string_view keep_device::symbol(KeepDevice device) {
    return device == KeepDevice::mac ? "laptopcomputer" : "iphone";
}

bool keep_device::usesTitleCase(KeepDevice device) {
    return device == KeepDevice::mac;
}

const std::string& KeepOnDeviceWords::syncLine() {
    static const std::string text = L("Sync still sends it, locked, to your own devices.");
    return text;
}
const std::string& KeepOnDeviceWords::updateLine() {
    static const std::string text = L("Update Lumivane on every device. Older versions do not know this switch.");
    return text;
}
const std::string& KeepOnDeviceWords::notSentToKey() {
    static const std::string text = L("Nothing was sent to your AI key.");
    return text;
}
const std::string& KeepOnDeviceWords::copyLinkDetail() {
    static const std::string text = L("The link carries no title. Where you paste it, it says only \"A meeting\".");
    return text;
}
const std::string& KeepOnDeviceWords::emailDetail() {
    static const std::string text =
        L("Lumivane opens a new email with the title as its subject and puts the note on your clipboard. You paste it "
          "and send it yourself. Links to other kept meetings say only \"A meeting\".");
    return text;
}
const std::string& KeepOnDeviceWords::handOffDetail() {
    static const std::string text = L("You choose where it goes. Lumivane sends nothing itself, and links to other kept "
                                      "meetings say only \"A meeting\".");
    return text;
}
const std::string& KeepOnDeviceWords::keepAllDetail() {
    static const std::string text = L("They stop going to any online AI, even your own key. Meetings you move here "
                                      "later are kept either way.");
    return text;
}

std::string KeepOnDeviceWords::kept(long long count, KeepDevice device) {
    if (count < 2) return pick(device, "This meeting is kept on this computer.", "This meeting is kept on this phone.");
    return pick(device, "These meetings are kept on this computer.", "These meetings are kept on this phone.");
}
std::string KeepOnDeviceWords::switchTitle(KeepDevice device) {
    return pick(device, "Keep on this computer", "Keep on this phone");
}
std::string KeepOnDeviceWords::explanation(bool isNote, KeepDevice device) {
    if (isNote)
        return pick(device,
                    "Nothing from this note goes to any online AI, not even your own key. AI on this computer still works.",
                    "Nothing from this note goes to any online AI, not even your own key. AI on this phone still works.");
    return pick(device,
                "Nothing from this meeting goes to any online AI, not even your own key. AI on this computer still works.",
                "Nothing from this meeting goes to any online AI, not even your own key. AI on this phone still works.");
}
std::string KeepOnDeviceWords::onlineAIOff(bool isNote, KeepDevice device) {
    if (isNote)
        return pick(device, "Kept on this computer. Online AI is off for this note.",
                    "Kept on this phone. Online AI is off for this note.");
    return pick(device, "Kept on this computer. Online AI is off for this meeting.",
                "Kept on this phone. Online AI is off for this meeting.");
}
std::string KeepOnDeviceWords::stoppedInFlight(KeepDevice device) {
    return pick(device, "Kept on this computer, so the answer was stopped. Nothing more was sent.",
                "Kept on this phone, so the answer was stopped. Nothing more was sent.");
}
std::string KeepOnDeviceWords::onlyKeptMatched(KeepDevice device) {
    return pick(device, "Only meetings kept on this computer mention that, so nothing was sent.",
                "Only meetings kept on this phone mention that, so nothing was sent.");
}
std::optional<std::string> KeepOnDeviceWords::keptOut(long long count, KeepDevice device) {
    if (count < 1) return std::nullopt;
    return fillPlaces(pick(device, "%lld meetings kept on this computer were left out.",
                           "%lld meetings kept on this phone were left out."),
                      {count});
}
std::string KeepOnDeviceWords::shareQuestion(KeepDevice device) {
    return pick(device, "This meeting is kept on this computer. Share anyway?",
                "This meeting is kept on this phone. Share anyway?");
}
std::string KeepOnDeviceWords::copyQuestion(KeepDevice device) {
    return pick(device, "This meeting is kept on this computer. Copy anyway?",
                "This meeting is kept on this phone. Copy anyway?");
}
std::string KeepOnDeviceWords::copyLinkQuestion(KeepDevice device) {
    return pick(device, "This meeting is kept on this computer. Copy its link anyway?",
                "This meeting is kept on this phone. Copy its link anyway?");
}
std::string KeepOnDeviceWords::emailQuestion(KeepDevice device) {
    return pick(device, "This meeting is kept on this computer. Email it anyway?",
                "This meeting is kept on this phone. Email it anyway?");
}
std::string KeepOnDeviceWords::shareAnywayButton(KeepDevice device) {
    return pick(device, "Share Anyway", "Share anyway");
}
std::string KeepOnDeviceWords::copyAnywayButton(KeepDevice device) {
    return pick(device, "Copy Anyway", "Copy anyway");
}
std::string KeepOnDeviceWords::copyLinkButton(KeepDevice device) {
    return pick(device, "Copy Link", "Copy link");
}
std::string KeepOnDeviceWords::emailAnywayButton(KeepDevice device) {
    return pick(device, "Email Anyway", "Email anyway");
}
std::string KeepOnDeviceWords::folderToggle(KeepDevice device) {
    return pick(device, "Keep Meetings in This Folder on This Computer", "Keep meetings in this folder on this phone");
}
std::string KeepOnDeviceWords::folderLine(KeepDevice device) {
    return pick(device, "New meetings here stay on this computer", "New meetings here stay on this phone");
}
std::string KeepOnDeviceWords::keepAllButton(KeepDevice device) {
    return pick(device, "Keep All", "Keep all");
}
std::string KeepOnDeviceWords::onlyNewButton(KeepDevice device) {
    return pick(device, "Only New Meetings", "Only new meetings");
}
std::string KeepOnDeviceWords::keepAllQuestion(long long count, std::string_view folderName, KeepDevice device) {
    return fillPlaces(pick(device, "Also keep the %lld meetings already in %@ on this computer?",
                           "Also keep the %lld meetings already in %@ on this phone?"),
                      {count, std::string(folderName)});
}

std::string KeepOnDeviceWords::writtenEarlier(std::optional<Instant> date, KeepDevice device,
                                              const DisplayCalendar& calendar) {
    const std::string stays = pick(device, "From now on this meeting stays on this computer.",
                                   "From now on this meeting stays on this phone.");
    if (!date) return LFormat("Written with your key. %@", {stays});
    return LFormat("Written with your key on %@. %@", {monthAndDay(*date, calendar), stays});
}

std::vector<std::string> KeepOnDeviceWords::menuLines(KeepDevice device, bool isNote, bool isKept, bool keyWroteNote,
                                                      std::optional<Instant> keyNoteDate, bool syncOn,
                                                      const std::vector<std::string>& keptExtras,
                                                      const DisplayCalendar& calendar) {
    std::vector<std::string> lines{explanation(isNote, device)};
    if (isKept && keyWroteNote) lines.push_back(writtenEarlier(keyNoteDate, device, calendar));
    if (syncOn) {
        lines.push_back(syncLine());
        lines.push_back(updateLine());
    }
    if (isKept) lines.insert(lines.end(), keptExtras.begin(), keptExtras.end());
    return lines;
}

} // namespace lumivane
