// The panels of "Vrx.uir": every resource loads, carries the numbered controls the program
// addresses, and the dialogs start with the values the program expects.
#include "TestEnv.h"

#include "platform/Ui.h"
#include "platform/UiInput.h"
#include "ui/panels/Panels.h"

#include <QImage>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Has no SetUp of its own: each test loads the panels it needs and works on its own handles.
class VrxPanelsTest : public vrxtest::UiTest {
protected:
    // Asking for the bounding rectangle is a probe that suits any kind of control, as it needs no
    // value or special attribute. The rectangle itself is thrown away; only the return code
    // counts.
    static bool exists(int panel, int control) {
        int t, l, h, w;
        return GetCtrlBoundingRect(panel, control, t, l, h, w) == 0;
    }
};

TEST_F(VrxPanelsTest, EveryResourceLoads) {
    // Each panel is discarded before the next one is loaded, so every resource is tried without
    // the others. EXPECT lets the loop go on and name each resource that fails.
    for (int id :
         {MAINWINDOW, CUTWINDOW, LOGGERSETWINDOW, COMMSETWINDOW, YAXISWINDOW, TABLEWINDOW}) {
        const int panel = LoadPanel(0, "Vrx.UIR", id);
        EXPECT_GT(panel, 0) << "resource " << id;
        DiscardPanel(panel);
    }
    // A menu bar is loaded onto a panel, so the main window is needed once more here.
    const int main = LoadPanel(0, VRX_UIR, MAINWINDOW);
    EXPECT_GT(LoadMenuBar(main, VRX_UIR, MAINMENUBAR), 0);
}

TEST_F(VrxPanelsTest, MainWindowHasEveryControlTheProgramAddresses) {
    const int main = LoadPanel(0, VRX_UIR, MAINWINDOW);
    ASSERT_GT(main, 0);
    const int ids[] = {
        MAINWINDOW_TIMEDISPLAY,       MAINWINDOW_DATEDISPLAY,     MAINWINDOW_MESSAGELINE,
        MAINWINDOW_LIVEINDICATOR,     MAINWINDOW_IDENTIFIERTEXT,  MAINWINDOW_IDENTIFIERTITLE,
        MAINWINDOW_READINGDATE,       MAINWINDOW_READINGTIME,     MAINWINDOW_MAINGRAPH,
        MAINWINDOW_CHARTOFFSET,       MAINWINDOW_CHARTGAIN,       MAINWINDOW_GETIDBUTTON,
        MAINWINDOW_ENDBUTTON,         MAINWINDOW_DATATABLEBUTTON, MAINWINDOW_YAXISBUTTON,
        MAINWINDOW_STARTBUTTON,       MAINWINDOW_EXITBUTTON,      MAINWINDOW_PRINTGRAPHBUTTON,
        MAINWINDOW_PRINTWINDOWBUTTON, MAINWINDOW_SCHEDULETEXT,    MAINWINDOW_CUTBUTTON,
        MAINWINDOW_REPORTBUTTON,
    };
    // With EXPECT, one run lists all the missing controls and does not stop at the first.
    for (int id : ids) EXPECT_TRUE(exists(main, id)) << "control " << id;
    // The arrays are indexed by series number, 1 to 6. The frame check begins at series 2.
    for (int s = 1; s <= 6; ++s) {
        EXPECT_TRUE(exists(main, MAINWINDOW_CHANNELVALUE[s])) << "value " << s;
        // Colours are not negative, so the -1 stays visible if the getter writes nothing.
        int colour = -1;
        EXPECT_EQ(GetCtrlVal(main, MAINWINDOW_SERIESCOLOUR[s], colour), 0) << "colour " << s;
        EXPECT_GE(colour, 0);
        if (s >= 2) {
            EXPECT_TRUE(exists(main, MAINWINDOW_CHANNELFRAME[s])) << "frame " << s;
        }
    }
    // The bound numbers of the colour selectors.
    EXPECT_EQ(MAINWINDOW_SERIESCOLOUR1, 43);
    EXPECT_EQ(MAINWINDOW_SERIESCOLOUR6, 26);

    double interval = 0;
    EXPECT_EQ(GetCtrlAttribute(main, MAINWINDOW_TICKTIMER, ATTR_INTERVAL, interval), 0);
    EXPECT_DOUBLE_EQ(interval, MAINWINDOW_TICK_SECONDS);
    int visible = 1;
    GetCtrlAttribute(main, MAINWINDOW_LIVEINDICATOR, ATTR_VISIBLE, visible);
    EXPECT_EQ(visible, 0) << "the live lamp shows only while monitoring";

    // A group's frame is dimmed on its own: the value display keeps working.
    SetCtrlAttribute(main, MAINWINDOW_CHANNELFRAME3, ATTR_DIMMED, 1);
    // In Qt, disabling or hiding a parent widget affects its children too. A value display placed
    // inside its frame could go with it, so both attributes are changed on the frame and read on
    // the value.
    int dimmed = 1;
    GetCtrlAttribute(main, MAINWINDOW_CHANNELVALUE3, ATTR_DIMMED, dimmed);
    EXPECT_EQ(dimmed, 0);
    SetCtrlAttribute(main, MAINWINDOW_CHANNELFRAME3, ATTR_VISIBLE, 0);
    GetCtrlAttribute(main, MAINWINDOW_CHANNELVALUE3, ATTR_VISIBLE, visible);
    EXPECT_EQ(visible, 1);

    // Shown texts and labels the language file sets.
    EXPECT_EQ(SetCtrlVal(main, MAINWINDOW_GETIDBUTTON, "Get ID"), 0);
    EXPECT_EQ(SetCtrlAttribute(main, MAINWINDOW_DATEDISPLAY, ATTR_LABEL_TEXT, "Date"), 0);
    EXPECT_EQ(SetCtrlAttribute(main, MAINWINDOW_MAINGRAPH, ATTR_LABEL_TEXT, "Records"), 0);
}

