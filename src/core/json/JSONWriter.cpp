#include "core/json/JSONWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace lumivane {
namespace {

void appendEscaped(std::string& out, std::string_view text, bool escapeSlashes) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '/':
            if (escapeSlashes) out += "\\/";
            else out.push_back('/');
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out.push_back(hex[byte >> 4]);
                out.push_back(hex[byte & 0x0F]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

void appendDouble(std::string& out, double value) {
    if (!std::isfinite(value)) throw std::invalid_argument("JSON cannot hold a NaN or infinite number.");
    constexpr double exactIntegerLimit = 9007199254740992.0; // 2^53
    if (value == std::trunc(value) && std::fabs(value) <= exactIntegerLimit) {
        if (value == 0) {
            out += std::signbit(value) ? "-0" : "0";
            return;
        }
        out += std::to_string(static_cast<long long>(value));
        return;
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void newline(std::string& out, int depth) {
    out.push_back('\n');
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

template <typename Json>
void write(std::string& out, const Json& value, const JSONWriteOptions& options, int depth) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
    case Type::null:
    case Type::discarded: out += "null"; return;
    case Type::boolean: out += value.template get<bool>() ? "true" : "false"; return;
    case Type::number_integer: out += std::to_string(value.template get<std::int64_t>()); return;
    case Type::number_unsigned: out += std::to_string(value.template get<std::uint64_t>()); return;
    case Type::number_float: appendDouble(out, value.template get<double>()); return;
    case Type::string:
        appendEscaped(out, value.template get_ref<const std::string&>(), options.escapeSlashes);
        return;
    case Type::binary: throw std::invalid_argument("JSON cannot hold binary values.");
    case Type::array: {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out.push_back('[');
        bool first = true;
        for (const auto& element : value) {
            if (!first) out.push_back(',');
            first = false;
            if (options.prettyPrinted) newline(out, depth + 1);
            write(out, element, options, depth + 1);
        }
        if (options.prettyPrinted) newline(out, depth);
        out.push_back(']');
        return;
    }
    case Type::object: {
        if (value.empty()) {
            out += "{}";
            return;
        }
        std::vector<std::pair<const std::string*, const Json*>> members;
        members.reserve(value.size());
        for (auto it = value.begin(); it != value.end(); ++it) members.emplace_back(&it.key(), &it.value());
        if (options.sortedKeys) {
            // std::string compares through char_traits<char>, which orders bytes as unsigned: UTF-8 byte order.
            std::stable_sort(members.begin(), members.end(),
                             [](const auto& a, const auto& b) { return *a.first < *b.first; });
        }
        out.push_back('{');
        bool first = true;
        for (const auto& [key, member] : members) {
            if (!first) out.push_back(',');
            first = false;
            if (options.prettyPrinted) newline(out, depth + 1);
            appendEscaped(out, *key, options.escapeSlashes);
            out += options.prettyPrinted ? " : " : ":";
            write(out, *member, options, depth + 1);
        }
        if (options.prettyPrinted) newline(out, depth);
        out.push_back('}');
        return;
    }
    }
}

} // namespace

std::string writeJSON(const nlohmann::json& value, const JSONWriteOptions& options) {
    std::string out;
    write(out, value, options, 0);
    return out;
}

std::string writeJSON(const nlohmann::ordered_json& value, const JSONWriteOptions& options) {
    std::string out;
    write(out, value, options, 0);
    return out;
}

std::string quotedJSONString(std::string_view text, bool escapeSlashes) {
    std::string out;
    appendEscaped(out, text, escapeSlashes);
    return out;
}

} // namespace lumivane
