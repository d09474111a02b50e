/*
 * Matches a name given from outside against a series' key and its titles in several languages.
 * seriesNamed tries the key and the given title first, and only then has seriesTitles gather the
 * texts of the language files, which are read once per directory and kept in a cache shared by all
 * callers.
 */
#include "measure/SeriesNames.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "devices/SeriesKey.h"
#include "locale/Catalogue.h"
#include "platform/Ini.h"

namespace {

// A title without its unit: "Temperature (°C)" and "Temp(oC)" give "Temperature" and "Temp".
std::string_view bare(std::string_view title) {
    while (!title.empty() && title.back() == ' ') title.remove_suffix(1);
    // Only a parenthesis at the very end counts as a unit, and a title that is nothing but a
    // parenthesis stays whole, so the result is not emptied.
    if (title.empty() || title.back() != ')') return title;
    const std::size_t open = title.rfind('(');
    if (open == std::string_view::npos || open == 0) return title;
    title = title.substr(0, open);
    while (!title.empty() && title.back() == ' ') title.remove_suffix(1);
    return title;
}

bool titleNames(std::string_view name, std::string_view title) {
    if (title.empty()) return false;
    return IniNameEquals(name, title) || IniNameEquals(name, bare(title));
}

// [Sensor Name] of each language file of a directory: catalogue key to its texts. Read once
// per directory; the language files do not change while the program runs.
using Texts = std::multimap<std::string, std::string>;

// The lock is held through the reading, so a second thread waits instead of reading too. The
// returned reference outlives the lock: map entries do not move when others are added, and a
// filled entry is not changed again.
const Texts &languageTexts(const std::string &dir) {
    static std::mutex lock;
    static std::map<std::string, Texts> read;
    const std::lock_guard<std::mutex> hold(lock);
    const auto found = read.find(dir);
    if (found != read.end()) return found->second;
    Texts &texts = read[dir];
    for (const LanguageChoice &choice : languageChoices(dir)) {
        IniText ini;
        if (!ini.readFile((std::filesystem::path(dir) / choice.file).string())) continue;
        for (const auto &[key, value] : ini.items("Sensor Name")) texts.emplace(key, value);
    }
    return texts;
}

std::string programDir() {
    const char *path = GeneralSettings.LanguagePath[0] ? GeneralSettings.LanguagePath
                                                       : GeneralSettings.SettingsPath;
    return std::filesystem::path(path).parent_path().string();
}

}  // namespace

std::vector<std::string> seriesTitles(std::string_view key, const std::string &dir) {
    std::vector<std::string> titles;
    const SeriesQuantity *q = quantityOfKey(key);
    if (!q) return titles;
    // Skips empty texts, "---" and repeats, keeping the order of first appearance.
    auto add = [&](const std::string &t) {
        if (t.empty() || t == "---") return;
        for (const std::string &have : titles)
            if (have == t) return;
        titles.push_back(t);
    };
    // A title can stand under the plain key or under the key with -M or -I, so all three are
    // looked up, in the catalogue first.
    const std::string base = q->title;
    const std::string variants[] = {base, base + "-M", base + "-I"};
    for (const std::string &k : variants) add(Txt(k));
    const Texts &texts = languageTexts(dir);
    for (const std::string &k : variants) {
        const auto [from, to] = texts.equal_range(k);
        for (auto it = from; it != to; ++it) add(it->second);
    }
    return titles;
}

bool seriesNamed(std::string_view name, std::string_view key, std::string_view title) {
    if (IniNameEquals(name, key) || titleNames(name, title)) return true;
    for (const std::string &t : seriesTitles(key, programDir()))
        if (titleNames(name, t)) return true;
    return false;
}
