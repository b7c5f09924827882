#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lumivane {

// Starting the application when the user logs in.
class LoginItemService {
public:
    virtual ~LoginItemService() = default;
    // Throws FileError (or another std::exception) with a user-readable description on failure.
    virtual void registerMainApp() = 0;
    virtual void unregisterMainApp() = 0;
    virtual bool isRegistered() const = 0;
};

// An XDG autostart entry: "<applicationID>.desktop" in $XDG_CONFIG_HOME/autostart (~/.config/autostart),
// started by the desktop session at login.
class SystemLoginItemService final : public LoginItemService {
public:
    SystemLoginItemService(std::string applicationID, std::filesystem::path executable,
                           std::filesystem::path autostartFolder = defaultFolder());

    static std::filesystem::path defaultFolder();
    std::filesystem::path entryFile() const;

    void registerMainApp() override;
    void unregisterMainApp() override;
    bool isRegistered() const override;

private:
    std::string applicationID_;
    std::filesystem::path executable_;
    std::filesystem::path folder_;
};

// Records what it was asked; fails when told to.
class FakeLoginItemService final : public LoginItemService {
public:
    void registerMainApp() override;
    void unregisterMainApp() override { registered = false; }
    bool isRegistered() const override { return registered; }

    bool registered = false;
    int registrations = 0;
    bool fails = false;
};

} // namespace lumivane
