/*
 * Gives controls and menu items their accessible names, descriptions and access keys from numbered
 * catalogue texts, "ACC1" upwards. Each text is looked up by number, and an empty one leaves the
 * attribute as it was. Several numbers come from counting through a table, so the order of those
 * tables is tied to the catalogue. A window or page whose handle is not positive is skipped, so
 * the windows must exist before their function is called.
 */
#include "locale/Access.h"

#include <string>

#include "core/Vrx.h"
#include "locale/Catalogue.h"
#include "platform/Ui.h"
#include "ui/panels/Panels.h"

// Turns an empty catalogue text into nullptr, so callers can look up and test in one condition.
const char *accessText(int n) {
    const char *t = Txt("ACC" + std::to_string(n));
    return *t ? t : nullptr;
}

namespace {

void name(int panel, int control, int n) {
    if (const char *t = accessText(n)) SetCtrlAttribute(panel, control, ATTR_ACCESSIBLE_NAME, t);
}

// A name made of a pattern and one text (a sensor's or series' name).
void nameOf(int panel, int control, int n, const char *what) {
    if (const char *t = accessText(n))
        SetCtrlAttribute(panel, control, ATTR_ACCESSIBLE_NAME, fillIn(t, {what ? what : ""}));
}

}  // namespace

void accessMainWindow() {
    const int panel = AppState.MainWindow;
    if (panel <= 0) return;
    name(panel, MAINWINDOW_IDENTIFIERTEXT, 1);
    name(panel, MAINWINDOW_SCHEDULETEXT, 2);
    name(panel, MAINWINDOW_MESSAGELINE, 3);
    SetCtrlAttribute(panel, MAINWINDOW_MESSAGELINE, ATTR_ANNOUNCE_CHANGES, 1);
    name(panel, MAINWINDOW_MAINGRAPH, 5);
    if (const char *t = accessText(14))
        SetCtrlAttribute(panel, MAINWINDOW_MAINGRAPH, ATTR_ACCESSIBLE_DESCRIPTION, t);
    name(panel, MAINWINDOW_READINGDATE, 6);
    name(panel, MAINWINDOW_READINGTIME, 7);
    name(panel, MAINWINDOW_DATEDISPLAY, 8);
    name(panel, MAINWINDOW_TIMEDISPLAY, 9);
    // The names are copies of the labels at this moment: a label changed later needs another
    // nameSeriesColour call.
    for (int s = 1; s <= 6; ++s) {
        std::string label;
        GetCtrlAttribute(panel, MAINWINDOW_CHANNELVALUE[s], ATTR_LABEL_TEXT, label);
        nameSeriesColour(s, label.c_str());
    }

    static constexpr int kButtons[] = {
        MAINWINDOW_GETIDBUTTON,       MAINWINDOW_STARTBUTTON,     MAINWINDOW_ENDBUTTON,
        MAINWINDOW_OPENFILEBUTTON,    MAINWINDOW_SAVEFILEBUTTON,  MAINWINDOW_CUTBUTTON,
        MAINWINDOW_REPORTBUTTON,      MAINWINDOW_DATATABLEBUTTON, MAINWINDOW_PRINTGRAPHBUTTON,
        MAINWINDOW_PRINTWINDOWBUTTON, MAINWINDOW_COMMSETBUTTON,   MAINWINDOW_LOGGERSETBUTTON,
        MAINWINDOW_EXITBUTTON,        MAINWINDOW_YAXISBUTTON,
    };
    // The counter runs on through both tables: the 14 buttons take ACC30 to ACC43, the 19 menu
    // items ACC44 to ACC62. An entry inserted anywhere but at the end of kMenus shifts the key of
    // everything after it.
    int n = 30;
    for (int button : kButtons) {
        if (const char *key = accessText(n)) SetCtrlAttribute(panel, button, ATTR_ACCESS_KEY, key);
        // Counted even when the text is empty, so one missing key doesn't move the others.
        ++n;
    }
    const int bar = AppState.MainMenuBar;
    if (bar <= 0) return;
    static constexpr int kMenus[] = {
        MAINMENUBAR_FILE,         MAINMENUBAR_VIEW,           MAINMENUBAR_SETUP,
        MAINMENUBAR_PRINT,        MAINMENUBAR_HELP,           MAINMENUBAR_FILE_OPEN,
        MAINMENUBAR_FILE_SAVE,    MAINMENUBAR_FILE_SAVEIMAGE, MAINMENUBAR_FILE_DOWNLOAD,
        MAINMENUBAR_FILE_EXIT,    MAINMENUBAR_VIEW_DATATABLE, MAINMENUBAR_SETUP_COMMPORT,
        MAINMENUBAR_SETUP_LOGGER, MAINMENUBAR_PRINT_GRAPH,    MAINMENUBAR_PRINT_WINDOW,
        MAINMENUBAR_PRINT_TABLE,  MAINMENUBAR_HELP_ABOUT,     MAINMENUBAR_VIEW_STATISTICS,
        MAINMENUBAR_VIEW_LIMITS,
    };
    for (int item : kMenus) {
        if (const char *key = accessText(n))
            SetMenuBarAttribute(bar, item, ATTR_MENU_ACCESS_KEY, key);
        ++n;
    }
}