TEST_F(VrxPanelsTest, MenuBarItemsCarryTheirNumbers) {
    const int main = LoadPanel(0, VRX_UIR, MAINWINDOW);
    const int bar = LoadMenuBar(main, VRX_UIR, MAINMENUBAR);
    ASSERT_GT(bar, 0);
    // The numbers have gaps, so the items are listed one by one. Each has to accept a new name and
    // start out undimmed; dimmed is set to 1 beforehand so that an unwritten result fails.
    for (int item : {3, 4, 6, 8, 10, 12, 14, 16, 17, 19, 21}) {
        EXPECT_EQ(SetMenuBarAttribute(bar, item, ATTR_MENU_NAME, "---"), 0) << item;
        int dimmed = 1;
        EXPECT_EQ(GetMenuBarAttribute(bar, item, ATTR_MENU_DIMMED, dimmed), 0) << item;
        EXPECT_EQ(dimmed, 0) << item;
    }
    EXPECT_EQ(SetMenuBarAttribute(bar, MAINMENUBAR_SETUP_LOGGER, ATTR_MENU_DIMMED, 1), 0);
    EXPECT_LT(UserChooseMenuItem(bar, MAINMENUBAR_SETUP_LOGGER), 0);
}

TEST_F(VrxPanelsTest, CommSetWindowOffersPortsAndLineSettings) {
    const int p = LoadPanel(0, VRX_UIR, COMMSETWINDOW);
    ASSERT_GT(p, 0);
    int n = 0, v = 0;
    GetNumListItems(p, COMMSETWINDOW_PORTSELECTOR, n);
    EXPECT_EQ(n, 30);
    std::string label;
    // Index 29 is the last of 30 entries. It reads "COM30" and has the value 30, so a port's value
    // is its number and not its index.
    GetListItemLabel(p, COMMSETWINDOW_PORTSELECTOR, 29, label);
    GetListItemValue(p, COMMSETWINDOW_PORTSELECTOR, 29, v);
    EXPECT_EQ(label, "COM30");
    EXPECT_EQ(v, 30);
    struct Default {
        int control, value;
    };
    // The first entry spells out its type so that the compiler can work out the element type of
    // the list; the others can then be plain braces.
    for (Default d : {Default{COMMSETWINDOW_BAUDSELECTOR, 38400},
                      {COMMSETWINDOW_DATABITSSELECTOR, 8},
                      {COMMSETWINDOW_PARITYSELECTOR, 0},
                      {COMMSETWINDOW_STOPBITSSELECTOR, 1}}) {
        EXPECT_EQ(GetCtrlVal(p, d.control, v), 0);
        EXPECT_EQ(v, d.value) << d.control;
    }
    // The port found by a search is put in and saved as state 1; the next opening shows it.
    SetCtrlVal(p, COMMSETWINDOW_PORTSELECTOR, 7);
    ASSERT_EQ(SavePanelState(p, "Vrx.ini", 1), 0);
    // A second panel is loaded while the first is still open. Its port can only become 7 through
    // RecallPanelState, which shows that the value came from the saved state.
    const int again = LoadPanel(0, VRX_UIR, COMMSETWINDOW);
    RecallPanelState(again, "Vrx.ini", 1);
    GetCtrlVal(again, COMMSETWINDOW_PORTSELECTOR, v);
    EXPECT_EQ(v, 7);
    for (int id :
         {COMMSETWINDOW_COMMGROUPTITLE, COMMSETWINDOW_COMMOKBUTTON, COMMSETWINDOW_COMMCANCELBUTTON})
        EXPECT_TRUE(exists(p, id)) << id;
}

