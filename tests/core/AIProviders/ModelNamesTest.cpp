#include "core/AIProviders/EnhancementModelCatalog.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Catalog = EnhancementModelCatalog;
using P = EnhancementProvider;

TEST(ModelNames, Tiers) {
    struct Case {
        P provider;
        std::string id;
        int tier;
    };
    const Case cases[] = {
        {P::openAI, "gpt-5.4-mini", 2}, {P::openAI, "GPT-5.5", 3},         {P::openAI, "gpt-realtime-live", 0},
        {P::openAI, "o3", 0},           {P::anthropic, "claude-fable-5", 0}, {P::anthropic, "claude-Opus-5", 3},
        {P::xai, "grok-4.6", 3},        {P::xai, "grok-4-fast", 2},         {P::google, "gemini-3.1-pro", 3},
        {P::google, "gemini-3-flash", 2}, {P::google, "gemini-3-flash-lite", 1}, {P::custom, "gpt-5.5", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Catalog::tier(c.id, c.provider), c.tier) << c.id;
}

TEST(ModelNames, SnapshotsVersionsAndHints) {
    EXPECT_EQ(Catalog::withoutSnapshot("claude-haiku-4-5-20251001"), "claude-haiku-4-5");
    EXPECT_EQ(Catalog::withoutSnapshot("gpt-5-2025-08-07"), "gpt-5");
    EXPECT_EQ(Catalog::withoutSnapshot("model-2025101"), "model-2025101");
    EXPECT_EQ(Catalog::withoutSnapshot("model-202510011"), "model-202510011");
    EXPECT_EQ(Catalog::withoutSnapshot("m-20251001-x"), "m-20251001-x");
    EXPECT_EQ(Catalog::withoutSnapshot("m-2025-1001"), "m-2025-1001");
    EXPECT_EQ(Catalog::openAIVersion("gpt-5.6-terra"), "5.6");
    EXPECT_EQ(Catalog::openAIVersion("gpt-5"), "5");
    EXPECT_EQ(Catalog::openAIVersion("gpt-4o"), "4");
    EXPECT_EQ(Catalog::openAIVersion("o3-mini"), std::nullopt);
    EXPECT_EQ(Catalog::openAIVersion("gpt-x"), std::nullopt);
    EXPECT_EQ(Catalog::openAIFamilyHint("gpt-5.6-sol"), Catalog::FamilyHint::thinking);
    EXPECT_EQ(Catalog::openAIFamilyHint("gpt-6-astra"), Catalog::FamilyHint::standard);
    EXPECT_EQ(Catalog::openAIFamilyHint("gpt-5.5"), std::nullopt);
}

TEST(ModelNames, FriendlyNames) {
    struct Case {
        P provider;
        std::string id;
        std::optional<std::string> given;
        std::string name;
    };
    const Case cases[] = {
        {P::openAI, "gpt-5.6-terra", {}, "GPT-5.6 Terra"},
        {P::openAI, "gpt-5.5", {}, "GPT-5.5"},
        {P::openAI, "gpt-5.4-mini", {}, "GPT-5.4 Mini"},
        {P::openAI, "gpt-5-2025-08-07", {}, "GPT-5"},
        {P::openAI, "o3-mini-2025-01-31", {}, "o3-mini-2025-01-31"},
        {P::openAI, "gpt-5.5", "Shiny", "GPT-5.5"},
        {P::anthropic, "claude-sonnet-5", {}, "Sonnet 5"},
        {P::anthropic, "claude-haiku-4-5-20251001", {}, "Haiku 4.5"},
        {P::anthropic, "claude-3-5-haiku", {}, "Haiku 3.5"},
        {P::anthropic, "claude-opus-5", "Claude Opus 5", "Opus 5"},
        {P::anthropic, "claude-opus-5", " claude-opus-5 ", "Opus 5"},
        {P::xai, "grok-4.6", {}, "Grok 4.6"},
        {P::google, "gemini-3.1-pro", {}, "Gemini 3.1 Pro"},
        {P::google, "gemini-x", " Gemini X Preview ", "Gemini X Preview"},
        {P::custom, "local-writer-large", {}, "local-writer-large"},
    };
    for (const auto& c : cases) EXPECT_EQ(Catalog::friendlyName(c.id, c.provider, c.given), c.name) << c.id;
}

TEST(ModelNames, CostsAndLabels) {
    EXPECT_EQ(Catalog::estimatedEnhancementCost(P::openAI, "gpt-5.5", 40000, false), DecimalAmount::parse("0.11"));
    EXPECT_EQ(Catalog::estimatedEnhancementCost(P::openAI, "gpt-5.5", 40000, true), DecimalAmount::parse("0.23"));
    EXPECT_EQ(Catalog::estimatedEnhancementCost(P::anthropic, "claude-sonnet-5", 40000, false),
              DecimalAmount::parse("0.046"));
    EXPECT_EQ(Catalog::estimatedEnhancementCost(P::anthropic, "claude-haiku-4.5-20251001", 0, false),
              DecimalAmount::parse("0.01"));
    EXPECT_EQ(Catalog::estimatedEnhancementCost(P::xai, "grok-4.6", 100, false), std::nullopt);
    EXPECT_EQ(Catalog::estimatedEnhancementCost(P::openAI, "gpt-5.4-nano", 100, false), std::nullopt);
    EXPECT_EQ(Catalog::estimatedEnhancementCost(P::openAI, "gpt-5.5", -1, false), std::nullopt);

    EXPECT_EQ(Catalog::enhancementCostLabel(P::openAI, "gpt-5.5", 40000, false), "about 11 cents");
    EXPECT_EQ(Catalog::enhancementCostLabel(P::openAI, "gpt-5.5", 40000, true), "about 23 cents");
    EXPECT_EQ(Catalog::enhancementCostLabel(P::anthropic, "claude-sonnet-5", 40000, false), "about 5 cents");
    EXPECT_EQ(Catalog::enhancementCostLabel(P::openAI, "gpt-5.5", std::nullopt, false), std::nullopt);
    struct Label {
        std::string dollars;
        std::string text;
    };
    const Label labels[] = {{"0.004", "less than 1 cent"}, {"0.005", "about 1 cent"}, {"0.001065", "less than 1 cent"},
                            {"0.995", "about $1.00"},      {"1.05", "about $1.05"},  {"1.6", "about $1.60"},
                            {"-2", "less than 1 cent"}};
    for (const auto& l : labels) EXPECT_EQ(Catalog::enhancementCostLabel(DecimalAmount::parse(l.dollars)), l.text);
    EXPECT_EQ(Catalog::enhancementUSDPricesPerMillionTokens().size(), 21u);
}

TEST(ModelNames, CatalogOrder) {
    const auto at = [](double s) { return std::optional(Instant::fromSecondsSince1970(s)); };
    const auto sorted = Catalog::sorted({{"a", "a", P::openAI, std::nullopt},
                                         {"b", "b", P::openAI, at(10)},
                                         {"c", "c", P::openAI, std::nullopt},
                                         {"d", "d", P::openAI, at(20)},
                                         {"e", "e", P::openAI, at(10)}});
    std::string order;
    for (const auto& model : sorted) order += model.id;
    EXPECT_EQ(order, "dbeac");
}

} // namespace
} // namespace lumivane