void accessLoggerSetWindow() {
    // Each page is tested by itself, so one that doesn't exist doesn't keep the others from
    // getting their names.
    const int p1 = AppState.TabPage1, p2 = AppState.TabPage2, p3 = AppState.TabPage3;
    if (p1 > 0) name(p1, TABPAGE1_SLEEPSWITCH, 15);
    if (p2 > 0) {
        struct Alarm {
            int check, limit;
            const char *sensor;
            int checkText, limitText;
        };
        // Both sensors share the same patterns and differ only in the name filled in: ACC16 and
        // ACC17 for the two checks, ACC18 and ACC19 for their limits.
        const Alarm alarms[] = {
            {TABPAGE2_ALARMCHECK1, TABPAGE2_ALARMLIMITFIELD1, "Sensor-1", 16, 18},
            {TABPAGE2_ALARMCHECK2, TABPAGE2_ALARMLIMITFIELD2, "Sensor-1", 17, 19},
            {TABPAGE2_ALARMCHECK3, TABPAGE2_ALARMLIMITFIELD3, "Sensor-2", 16, 18},
            {TABPAGE2_ALARMCHECK4, TABPAGE2_ALARMLIMITFIELD4, "Sensor-2", 17, 19},
        };
        for (const Alarm &a : alarms) {
            nameOf(p2, a.check, a.checkText, Txt(a.sensor));
            nameOf(p2, a.limit, a.limitText, Txt(a.sensor));
        }
    }
    if (p3 > 0) {
        name(p3, TABPAGE3_INTERVALHOURS, 20);
        name(p3, TABPAGE3_INTERVALMINUTES, 21);
        name(p3, TABPAGE3_INTERVALSECONDS, 22);
    }
}

void accessYAxisWindow(int panel) {
    if (panel <= 0) return;
    static constexpr int kFields[] = {YAXISWINDOW_LEFTYAUTO, YAXISWINDOW_LEFTYMAX,
                                      YAXISWINDOW_LEFTYMIN,  YAXISWINDOW_RIGHTYAUTO,
                                      YAXISWINDOW_RIGHTYMAX, YAXISWINDOW_RIGHTYMIN};
    // The order of kFields fixes the texts: ACC23 to ACC25 for the left axis (auto, maximum,
    // minimum), ACC26 to ACC28 for the right.
    int n = 23;
    for (int field : kFields) name(panel, field, n++);
}

// Series run from 1 to 6 and index the control table directly, so other numbers are turned away
// first. A labelled series gets its label filled into ACC4; one with a null or empty label gets
// the fixed text ACC29, which also replaces a name left from an earlier label.
void nameSeriesColour(int series, const char *label) {
    if (series < 1 || series > 6 || AppState.MainWindow <= 0) return;
    if (label && *label)
        nameOf(AppState.MainWindow, MAINWINDOW_SERIESCOLOUR[series], 4, label);
    else
        name(AppState.MainWindow, MAINWINDOW_SERIESCOLOUR[series], 29);
}
