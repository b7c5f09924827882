#include "core/json/JSONTopLevelMembers.h"

#include "core/base/Text.h"
#include "core/json/JSONReading.h"

#include <algorithm>

namespace lumivane {
namespace {

bool isSpace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

class Scanner {
public:
    explicit Scanner(std::string_view data) : data_(data) {}

    bool atEnd() const { return index_ >= data_.size(); }
    char peek() const { return data_[index_]; }
    void advance() { ++index_; }
    std::size_t index() const { return index_; }
    void skipSpace() {
        while (!atEnd() && isSpace(peek())) ++index_;
    }

    // From an opening quote to its closing quote inclusive; false when the data ends first.
    bool skipString() {
        ++index_; // opening quote
        while (!atEnd()) {
            const char c = peek();
            if (c == '\\') {
                index_ += 2;
                continue;
            }
            ++index_;
            if (c == '"') return true;
        }
        index_ = data_.size();
        return false;
    }

    // One value starting at the current byte; false when it runs past the end of the data.
    bool skipValue() {
        const char first = peek();
        if (first == '"') return skipString();
        if (first == '{' || first == '[') {
            int depth = 0;
            while (!atEnd()) {
                const char c = peek();
                if (c == '"') {
                    if (!skipString()) return false;
                    continue;
                }
                ++index_;
                if (c == '{' || c == '[') ++depth;
                else if (c == '}' || c == ']') {
                    if (--depth == 0) return true;
                }
            }
            return false;
        }
        while (!atEnd()) {
            const char c = peek();
            if (isSpace(c) || c == ',' || c == ']' || c == '}') break;
            ++index_;
        }
        return true;
    }

    std::string_view slice(std::size_t from) const { return data_.substr(from, index_ - from); }

private:
    std::string_view data_;
    std::size_t index_ = 0;
};

} // namespace

std::optional<std::vector<JSONTopLevelMembers::Member>> JSONTopLevelMembers::members(std::string_view data) {
    Scanner scanner(data);
    scanner.skipSpace();
    if (scanner.atEnd() || scanner.peek() != '{') return std::nullopt;
    std::vector<Member> result;
    while (true) {
        scanner.advance(); // past "{" or ","
        scanner.skipSpace();
        if (scanner.atEnd()) return std::nullopt;
        if (scanner.peek() == '}') return result;
        if (scanner.peek() != '"') return std::nullopt;
        const auto keyStart = scanner.index();
        if (!scanner.skipString()) return std::nullopt;
        Member member;
        member.keyToken = std::string(scanner.slice(keyStart));
        if (!isValidUTF8(member.keyToken)) return std::nullopt;
        const auto decoded = tryParseJSONText(member.keyToken);
        if (!decoded || !decoded->is_string()) return std::nullopt;
        member.key = decoded->get<std::string>();
        scanner.skipSpace();
        if (scanner.atEnd() || scanner.peek() != ':') return std::nullopt;
        scanner.advance();
        scanner.skipSpace();
        if (scanner.atEnd()) return std::nullopt;
        const auto valueStart = scanner.index();
        if (!scanner.skipValue()) return std::nullopt;
        member.valueText = std::string(scanner.slice(valueStart));
        if (!isValidUTF8(member.valueText)) return std::nullopt;
        result.push_back(std::move(member));
        scanner.skipSpace();
        if (scanner.atEnd()) return std::nullopt;
        if (scanner.peek() == '}') return result;
        if (scanner.peek() != ',') return std::nullopt;
    }
}

std::string JSONTopLevelMembers::render(std::vector<Member> members) {
    std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
    std::string out = "{\n";
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) out += ",\n";
        out += "  ";
        out += members[i].keyToken;
        out += " : ";
        out += members[i].valueText;
    }
    out += "\n}";
    return out;
}

std::optional<std::vector<std::string>> JSONTopLevelMembers::arrayElements(std::string_view data) {
    std::size_t i = 0;
    while (i < data.size() && isSpace(data[i])) ++i;
    if (i >= data.size() || data[i] != '[' || i + 1 >= data.size()) return std::nullopt;
    ++i;
    std::vector<std::string> result;
    bool inString = false;
    int depth = 0;
    std::optional<std::size_t> start;
    auto finish = [&](std::size_t end) {
        while (end > *start && isSpace(data[end - 1])) --end;
        auto text = std::string(data.substr(*start, end - *start));
        start.reset();
        if (!isValidUTF8(text)) return false;
        result.push_back(std::move(text));
        return true;
    };
    for (; i < data.size(); ++i) {
        const char c = data[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (isSpace(c)) continue;
        if (c == '"') {
            inString = true;
            if (!start) start = i;
        } else if (c == '[' || c == '{') {
            if (!start) start = i;
            ++depth;
        } else if (c == '}') {
            --depth;
        } else if (c == ']') {
            if (depth == 0) {
                if (start && !finish(i)) return std::nullopt;
                return result;
            }
            --depth;
        } else if (c == ',' && depth == 0) {
            if (start && !finish(i)) return std::nullopt;
        } else if (!start) {
            start = i;
        }
    }
    return std::nullopt;
}

} // namespace lumivane
