// Window texts: the settings and the text catalogue applied to the panels.
#include "locale/Local.h"

#include <string>
#include <utility>
#include <vector>

#include "core/Commands.h"
#include "core/Vrx.h"
#include "devices/LoggerSetupView.h"
#include "devices/ModelTable.h"
#include "locale/Access.h"
#include "platform/Ini.h"
#include "platform/Ui.h"
#include "ui/panels/Panels.h"

namespace {

// MainWindow controls and menu items labelled from the language file.
constexpr int kMainTimeDisplay = 2;
// These numbers are the control ids of the main window's panel and must agree with it.
constexpr int kMainDateDisplay = 3;
constexpr int kMainGraph = 10;
constexpr int kMainGetIdButton = 14;
constexpr int kMainStartButton = 18;
constexpr int kMainExitButton = 19;

// The window's texts come from the language file: its errors name it.
void popup(const char *text) {
    MessagePopup(GeneralSettings.LanguagePath[0] ? GeneralSettings.LanguagePath
                                                 : GeneralSettings.SettingsPath,
                 text);
}

// Gives the file's text at full length, where storeCatalogueText would cut it to the capacity of
// its entry.
std::string valueOrMissing(const IniText &ini, const char *section, const char *key) {
    auto v = ini.value(section, key);
    return v ? *v : std::string("---");
}

}  // namespace

// Has to run before localMainWindow, whose readLanguageFile builds its path from the LanguageFile
// read here.
void localized() {
    // A settings file that cannot be read leaves the defaults; the bottom axis shows times with
    // them all the same, never raw seconds.
    readGeneralSettings(ProjectDir());
    // Skipped while there is no main window; the format stays in GeneralSettings for a later call.
    if (AppState.MainWindow > 0)
        SetAxisTimeFormat(AppState.MainWindow, kMainGraph, GeneralSettings.GraphTimeFormat);
}

// Reads the language file once and uses it both for the controls and for the catalogue. The dialog
// functions below rely on the LanguagePath set here and on shared texts such as CMDOk, so it runs
// before them.
void localMainWindow() {
    IniText ini;
    if (!readLanguageFile(ProjectDir(), ini)) {
        // Called on this way out too, as the window's own English names serve where the language
        // file gives none.
        accessMainWindow();
        return;
    }
    const int panel = AppState.MainWindow;
    const int menu = AppState.MainMenuBar;
    // For the texts that have no catalogue entry, MainTitle, CMDGetID and GraphSectionName:
    // storeCatalogueText would return an empty text for them.
    auto applied = [&](const char *key) { return valueOrMissing(ini, "MainWindow", key); };
    // Puts the text into the catalogue as well, so that Txt finds it later, and returns it cut to
    // the entry's capacity.
    auto store = [&](const char *key) { return storeCatalogueText(ini, "MainWindow", key); };

    // An empty section leaves the window's own labels in place, but the sections further down are
    // still stored.
    if (ini.itemCount("MainWindow") == 0) {
        popup("ERROR 611: Error reading [General] items !");
    } else {
        SetPanelAttribute(panel, ATTR_TITLE, applied("MainTitle"));
        struct MenuLabel {
            const char *key;
            int item;
        };
        // Item 0 marks a text that goes into the catalogue without being set on the menu bar here.
        // Menu12, for example, is stored and set on item 4, while Menu2 is only stored.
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
        // No control takes this text here; it is stored for later calls of Txt.
        store("cmdStop");
    }
    // Has to come before the menu labels below and before accessMainWindow, which take their texts
    // from the catalogue it fills.
    storeLanguageSections(ini);
    // View > Statistics is labelled from [Statistics], File > History from [History], View >
    // Language from [Language], read just now.
    if (Txt("STAT1")[0])
        SetMenuBarAttribute(menu, MAINMENUBAR_VIEW_STATISTICS, ATTR_MENU_NAME,
                            std::string(Txt("STAT1")) + "...");
    // The file is asked and not the catalogue, where a missing text stands as "---"; that would
    // pass as a label and replace the window's own.
    if (ini.value("History", "HIST1"))
        SetMenuBarAttribute(menu, MAINMENUBAR_FILE_HISTORY, ATTR_MENU_NAME,
                            std::string(Txt("HIST1")) + "...");
    if (ini.value("History", "HIST2"))
        SetMenuBarAttribute(menu, MAINMENUBAR_FILE_HISTORY, ATTR_MENU_ACCESS_KEY, Txt("HIST2"));
    if (ini.value("Language", "LANG1"))
        SetMenuBarAttribute(menu, MAINMENUBAR_VIEW_LANGUAGE, ATTR_MENU_NAME, Txt("LANG1"));
    if (ini.value("Language", "LANG3"))
        SetMenuBarAttribute(menu, MAINMENUBAR_VIEW_LANGUAGE, ATTR_MENU_ACCESS_KEY, Txt("LANG3"));
    markLanguageMenu(menu);
    accessMainWindow();
}

