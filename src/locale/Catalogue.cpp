/*
 * Reads the settings file into GeneralSettings and the language file into one fixed table of
 * texts, and edits such files line by line while keeping the rest of them. readGeneralSettings has
 * to run first, because it supplies the language file's name; readLanguageFile then opens that
 * file, and storeLanguageSections copies its texts into the table, from which Txt serves them by
 * key. A text the file lacks is stored as "---", except the accessibility texts, which become
 * empty. Errors in reading go out as pop-ups through domainEvents(). addMissingTexts and
 * setSettingsText work on files alone and touch neither the table nor GeneralSettings.
 */
#include "locale/Catalogue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/DomainEvents.h"
#include "platform/Ini.h"

GeneralSettingsRecord GeneralSettings;

namespace {

// Capacities in bytes, terminator included: a command keeps at most 15 bytes of text, a label 45,
// a message 85. None may exceed kMessageCap, the size of the buffer in CatalogueEntry.
constexpr int kCommandCap = 16;
constexpr int kMessageCap = 86;
constexpr int kLabelCap = 46;
// These counts are used twice, when the table is built and when the file is stored, so that both
// loops cover the same keys.
constexpr int kWarnTexts = 17;  // WARN1 .. WARN17
// Why a port cannot be opened (platform/PortDiagnosis).
constexpr int kPortTexts = 10;
constexpr int kStatisticsTexts = 22;  // STAT1 .. STAT22
constexpr int kHistoryTexts = 26;     // HIST1 .. HIST26

struct CatalogueEntry {
    std::string key;
    int cap;
    char text[kMessageCap];
};

// The fixed set of keys with their texts. Entries are added in the constructor alone; afterwards
// the vector does not grow, and so the pointers that find and Txt hand out stay valid.
struct Catalogue {
    std::vector<CatalogueEntry> entries;

    Catalogue() {
        auto add = [this](std::string key, int cap) {
            CatalogueEntry e{std::move(key), cap, {}};
            entries.push_back(e);
        };
        for (const char *k : {"Menu1", "Menu2", "Menu3", "Menu4", "Menu5", "Menu11", "Menu12",
                              "Menu13", "Menu14", "Menu21", "Menu31", "Menu32", "Menu41", "Menu42",
                              "Menu43", "Menu51", "TXTDate", "TXTTime"})
            add(k, kLabelCap);
        // Keys are compared exactly, so cmdStop has to be asked for in this spelling; CMDStop
        // would find nothing.
        for (const char *k : {"CMDStart", "CMDExit", "cmdStop", "CMDOk", "CMDCancel", "CMDGo"})
            add(k, kCommandCap);
        for (int i = 1; i <= 24; ++i) add("MSG" + std::to_string(i), kMessageCap);
        for (int i = 1; i <= kWarnTexts; ++i) add("WARN" + std::to_string(i), kMessageCap);
        for (int i = 1; i <= 3; ++i) add("ERROR" + std::to_string(i), kMessageCap);
        for (int i = 1; i <= kPortTexts; ++i) add("PORT" + std::to_string(i), kMessageCap);
        for (const char *k : {"File", "Notes", "Records", "Points", "Index", "Version", "DegreeC",
                              "DegreeF", "Unit", "Rate", "Unit2", "Unit1"})
            add(k, kLabelCap);
        // There is no Sensor-4. The same list of numbers stands in storeLanguageSections, and a
        // number added to one has to be added to the other.
        for (int n : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) {
            std::string base = "Sensor-" + std::to_string(n);
            add(base, kLabelCap);
            add(base + "-M", kLabelCap);
            add(base + "-I", kLabelCap);
        }
        for (int i = 1; i <= 12; ++i) add("Feature-" + std::to_string(i), kLabelCap);
        for (int i = 1; i <= kAccessTextCount; ++i) add("ACC" + std::to_string(i), kMessageCap);
        for (int i = 1; i <= kStatisticsTexts; ++i) add("STAT" + std::to_string(i), kLabelCap);
        for (int i = 1; i <= kHistoryTexts; ++i) add("HIST" + std::to_string(i), kMessageCap);
        add("LANG1", kLabelCap);
        add("LANG2", kMessageCap);
        add("LANG3", kLabelCap);
    }

