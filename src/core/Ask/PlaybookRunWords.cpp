#include "core/Ask/PlaybookRunWords.h"

#include "core/AIProviders/AILocalization.h"
#include "core/Ask/AIPlanWords.h"
#include "core/Ask/OnDeviceAsk.h"
#include "core/KeepOnDevice/KeptMeetingLookup.h"
#include "core/Localization/Localization.h"

#include <string_view>

namespace lumivane {

namespace {

std::string pick(KeepDevice device, std::string_view computer, std::string_view phone) {
    return aiText(device == KeepDevice::mac ? computer : phone);
}

std::string sentence(const OnDeviceAskError& error, KeepDevice device) {
    using Case = OnDeviceAskError::Case;
    switch (error.which()) {
    case Case::unavailable:
        return pick(device, "The AI on this computer is not ready. Turn on the on-device model in Settings.",
                    "The AI on this phone is not ready. Turn on the on-device model in Settings.");
    case Case::failed:
        return pick(device, "The AI on this computer could not answer. Try again.",
                    "The AI on this phone could not answer. Try again.");
    case Case::contextTooLong:
        return pick(device,
                    "That needs more than the AI on this computer can read at once. Choose a smaller reach, or use "
                    "your AI key.",
                    "That needs more than the AI on this phone can read at once. Choose a smaller reach, or use your "
                    "AI key.");
    case Case::declined:
        return pick(device, "The AI on this computer declined to answer that.",
                    "The AI on this phone declined to answer that.");
    case Case::emptyAnswer:
        return pick(device, "The AI on this computer returned no answer. Try again.",
                    "The AI on this phone returned no answer. Try again.");
    }
    return error.errorDescription();
}

} // namespace

PlaybookRunError::PlaybookRunError(Case which)
    : std::runtime_error("Add an API key in Settings to run this with your AI."),
      case_(which),
      description_(aiText("Add an API key in Settings to run this with your AI.")) {}

const std::string& PlaybookRunWords::nothingToReadMeeting() {
    static const std::string text = AIPlanWords::nothingToReadMeeting();
    return text;
}

const std::string& PlaybookRunWords::nothingToReadMany() {
    static const std::string text = AIPlanWords::nothingToReadMany();
    return text;
}

const std::string& PlaybookRunWords::nothingHeardYet() {
    static const std::string text = AIPlanWords::nothingHeardYet();
    return text;
}

const std::string& PlaybookRunWords::openTodosNothing() {
    static const std::string text = AIPlanWords::openTodosNothing();
    return text;
}

std::string PlaybookRunWords::everythingKept(KeepDevice device) {
    return AIPlanWords(device).playbookEverythingKept();
}

std::string PlaybookRunWords::couldNotRun(const std::string& name) {
    return formatLocalized(aiText("Could not run %@"), {name});
}

std::string PlaybookRunWords::onDeviceError(std::exception_ptr error, KeepDevice device) {
    try {
        std::rethrow_exception(error);
    } catch (const OnDeviceAskError& onDevice) {
        return sentence(onDevice, device);
    } catch (const PlaybookRunError& runError) {
        return runError.errorDescription();
    } catch (const MeetingIsKeptOnDevice& kept) {
        return kept.errorDescription();
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return aiText("Something went wrong.");
    }
}

} // namespace lumivane
