#include "core/AIProviders/CloudAIGate.h"
#include "core/Ask/AIPlanPeople.h"
#include "core/Ask/AIPlanWords.h"
#include "core/Ask/AIPlans.h"
#include "core/Ask/OnDeviceAsk.h"
#include "core/Ask/PlaybookRunWords.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

Uuid id(int n) {
    Uuid::Bytes bytes{};
    bytes[0] = 0x40;
    bytes[15] = static_cast<std::uint8_t>(n);
    return Uuid(bytes);
}

TEST(AIPlanWords, DeviceTextsNameTheDevice) {
    const auto& computer = AIPlanWords::mac();
    const auto& phone = AIPlanWords::iPhone();
    EXPECT_EQ(computer.playbookEverythingKept(), "Everything it would read is kept on this computer, so nothing was sent.");
    EXPECT_EQ(phone.playbookEverythingKept(), "Everything it would read is kept on this phone, so nothing was sent.");
    EXPECT_EQ(computer.folderEverythingKept(), "Everything in this folder is kept on this computer, so nothing was sent.");
    EXPECT_EQ(phone.folderKeptLine(), "Everything in this folder is kept on this phone. Online AI is off for it.");
    EXPECT_EQ(computer.folderKeptLine(), "Everything in this folder is kept on this computer. Online AI is off for it.");
    EXPECT_EQ(computer.peopleEverythingKept(), "Every meeting with them is kept on this computer, so nothing was sent.");
    EXPECT_EQ(phone.peopleEverythingKept(), "Every meeting with them is kept on this phone, so nothing was sent.");
    EXPECT_EQ(computer.device(), "this computer");
    EXPECT_EQ(phone.device(), "this phone");
}

TEST(AIPlanWords, SharedTexts) {
    EXPECT_EQ(AIPlanWords::nothingToReadMeeting(), "This meeting has no note or transcript to read yet.");
    EXPECT_EQ(AIPlanWords::nothingToReadMany(), "There are no meetings to read for that yet.");
    EXPECT_EQ(AIPlanWords::nothingHeardYet(),
              "Nothing has been said yet that Lumivane could hear. Run it again once people are talking.");
    EXPECT_EQ(AIPlanWords::openTodosNothing(), "No open to-dos in your notes.");
    EXPECT_EQ(AIPlanWords::emptyFolder(), "This folder has nothing to ask about yet.");
    EXPECT_EQ(AIPlanWords::folderNothingMatched(), "Nothing in this folder mentions that yet.");
    EXPECT_EQ(AIPlanWords::noPeopleMeetings(), "There are no meetings with them to ask about yet.");
    EXPECT_EQ(AIPlanWords::peopleNothingMatched(), "Nothing in your meetings with them mentions that yet.");
}

TEST(AIPlanWords, KeptOutLineCountsFromOne) {
    EXPECT_EQ(AIPlanWords::mac().keptOutLine(0), std::nullopt);
    EXPECT_EQ(AIPlanWords::mac().keptOutLine(-3), std::nullopt);
    EXPECT_EQ(AIPlanWords::mac().keptOutLine(1), "1 meetings kept on this computer were left out.");
    EXPECT_EQ(AIPlanWords::iPhone().keptOutLine(2), "2 meetings kept on this phone were left out.");
}

TEST(AIPlanWords, Equality) {
    EXPECT_EQ(AIPlanWords::mac(), AIPlanWords(KeepDevice::mac));
    EXPECT_NE(AIPlanWords::mac(), AIPlanWords::iPhone());
}

TEST(AIPlanPeople, CompanyKeys) {
    EXPECT_EQ(AIPlanPeople::companyKey(id(7)), "company:" + id(7).uuidString());
    EXPECT_EQ(AIPlanPeople::companyID("company:" + id(7).uuidString()), id(7));
    EXPECT_EQ(AIPlanPeople::companyID("company:" + id(7).uuidString().substr(0, 30)), std::nullopt);
    // A bare identifier is a person's key, not a company's.
    EXPECT_EQ(AIPlanPeople::companyID(id(7).uuidString()), std::nullopt);
    EXPECT_EQ(AIPlanPeople::companyID("Company:" + id(7).uuidString()), std::nullopt);
}

PeopleDirectory directory() {
    PeopleDirectory people;
    people.people = {{"ana", "Ana", std::nullopt, {id(1), id(2)}},
                     {"ben", "Ben", std::nullopt, {id(2), id(3), id(4)}},
                     {"cy", "Cy", std::nullopt, {id(5)}},
                     // A person whose key reads like a company key the directory lacks.
                     {"company:" + id(99).uuidString(), "Odd", std::nullopt, {id(6)}}};
    people.companies = {{id(50), "Acme", {"ana", "ben"}, {id(4), id(2), id(1)}}};
    return people;
}

