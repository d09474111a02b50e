#include "platform/StateFile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace {

// The number a text starts with, as atoi reads it, but nothing when there is none or it is
// beyond int (where atoi's result is undefined).
std::optional<int> leadingNumber(const std::string &text) {
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || v < INT_MIN || v > INT_MAX) return std::nullopt;
    return static_cast<int>(v);
}

}  // namespace

std::string trimStateText(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return std::string(s.substr(a, b - a));
}

bool sameStateName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool readStateSections(const std::filesystem::path &path, std::vector<StateSection> &out) {
    out.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.push_back({});
    std::string line;
    while (std::getline(in, line)) {
        const std::string t = trimStateText(line);
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            out.push_back({trimStateText(std::string_view(t).substr(1, t.size() - 2)), {}});
            continue;
        }
        out.back().lines.push_back(line);
    }
    return true;
}

std::optional<std::vector<std::pair<int, std::string>>> stateValues(
    const std::vector<StateSection> &sections, int state, int resourceId) {
    const std::string name = "State " + std::to_string(state);
    for (const StateSection &s : sections) {
        if (s.name.empty() || !sameStateName(s.name, name)) continue;
        std::vector<std::pair<int, std::string>> values;
        for (const std::string &line : s.lines) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = trimStateText(std::string_view(line).substr(0, eq));
            std::string value = line.substr(eq + 1);
            // Keep a text's own blanks: drop only the one blank the writer puts after '='.
            if (!value.empty() && value.front() == ' ') value.erase(0, 1);
            if (!value.empty() && value.back() == '\r') value.pop_back();
            if (sameStateName(key, "Panel")) {
                // A state saved from another panel is not applied here.
                if (leadingNumber(value) != resourceId) return std::nullopt;
                continue;
            }
            // A control number beyond int names no control (rather than one it wraps to).
            char *end = nullptr;
            const long id = std::strtol(key.c_str(), &end, 10);
            if (key.empty() || *end != '\0' || id < INT_MIN || id > INT_MAX) continue;
            values.emplace_back(static_cast<int>(id), value);
        }
        return values;
    }
    return std::nullopt;
}

std::optional<double> stateNumber(const std::string &text) {
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') return std::nullopt;
    return v;
}

std::optional<int> statePageIndex(double value, int pages) {
    // The fraction is cut off, then the range is checked as a double before the cast: a number
    // beyond int (or not a number) names no page.
    const double page = std::trunc(value);
    if (!(page >= 0.0 && page < static_cast<double>(pages))) return std::nullopt;
    return static_cast<int>(page);
}

std::string escapeStateText(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string unescapeStateText(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char n = s[++i];
            out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}