// Communication settings dialog texts.
void localCommSetWindow() {
    // Reads the file again from the stored path, because the catalogue holds no [CommSetWindow]
    // texts. The three checks return before any control is touched, so after an error the dialog
    // keeps the texts it had.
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
    // The buttons share their texts with the other dialogs through the catalogue, which must be
    // loaded by then.
    SetCtrlAttribute(panel, 9, ATTR_LABEL_TEXT, Txt("CMDOk"));
    SetCtrlAttribute(panel, 10, ATTR_LABEL_TEXT, Txt("CMDCancel"));
}

namespace {

// Fills a ring with items and keeps the value it showed where the new items have it.
void fillRing(int panel, int control, const std::vector<std::pair<std::string, int>> &items) {
    // Read before the list is emptied, since the value goes with its item. When GetCtrlVal fails,
    // the first item is chosen.
    int value = 0;
    const bool had = GetCtrlVal(panel, control, value) == 0;
    DeleteListItem(panel, control, 0, -1);
    int index = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        InsertListItem(panel, control, -1, items[i].first, items[i].second);
        // The value is matched, not the old position: a ring that showed 'I' and is filled with
        // 'M' and 'I' ends at index 1, and one whose value is gone ends at index 0.
        if (had && items[i].second == value) index = static_cast<int>(i);
    }
    SetCtrlIndex(panel, control, index);
}

}  // namespace

