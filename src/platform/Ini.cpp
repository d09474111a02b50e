/*
 * Reads INI text into an ordered list of sections, answers lookups on it, and writes such text
 * back to disk. readFile checks the size and hands the bytes to parse, which fills sections_; the
 * lookups all go through find, so they share its rule that the first section of a name wins. Names
 * are compared without regard to ASCII case or surrounding blanks. Writing is independent of the
 * parsed state: WriteIniFile builds the text and WriteTextFile replaces the target through a
 * temporary file.
 */
#include "platform/Ini.h"

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The result is a view into the caller's text and is valid only as long as that text.
std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Folds only A to Z, whatever the locale; bytes of UTF-8 characters stay as they are.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IniNameEquals(std::string_view a, std::string_view b) {
    a = trim(a);
    b = trim(b);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Earlier content is dropped first, so a failed read leaves no sections. tooLarge_ tells a file
// over the limit from the other failures.
bool IniText::readFile(const std::string &path) {
    sections_.clear();
    tooLarge_ = false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;  // a folder is no file
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return false;
    if (size > kIniFileMaxBytes) {
        tooLarge_ = true;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // At most one byte past the limit is read, should the file grow meanwhile.
    std::string text(kIniFileMaxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets the end and fail flags, which is the normal case here;
    // only bad() means a read error. gcount() then gives the true length.
    if (in.bad()) return false;
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kIniFileMaxBytes) {
        tooLarge_ = true;
        return false;
    }
    parse(text);
    return true;
}

// Lenient by design of its tests: lines without a closing bracket, without '=', with an empty key
// or ahead of the first section are skipped without an error.
void IniText::parse(std::string_view text) {
    sections_.clear();
    // Skip a UTF-8 byte order mark.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line may lack a newline; pos then passes the end and the loop stops.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            if (close == std::string_view::npos) continue;
            sections_.push_back({std::string(trim(line.substr(1, close - 1))), {}});
            continue;
        }
        // Splits at the first '=', so "a = b=c" gives the key "a" and the value "b=c".
        size_t eq = line.find('=');
        if (eq == std::string_view::npos || sections_.empty()) continue;
        std::string_view key = trim(line.substr(0, eq));
        if (key.empty()) continue;
        sections_.back().items.emplace_back(std::string(key),
                                            std::string(trim(line.substr(eq + 1))));
    }
}

// The pointer leads into sections_ and holds only until the next parse or readFile.
const IniText::Section *IniText::find(std::string_view section) const {
    for (const auto &s : sections_)
        if (IniNameEquals(s.name, section)) return &s;
    return nullptr;
}

int IniText::itemCount(std::string_view section) const {
    const Section *s = find(section);
    return s ? static_cast<int>(s->items.size()) : 0;
}

bool IniText::hasSection(std::string_view section) const { return find(section) != nullptr; }

// A key present with nothing after '=' gives an empty string, while a missing key or section gives
// nullopt. Of duplicate keys the first counts.
std::optional<std::string> IniText::value(std::string_view section, std::string_view key) const {
    const Section *s = find(section);
    if (!s) return std::nullopt;
    for (const auto &[k, v] : s->items)
        if (IniNameEquals(k, key)) return v;
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> IniText::items(std::string_view section) const {
    const Section *s = find(section);
    return s ? s->items : std::vector<std::pair<std::string, std::string>>{};
}

// Keeps file order and lists a repeated section as often as it occurs.
std::vector<std::string> IniText::sectionNames() const {
    std::vector<std::string> names;
    names.reserve(sections_.size());
    for (const auto &s : sections_) names.push_back(s.name);
    return names;
}

// The data is flushed, synced and closed before the rename, so the old file stays in place until
// the new one is complete. On failure the temporary file is removed and the target is left as it
// was.
bool WriteTextFile(const std::string &path, std::string_view text) {
    std::string tmp = path + ".tmp";
    FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The call stands before "&& ok" so that it runs even after an earlier failure; in the same
    // way fclose always releases the file.
    ok = (std::fflush(f) == 0) && ok;
    ok = (fsync(fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool WriteIniFile(
    const std::string &path,
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
        &sections) {
    // A section "A" with the item x = 1 becomes "[A]", "x = 1" and an empty line, a form that
    // parse reads back.
    std::string text;
    for (const auto &[name, items] : sections) {
        text += "[" + name + "]\n";
        for (const auto &[k, v] : items) text += k + " = " + v + "\n";
        text += "\n";
    }
    return WriteTextFile(path, text);
}