TEST_F(VrxPanelsTest, DialogsHaveTheirControls) {
    const int cut = LoadPanel(0, VRX_UIR, CUTWINDOW);
    for (int id : {CUTWINDOW_CUTSAVEBUTTON, CUTWINDOW_CUTSTARTLIST, CUTWINDOW_CUTENDLIST})
        EXPECT_TRUE(exists(cut, id)) << id;
    // An insert at index 0 has to work on the list as it was loaded.
    EXPECT_EQ(InsertListItem(cut, CUTWINDOW_CUTSTARTLIST, 0, "01-01-2010 00:00:00", 1), 0);

    const int y = LoadPanel(0, VRX_UIR, YAXISWINDOW);
    int v = 0;
    // The left axis starts on automatic scaling; v begins at 0 so that the 1 must come from the
    // control.
    GetCtrlVal(y, YAXISWINDOW_LEFTYAUTO, v);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(SetCtrlVal(y, YAXISWINDOW_RIGHTYMAX, 12.5), 0);
    double d = 0;
    GetCtrlVal(y, YAXISWINDOW_RIGHTYMAX, d);
    EXPECT_DOUBLE_EQ(d, 12.5);
    for (int id : {YAXISWINDOW_RIGHTYAUTO, YAXISWINDOW_LEFTYMIN, YAXISWINDOW_LEFTYMAX,
                   YAXISWINDOW_RIGHTYMIN, YAXISWINDOW_OKBUTTON, YAXISWINDOW_CANCELBUTTON})
        EXPECT_TRUE(exists(y, id)) << id;

    const int table = LoadPanel(0, VRX_UIR, TABLEWINDOW);
    std::string label;
    // Column numbers go up to and including TABLEWINDOW_COLUMNS; one more is refused.
    EXPECT_EQ(GetTableColumnAttribute(table, TABLEWINDOW_DATATABLE, TABLEWINDOW_COLUMNS,
                                      ATTR_COLUMN_LABEL, label),
              0);
    EXPECT_EQ(GetTableColumnAttribute(table, TABLEWINDOW_DATATABLE, TABLEWINDOW_COLUMNS + 1,
                                      ATTR_COLUMN_LABEL, label),
              UIE_BAD_VALUE);
    EXPECT_EQ(HideBuiltInCtrlMenuItem(table, TABLEWINDOW_DATATABLE, -4), 0);
}