    CatalogueEntry *find(std::string_view key) {
        for (auto &e : entries)
            if (e.key == key) return &e;
        return nullptr;
    }
};

Catalogue &catalogue() {
    static Catalogue c;
    return c;
}

// The catalogue texts of [MainWindow]; the window labels its menus and buttons with them.
constexpr const char *kMainWindowKeys[] = {
    "Menu1", "Menu11", "Menu12",  "Menu13",  "Menu14",   "Menu2",   "Menu21",
    "Menu3", "Menu31", "Menu32",  "Menu4",   "Menu41",   "Menu42",  "Menu43",
    "Menu5", "Menu51", "TXTDate", "TXTTime", "CMDStart", "CMDExit", "cmdStop",
};

std::string valueOrMissing(const IniText &ini, const char *section, const char *key) {
    auto v = ini.value(section, key);
    return v ? *v : std::string("---");
}

void copyText(const std::string &text, char *buf, int cap) { saveString(text.c_str(), buf, cap); }

}  // namespace

void resetTextCatalogue() {
    for (auto &e : catalogue().entries) e.text[0] = '\0';
}

// The pointer leads into the table itself: the next load or reset changes the text behind it, so a
// caller that needs it longer has to copy it.
const char *Txt(std::string_view key) {
    CatalogueEntry *e = catalogue().find(key);
    return e ? e->text : "";
}

// With cap 16 a text of 20 bytes keeps 15, and the terminator goes to buf[15]. The two ranges must
// not overlap, because memcpy does the copy. A null buf or a cap of zero or less writes nothing
// and returns buf.
char *saveString(const char *text, char *buf, int cap) {
    if (!buf || cap <= 0) return buf;
    if (!text) text = "---";
    size_t n = std::strlen(text);
    if (n > static_cast<size_t>(cap - 1)) n = static_cast<size_t>(cap - 1);
    std::memcpy(buf, text, n);
    buf[n] = '\0';
    return buf + n;
}

void localInit() {
    std::snprintf(GeneralSettings.ReportAddress, sizeof GeneralSettings.ReportAddress, "%s",
                  kDefaultReportAddress);
    GeneralSettings.DateOrder = DateOrderMonthFirst;
    GeneralSettings.DefaultUnitImperial = false;
    GeneralSettings.ActivationEnergy = 10000.0;
    std::snprintf(GeneralSettings.GraphTimeFormat, sizeof GeneralSettings.GraphTimeFormat, "%s",
                  "%H:%M:%S\n%m-%d-%Y");
}

void settingsPopup(const char *text) {
    domainEvents().showPopup(GeneralSettings.SettingsPath, text);
}

// LanguagePath is empty until readLanguageFile has run; before that the settings file's path is
// the title.
void languagePopup(const char *text) {
    domainEvents().showPopup(GeneralSettings.LanguagePath[0] ? GeneralSettings.LanguagePath
                                                             : GeneralSettings.SettingsPath,
                             text);
}

// The read error of an ini file (titled with its path), and why when the file is too large to
// be one of ours.
void readErrorPopup(bool tooLarge, const char *text, const char *path) {
    if (!tooLarge) {
        domainEvents().showPopup(path, text);
        return;
    }
    const std::string why = std::string(text) + "\n" + path + ": larger than " +
                            std::to_string(kIniFileMaxBytes / 1024) +
                            " KB, not a settings or language file";
    domainEvents().showPopup(path, why.c_str());
}

// A missing key hands null to saveString, which writes "---" in its place. The result is the
// stored text, already cut to the entry's capacity.
const char *storeCatalogueText(const IniText &ini, const char *section, const std::string &key) {
    CatalogueEntry *e = catalogue().find(key);
    if (!e) return "";
    auto v = ini.value(section, key);
    saveString(v ? v->c_str() : nullptr, e->text, e->cap);
    return e->text;
}