// Logger settings dialog texts: the title, the tab pages, and each page's headings, labels and
// list items. The model's own labels of the alarm and selection boxes come afterwards.
void localLoggerSetWindow() {
    // As in localCommSetWindow, the checks come before the first control. The texts of
    // [LoggerSetWindow] are read straight from the file, while those shared between dialogs come
    // from the catalogue.
    IniText ini;
    if (!ini.readFile(GeneralSettings.LanguagePath)) {
        popup("ERROR 628: Error reading ini file !");
        return;
    }
    if (ini.sectionCount() == 0) {
        popup("ERROR 630: Error reading ini sections !");
        return;
    }
    if (ini.itemCount("LoggerSetWindow") == 0) {
        popup("ERROR 629: Error reading [General] items !");
        return;
    }
    const int panel = AppState.LoggerSetWindow;
    const int p1 = AppState.TabPage1, p2 = AppState.TabPage2, p3 = AppState.TabPage3;
    auto v = [&](const char *key) { return valueOrMissing(ini, "LoggerSetWindow", key); };
    auto label = [](int page, int control, const std::string &text) {
        SetCtrlAttribute(page, control, ATTR_LABEL_TEXT, text);
    };

    SetPanelAttribute(panel, ATTR_TITLE, v("LoggerSetTitle"));
    SetTabPageAttribute(panel, LOGGERSETWINDOW_TAB, LOGGERSETWINDOW_PAGE_SCHEDULE, ATTR_TITLE,
                        v("TabPage3"));
    SetCtrlVal(p3, TABPAGE3_SCHEDULEGROUPTITLE, v("LoggerSetSectionName"));
    label(p3, TABPAGE3_SAMPLEPOINTSFIELD, v("SamplePoints"));
    label(p3, TABPAGE3_INTERVALHOURS, v("SampleRate"));
    label(p3, TABPAGE3_STARTMODERING, v("StartMode"));
    label(p3, TABPAGE3_STARTDATEFIELD, v("StartDate"));
    label(p3, TABPAGE3_STARTTIMEFIELD, v("StartTime"));
    label(p3, TABPAGE3_STOPDATEFIELD, v("StopDate"));
    label(p3, TABPAGE3_STOPTIMEFIELD, v("StopTime"));
    label(p3, TABPAGE3_UNITRING, v("Unit"));
    // The start modes depend on the device type and firmware version in windowLink(), so the call
    // belongs after these are known and has to be repeated when they change.
    const StartModeItems modes =
        startModeItems(windowLink().info().DeviceType, windowLink().info().FirmwareVersion);
    std::vector<std::pair<std::string, int>> items;
    items.reserve(static_cast<std::size_t>(modes.count));
    // The key supplies the words and the item carries the mode's own value, so a missing key shows
    // "---" without changing what the item selects.
    for (int i = 0; i < modes.count; ++i)
        items.emplace_back(v(modes.items[static_cast<std::size_t>(i)].key),
                           modes.items[static_cast<std::size_t>(i)].value);
    fillRing(p3, TABPAGE3_STARTMODERING, items);
    fillRing(p3, TABPAGE3_UNITRING, {{Txt("Unit1"), 'M'}, {Txt("Unit2"), 'I'}});
    label(p3, TABPAGE3_SCHEDULEOKBUTTON, Txt("CMDOk"));
    label(p3, TABPAGE3_SCHEDULECANCELBUTTON, Txt("CMDCancel"));

    SetCtrlVal(p1, TABPAGE1_CLOCKGROUPTITLE, v("ClockSetSectionName"));
    label(p1, TABPAGE1_CLOCKDATEFIELD, v("LoggerDate"));
    label(p1, TABPAGE1_CLOCKTIMEFIELD, v("LoggerTime"));
    label(p1, TABPAGE1_CLOCKOKBUTTON, Txt("CMDOk"));
    label(p1, TABPAGE1_CLOCKCANCELBUTTON, Txt("CMDCancel"));
    SetTabPageAttribute(panel, LOGGERSETWINDOW_TAB, LOGGERSETWINDOW_PAGE_CLOCK, ATTR_TITLE,
                        v("TabPage1"));
    SetCtrlVal(p1, TABPAGE1_SLEEPGROUPTITLE, v("SleepSetSectionName"));
    SetCtrlAttribute(p1, TABPAGE1_SLEEPSWITCH, ATTR_OFF_TEXT, v("SleepMode1"));
    SetCtrlAttribute(p1, TABPAGE1_SLEEPSWITCH, ATTR_ON_TEXT, v("SleepMode2"));
    label(p1, TABPAGE1_SLEEPOKBUTTON, Txt("CMDOk"));
    // Selection boxes 3 to 5 are dimmed and get no text here; boxes 1 and 2 are named below.
    for (int control : {TABPAGE2_SELECTCHECK5, TABPAGE2_SELECTCHECK4, TABPAGE2_SELECTCHECK3})
        SetCtrlAttribute(p2, control, ATTR_DIMMED, 1);
    SetCtrlVal(p1, TABPAGE1_IDENTIFIERGROUPTITLE, v("IDSetSectionName"));
    label(p1, TABPAGE1_IDENTIFIERFIELD, v("Identifier"));
    SetCtrlVal(p1, TABPAGE1_IDENTIFIERHINT, Txt("MSG18"));
    label(p1, TABPAGE1_IDENTIFIEROKBUTTON, Txt("CMDOk"));
    label(p1, TABPAGE1_IDENTIFIERCANCELBUTTON, Txt("CMDCancel"));

    SetTabPageAttribute(panel, LOGGERSETWINDOW_TAB, LOGGERSETWINDOW_PAGE_ALARM, ATTR_TITLE,
                        v("TabPage2"));
    SetCtrlVal(p2, TABPAGE2_ALARMGROUPTITLE, v("AlarmSetSectionName"));
    label(p2, TABPAGE2_ALARMLIMITFIELD1, v("HighAlarm"));
    label(p2, TABPAGE2_ALARMLIMITFIELD2, v("LowAlarm"));
    label(p2, TABPAGE2_ALARMCHECK1, Txt("Sensor-1"));
    label(p2, TABPAGE2_ALARMCHECK3, Txt("Sensor-2"));
    SetCtrlVal(p2, TABPAGE2_SELECTGROUPTITLE, v("DataSelSectionName"));
    label(p2, TABPAGE2_SELECTCHECK1, Txt("Sensor-1"));
    label(p2, TABPAGE2_SELECTCHECK2, Txt("Sensor-2"));
    // The air velocity units, in the order of their selection bits 0x0100 .. 0x2000.
    std::vector<std::pair<std::string, int>> units;
    units.reserve(6);
    // Name and bit advance together: i = 0 pairs Feature-6 with 0x0100, and i = 5 pairs Feature-11
    // with 0x2000. Changing the order of one alone would attach a unit's name to another unit's
    // bit.
    for (int i = 0; i < 6; ++i)
        units.emplace_back(Txt("Feature-" + std::to_string(6 + i)), 0x100 << i);
    fillRing(p2, TABPAGE2_UNITCHOICERING, units);
    accessLoggerSetWindow();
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
    // Columns 1 to 3 are named by Col1 to Col3 whatever the model; the five after them follow the
    // model's profile.
    for (int column = 1; column <= 3; ++column)
        SetTableColumnAttribute(panel, table, column, ATTR_COLUMN_LABEL,
                                v("Col" + std::to_string(column)));
    // The model is that of the records, not that of windowLink() as in the logger dialog, since
    // the table's headings belong to the records.
    const ModelProfile &profile = modelProfile(windowRecords().logger.DeviceType);
    for (int k = 0; k < 5; ++k) {
        const ColumnHeading &heading = profile.column[k];
        std::string title;
        switch (heading.kind) {
            case ColumnHeading::None:
                // Goes on with the next k, so a column the profile does not name keeps both its
                // label and its precision.
                continue;
            case ColumnHeading::Catalogue:
                title = std::string(Txt(heading.key)) + heading.suffix;
                break;
            case ColumnHeading::WindowKey:
                title = v(heading.key);
                break;
        }
        // The profile counts from 0 and its columns start at 4: k = 0 is column 4, k = 4 is column
        // 8.
        SetTableColumnAttribute(panel, table, 4 + k, ATTR_COLUMN_LABEL, title);
        // A negative precision means that the profile sets none, and the column keeps the one it
        // has.
        if (heading.precision >= 0)
            SetTableColumnAttribute(panel, table, 4 + k, ATTR_COLUMN_PRECISION, heading.precision);
    }
}
