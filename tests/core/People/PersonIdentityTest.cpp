#include "core/People/PersonIdentity.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(PersonIdentity, FoldedNamesCollapseSpacingAndCaseButKeepAccents) {
    const struct {
        const char* name;
        const char* folded;
    } cases[] = {
        {"ANN  LEE", "ann lee"},
        {"  Ann\tLee\n", "ann lee"},
        {"ann lee", "ann lee"},
        {"Jos\xC3\xA9", "jos\xC3\xA9"},         // precomposed é stays
        {"Jose\xCC\x81", "jos\xC3\xA9"},        // decomposed é is composed
        {"Jose", "jose"},                       // and is not José
        {"Stra\xC3\x9F" "e", "strasse"},        // full case folding
        {"O'Brien-Smith", "o'brien-smith"},     // punctuation stays
        {"   \n\t", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PersonIdentity::foldedName(c.name), c.folded) << c.name;
}

} // namespace
} // namespace lumivane