// The path is stored before anything is read, since the error pop-ups use it as their title; it
// therefore changes even when the function fails. The other fields are written after the last
// check.
bool readGeneralSettings(const std::string &dir) {
    std::snprintf(GeneralSettings.SettingsPath, sizeof GeneralSettings.SettingsPath, "%s/%s",
                  dir.c_str(), "local.ini");

    IniText ini;
    if (!ini.readFile(GeneralSettings.SettingsPath)) {
        // Asked before the second readFile, which reuses ini: the pop-up is about local.ini and
        // not about the fallback.
        const bool tooLarge = ini.tooLarge();
        if (!ini.readFile("Language.ini")) {
            readErrorPopup(tooLarge, "ERROR 601: Error reading ini file !",
                           GeneralSettings.SettingsPath);
            return false;
        }
    }
    if (ini.sectionCount() == 0) {
        settingsPopup("ERROR 603: Error reading ini sections !");
        return false;
    }
    if (ini.itemCount("General") == 0) {
        settingsPopup("ERROR 602: Error reading [General] items !");
        return false;
    }
    copyText(valueOrMissing(ini, "General", "File Open Path"), GeneralSettings.OpenDirectory,
             sizeof GeneralSettings.OpenDirectory);
    copyText(valueOrMissing(ini, "General", "File Save Path"), GeneralSettings.SaveDirectory,
             sizeof GeneralSettings.SaveDirectory);

    // A missing or unknown order ends up as month first, because both values are set before the
    // comparisons. DateOrder and the axis format have to change together, or the two would
    // disagree.
    std::string order = ini.value("General", "Date Format").value_or("");
    const char *format = "%H:%M:%S\n%m-%d-%Y";
    GeneralSettings.DateOrder = DateOrderMonthFirst;
    if (IniNameEquals(order, "Y-M-D")) {
        GeneralSettings.DateOrder = DateOrderYearFirst;
        format = "%H:%M:%S\n%Y-%m-%d";
    } else if (IniNameEquals(order, "D-M-Y")) {
        GeneralSettings.DateOrder = DateOrderDayFirst;
        format = "%H:%M:%S\n%d-%m-%Y";
    }
    std::snprintf(GeneralSettings.GraphTimeFormat, sizeof GeneralSettings.GraphTimeFormat, "%s",
                  format);

    // Anything but METRIC selects imperial, a missing key included; the false from localInit holds
    // only while no settings file has been read.
    std::string unit = ini.value("General", "Default Unit").value_or("");
    GeneralSettings.DefaultUnitImperial = !IniNameEquals(unit, "METRIC");

    copyText(valueOrMissing(ini, "General", "Language File"), GeneralSettings.LanguageFile,
             sizeof GeneralSettings.LanguageFile);
    copyText(ini.value("Report", "Address").value_or(kDefaultReportAddress),
             GeneralSettings.ReportAddress, sizeof GeneralSettings.ReportAddress);
    // A missing, unreadable or non-positive activation energy keeps the usual 10,000 K.
    GeneralSettings.ActivationEnergy = 10000.0;
    if (auto energy = ini.value("Statistics", "Activation Energy")) {
        double value = 0.0;
        const char *begin = energy->data();
        const char *end = begin + energy->size();
        // from_chars ignores the locale, so the decimal sign is a point everywhere. The whole
        // value has to be a number: "1e4" gives 10000, while "9500 K" stops before the space and
        // keeps the default. It also reads "inf" and "nan", hence the isfinite test.
        auto [stop, ec] = std::from_chars(begin, end, value, std::chars_format::general);
        if (ec == std::errc() && stop == end && std::isfinite(value) && value > 0.0)
            GeneralSettings.ActivationEnergy = value;
    }
    return true;
}

// Needs LanguageFile from readGeneralSettings. LanguagePath is set even when the read fails, which
// gives the error its title and later readers of the same file their path.
bool readLanguageFile(const std::string &dir, IniText &ini) {
    std::snprintf(GeneralSettings.LanguagePath, sizeof GeneralSettings.LanguagePath, "%s/%s",
                  dir.c_str(), GeneralSettings.LanguageFile);
    if (!ini.readFile(GeneralSettings.LanguagePath)) {
        // Named by the file that failed: the language file, or the settings that name none.
        readErrorPopup(ini.tooLarge(), "ERROR 610: Error reading ini file !",
                       GeneralSettings.LanguageFile[0] ? GeneralSettings.LanguagePath
                                                       : GeneralSettings.SettingsPath);
        return false;
    }
    if (ini.sectionCount() == 0) {
        languagePopup("ERROR 612: Error reading ini sections !");
        return false;
    }
    return true;
}

