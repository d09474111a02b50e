// Settings file, text catalogue and the main window's texts.
#include "locale/Local.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Vrx.h"
#include "platform/Ini.h"
#include "platform/Ui.h"

GeneralSettingsRecord GeneralSettings;

namespace {

// MainWindow controls and menu items labelled from the language file.
constexpr int kMainTimeDisplay = 2;
constexpr int kMainDateDisplay = 3;
constexpr int kMainGraph = 10;
constexpr int kMainGetIdButton = 14;
constexpr int kMainStartButton = 18;
constexpr int kMainExitButton = 19;

constexpr int kCommandCap = 16;
constexpr int kMessageCap = 86;
constexpr int kLabelCap = 46;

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
        for (int i = 1; i <= 18; ++i) add("MSG" + std::to_string(i), kMessageCap);
        for (int i = 1; i <= 9; ++i) add("WARN" + std::to_string(i), kMessageCap);
        for (int i = 1; i <= 3; ++i) add("ERROR" + std::to_string(i), kMessageCap);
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

void popup(const char *text) { MessagePopup(GeneralSettings.SettingsPath, text); }

// Stores the value of key (or "---") into the catalogue and returns the stored text.
const char *store(const IniText &ini, const char *section, const std::string &key) {
    CatalogueEntry *e = catalogue().find(key);
    if (!e) return "";
    auto v = ini.value(section, key);
    saveString(v ? v->c_str() : nullptr, e->text, e->cap);
    return e->text;
}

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
    GeneralSettings.DateOrder = DateOrderMonthFirst;
    GeneralSettings.DefaultUnitImperial = false;
    std::snprintf(GeneralSettings.GraphTimeFormat, sizeof GeneralSettings.GraphTimeFormat, "%s",
                  "%H:%M:%S\n%m-%d-%Y");
}