TEST_F(VrxPanelsTest, LoggerSetWindowPagesAreNumberedPanels) {
    const int p = LoadPanel(0, VRX_UIR, LOGGERSETWINDOW);
    ASSERT_GT(p, 0);
    // Every tab page is a panel with a handle of its own. Its controls are addressed through that
    // handle and not through p.
    int page[3] = {};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(GetPanelHandleFromTabPage(p, LOGGERSETWINDOW_TAB, i, &page[i]), 0);
    // Pages count from 0, so 3 is out of range. The checks below go on using page[0], so the
    // refused call has to leave it as it was.
    EXPECT_EQ(GetPanelHandleFromTabPage(p, LOGGERSETWINDOW_TAB, 3, &page[0]), UIE_BAD_VALUE);
    EXPECT_EQ(SetTabPageAttribute(p, LOGGERSETWINDOW_TAB, 2, ATTR_TITLE, "Sampling"), 0);

    for (int id : {TABPAGE1_IDENTIFIERFIELD, TABPAGE1_CLOCKDATEFIELD, TABPAGE1_CLOCKTIMEFIELD,
                   TABPAGE1_SLEEPSWITCH, TABPAGE1_SLEEPOKBUTTON, TABPAGE1_IDENTIFIERHINT})
        EXPECT_TRUE(exists(page[0], id)) << id;
    for (int id : {TABPAGE2_ALARMCHECK1, TABPAGE2_ALARMCHECK4, TABPAGE2_ALARMLIMITFIELD4,
                   TABPAGE2_SELECTCHECK1, TABPAGE2_SELECTCHECK6, TABPAGE2_UNITCHOICERING})
        EXPECT_TRUE(exists(page[1], id)) << id;
    for (int id : {TABPAGE3_SAMPLEPOINTSFIELD, TABPAGE3_INTERVALSECONDS, TABPAGE3_STOPTIMEFIELD,
                   TABPAGE3_UNITRING, TABPAGE3_SCHEDULEOKBUTTON})
        EXPECT_TRUE(exists(page[2], id)) << id;

    // The start modes' values are not consecutive: the fifth item, index 4, has the value 21. Code
    // has to read the item's value and not use its index as the mode.
    std::vector<int> modes;
    int n = 0;
    GetNumListItems(page[2], TABPAGE3_STARTMODERING, n);
    for (int i = 0; i < n; ++i) {
        int v = 0;
        GetListItemValue(page[2], TABPAGE3_STARTMODERING, i, v);
        modes.push_back(v);
    }
    EXPECT_EQ(modes, (std::vector<int>{1, 2, 3, 5, 21}));
    int unit = 0;
    // The unit ring stores character codes as its values: the item at index 1 gives 'I' as an int.
    SetCtrlIndex(page[2], TABPAGE3_UNITRING, 1);
    GetCtrlVal(page[2], TABPAGE3_UNITRING, unit);
    EXPECT_EQ(unit, 'I');

    // The pages go with their panel.
    DiscardPanel(p);
    EXPECT_FALSE(PanelExists(page[1]));
}

