// Reader for ini-style text files: "[Section]" lines open sections, "key = value" lines give
// items. Section and key names match ignoring letter case and surrounding blanks; values are
// the raw text after the equals sign without leading or trailing blanks (quotes and
// backslashes are not interpreted).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The largest settings or language file read: anything bigger is no file of ours (the shipped
// language file has some 30 KB).
inline constexpr unsigned long kIniFileMaxBytes = 1024ul * 1024ul;

class IniText {
public:
    // Reads and parses the file; false when it cannot be read or is larger than
    // kIniFileMaxBytes (then tooLarge() says so).
    bool readFile(const std::string &path);
    bool tooLarge() const { return tooLarge_; }
    void parse(std::string_view text);

    int sectionCount() const { return static_cast<int>(sections_.size()); }
    // Items in the named section (0 when absent or empty).
    int itemCount(std::string_view section) const;
    bool hasSection(std::string_view section) const;
    // The value of a key, or nothing when the section or the key is absent.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // All items of a section in file order.
    std::vector<std::pair<std::string, std::string>> items(std::string_view section) const;
    // The section names in file order.
    std::vector<std::string> sectionNames() const;

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> items;
    };
    const Section *find(std::string_view section) const;
    std::vector<Section> sections_;
    bool tooLarge_ = false;
};

// Writes `text` to a temporary file in the folder of `path`, syncs it and renames it over the
// target. Returns false on any write error (the target is then as it was).
bool WriteTextFile(const std::string &path, std::string_view text);

// Writes sections in order ("[name]" then "key = value" lines). Written to a temporary file in
// the same folder and renamed over the target. Returns false on any write error.
bool WriteIniFile(
    const std::string &path,
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
        &sections);

// Case-insensitive comparison ignoring surrounding blanks.
bool IniNameEquals(std::string_view a, std::string_view b);
