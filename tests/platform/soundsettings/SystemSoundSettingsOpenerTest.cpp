#include "platform/soundsettings/SystemSoundSettingsOpener.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

namespace lumivane::testing {
namespace {

class SoundSettingsOpenerTest : public ::testing::Test {
protected:
    TestEnvironment environment;
    std::filesystem::path bin = environment.root() / "bin";
    std::filesystem::path otherBin = environment.root() / "other-bin";
    std::filesystem::path heard = environment.root() / "heard.txt";

    void SetUp() override {
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(otherBin);
    }

    // An installed settings program that writes its name and arguments where the test can read them.
    void install(const std::filesystem::path& directory, const std::string& program) {
        const auto path = directory / program;
        writeFile(path, "#!/bin/sh\necho \"" + program + " $*\" > \"" + heard.string() + ".part\"\nmv \"" +
                            heard.string() + ".part\" \"" + heard.string() + "\"\n");
        ::chmod(path.c_str(), 0755);
    }

    std::string waitForChild() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(heard) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::filesystem::exists(heard) ? readFile(heard) : std::string("(the child never ran)");
    }
};

TEST_F(SoundSettingsOpenerTest, StartsTheDesktopsOwnSettingsProgramAsAChild) {
    install(bin, "gnome-control-center");
    install(otherBin, "systemsettings");
    install(otherBin, "pavucontrol");

    struct Case {
        std::string desktop;
        std::string started;
    };
    for (const Case& c : {Case{"ubuntu:GNOME", "gnome-control-center sound\n"},
                          Case{"KDE", "systemsettings kcm_pulseaudio\n"},
                          Case{"XFCE", "gnome-control-center sound\n"}}) {
        std::filesystem::remove(heard);
        SystemSoundSettingsOpener opener(bin.string() + ":" + otherBin.string(), c.desktop);
        EXPECT_TRUE(opener.openSoundInputSettings()) << c.desktop;
        EXPECT_EQ(waitForChild(), c.started) << c.desktop;
    }
}

TEST_F(SoundSettingsOpenerTest, FallsBackToTheMixerOnItsInputTab) {
    install(otherBin, "pavucontrol");
    SystemSoundSettingsOpener opener(bin.string() + ":" + otherBin.string(), "GNOME");
    ASSERT_TRUE(opener.openSoundInputSettings());
    EXPECT_EQ(waitForChild(), "pavucontrol --tab=4\n");
}

TEST_F(SoundSettingsOpenerTest, ReportsNothingToOpenWithoutAnInstalledProgram) {
    // Not executable, a folder of the right name, and a relative entry that would reach the working
    // directory: none of them counts.
    writeFile(bin / "pavucontrol", "#!/bin/sh\n");
    std::filesystem::create_directories(otherBin / "gnome-control-center");
    install(otherBin, "systemsettings");
    SystemSoundSettingsOpener opener(bin.string() + ":" + otherBin.string() + "/gnome-control-center:.:", "KDE");

    const auto working = std::filesystem::current_path();
    std::filesystem::current_path(otherBin);
    const auto command = opener.command();
    const bool opened = opener.openSoundInputSettings();
    std::filesystem::current_path(working);

    EXPECT_EQ(command, std::nullopt);
    EXPECT_FALSE(opened);
}

} // namespace
} // namespace lumivane::testing