TEST(AIPlanPeople, Targets) {
    const auto people = directory();
    struct Case {
        std::string key;
        std::optional<AIPlanPeople::Target> expected;
    };
    const std::vector<Case> cases{
        {"ana", AIPlanPeople::Target{"Ana", {id(1), id(2)}}},
        {AIPlanPeople::companyKey(id(50)), AIPlanPeople::Target{"Acme", {id(4), id(2), id(1)}}},
        // An unknown company falls back to a person with exactly that key.
        {AIPlanPeople::companyKey(id(99)), AIPlanPeople::Target{"Odd", {id(6)}}},
        {AIPlanPeople::companyKey(id(98)), std::nullopt},
        {"company:not-an-id", std::nullopt},
        {"nobody", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(AIPlanPeople::target(c.key, people), c.expected) << c.key;
}

TEST(AIPlanPeople, HistoryIsTheOtherMeetingsOfItsPeople) {
    const auto people = directory();
    EXPECT_EQ(AIPlanPeople::historyIDs(id(2), people), (std::set<Uuid>{id(1), id(3), id(4)}));
    EXPECT_EQ(AIPlanPeople::historyIDs(id(5), people), std::set<Uuid>{});
    EXPECT_EQ(AIPlanPeople::historyIDs(id(42), people), std::set<Uuid>{});
    // Companies play no part.
    EXPECT_EQ(AIPlanPeople::historyIDs(id(4), people), (std::set<Uuid>{id(2), id(3)}));
}

TEST(PlaybookRunWords, OnDeviceErrorsBecomeOneSentencePerCase) {
    struct Case {
        OnDeviceAskError error;
        std::string computer, phone;
    };
    const std::vector<Case> cases{
        {OnDeviceAskError::unavailable(OnDeviceLanguageModel::Status::notEnabled),
         "The AI on this computer is not ready. Turn on the on-device model in Settings.",
         "The AI on this phone is not ready. Turn on the on-device model in Settings."},
        {OnDeviceAskError::failed("engine said no"), "The AI on this computer could not answer. Try again.",
         "The AI on this phone could not answer. Try again."},
        {OnDeviceAskError::contextTooLong(),
         "That needs more than the AI on this computer can read at once. Choose a smaller reach, or use your AI key.",
         "That needs more than the AI on this phone can read at once. Choose a smaller reach, or use your AI key."},
        {OnDeviceAskError::declined(), "The AI on this computer declined to answer that.",
         "The AI on this phone declined to answer that."},
        {OnDeviceAskError::emptyAnswer(), "The AI on this computer returned no answer. Try again.",
         "The AI on this phone returned no answer. Try again."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlaybookRunWords::onDeviceError(std::make_exception_ptr(c.error), KeepDevice::mac), c.computer);
        EXPECT_EQ(PlaybookRunWords::onDeviceError(std::make_exception_ptr(c.error), KeepDevice::iPhone), c.phone);
    }
}

TEST(PlaybookRunWords, OtherErrorsKeepTheirOwnDescription) {
    EXPECT_EQ(PlaybookRunWords::onDeviceError(std::make_exception_ptr(PlaybookRunError()), KeepDevice::mac),
              "Add an API key in Settings to run this with your AI.");
    EXPECT_EQ(PlaybookRunError().errorDescription(), "Add an API key in Settings to run this with your AI.");
    EXPECT_EQ(PlaybookRunError(), PlaybookRunError());
    EXPECT_EQ(PlaybookRunWords::onDeviceError(std::make_exception_ptr(std::runtime_error("The network is down.")),
                                              KeepDevice::mac),
              "The network is down.");
}

TEST(PlaybookRunWords, Texts) {
    EXPECT_EQ(PlaybookRunWords::couldNotRun("TL;DR"), "Could not run TL;DR");
    EXPECT_EQ(PlaybookRunWords::couldNotRun(""), "Could not run ");
    EXPECT_EQ(PlaybookRunWords::nothingToReadMeeting(), AIPlanWords::nothingToReadMeeting());
    EXPECT_EQ(PlaybookRunWords::nothingToReadMany(), AIPlanWords::nothingToReadMany());
    EXPECT_EQ(PlaybookRunWords::nothingHeardYet(), AIPlanWords::nothingHeardYet());
    EXPECT_EQ(PlaybookRunWords::openTodosNothing(), AIPlanWords::openTodosNothing());
    EXPECT_EQ(PlaybookRunWords::everythingKept(KeepDevice::iPhone), AIPlanWords::iPhone().playbookEverythingKept());
}

TEST(PlaybookRunPlan, KeptOutTrailerStartsWithABlankLine) {
    PlaybookRunPlan plan;
    EXPECT_EQ(plan.keptOutTrailer(), std::nullopt);
    plan.keptOutLine = "2 meetings kept on this computer were left out.";
    EXPECT_EQ(plan.keptOutTrailer(), "\n\n2 meetings kept on this computer were left out.");
}

} // namespace
} // namespace lumivane