void localized() {
    const std::string dir = ProjectDir();
    std::snprintf(GeneralSettings.SettingsPath, sizeof GeneralSettings.SettingsPath, "%s/%s",
                  dir.c_str(), "local.ini");

    IniText ini;
    if (!ini.readFile(GeneralSettings.SettingsPath) && !ini.readFile("Language.ini")) {
        popup("ERROR 601: Error reading ini file !");
        return;
    }
    if (ini.sectionCount() == 0) {
        popup("ERROR 603: Error reading ini sections !");
        return;
    }
    if (ini.itemCount("General") == 0) {
        popup("ERROR 602: Error reading [General] items !");
        return;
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
    if (AppState.MainWindow > 0) SetAxisTimeFormat(AppState.MainWindow, kMainGraph, format);

    std::string unit = ini.value("General", "Default Unit").value_or("");
    GeneralSettings.DefaultUnitImperial = !IniNameEquals(unit, "METRIC");

    copyText(valueOrMissing(ini, "General", "Language File"), GeneralSettings.LanguageFile,
             sizeof GeneralSettings.LanguageFile);
}

void localMainWindow() {
    std::snprintf(GeneralSettings.LanguagePath, sizeof GeneralSettings.LanguagePath, "%s/%s",
                  ProjectDir().c_str(), GeneralSettings.LanguageFile);
    IniText ini;
    if (!ini.readFile(GeneralSettings.LanguagePath)) {
        popup("ERROR 610: Error reading ini file !");
        return;
    }
    if (ini.sectionCount() == 0) {
        popup("ERROR 612: Error reading ini sections !");
        return;
    }
    const int panel = AppState.MainWindow;
    const int menu = AppState.MainMenuBar;
    auto applied = [&](const char *key) { return valueOrMissing(ini, "MainWindow", key); };

    if (ini.itemCount("MainWindow") == 0) {
        popup("ERROR 611: Error reading [General] items !");
    } else {
        SetPanelAttribute(panel, ATTR_TITLE, applied("MainTitle"));
        struct MenuLabel {
            const char *key;
            int item;
        };
        static constexpr MenuLabel menuLabels[] = {
            {"Menu1", 0},   {"Menu11", 3},  {"Menu12", 4},  {"Menu13", 6},
            {"Menu14", 8},  {"Menu2", 0},   {"Menu21", 10}, {"Menu3", 0},
            {"Menu31", 12}, {"Menu32", 14}, {"Menu4", 0},   {"Menu41", 16},
            {"Menu42", 17}, {"Menu43", 19}, {"Menu5", 0},   {"Menu51", 21},
        };
        for (const auto &m : menuLabels) {
            const char *text = store(ini, "MainWindow", m.key);
            if (m.item > 0) SetMenuBarAttribute(menu, m.item, ATTR_MENU_NAME, text);
        }
        SetCtrlVal(panel, kMainGetIdButton, applied("CMDGetID"));
        SetCtrlAttribute(panel, kMainDateDisplay, ATTR_LABEL_TEXT,
                         store(ini, "MainWindow", "TXTDate"));
        SetCtrlAttribute(panel, kMainTimeDisplay, ATTR_LABEL_TEXT,
                         store(ini, "MainWindow", "TXTTime"));
        SetCtrlAttribute(panel, kMainGraph, ATTR_LABEL_TEXT, applied("GraphSectionName"));
        SetCtrlAttribute(panel, kMainStartButton, ATTR_LABEL_TEXT,
                         store(ini, "MainWindow", "CMDStart"));
        SetCtrlAttribute(panel, kMainExitButton, ATTR_LABEL_TEXT,
                         store(ini, "MainWindow", "CMDExit"));
        store(ini, "MainWindow", "cmdStop");
    }

    auto section = [&](const char *name, auto &&keys) {
        if (ini.itemCount(name) == 0) {
            popup("ERROR 611: Error reading [General] items !");
            return;
        }
        for (const std::string &k : keys) store(ini, name, k);
    };
    section("Commands", std::vector<std::string>{"CMDOk", "CMDCancel", "CMDGo"});
    std::vector<std::string> messages;
    for (int i = 1; i <= 18; ++i) messages.push_back("MSG" + std::to_string(i));
    for (int i = 1; i <= 9; ++i) messages.push_back("WARN" + std::to_string(i));
    for (int i = 1; i <= 3; ++i) messages.push_back("ERROR" + std::to_string(i));
    section("Message", messages);
    section("Others",
            std::vector<std::string>{"File", "Notes", "Records", "Points", "Index", "Version",
                                     "DegreeC", "DegreeF", "Unit", "Rate", "Unit2", "Unit1"});
    if (ini.itemCount("Sensor Name") == 0) {
        popup("ERROR 602: Error reading [General] items !");
        return;
    }
    for (int n : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) {
        std::string base = "Sensor-" + std::to_string(n);
        store(ini, "Sensor Name", base);
        store(ini, "Sensor Name", base + "-M");
        store(ini, "Sensor Name", base + "-I");
    }
    for (int i = 1; i <= 12; ++i) store(ini, "Sensor Name", "Feature-" + std::to_string(i));
}

// Communication settings dialog texts.
void localCommSetWindow() {
    IniText ini;
    if (!ini.readFile(GeneralSettings.LanguagePath)) {
        popup("ERROR 616: Error reading ini file !");
        return;
    }
    if (ini.sectionCount() == 0) {
        popup("ERROR 618: Error reading ini sections !");
        return;
    }
    if (ini.itemCount("CommSetWindow") == 0) {
        popup("ERROR 617: Error reading [General] items !");
        return;
    }
    const int panel = AppState.CommSetWindow;
    auto v = [&](const char *key) { return valueOrMissing(ini, "CommSetWindow", key); };
    SetPanelAttribute(panel, ATTR_TITLE, v("CommSetTitle"));
    SetCtrlVal(panel, 8, v("CommSectionName"));
    SetCtrlAttribute(panel, 5, ATTR_LABEL_TEXT, v("PortNo"));
    SetCtrlAttribute(panel, 6, ATTR_LABEL_TEXT, v("BaudRate"));
    SetCtrlAttribute(panel, 4, ATTR_LABEL_TEXT, v("DataBits"));
    SetCtrlAttribute(panel, 3, ATTR_LABEL_TEXT, v("Parity"));
    SetCtrlAttribute(panel, 2, ATTR_LABEL_TEXT, v("StopBits"));
    SetCtrlAttribute(panel, 9, ATTR_LABEL_TEXT, Txt("CMDOk"));
    SetCtrlAttribute(panel, 10, ATTR_LABEL_TEXT, Txt("CMDCancel"));
}
