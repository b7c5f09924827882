#include "platform/defaults/InMemoryUserDefaults.h"
#include "platform/defaults/SystemUserDefaults.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lumivane {
namespace {

using testing::TestEnvironment;

// What an observer heard, one entry per call: the new value as text, or "-" for removed.
struct Heard {
    std::vector<std::string> values;
    UserDefaults::Observer observer() {
        return [this](const std::optional<nlohmann::json>& value) {
            values.push_back(value ? value->dump() : "-");
        };
    }
};

void checkObservers(UserDefaults& defaults) {
    Heard enabled;
    Heard other;
    auto enabledObservation = defaults.observe("backups.enabled", enabled.observer());
    auto otherObservation = defaults.observe("sync.enabled", other.observer());

    defaults.setBoolean("backups.enabled", true);
    defaults.setBoolean("backups.enabled", true); // unchanged: not told again
    defaults.setString("backups.enabled", "yes");
    defaults.remove("backups.enabled");
    defaults.remove("backups.enabled"); // nothing to remove
    defaults.setBoolean("backups.includeKept", false);

    EXPECT_EQ(enabled.values, (std::vector<std::string>{"true", "\"yes\"", "-"}));
    EXPECT_TRUE(other.values.empty());

    enabledObservation.cancel();
    defaults.setBoolean("backups.enabled", false);
    EXPECT_EQ(enabled.values.size(), 3u);
}

TEST(UserDefaultsObserverTest, InMemorySettingsTellObserversOfChangesOfTheirKey) {
    InMemoryUserDefaults defaults;
    checkObservers(defaults);
}

TEST(UserDefaultsObserverTest, SettingsFileTellsObserversOfChangesOfTheirKey) {
    TestEnvironment environment;
    SystemUserDefaults defaults;
    checkObservers(defaults);
}

TEST(UserDefaultsObserverTest, AnObserverMayWriteAndAnObservationMayOutliveTheSettings) {
    UserDefaults::Observation survivor;
    {
        InMemoryUserDefaults defaults;
        Heard mirrored;
        auto mirror = defaults.observe("mirror", mirrored.observer());
        survivor = defaults.observe("source", [&](const std::optional<nlohmann::json>& value) {
            defaults.setValue("mirror", value.value_or(nullptr));
        });
        defaults.setInteger("source", 7);
        EXPECT_EQ(defaults.integer("mirror"), 7);
        EXPECT_EQ(mirrored.values, (std::vector<std::string>{"7"}));
    }
    survivor.cancel(); // the settings are gone: nothing to cancel, nothing breaks
}

TEST(UserDefaultsObserverTest, LenientBooleanReadingCoercesNumbersAndTexts) {
    InMemoryUserDefaults defaults;
    const std::vector<std::pair<nlohmann::json, bool>> cases = {
        {true, true},   {false, false}, {1, true},        {0, false},      {2.5, true},      {-1, true},
        {"YES", true},  {"yes", true},  {"true", true},   {"Tomato", true}, {"1", true},     {"9lives", true},
        {"0", false},   {"no", false},  {"", false},      {"false", false}, {nullptr, false}, {nlohmann::json::array(), false},
    };
    for (const auto& [stored, expected] : cases) {
        defaults.setValue("key", stored);
        EXPECT_EQ(defaults.booleanReading("key"), expected) << stored.dump();
    }
    EXPECT_FALSE(defaults.booleanReading("missing"));
}

} // namespace
} // namespace lumivane