// An empty section among the first three raises its pop-up and the loading goes on. An empty
// [Sensor Name] ends it, so its own texts and those after it keep what they held before.
// [MainWindow] is not handled here: the callers store it first.
void storeLanguageSections(const IniText &ini) {
    auto section = [&](const char *name, auto &&keys) {
        if (ini.itemCount(name) == 0) {
            languagePopup("ERROR 611: Error reading [General] items !");
            return;
        }
        for (const std::string &k : keys) storeCatalogueText(ini, name, k);
    };
    section("Commands", std::vector<std::string>{"CMDOk", "CMDCancel", "CMDGo"});
    std::vector<std::string> messages;
    for (int i = 1; i <= 24; ++i) messages.push_back("MSG" + std::to_string(i));
    for (int i = 1; i <= kWarnTexts; ++i) messages.push_back("WARN" + std::to_string(i));
    for (int i = 1; i <= 3; ++i) messages.push_back("ERROR" + std::to_string(i));
    for (int i = 1; i <= kPortTexts; ++i) messages.push_back("PORT" + std::to_string(i));
    section("Message", messages);
    section("Others",
            std::vector<std::string>{"File", "Notes", "Records", "Points", "Index", "Version",
                                     "DegreeC", "DegreeF", "Unit", "Rate", "Unit2", "Unit1"});
    if (ini.itemCount("Sensor Name") == 0) {
        languagePopup("ERROR 602: Error reading [General] items !");
        return;
    }
    for (int n : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) {
        std::string base = "Sensor-" + std::to_string(n);
        storeCatalogueText(ini, "Sensor Name", base);
        storeCatalogueText(ini, "Sensor Name", base + "-M");
        storeCatalogueText(ini, "Sensor Name", base + "-I");
    }
    for (int i = 1; i <= 12; ++i)
        storeCatalogueText(ini, "Sensor Name", "Feature-" + std::to_string(i));
    // Names for assistive technology and access keys: a language file without them leaves
    // the window's own (English) ones.
    for (int i = 1; i <= kAccessTextCount; ++i) {
        const std::string key = "ACC" + std::to_string(i);
        // The file is asked first, because storeCatalogueText would write "---" as if it were a
        // name. Emptying the entry also clears a text left from a language loaded before.
        if (ini.value("Accessibility", key))
            storeCatalogueText(ini, "Accessibility", key);
        else if (CatalogueEntry *e = catalogue().find(key))
            e->text[0] = '\0';
    }
    // The statistics dialog, cursor B and the graph's context menu. A language file without
    // the section gives "---" texts but no pop-up: it predates them.
    for (int i = 1; i <= kStatisticsTexts; ++i)
        storeCatalogueText(ini, "Statistics", "STAT" + std::to_string(i));
    // The history dialog (File > History): as the statistics, a file that predates it gives
    // "---" texts.
    for (int i = 1; i <= kHistoryTexts; ++i)
        storeCatalogueText(ini, "History", "HIST" + std::to_string(i));
    storeCatalogueText(ini, "Language", "LANG1");
    storeCatalogueText(ini, "Language", "LANG2");
    storeCatalogueText(ini, "Language", "LANG3");
}

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Binary mode keeps the carriage returns, which a rewrite must reproduce. fread returns 0 at the
// end and on an error alike, so ferror decides; on failure text may hold a part of the file.
bool readWhole(const std::string &path, std::string &text) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[8192];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return !failed;
}

// An ini file as its lines, for changes that keep everything else of it (comments, order, line
// ends): where each section ends and which line holds a key. The first section of a name is
// the one the reader uses, so that is the one looked at.
struct IniLines {
    // The lines are views into this string, so it must not change after read, nor may the struct
    // be copied or moved while they are in use.
    std::string text;
    std::string eol = "\n";
    std::vector<std::string_view> lines;
    struct Section {
        std::string name;
        std::size_t header;
        std::size_t last;  // its last key line (its header when it has none)
    };
    std::vector<Section> sections;

