#include "app/LaunchAtLoginDefault.h"
#include "platform/autostart/LoginItemService.h"
#include "platform/defaults/InMemoryUserDefaults.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using testing::TestEnvironment;

struct LogLines {
    std::vector<std::pair<std::string, std::string>> lines;
    LaunchAtLoginDefault::DiagnosticsLine sink() {
        return [this](const std::string& line, const std::string& category) { lines.emplace_back(line, category); };
    }
};

TEST(LaunchAtLoginDefault, ACopyOutsideAnInstallNeitherRegistersNorStoresTheKey) {
    InMemoryUserDefaults defaults;
    FakeLoginItemService service;
    LogLines log;
    EXPECT_FALSE(LaunchAtLoginDefault::applyOnce(defaults, false, [&] { service.registerMainApp(); }, log.sink()));
    EXPECT_EQ(service.registrations, 0);
    EXPECT_EQ(defaults.value(LaunchAtLoginDefault::appliedKey), std::nullopt);
}

TEST(LaunchAtLoginDefault, TheFlagIsStoredBeforeRegisteringAndASecondLaunchDoesNotRegister) {
    InMemoryUserDefaults defaults;
    FakeLoginItemService service;
    LogLines log;
    std::optional<bool> flagDuringRegistration;
    auto registerItem = [&] {
        flagDuringRegistration = defaults.boolean(LaunchAtLoginDefault::appliedKey);
        service.registerMainApp();
    };
    EXPECT_TRUE(LaunchAtLoginDefault::applyOnce(defaults, true, registerItem, log.sink()));
    EXPECT_EQ(flagDuringRegistration, true);
    EXPECT_TRUE(service.registered);
    service.registered = false; // the user removed the entry since
    EXPECT_FALSE(LaunchAtLoginDefault::applyOnce(defaults, true, registerItem, log.sink()));
    EXPECT_EQ(service.registrations, 1);
    EXPECT_FALSE(service.registered);
    EXPECT_TRUE(log.lines.empty());
}

TEST(LaunchAtLoginDefault, AFailedRegistrationIsLoggedOnceAndNeverRetried) {
    InMemoryUserDefaults defaults;
    FakeLoginItemService service;
    service.fails = true;
    LogLines log;
    auto registerItem = [&] { service.registerMainApp(); };
    EXPECT_FALSE(LaunchAtLoginDefault::applyOnce(defaults, true, registerItem, log.sink()));
    EXPECT_EQ(defaults.boolean(LaunchAtLoginDefault::appliedKey), true);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, "launch at login default: The login item could not be added.");
    EXPECT_EQ(log.lines[0].second, "app");
    LaunchAtLoginDefault::applyOnce(defaults, true, registerItem, log.sink());
    EXPECT_EQ(service.registrations, 1);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(LaunchAtLoginDefault, OnlyAnInstalledCopyCounts) {
    TestEnvironment environment;
    const auto prefix = environment.root() / "usr";
    std::filesystem::create_directories(prefix / "bin");
    EXPECT_FALSE(LaunchAtLoginDefault::isInstalledCopy(prefix / "bin" / "lumivane"));
    std::filesystem::create_directories(prefix / "share" / "lumivane");
    EXPECT_TRUE(LaunchAtLoginDefault::isInstalledCopy(prefix / "bin" / "lumivane"));
    // A build folder has bin/ but no shared files beside it.
    std::filesystem::create_directories(environment.root() / "build" / "bin");
    EXPECT_FALSE(LaunchAtLoginDefault::isInstalledCopy(environment.root() / "build" / "bin" / "lumivane"));
}

TEST(SystemLoginItemService, WritesAndRemovesAnAutostartEntry) {
    TestEnvironment environment;
    SystemLoginItemService service("org.lumivane.Lumivane", "/opt/lumi vane/bin/lumivane");
    EXPECT_EQ(service.entryFile(), environment.configHome() / "autostart" / "org.lumivane.Lumivane.desktop");
    EXPECT_FALSE(service.isRegistered());
    service.registerMainApp();
    EXPECT_TRUE(service.isRegistered());
    const auto entry = testing::readFile(service.entryFile());
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(entry.find("Exec=\"/opt/lumi vane/bin/lumivane\"\n"), std::string::npos);
    service.unregisterMainApp();
    EXPECT_FALSE(service.isRegistered());
}

} // namespace
} // namespace lumivane
