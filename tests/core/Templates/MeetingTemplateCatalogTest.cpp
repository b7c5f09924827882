#include "core/Templates/MeetingTemplateCatalog.h"

#include "core/Templates/PrepSection.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(MeetingTemplateCatalog, FindsBuiltInsByTheirExactID) {
    const auto& all = MeetingTemplateCatalog::builtIns();
    ASSERT_EQ(all.size(), 6u);
    std::vector<std::string> ids;
    for (const auto& t : all)
        ids.push_back(t.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"general", "one-on-one", "standup", "sales-call", "interview",
                                             "user-research"}));
    EXPECT_EQ(MeetingTemplateCatalog::templateWithID("standup"), MeetingTemplateCatalog::standup());
    EXPECT_EQ(MeetingTemplateCatalog::templateWithID("General"), std::nullopt);
    EXPECT_EQ(MeetingTemplateCatalog::templateWithID(" standup"), std::nullopt);
    EXPECT_EQ(MeetingTemplateCatalog::resolving("").id, "general");
    EXPECT_EQ(MeetingTemplateCatalog::resolving("interview").displayName, "Interview");
    auto renamed = MeetingTemplateCatalog::interview();
    renamed.displayName = "Hiring";
    EXPECT_TRUE(renamed.isBuiltIn());
    renamed.id = "6A1F0D4E-0000-4000-8000-000000000001";
    EXPECT_FALSE(renamed.isBuiltIn());
}

TEST(PrepSection, PromptInstructionsNumberTheQuestions) {
    EXPECT_EQ(PrepSection::promptInstructions(std::nullopt), "");
    const auto prep = MeetingPrep::make({{"a", "Goal"}, {"b", "Budget?"}, {"c", "Who decides"}}, {});
    ASSERT_TRUE(prep);
    EXPECT_TRUE(PrepSection::promptInstructions(prep).starts_with(
        "\n\nThe note owner prepared these questions before the meeting:\n1. Goal\n2. Budget?\n3. Who "
        "decides\n\nAdd one last "
        "topic titled \"From your prep\", after every other section."));
}

} // namespace
} // namespace lumivane
