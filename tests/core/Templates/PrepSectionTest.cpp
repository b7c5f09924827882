#include "core/Templates/PrepSection.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

MeetingPrep prep(std::vector<std::string> prompts) {
    std::vector<PrepQuestion> questions;
    for (std::size_t i = 0; i < prompts.size(); ++i)
        questions.push_back({"q" + std::to_string(i), prompts[i]});
    return *MeetingPrep::make(questions, {});
}

TEST(PrepSection, FinalizeKeepsTheModelsAnswersAndListsTheRest) {
    struct Case {
        const char* name;
        std::string note;
        std::vector<std::string> questions;
        std::string expected;
    };
    const Case cases[] = {
        {"a plain answer stands, a bold prompt does not answer",
         "## Plan\n- a\n\n## From your prep\n\n- **Budget?**: yes\n- Budget?: about 5k `00:01:00`\n    - "
         "detail\n"
         "- Unrelated point\n\n",
         {"Budget?", "Hiring?"},
         "## Plan\n- a\n\n## From your prep\n\n- Budget?: about 5k `00:01:00`\n    - detail\n- Hiring?: Not "
         "discussed"},
        {"letter case and a space before the colon are fine; more words without a colon are not",
         "## FROM YOUR PREP  \n- budget? : fine\n- Hiring? we will see\n## Next\n- b",
         {"Budget?", "Hiring?"},
         "## Next\n- b\n\n## From your prep\n\n- budget? : fine\n- Hiring?: Not discussed"},
        {"a level-3 heading or a colon after the title is no prep section",
         "### From your prep\n## From your prep:\n",
         {"Budget?"},
         "### From your prep\n## From your prep:\n\n## From your prep\n\n- Budget?: Not discussed"},
        {"an empty note gets the section alone",
         "  \n",
         {"Budget?"},
         "## From your prep\n\n- Budget?: Not discussed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrepSection::finalize(c.note, prep(c.questions)), c.expected) << c.name;
    EXPECT_EQ(PrepSection::finalize("## From your prep\n- x\n", std::nullopt), "## From your prep\n- x\n");
}

} // namespace
} // namespace lumivane
