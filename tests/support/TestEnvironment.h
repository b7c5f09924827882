#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace lumivane::testing {

// A private home for one test: a fresh folder with HOME and every XDG_* folder inside it, the time zone
// fixed to UTC and the C.UTF-8 locale, all restored and removed when the object goes away.
// The library root is $XDG_DATA_HOME/lumivane, as the application uses it.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path dataHome() const { return root_ / "data"; }
    std::filesystem::path configHome() const { return root_ / "config"; }
    std::filesystem::path cacheHome() const { return root_ / "cache"; }
    std::filesystem::path runtimeDir() const { return root_ / "runtime"; }
    std::filesystem::path libraryRoot() const { return dataHome() / "lumivane"; }

    // Sets an environment variable for the rest of this test; the old value comes back afterwards.
    void setVariable(const std::string& name, const std::optional<std::string>& value);
    void setTimeZone(const std::string& zone);

private:
    std::filesystem::path root_;
    std::map<std::string, std::optional<std::string>> saved_;
};

// Writes `contents` to `path`, creating parent folders; for building fixtures.
void writeFile(const std::filesystem::path& path, const std::string& contents);
std::string readFile(const std::filesystem::path& path);

} // namespace lumivane::testing