    // To be called once on a fresh object, since it appends to its members. A view excludes the
    // line feed but keeps a carriage return, and a line feed at the end of the file opens no extra
    // empty line.
    bool read(const std::string &path) {
        if (!readWhole(path, text) || text.size() > kIniFileMaxBytes) return false;
        if (text.find("\r\n") != std::string::npos) eol = "\r\n";
        for (std::size_t pos = 0; pos < text.size();) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            lines.emplace_back(text.data() + pos, end - pos);
            pos = end + 1;
        }
        // False before the first header too, so that a stray key line there never reaches
        // sections.back() on an empty vector.
        bool counting = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string_view line = trimmed(lines[i]);
            if (line.empty() || line.front() == ';' || line.front() == '#') continue;
            if (line.front() == '[') {
                const std::size_t close = line.find(']');
                if (close == std::string_view::npos) continue;
                const std::string name(trimmed(line.substr(1, close - 1)));
                // Under a repeated header counting is off, so its keys do not move the last line
                // of a section found earlier.
                counting = find(name) == nullptr;
                if (counting) sections.push_back({name, i, i});
                continue;
            }
            if (counting && line.find('=') != std::string_view::npos) sections.back().last = i;
        }
        return true;
    }
    const Section *find(std::string_view name) const {
        for (const Section &sec : sections)
            if (IniNameEquals(sec.name, name)) return &sec;
        return nullptr;
    }
    // The line of `key` in `section`, or -1.
    long keyLine(std::string_view section, std::string_view key) const {
        const Section *sec = find(section);
        if (!sec) return -1;
        // A section without keys has last equal to header, so the loop does not run.
        for (std::size_t i = sec->header + 1; i <= sec->last; ++i) {
            const std::string_view line = trimmed(lines[i]);
            const std::size_t eq = line.find('=');
            if (!line.empty() && line.front() != ';' && line.front() != '#' &&
                eq != std::string_view::npos && IniNameEquals(line.substr(0, eq), key))
                return static_cast<long>(i);
        }
        return -1;
    }
    // The text again with `after[i]` inserted after line i, line `replaced` (when >= 0) given
    // as `replacement`, and `appended` at the end.
    std::string joined(const std::vector<std::string> &after, long replaced,
                       const std::string &replacement, const std::string &appended) const {
        // The vector needs one entry for each line, and its texts bring their own line ends.
        // Indices refer to the lines as read, so many insertions can be gathered first without
        // shifting each other.
        std::string out;
        out.reserve(text.size() + appended.size() + 256);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (static_cast<long>(i) == replaced)
                out += replacement;
            else
                out.append(lines[i]);
            // A last line without a line feed stays so unless text is inserted after it: "a=1"
            // followed by "b = 2" gets the line feed between them.
            if (i + 1 < lines.size() || text.back() == '\n' || !after[i].empty()) out += '\n';
            out += after[i];
        }
        if (!appended.empty()) {
            // Ends the last line first, so that the line end at the start of the appended text
            // makes a blank line before the new section.
            if (!out.empty() && out.back() != '\n') out += eol;
            out += appended;
        }
        return out;
    }
};

}  // namespace

int addMissingTexts(const std::string &installedPath, const std::string &targetPath) {
    IniText installed;
    IniText target;
    // The target is read twice: as IniText to tell which keys it has, as IniLines to find where
    // new ones go.
    IniLines lines;
    if (!installed.readFile(installedPath) || !target.readFile(targetPath) ||
        !lines.read(targetPath))
        return -1;
    int added = 0;
    std::vector<std::string> after(lines.lines.size());  // lines to insert after line i
    std::string appended;
    // If a section has three keys and the target holds one of them, two lines go after the last
    // key line of the target's section. If the target lacks the section, a blank line, the header
    // and all three are appended.
    for (const std::string &section : installed.sectionNames()) {
        std::string missing;
        for (const auto &[key, value] : installed.items(section)) {
            if (target.value(section, key)) continue;
            missing += key + " = " + value + lines.eol;
            ++added;
        }
        if (missing.empty()) continue;
        if (const IniLines::Section *sec = lines.find(section))
            after[sec->last] += missing;
        else
            appended += lines.eol + "[" + section + "]" + lines.eol + missing;
    }
    if (added == 0) return 0;
    return WriteTextFile(targetPath, lines.joined(after, -1, {}, appended)) ? added : -1;
}

