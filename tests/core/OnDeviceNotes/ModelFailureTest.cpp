#include "OnDeviceNotesFixtures.h"

#include "core/OnDeviceNotes/ModelHealth.h"
#include "core/base/AtomicFile.h"

#include <gtest/gtest.h>

#include <system_error>

namespace lumivane {
namespace {

using Kind = OnDeviceModelFailure::Kind;
using WriterCase = OnDeviceNoteWriterError::Case;
using ModelCase = LanguageModelError::Case;

template <typename E>
std::exception_ptr error(E value) {
    return std::make_exception_ptr(std::move(value));
}

TEST(OnDeviceModelFailure, ClassifiesEveryKnownError) {
    const std::vector<std::pair<std::exception_ptr, OnDeviceModelFailure>> cases = {
        {error(CancellationError()), Kind::cancelled},
        {error(OnDeviceNoteWriterError(WriterCase::unavailable)), Kind::modelUnavailable},
        {error(OnDeviceNoteWriterError(WriterCase::modelNotResponding)), Kind::timeout},
        {error(OnDeviceNoteWriterError(WriterCase::emptyTranscript)),
         OnDeviceModelFailure::other("LumivaneCore.OnDeviceNoteWriterError", 2)},
        {error(OnDeviceNoteWriterError(WriterCase::noChunkSucceeded)),
         OnDeviceModelFailure::other("LumivaneCore.OnDeviceNoteWriterError", 3)},
        {error(LanguageModelError(ModelCase::contextSizeExceeded)), Kind::contextOverflow},
        {error(LanguageModelError(ModelCase::guardrailViolation)), Kind::guardrail},
        {error(LanguageModelError(ModelCase::refusal)), Kind::refusal},
        {error(LanguageModelError(ModelCase::rateLimited)), Kind::rateLimited},
        {error(LanguageModelError(ModelCase::concurrentRequests)), Kind::busy},
        {error(LanguageModelError(ModelCase::assetsUnavailable)), Kind::modelUnavailable},
        {error(LanguageModelError(ModelCase::unsupportedLanguageOrLocale)), Kind::unsupportedLanguage},
        {error(LanguageModelError(ModelCase::unsupportedCapability)), Kind::unsupported},
        {error(LanguageModelError(ModelCase::decodingFailure)), Kind::decoding},
        {error(GeneratedContentParsingError("no titleHint")), Kind::decoding},
        {error(std::system_error(std::make_error_code(std::errc::io_error))),
         OnDeviceModelFailure::other("generic", static_cast<int>(std::errc::io_error))},
        {error(FileError("disk", 5)), OnDeviceModelFailure::other("lumivane.FileError", 1)},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(OnDeviceModelFailure::classify(cases[i].first), cases[i].second) << i;
    }
}

TEST(OnDeviceModelFailure, LogFieldsCarryOnlyTheCategoryAndAFilteredDomain) {
    EXPECT_EQ(OnDeviceModelFailure(Kind::contextOverflow).logFields(), "category=context-overflow");
    EXPECT_EQ(OnDeviceModelFailure::other("Foundation.URLError", -1001).logFields(),
              "category=other domain=Foundation.URLError code=-1001");
    EXPECT_EQ(OnDeviceModelFailure::other(" !?/ ", 3).logFields(), "category=other domain=unknown code=3");
    EXPECT_EQ(OnDeviceModelFailure::other("a b:c_d-é", 0).logFields(), "category=other domain=abc_d-é code=0");
    EXPECT_EQ(OnDeviceModelFailure::other(std::string(100, 'x'), 1).logFields(),
              "category=other domain=" + std::string(80, 'x') + " code=1");
}

TEST(OnDeviceModelFailure, LaterRetryHelpsOnlyWhenTheModelMayRecover) {
    EXPECT_TRUE(OnDeviceModelFailure::laterRetryMayHelp(error(OnDeviceNoteWriterError(WriterCase::modelNotResponding))));
    EXPECT_FALSE(OnDeviceModelFailure::laterRetryMayHelp(error(OnDeviceNoteWriterError(WriterCase::noChunkSucceeded))));
    EXPECT_FALSE(OnDeviceModelFailure::laterRetryMayHelp(error(OnDeviceNoteWriterError(WriterCase::emptyTranscript))));
    EXPECT_FALSE(OnDeviceModelFailure::laterRetryMayHelp(error(LanguageModelError(ModelCase::refusal))));
    EXPECT_TRUE(OnDeviceModelFailure::laterRetryMayHelp(error(CancellationError())));
    EXPECT_TRUE(OnDeviceModelFailure::laterRetryMayHelp(error(LanguageModelError(ModelCase::concurrentRequests))));
}

TEST(ModelHealth, StopsOnTheSecondModelWideFailureOrAtOnceWhenUnavailable) {
    ModelHealth health;
    EXPECT_FALSE(health.failed(Kind::busy, nullptr));
    EXPECT_TRUE(health.failed(Kind::timeout, nullptr));
    EXPECT_TRUE(health.stopped);
    EXPECT_EQ(health.reason, OnDeviceModelFailure(Kind::timeout));

    ModelHealth reset;
    EXPECT_FALSE(reset.failed(Kind::timeout, nullptr));
    reset.resetConsecutive(); // a refusal in between
    EXPECT_FALSE(reset.failed(Kind::timeout, nullptr));

    ModelHealth unavailable;
    EXPECT_TRUE(unavailable.failed(Kind::modelUnavailable, nullptr));
}

TEST(ModelCallCounter, ReportsCallsBegunAgainstCallsExpected) {
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    ModelCallCounter counter(nullptr, [&](std::int64_t step, std::int64_t total) { reports.emplace_back(step, total); });
    counter.total = 5;
    for (int i = 0; i < 6; ++i) counter.begin();
    EXPECT_EQ(reports, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 6}}));

    ModelCallCounter merges(nullptr, [&](std::int64_t step, std::int64_t total) { reports.emplace_back(step, total); });
    merges.step = 2;
    merges.mergesLeft = 3;
    merges.begin();
    EXPECT_EQ(reports.back(), (std::pair<std::int64_t, std::int64_t>{3, 5}));
    merges.beginRetry();
    EXPECT_EQ(reports.back(), (std::pair<std::int64_t, std::int64_t>{4, 6}));
}

TEST(ModelCallCounter, APausingRunEndsTheCallWithoutCounting) {
    bool pause = false;
    auto run = std::make_shared<NoteModelRun>(Uuid::random(), std::vector<NoteModelHeldChunk>{}, [&] { return pause; },
                                              nullptr);
    int reports = 0;
    ModelCallCounter counter(run, [&](std::int64_t, std::int64_t) { ++reports; });
    counter.begin();
    pause = true;
    EXPECT_THROW(counter.begin(), CancellationError);
    EXPECT_EQ(counter.step, 1);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(run->paused());
}

} // namespace
} // namespace lumivane
