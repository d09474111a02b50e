#include "locale/Catalogue.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/DomainEvents.h"
#include "platform/Ini.h"

GeneralSettingsRecord GeneralSettings;

namespace {

constexpr int kCommandCap = 16;
constexpr int kMessageCap = 86;
constexpr int kLabelCap = 46;
// Why a port cannot be opened (platform/PortDiagnosis).
constexpr int kPortTexts = 9;
constexpr int kStatisticsTexts = 21;  // STAT1 .. STAT21

struct CatalogueEntry {
    std::string key;
    int cap;
    char text[kMessageCap];
};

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
        for (const char *k : {"CMDStart", "CMDExit", "cmdStop", "CMDOk", "CMDCancel", "CMDGo"})
            add(k, kCommandCap);
        for (int i = 1; i <= 21; ++i) add("MSG" + std::to_string(i), kMessageCap);
        for (int i = 1; i <= 14; ++i) add("WARN" + std::to_string(i), kMessageCap);
        for (int i = 1; i <= 3; ++i) add("ERROR" + std::to_string(i), kMessageCap);
        for (int i = 1; i <= kPortTexts; ++i) add("PORT" + std::to_string(i), kMessageCap);
        for (const char *k : {"File", "Notes", "Records", "Points", "Index", "Version", "DegreeC",
                              "DegreeF", "Unit", "Rate", "Unit2", "Unit1"})
            add(k, kLabelCap);
        for (int n : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) {
            std::string base = "Sensor-" + std::to_string(n);
            add(base, kLabelCap);
            add(base + "-M", kLabelCap);
            add(base + "-I", kLabelCap);
        }
        for (int i = 1; i <= 12; ++i) add("Feature-" + std::to_string(i), kLabelCap);
        for (int i = 1; i <= kAccessTextCount; ++i) add("ACC" + std::to_string(i), kMessageCap);
        for (int i = 1; i <= kStatisticsTexts; ++i) add("STAT" + std::to_string(i), kLabelCap);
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

const char *Txt(std::string_view key) {
    CatalogueEntry *e = catalogue().find(key);
    return e ? e->text : "";
}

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

// The read error of an ini file, and why when the file is too large to be one of ours.
void readErrorPopup(bool tooLarge, const char *text, const char *path) {
    if (!tooLarge) {
        settingsPopup(text);
        return;
    }
    const std::string why = std::string(text) + "\n" + path + ": larger than " +
                            std::to_string(kIniFileMaxBytes / 1024) +
                            " KB, not a settings or language file";
    settingsPopup(why.c_str());
}

const char *storeCatalogueText(const IniText &ini, const char *section, const std::string &key) {
    CatalogueEntry *e = catalogue().find(key);
    if (!e) return "";
    auto v = ini.value(section, key);
    saveString(v ? v->c_str() : nullptr, e->text, e->cap);
    return e->text;
}

bool readGeneralSettings(const std::string &dir) {
    std::snprintf(GeneralSettings.SettingsPath, sizeof GeneralSettings.SettingsPath, "%s/%s",
                  dir.c_str(), "local.ini");

    IniText ini;
    if (!ini.readFile(GeneralSettings.SettingsPath)) {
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
        auto [stop, ec] = std::from_chars(begin, end, value, std::chars_format::general);
        if (ec == std::errc() && stop == end && std::isfinite(value) && value > 0.0)
            GeneralSettings.ActivationEnergy = value;
    }
    return true;
}

bool readLanguageFile(const std::string &dir, IniText &ini) {
    std::snprintf(GeneralSettings.LanguagePath, sizeof GeneralSettings.LanguagePath, "%s/%s",
                  dir.c_str(), GeneralSettings.LanguageFile);
    if (!ini.readFile(GeneralSettings.LanguagePath)) {
        readErrorPopup(ini.tooLarge(), "ERROR 610: Error reading ini file !",
                       GeneralSettings.LanguagePath);
        return false;
    }
    if (ini.sectionCount() == 0) {
        settingsPopup("ERROR 612: Error reading ini sections !");
        return false;
    }
    return true;
}

void storeLanguageSections(const IniText &ini) {
    auto section = [&](const char *name, auto &&keys) {
        if (ini.itemCount(name) == 0) {
            settingsPopup("ERROR 611: Error reading [General] items !");
            return;
        }
        for (const std::string &k : keys) storeCatalogueText(ini, name, k);
    };
    section("Commands", std::vector<std::string>{"CMDOk", "CMDCancel", "CMDGo"});
    std::vector<std::string> messages;
    for (int i = 1; i <= 21; ++i) messages.push_back("MSG" + std::to_string(i));
    for (int i = 1; i <= 14; ++i) messages.push_back("WARN" + std::to_string(i));
    for (int i = 1; i <= 3; ++i) messages.push_back("ERROR" + std::to_string(i));
    for (int i = 1; i <= kPortTexts; ++i) messages.push_back("PORT" + std::to_string(i));
    section("Message", messages);
    section("Others",
            std::vector<std::string>{"File", "Notes", "Records", "Points", "Index", "Version",
                                     "DegreeC", "DegreeF", "Unit", "Rate", "Unit2", "Unit1"});
    if (ini.itemCount("Sensor Name") == 0) {
        settingsPopup("ERROR 602: Error reading [General] items !");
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
        if (ini.value("Accessibility", key))
            storeCatalogueText(ini, "Accessibility", key);
        else if (CatalogueEntry *e = catalogue().find(key))
            e->text[0] = '\0';
    }
    // The statistics dialog, cursor B and the graph's context menu. A language file without
    // the section gives "---" texts but no pop-up: it predates them.
    for (int i = 1; i <= kStatisticsTexts; ++i)
        storeCatalogueText(ini, "Statistics", "STAT" + std::to_string(i));
}

std::string fillIn(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 32);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char ch = pattern[i];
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

bool loadTextCatalogue(const std::string &dir) {
    IniText ini;
    if (!readLanguageFile(dir, ini)) return false;
    if (ini.itemCount("MainWindow") == 0) {
        settingsPopup("ERROR 611: Error reading [General] items !");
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
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd' && next != numbers.end()) {
            out += std::to_string(*next++);
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