// One of three cases applies: the key's line is replaced, a line is inserted after the section's
// last key, or a new section is appended. In the last two the index is -1, so joined replaces
// nothing. The value is written as it is and has to be a single line.
bool setSettingsText(const std::string &path, std::string_view section, std::string_view key,
                     std::string_view value) {
    IniLines lines;
    if (!lines.read(path)) return false;
    const std::string line = std::string(key) + " = " + std::string(value);
    std::vector<std::string> after(lines.lines.size());
    std::string replacement;
    std::string appended;
    const long at = lines.keyLine(section, key);
    if (at >= 0) {
        // The key as the file spells it, its line end kept.
        const std::string_view old = lines.lines[static_cast<std::size_t>(at)];
        // Rebuilding the line evens out its spacing: "Unit=a" becomes "Unit = b". The carriage
        // return is put back here because joined adds the line feed alone.
        replacement = std::string(trimmed(old.substr(0, old.find('=')))) + " = " +
                      std::string(value) + (!old.empty() && old.back() == '\r' ? "\r" : "");
    } else if (const IniLines::Section *sec = lines.find(section)) {
        after[sec->last] = line + lines.eol;
    } else {
        appended = lines.eol + "[" + std::string(section) + "]" + lines.eol + line + lines.eol;
    }
    return WriteTextFile(path, lines.joined(after, at, replacement, appended));
}

std::vector<LanguageChoice> languageChoices(const std::string &dir) {
    std::vector<LanguageChoice> choices;
    std::error_code ec;
    // With the error code, a directory that cannot be opened gives an end iterator and so an empty
    // list instead of an exception.
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file(ec) || entry.path().extension() != ".ini") continue;
        IniText ini;
        if (!ini.readFile(entry.path().string())) continue;
        const auto name = ini.value("Language", "Name");
        if (!name || name->empty()) continue;
        choices.push_back({entry.path().filename().string(), *name});
    }
    // Directory order is unspecified, hence the sort. When just one of the two is Language.ini it
    // goes first; otherwise the file names decide.
    std::sort(choices.begin(), choices.end(), [](const LanguageChoice &a, const LanguageChoice &b) {
        const bool aFirst = a.file == "Language.ini";
        const bool bFirst = b.file == "Language.ini";
        return aFirst != bFirst ? aFirst : a.file < b.file;
    });
    return choices;
}

std::string fillIn(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 32);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char ch = pattern[i];
        // A single digit is read, so %10 is argument 1 followed by a 0. The output is not scanned
        // again: "%2 of %1" with "a%2" and "5" gives "5 of a%2".
        if (ch == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const auto n = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (n < args.size()) out += *(args.begin() + n);
            ++i;
            continue;
        }
        out += ch;
    }
    return out;
}

// Stores what localMainWindow stores, without its controls. An empty [MainWindow] raises its
// pop-up but does not stop the other sections, and the result is still true.
bool loadTextCatalogue(const std::string &dir) {
    IniText ini;
    if (!readLanguageFile(dir, ini)) return false;
    if (ini.itemCount("MainWindow") == 0) {
        languagePopup("ERROR 611: Error reading [General] items !");
    } else {
        for (const char *key : kMainWindowKeys) storeCatalogueText(ini, "MainWindow", key);
    }
    storeLanguageSections(ini);
    return true;
}

std::string textWithNumbers(std::string_view text, std::initializer_list<long> numbers) {
    std::string out;
    auto next = numbers.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Once the numbers run out, a further %d is copied as it stands: "%d of %d, %d" with 3 and
        // 7 gives "3 of 7, %d".
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd' && next != numbers.end()) {
            out += std::to_string(*next++);
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
