#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


namespace lumivane::text {

// A compiled ICU regular expression over UTF-8 text. Compile once (a function-local static) and share:
// matching makes its own matcher per call, so one pattern serves many threads.
class IcuRegex {
public:
    enum Flags : unsigned { none = 0, caseInsensitive = 1, dotAll = 2, multiline = 4 };

    explicit IcuRegex(std::string_view pattern, unsigned flags = none);
    ~IcuRegex();
    IcuRegex(const IcuRegex&) = delete;
    IcuRegex& operator=(const IcuRegex&) = delete;

    // The whole text matches.
    bool matches(std::string_view text) const;
    // A match is found anywhere.
    bool find(std::string_view text) const;
    // Groups 0..n of a whole match, or nothing; a group that took no part is empty.
    std::optional<std::vector<std::string>> wholeMatch(std::string_view text) const;
    // Groups of the first match found, or nothing.
    std::optional<std::vector<std::string>> firstMatch(std::string_view text) const;
    // ICU replacement syntax ("$1").
    std::string replaceAll(std::string_view text, std::string_view replacement) const;
    std::string replaceFirst(std::string_view text, std::string_view replacement) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace lumivane::text