// Fills the main window with a full set of texts, curves and labels, then takes its picture. The
// checks cover the size of the picture; its look can be judged from the image file that may be
// written at the end.
TEST_F(VrxPanelsTest, MainWindowRendersWithData) {
    const int main = LoadPanel(0, VRX_UIR, MAINWINDOW);
    LoadMenuBar(main, VRX_UIR, MAINMENUBAR);
    // Stopped first, so that no tick comes in while the window is being filled and drawn.
    SetCtrlAttribute(main, MAINWINDOW_TICKTIMER, ATTR_ENABLED, 0);
    SetCtrlVal(main, MAINWINDOW_IDENTIFIERTEXT, "ID1=LAB-7");
    SetCtrlVal(main, MAINWINDOW_SCHEDULETEXT, "Points: 1200   Rate: 00:01:00   Metric");
    SetCtrlVal(main, MAINWINDOW_DATEDISPLAY, "03-14-2024");
    SetCtrlVal(main, MAINWINDOW_TIMEDISPLAY, "10:42:07");
    SetCtrlVal(main, MAINWINDOW_MESSAGELINE, "Download complete.");
    // The text is split after \xB0 because a hex escape takes in every hex digit that follows, and
    // the letter C is one.
    SetCtrlAttribute(main, MAINWINDOW_CHANNELVALUE1, ATTR_LABEL_TEXT,
                     "Temperature (\xC2\xB0"
                     "C)");
    SetCtrlAttribute(main, MAINWINDOW_CHANNELVALUE2, ATTR_LABEL_TEXT, "Humidity (%RH)");
    SetCtrlVal(main, MAINWINDOW_CHANNELVALUE1, "23.4");
    SetCtrlVal(main, MAINWINDOW_CHANNELVALUE2, "48.1");
    // Series 3 to 5 are dimmed and series 6 is hidden below, so the picture shows normal, dimmed
    // and hidden groups together.
    for (int s = 3; s <= 5; ++s) {
        SetCtrlAttribute(main, MAINWINDOW_CHANNELVALUE[s], ATTR_DIMMED, 1);
        SetCtrlAttribute(main, MAINWINDOW_SERIESCOLOUR[s], ATTR_DIMMED, 1);
        SetCtrlAttribute(main, MAINWINDOW_CHANNELFRAME[s], ATTR_DIMMED, 1);
    }
    for (int id : {MAINWINDOW_CHANNELVALUE6, MAINWINDOW_SERIESCOLOUR6, MAINWINDOW_CHANNELFRAME6})
        SetCtrlAttribute(main, id, ATTR_VISIBLE, 0);

    const int g = MAINWINDOW_MAINGRAPH;
    SetAxisTimeFormat(main, g, "%H:%M:%S\n%m-%d-%Y");
    // Fourteen years of 365 days leave out the leap days of 2012, 2016 and 2020, so the axis
    // starts on 2023-12-29. The picture needs a plausible date, not an exact one.
    SetCtrlAttribute(main, g, ATTR_XAXIS_OFFSET, 3471292800.0 + 14 * 365 * 86400.0);
    SetCtrlAttribute(main, g, ATTR_XAXIS_GAIN, 60.0);
    SetCtrlAttribute(main, g, ATTR_YNAME,
                     "Temperature (\xC2\xB0"
                     "C)");
    SetCtrlAttribute(main, g, ATTR_YAXIS_COLOR, 0xE00000);
    std::vector<double> t(1200), h(1200);
    // The first curve runs between 20 and 24 and the second between 44 and 56, ranges far enough
    // apart to need separate Y axes.
    for (size_t i = 0; i < t.size(); ++i) {
        t[i] = 22 + 2 * std::sin(static_cast<double>(i) / 120.0);
        h[i] = 50 - 6 * std::sin(static_cast<double>(i) / 150.0);
    }
    // Drawn while the graph still has its starting axis pair, bottom and left, the pair that was
    // named and coloured just above.
    PlotY(main, g, t.data(), 1200, VAL_CONNECTED_POINTS, VAL_SOLID, 0xE00000);
    PlotText(main, g, 0, t[0], "Temperature", 0xE00000);
    // The pair is switched before the name, the colour and the second curve are set. Otherwise
    // they would overwrite the left axis, and both curves would share one scale.
    SetCtrlAttribute(main, g, ATTR_ACTIVE_XAXIS, VAL_TOP_XAXIS);
    SetCtrlAttribute(main, g, ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
    SetCtrlAttribute(main, g, ATTR_YNAME, "Humidity (%RH)");
    SetCtrlAttribute(main, g, ATTR_YAXIS_COLOR, 0x0000E0);
    PlotY(main, g, h.data(), 1200, VAL_CONNECTED_POINTS, VAL_DASH, 0x0000E0);
    // Placed at the last record, 1199, while the first label sits at record 0, so the two do not
    // overlap.
    PlotText(main, g, 1199, h[1199], "Humidity", 0x0000E0);
    SetGraphCursor(main, g, 1, 400, 0);

    // The panel is shown and the event loop run before the picture is taken, so that layout and
    // drawing have had their turn.
    DisplayPanel(main);
    pump();
    PanelBitmap bmp;
    // Control number 0 asks for the whole panel.
    ASSERT_EQ(GetPanelDisplayBitmap(main, 0, bmp), 0);
    EXPECT_GE(bmp.width, 1000);
    EXPECT_GE(bmp.height, 600);
    // The image is written only when VRX_SCREENSHOT names a file; in a normal run the test leaves
    // none behind.
    if (const char *out = std::getenv("VRX_SCREENSHOT")) {
        // QImage does not copy this buffer, so bmp has to outlive img. The row length is passed
        // because QImage would otherwise expect each row to be padded to a multiple of four bytes.
        QImage img(bmp.rgb.data(), bmp.width, bmp.height, bmp.width * 3, QImage::Format_RGB888);
        EXPECT_TRUE(img.save(QString::fromLocal8Bit(out)));
    }
}

}  // namespace
