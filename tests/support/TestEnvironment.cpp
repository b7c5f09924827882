#include "support/TestEnvironment.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace lumivane::testing {

TestEnvironment::TestEnvironment() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/lumivane-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    for (const auto& folder : {home(), dataHome(), configHome(), cacheHome(), runtimeDir()}) {
        std::filesystem::create_directories(folder);
    }
    ::chmod(runtimeDir().c_str(), 0700);
    setVariable("HOME", home().string());
    setVariable("XDG_DATA_HOME", dataHome().string());
    setVariable("XDG_CONFIG_HOME", configHome().string());
    setVariable("XDG_CACHE_HOME", cacheHome().string());
    setVariable("XDG_RUNTIME_DIR", runtimeDir().string());
    setVariable("LC_ALL", "C.UTF-8");
    setTimeZone("UTC");
}

TestEnvironment::~TestEnvironment() {
    for (const auto& [name, value] : saved_) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    ::tzset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void TestEnvironment::setVariable(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.contains(name)) {
        const char* old = std::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

void TestEnvironment::setTimeZone(const std::string& zone) {
    setVariable("TZ", zone);
    ::tzset();
}

void writeFile(const std::filesystem::path& path, const std::string& contents) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out) throw std::runtime_error("could not write " + path.string());
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("could not read " + path.string());
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

} // namespace lumivane::testing
