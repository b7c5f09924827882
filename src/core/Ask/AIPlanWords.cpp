#include "core/Ask/AIPlanWords.h"

#include "core/AIProviders/AILocalization.h"
#include "core/KeepOnDevice/KeepOnDeviceWords.h"

#include <string_view>

namespace lumivane {

namespace {

std::string pick(KeepDevice device, std::string_view computer, std::string_view phone) {
    return aiText(device == KeepDevice::mac ? computer : phone);
}

} // namespace

const AIPlanWords& AIPlanWords::mac() {
    static const AIPlanWords words(KeepDevice::mac);
    return words;
}

const AIPlanWords& AIPlanWords::iPhone() {
    static const AIPlanWords words(KeepDevice::iPhone);
    return words;
}

const std::string& AIPlanWords::nothingToReadMeeting() {
    static const std::string text = aiText("This meeting has no note or transcript to read yet.");
    return text;
}

const std::string& AIPlanWords::nothingToReadMany() {
    static const std::string text = aiText("There are no meetings to read for that yet.");
    return text;
}

const std::string& AIPlanWords::nothingHeardYet() {
    static const std::string text =
        aiText("Nothing has been said yet that Lumivane could hear. Run it again once people are talking.");
    return text;
}

const std::string& AIPlanWords::openTodosNothing() {
    static const std::string text = aiText("No open to-dos in your notes.");
    return text;
}

const std::string& AIPlanWords::emptyFolder() {
    static const std::string text = aiText("This folder has nothing to ask about yet.");
    return text;
}

const std::string& AIPlanWords::folderNothingMatched() {
    static const std::string text = aiText("Nothing in this folder mentions that yet.");
    return text;
}

const std::string& AIPlanWords::noPeopleMeetings() {
    static const std::string text = aiText("There are no meetings with them to ask about yet.");
    return text;
}

const std::string& AIPlanWords::peopleNothingMatched() {
    static const std::string text = aiText("Nothing in your meetings with them mentions that yet.");
    return text;
}

std::string AIPlanWords::playbookEverythingKept() const {
    return pick(keepDevice, "Everything it would read is kept on this computer, so nothing was sent.",
                "Everything it would read is kept on this phone, so nothing was sent.");
}

std::string AIPlanWords::folderEverythingKept() const {
    return pick(keepDevice, "Everything in this folder is kept on this computer, so nothing was sent.",
                "Everything in this folder is kept on this phone, so nothing was sent.");
}

std::string AIPlanWords::folderKeptLine() const {
    return pick(keepDevice, "Everything in this folder is kept on this computer. Online AI is off for it.",
                "Everything in this folder is kept on this phone. Online AI is off for it.");
}

std::string AIPlanWords::peopleEverythingKept() const {
    return pick(keepDevice, "Every meeting with them is kept on this computer, so nothing was sent.",
                "Every meeting with them is kept on this phone, so nothing was sent.");
}

std::string AIPlanWords::device() const { return keep_device::phrase(keepDevice); }

std::optional<std::string> AIPlanWords::keptOutLine(long long count) const {
    return KeepOnDeviceWords::keptOut(count, keepDevice);
}

} // namespace lumivane
