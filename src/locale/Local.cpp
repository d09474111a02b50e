// Window texts: the settings and the text catalogue applied to the panels.
#include "locale/Local.h"

#include <string>

#include "core/Vrx.h"
#include "devices/ModelTable.h"
#include "platform/Ini.h"
#include "platform/Ui.h"
#include "ui/panels/Panels.h"

namespace {

// MainWindow controls and menu items labelled from the language file.
constexpr int kMainTimeDisplay = 2;
constexpr int kMainDateDisplay = 3;
constexpr int kMainGraph = 10;
constexpr int kMainGetIdButton = 14;
constexpr int kMainStartButton = 18;
constexpr int kMainExitButton = 19;

void popup(const char *text) { MessagePopup(GeneralSettings.SettingsPath, text); }

std::string valueOrMissing(const IniText &ini, const char *section, const char *key) {
    auto v = ini.value(section, key);
    return v ? *v : std::string("---");
}

}  // namespace

void localized() {
    if (!readGeneralSettings(ProjectDir())) return;
    if (AppState.MainWindow > 0)
        SetAxisTimeFormat(AppState.MainWindow, kMainGraph, GeneralSettings.GraphTimeFormat);
}

void localMainWindow() {
    IniText ini;
    if (!readLanguageFile(ProjectDir(), ini)) return;
    const int panel = AppState.MainWindow;
    const int menu = AppState.MainMenuBar;
    auto applied = [&](const char *key) { return valueOrMissing(ini, "MainWindow", key); };
    auto store = [&](const char *key) { return storeCatalogueText(ini, "MainWindow", key); };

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
            const char *text = store(m.key);
            if (m.item > 0) SetMenuBarAttribute(menu, m.item, ATTR_MENU_NAME, text);
        }
        SetCtrlVal(panel, kMainGetIdButton, applied("CMDGetID"));
        SetCtrlAttribute(panel, kMainDateDisplay, ATTR_LABEL_TEXT, store("TXTDate"));
        SetCtrlAttribute(panel, kMainTimeDisplay, ATTR_LABEL_TEXT, store("TXTTime"));
        SetCtrlAttribute(panel, kMainGraph, ATTR_LABEL_TEXT, applied("GraphSectionName"));
        SetCtrlAttribute(panel, kMainStartButton, ATTR_LABEL_TEXT, store("CMDStart"));
        SetCtrlAttribute(panel, kMainExitButton, ATTR_LABEL_TEXT, store("CMDExit"));
        store("cmdStop");
    }
    storeLanguageSections(ini);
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

void localTableWindow() {
    IniText ini;
    if (!ini.readFile(GeneralSettings.LanguagePath)) {
        popup("ERROR 619: Error reading ini file !");
        return;
    }
    if (ini.sectionCount() == 0) {
        popup("ERROR 621: Error reading ini sections !");
        return;
    }
    if (ini.itemCount("TableWindow") == 0) {
        popup("ERROR 620: Error reading [TableWindows] items !");
        return;
    }
    const int panel = AppState.TableWindow;
    constexpr int table = TABLEWINDOW_DATATABLE;
    auto v = [&](const std::string &key) {
        return valueOrMissing(ini, "TableWindow", key.c_str());
    };
    SetPanelAttribute(panel, ATTR_TITLE, v("TableTitle"));
    SetCtrlAttribute(panel, table, ATTR_LABEL_TEXT, v("TableSectionName"));
    for (int column = 1; column <= 3; ++column)
        SetTableColumnAttribute(panel, table, column, ATTR_COLUMN_LABEL,
                                v("Col" + std::to_string(column)));
    const ModelProfile &profile = modelProfile(AppState.DeviceType);
    for (int k = 0; k < 5; ++k) {
        const ColumnHeading &heading = profile.column[k];
        std::string title;
        switch (heading.kind) {
            case ColumnHeading::None:
                continue;
            case ColumnHeading::Catalogue:
                title = std::string(Txt(heading.key)) + heading.suffix;
                break;
            case ColumnHeading::WindowKey:
                title = v(heading.key);
                break;
        }
        SetTableColumnAttribute(panel, table, 4 + k, ATTR_COLUMN_LABEL, title);
        if (heading.precision >= 0)
            SetTableColumnAttribute(panel, table, 4 + k, ATTR_COLUMN_PRECISION, heading.precision);
    }
}
