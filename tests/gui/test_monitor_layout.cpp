// The monitor panel's layout for every model, read back from the offscreen main window:
// channel groups (shown, dimmed, hidden), value display labels, Y-axis names, label
// visibility and decimals, the active axis pair, and the logger-settings menu item.
#include <gtest/gtest.h>

#include <string>

#include "CatalogueText.h"
#include "TestEnv.h"

#include "core/Vrx.h"
#include "devices/meter.h"
#include "locale/Local.h"
#include "platform/Ui.h"
#include "ui/Monitor.h"
#include "ui/panels/Panels.h"

namespace {

// Sentinel text that prepare() puts into the six channel labels and both Y-axis names. A row with
// a null label expects to find it again afterwards, so "left alone" can be told apart from "set to
// an empty text".
constexpr const char *kUntouched = "?untouched?";
// Precision sentinel with the same purpose. The table rows expect 0, 1, 2 or -1, so a 5 read back
// means the layout code did not set the decimals of that axis.
constexpr int kUntouchedDecimals = 5;

// One table row: type, selection, version and unit are fed to prepare(), and the remaining fields
// are what check() expects. Labels omitted at the end of a brace list become null, so a row that
// lists just {"{Sensor-1}"} also requires labels 2 to 6 to keep the sentinel.
struct Layout {
    int type;
    int selection;  // DataSelection after the profile; -1: the model's channel mask
    float version;
    char unit;
    const char *groups;     // final state of groups 1..6: S shown, D dimmed, H hidden
    const char *labels[6];  // expected label patterns; null: the label is left as it was
    const char *left;
    const char *right;
    bool rightLabels;
    // Mind the order: right comes before left here, the reverse of the axis names above. A row
    // ending in "0, 1" expects 0 decimals on the right axis and 1 on the left.
    int rightDecimals;  // -1: left as it was
    int leftDecimals;
};

// Fixture around one main window per test. The pattern is prepare() to plant known values,
// updatePanelMonitor() to lay the panel out, then the read-back helpers to compare. The helpers
// work on the window through static handles, so they need SetUp to have run.
class MonitorLayout : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar));
        // The handles are copied out of AppState because prepare() replaces that whole record and
        // has to put them back each time.
        mainWindow_ = AppState.MainWindow;
        menuBar_ = AppState.MainMenuBar;
        ASSERT_STRNE(Txt("Sensor-1-M"), "");  // the catalogue is loaded
    }

    // Fresh state for a model, with every checked attribute put somewhere recognisable first.
    static void prepare(int type, int selection, float version, char unit) {
        // Only the record is replaced; the window itself stays open. Visibility and dimming of the
        // groups, visibility of the right axis labels and the menu dimming therefore carry over
        // from the previous model, and updatePanelMonitor() has to set whatever the next model
        // needs.
        AppState = AppStateRecord{};
        AppState.MainWindow = mainWindow_;
        AppState.MainMenuBar = menuBar_;
        LoggerInfo &logger = windowRecords().logger;
        logger = LoggerInfo{};
        logger.DeviceType = static_cast<int8_t>(type);
        // Must come after DeviceType is set, since it fills the record for that type, and before
        // the three overrides below, which would otherwise be overwritten by the profile. With
        // selection -1 the profile's own mask stays in place.
        getDeviceAttributes(logger, false);
        if (selection >= 0) logger.DataSelection = selection;
        logger.FirmwareVersion = version;
        logger.LoggerUnit = unit;
        // The control id arrays are indexed by group number, 1 to 6, as everywhere in this
        // fixture.
        for (int n = 1; n <= 6; ++n) {
            SetCtrlAttribute(mainWindow_, MAINWINDOW_CHANNELVALUE[n], ATTR_LABEL_TEXT, kUntouched);
            // A non-empty value, so that check() can see that the layout cleared the display.
            SetCtrlVal(mainWindow_, MAINWINDOW_CHANNELVALUE[n], "12.3");
        }
        for (int y : {VAL_LEFT_YAXIS, VAL_RIGHT_YAXIS}) {
            // Precision and name apply to whichever Y axis is active, so each axis has to be
            // selected before its sentinels are written.
            graph(ATTR_ACTIVE_YAXIS, y);
            graph(ATTR_YPRECISION, kUntouchedDecimals);
            graph(ATTR_YNAME, kUntouched);
        }
        graph(ATTR_ACTIVE_XAXIS, VAL_TOP_XAXIS);
        // Hidden beforehand, so that a 1 read back later can only come from the layout code.
        graph(ATTR_XLABEL_VISIBLE, 0);
        // Start with the bottom X and right Y axes active.
        graph(ATTR_ACTIVE_XAXIS, VAL_BOTTOM_XAXIS);
        // Most models end with the left Y axis active, so starting on the right one makes that
        // switch observable. For DeviceType 4 and 22 it is the move from the bottom to the top X
        // axis that shows.
        graph(ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
    }

    // ASSERT_EQ needs a void function, and on failure it leaves just this helper; the caller
    // carries on with the failure recorded.
    static void graph(CtrlAttr attr, int value) {
        ASSERT_EQ(SetCtrlAttribute(mainWindow_, MAINWINDOW_MAINGRAPH, attr, value), 0);
    }
    static void graph(CtrlAttr attr, const char *value) {
        ASSERT_EQ(SetCtrlAttribute(mainWindow_, MAINWINDOW_MAINGRAPH, attr, value), 0);
    }
    static int graphInt(CtrlAttr attr) {
        // An impossible start value: if the read fails, the caller's comparison fails too instead
        // of matching a plausible 0 or 1.
        int v = -99;
        EXPECT_EQ(GetCtrlAttribute(mainWindow_, MAINWINDOW_MAINGRAPH, attr, v), 0);
        return v;
    }
    static std::string graphText(CtrlAttr attr) {
        std::string v;
        EXPECT_EQ(GetCtrlAttribute(mainWindow_, MAINWINDOW_MAINGRAPH, attr, v), 0);
        return v;
    }
    static int attr(int control, CtrlAttr a) {
        int v = -99;
        // EXPECT rather than ASSERT because the function returns a value. The control id is
        // printed, as many controls are read through this one helper.
        EXPECT_EQ(GetCtrlAttribute(mainWindow_, control, a, v), 0) << control;
        return v;
    }
    static std::string label(int n) {
        std::string v;
        GetCtrlAttribute(mainWindow_, MAINWINDOW_CHANNELVALUE[n], ATTR_LABEL_TEXT, v);
        return v;
    }
    // 'S', 'D' or 'H' as the value display shows it; the colour selector and the passive
    // frame must be in step with it.
    static char groupState(int n) {
        const int visible = attr(MAINWINDOW_CHANNELVALUE[n], ATTR_VISIBLE);
        const int dimmed = attr(MAINWINDOW_CHANNELVALUE[n], ATTR_DIMMED);
        EXPECT_EQ(attr(MAINWINDOW_SERIESCOLOUR[n], ATTR_VISIBLE), visible) << "group " << n;
        // Dimming is compared only for visible groups; a hidden colour selector may differ from
        // its value display in that respect.
        if (visible) {
            EXPECT_EQ(attr(MAINWINDOW_SERIESCOLOUR[n], ATTR_DIMMED), dimmed) << "group " << n;
        }
        // Not every group has a frame; a zero id marks one without. Where there is a frame only
        // its visibility must follow, since dimming does not extend to frames.
        if (MAINWINDOW_CHANNELFRAME[n]) {
            EXPECT_EQ(attr(MAINWINDOW_CHANNELFRAME[n], ATTR_VISIBLE), visible) << "group " << n;
        }
        // Hidden takes precedence: a group that is both hidden and dimmed reads as 'H', so the
        // tables say nothing about the dimming of hidden groups.
        return !visible ? 'H' : dimmed ? 'D' : 'S';
    }
    // Builds the string compared with Layout::groups, one letter per group in order. "SSDDHH"
    // means groups 1 and 2 shown, 3 and 4 dimmed, 5 and 6 hidden.
    static std::string groupStates() {
        std::string s;
        for (int n = 1; n <= 6; ++n) s += groupState(n);
        return s;
    }

    static void check(const Layout &e) {
        prepare(e.type, e.selection, e.version, e.unit);
        // Placed after prepare() so that the message carries the mask really in use, which for
        // selection -1 is known only once the profile has been applied.
        SCOPED_TRACE(testing::Message()
                     << "DeviceType " << e.type << " selection 0x" << std::hex
                     << windowRecords().logger.DataSelection << " unit " << e.unit);
        updatePanelMonitor();

        // The active axis pair it leaves behind.
        const int x = graphInt(ATTR_ACTIVE_XAXIS);
        // Both active axes have to be read before anything else on the graph, because the checks
        // further down select axes themselves and would destroy the result.
        const int y = graphInt(ATTR_ACTIVE_YAXIS);
        if (e.type == 4 || e.type == 22) {
            EXPECT_EQ(x, VAL_TOP_XAXIS);
            EXPECT_EQ(y, VAL_RIGHT_YAXIS);
        } else if (e.type == 18 || e.type == 30 || e.type == 38) {
            EXPECT_EQ(x, VAL_BOTTOM_XAXIS);
            EXPECT_EQ(y, VAL_RIGHT_YAXIS);
        } else {
            EXPECT_EQ(x, VAL_BOTTOM_XAXIS);
            EXPECT_EQ(y, VAL_LEFT_YAXIS);
        }

        EXPECT_EQ(groupStates(), e.groups);
        for (int n = 1; n <= 6; ++n) {
            // A pattern is expanded through the catalogue before the comparison, so the
            // expectation follows the loaded texts. "---" holds no braces and stands for the
            // literal placeholder, which differs from a null entry: the first must have been
            // written, the second must not.
            EXPECT_EQ(label(n), e.labels[n - 1] ? expand(e.labels[n - 1]) : kUntouched)
                << "label " << n;
            // Starts as "?" so that a failed read is not mistaken for a cleared display. All six
            // displays must be empty, those of dimmed and hidden groups included.
            std::string value = "?";
            GetCtrlVal(mainWindow_, MAINWINDOW_CHANNELVALUE[n], value);
            EXPECT_EQ(value, "") << "value display " << n;
        }

        // From here on the active axis is changed on purpose, as names, precision and label
        // visibility are read from the selected axis.
        graph(ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
        EXPECT_EQ(graphText(ATTR_YNAME), expand(e.left));
        EXPECT_EQ(graphInt(ATTR_YPRECISION),
                  e.leftDecimals >= 0 ? e.leftDecimals : kUntouchedDecimals);
        graph(ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
        EXPECT_EQ(graphText(ATTR_YNAME), expand(e.right));
        // Label visibility is checked for the right axis only. prepare() does not reset it, so a
        // model without a right-hand quantity must switch it off itself after one that had it on.
        EXPECT_EQ(graphInt(ATTR_YLABEL_VISIBLE), e.rightLabels ? 1 : 0);
        EXPECT_EQ(graphInt(ATTR_YPRECISION),
                  e.rightDecimals >= 0 ? e.rightDecimals : kUntouchedDecimals);
        // The top X axis shows its labels (DeviceType 4 and 22 show those of the X axis that
        // was active, here the bottom one).
        graph(ATTR_ACTIVE_XAXIS, VAL_TOP_XAXIS);
        // The 0 for DeviceType 4 and 22 is the value planted by prepare(), still untouched on the
        // top axis.
        EXPECT_EQ(graphInt(ATTR_XLABEL_VISIBLE), e.type == 4 || e.type == 22 ? 0 : 1);
    }

    // Static because prepare(), check() and the other helpers are static members, and the
    // captureless lambda below reads them too. SetUp assigns them anew for each test.
    static inline int mainWindow_ = 0;
    static inline int menuBar_ = 0;
};

// The logger settings menu item goes dim with the first DeviceType 7 and stays dim.
TEST_F(MonitorLayout, LoggerSettingsMenuDimmedForGoodAfterDeviceType7) {
    // Reads the state from the menu bar itself, not from AppState, which prepare() wipes between
    // models.
    auto dimmed = [] {
        int v = -1;
        EXPECT_EQ(GetMenuBarAttribute(menuBar_, MAINMENUBAR_SETUP_LOGGER, ATTR_MENU_DIMMED, v), 0);
        return v;
    };
    // These types must run before the first DeviceType 7 in this window, as the dimming is not
    // undone afterwards.
    for (int type : {1, 2, 6, 8, 38}) {
        prepare(type, -1, 2.0f, 'M');
        updatePanelMonitor();
        EXPECT_EQ(dimmed(), 0) << type;
    }
    // DeviceType 2 appears in both loops on purpose: it gives 0 above and 1 here, which shows that
    // the earlier 7 decides and not the current model.
    for (int type : {7, 2, 10, 0}) {
        prepare(type, -1, 2.0f, 'M');
        updatePanelMonitor();
        EXPECT_EQ(dimmed(), 1) << type;
    }
}

// Axis names shared by many rows. The text between the braced keys counts literally: SPLIT has two
// spaces on each side of its bar, PAIR one on each side of its slash, and some models join with a
// bare slash, written out in their rows.
constexpr const char *T = "{Sensor-1-M}";
constexpr const char *SPLIT = "{Sensor-1-M}  |  {Sensor-2-M}";
constexpr const char *PAIR = "{Sensor-1-M} / {Sensor-2-M}";

// Each model with the selection its profile gives (all its channels), firmware 2.0, metric.
TEST_F(MonitorLayout, EveryModel) {
    // Worked row, DeviceType 12: groups 1 to 3 shown and the rest hidden, labels 4 and 5 set to
    // "---", label 6 left alone, the left axis naming both first sensors with 1 decimal and the
    // right axis naming the third with 0. A new model needs a row here and, if it leaves other
    // axes active, a branch in check().
    const Layout cases[] = {
        // clang-format off
        {0, -1, 2, 'M', "SDHHHH", {"{Sensor-1}"}, T, "", false, -1, -1},
        {1, -1, 2, 'M', "SDHHHH", {"{Sensor-1}"}, T, "", false, -1, -1},
        {2, -1, 2, 'M', "SSDDHH",
         {"{Sensor-1}", "{Sensor-2}", "{Feature-1}", "{Feature-2}", "{Feature-3}", "{Feature-4}"},
         T, "{Sensor-2-M}", true, -1, -1},
        {3, -1, 2, 'M', "SSDDHH",
         {"{Sensor-1}", "{Sensor-2}", "{Feature-1}", "{Feature-2}", "{Feature-3}", "{Feature-4}"},
         T, "{Sensor-2-M}", true, -1, -1},
        {4, -1, 2, 'M', "SSSHHH", {"{Sensor-1}", "{Sensor-2}", "{Sensor-3}", "---", "---"},
         SPLIT, "{Sensor-3}", true, -1, -1},
        {5, -1, 2, 'M', "SSSHHH", {"{Sensor-8}", "{Sensor-1}", "{Sensor-2}", "---", "---"},
         "{Sensor-8-M}", "{Sensor-1-M}/{Sensor-2-M}", true, -1, -1},
        {6, -1, 2, 'M', "SHHHHH", {"{Sensor-8}", "---", "---", "---", "---"}, "{Sensor-8-M}", "",
         false, -1, -1},
        {7, -1, 2, 'M', "SSSDDH",
         {"{Sensor-3}", "{Sensor-5}", "{Sensor-1}", "{Sensor-2}", "{Sensor-7}"},
         "{Sensor-3-M}/{Sensor-7}KhPa", "{Sensor-5-M}/{Sensor-1-M}/{Sensor-2-M}", true, -1, -1},
        {8, -1, 2, 'M', "SSSDDH",
         {"{Sensor-1}", "{Sensor-2}", "{Sensor-1}", "{Feature-1}", "{Feature-2}", "{Feature-3}"},
         T, "{Sensor-2-M}", true, -1, -1},
        {9, -1, 2, 'M', "SSHHHH", {"{Sensor-1}1", "{Sensor-1}2"}, T, "{Sensor-1-M}", true, -1,
         -1},
        {10, -1, 2, 'M', "SSSSSH",
         {"{Sensor-3}", "{Sensor-5}", "{Sensor-1}", "{Sensor-2}", "{Sensor-7}"},
         "{Sensor-3-M}/{Sensor-7-M}", "{Sensor-5-M}/{Sensor-1-M}/{Sensor-2-M}", true, -1, -1},
        {11, -1, 2, 'M', "SSHHHH", {"{Sensor-1}", "{Sensor-6}", "---", "---", "---"}, T,
         "{Sensor-6-M}", true, -1, -1},
        {12, -1, 2, 'M', "SSSHHH", {"{Sensor-1}", "{Sensor-2}", "{Sensor-10}", "---", "---"},
         SPLIT, "{Sensor-10-I}", true, 0, 1},
        {13, -1, 2, 'M', "SSSHHH", {"{Sensor-1}", "{Sensor-1}", "{Sensor-2}", "---", "---"}, T,
         "{Sensor-1-M}/{Sensor-2-M}", true, -1, -1},
        {14, -1, 2, 'M', "SSHHHH", {"{Sensor-1}", "{Sensor-2}", "---", "---", "---"}, T,
         "{Sensor-2-M}", true, -1, -1},
        {15, -1, 2, 'M', "SSSHHH", {"{Sensor-9}", "{Sensor-1}", "{Sensor-2}", "---", "---"},
         "{Sensor-9-M}", "{Sensor-1-M}/{Sensor-2-M}", true, -1, -1},
        {16, -1, 2, 'M', "SHHHHH", {"{Sensor-9}", "---", "---", "---", "---"}, "{Sensor-9-M}",
         "", false, -1, -1},
        {17, -1, 2, 'M', "SSSDHH", {"{Sensor-1}", "{Sensor-2}", "{Sensor-11-M}"}, SPLIT,
         "{Sensor-11-I}", true, -1, -1},
        {18, -1, 2, 'M', "SSSSHH", {"{Sensor-1}", "{Sensor-2}", "{Sensor-3}", "{Sensor-7}", "---"},
         PAIR, "{Sensor-3-M} / {Sensor-7-M}", true, 0, -1},
        {19, -1, 2, 'M', "SSSSSH",
         {"{Sensor-1}", "{Sensor-2}", "{Sensor-3}", "{Sensor-10}", "{Sensor-7}"},
         "{Sensor-1}/{Sensor-2}/{Sensor-3}/{Sensor-7}", "{Sensor-10-M}", true, -1, -1},
        {20, -1, 2, 'M', "SSSHHH", {"{Sensor-3}", "{Sensor-10}", "{Sensor-7}", "---", "---"},
         "{Sensor-3-M}/{Sensor-7-M}", "{Sensor-10-M}", true, 0, 0},
        {21, -1, 2, 'M', "SSSHHH", {"{Sensor-1}", "{Sensor-2}", "{Sensor-12}"}, SPLIT,
         "{Sensor-12-I}", true, -1, -1},
        {22, -1, 2, 'M', "SSSHHH", {"{Sensor-1}", "{Sensor-2}", "{Sensor-3}", "---", "---"},
         SPLIT, "{Sensor-3}", true, -1, -1},
        {23, -1, 2, 'M', "SSDDDH",
         {"{Sensor-1}", "{Sensor-2}", "{Feature-1}", "{Feature-2}", "{Feature-4}"}, T,
         "{Sensor-2-M}", true, -1, -1},
        {24, -1, 2, 'M', "SSSHHH", {"{Sensor-1}", "{Sensor-2}", "{Sensor-5}", "---", "---"},
         SPLIT, "{Sensor-5-I}", true, -1, -1},
        {25, -1, 2, 'M', "SSSHHH", {"{Sensor-1}", "{Sensor-2}", "{Sensor-10}", "---", "---"},
         SPLIT, "{Sensor-10-I}", true, 0, 1},
        {26, -1, 2, 'M', "SSSHHH", {"{Sensor-1}", "{Sensor-2}", "{Sensor-11-M}"}, SPLIT,
         "{Sensor-11-I}", true, -1, -1},
        {27, -1, 2, 'M', "SSSHHH", {"{Sensor-1}", "{Sensor-2}", "{Sensor-10}", "---", "---"},
         SPLIT, "{Sensor-10-I}", true, 2, 1},
        {28, -1, 2, 'M', "SSHHHH", {"{Sensor-13}", "{Sensor-1}"}, "{Sensor-13-M}",
         "{Sensor-1-M}", true, -1, -1},
        {29, -1, 2, 'M', "SSSHHH", {"{Sensor-13}", "{Sensor-1}", "{Sensor-2}", "---", "---"},
         "{Sensor-13-M}", "{Sensor-1-M}/{Sensor-2-M}", true, -1, -1},
        {30, -1, 2, 'M', "SSSSHH", {"{Sensor-1}", "{Sensor-2}", "{Sensor-3}", "{Sensor-6}", "---"},
         PAIR, "{Sensor-3-M} / {Sensor-6-M}", true, 0, -1},
        {31, -1, 2, 'M', "SSHHHH", {"{Sensor-1}", "{Sensor-1}", "---", "---", "---"}, T,
         "{Sensor-1-M}", true, -1, -1},
        {32, -1, 2, 'M', "SSSSSH",
         {"{Sensor-1}", "{Sensor-2}", "{Sensor-3}", "{Sensor-11}", "{Sensor-14}"},
         "{Sensor-1}/{Sensor-2}/{Sensor-3}/{Sensor-14}", "{Sensor-11-M}", true, -1, -1},
        {33, -1, 2, 'M', "SSSHHH", {"{Sensor-1}", "{Sensor-2}", "{Sensor-14}", "---", "---"},
         SPLIT, "{Sensor-14-I}", true, -1, -1},
        {34, -1, 2, 'M', "SSSSHH",
         {"{Sensor-1}", "{Sensor-2}", "{Sensor-14}", "{Sensor-15}", "---"}, PAIR,
         "{Sensor-14-M} / {Sensor-15-M}", true, 1, 1},
        {35, -1, 2, 'M', "SSSSSH",
         {"{Sensor-1}", "{Sensor-2}", "{Sensor-10}", "{Sensor-14}", "{Sensor-15}"}, PAIR,
         "{Sensor-10-M} / {Sensor-14} , {Sensor-15-M}", true, 1, 1},
        {36, -1, 2, 'M', "SSSHHH", {"{Sensor-1}", "{Sensor-2}", "{Sensor-16}", "---", "---"},
         SPLIT, "{Sensor-16-I}", true, 2, 1},
        {37, -1, 2, 'M', "SSSHHH", {"{Sensor-1}", "{Sensor-2}", "{Sensor-6}", "---", "---"},
         SPLIT, "{Sensor-6-I}", true, 0, 1},
        {38, -1, 2, 'M', "SSSSHH", {"{Sensor-1}", "{Sensor-2}", "{Sensor-3}", "{Sensor-11}", "---"},
         PAIR, "{Sensor-3-M} / {Sensor-11-M}", true, 2, -1},
        // A value from outside the table: the two-channel temperature/humidity layout.
        {39, -1, 2, 'M', "SSDDDH", {"{Sensor-1}", "{Sensor-2}", "---", "---", "---"}, T,
         "{Sensor-2-M}", true, -1, -1},
        // clang-format on
    };
    // All rows share one window, so each also tests the change from the row before. Going from
    // DeviceType 1 to 2, group 2 has to turn from dimmed to shown and groups 3 and 4 from hidden
    // to dimmed. Reordering rows changes which transitions are covered.
    for (const auto &c : cases) check(c);
}

// The selection- and version-dependent parts of the layout.
TEST_F(MonitorLayout, SelectionVersionAndUnit) {
    // Labels common to the DeviceType 2 and 3 rows. They are listed element by element there
    // because an array cannot initialise the array member of Layout as a whole.
    const char *TH[6] = {"{Sensor-1}",  "{Sensor-2}",  "{Feature-1}",
                         "{Feature-2}", "{Feature-3}", "{Feature-4}"};
    // Rows come in near-pairs that differ in one input. For DeviceType 23, 0x93 plus 0x20 gives
    // 0xB3 and group 4 turns from dimmed to shown, while 0x43 lacks 0x10, 0x20 and 0x80 and dims
    // groups 3 to 5. For DeviceType 17, 0x12 lacks 0x01 and 0x04, so groups 1 and 3 are dimmed and
    // their labels stay untouched. On axes that follow the unit, 'F' selects the same texts as
    // 'I', and 'C' the same as 'M'.
    const Layout cases[] = {
        // clang-format off
        // Derived quantities of the older temperature/humidity loggers stay dimmed.
        {2, 0x33, 1.0f, 'M', "SSDDHH", {TH[0], TH[1], TH[2], TH[3], TH[4], TH[5]}, T,
         "{Sensor-2-M}", true, -1, -1},
        {2, 0x33, 2.0f, 'M', "SSSSHH", {TH[0], TH[1], TH[2], TH[3], TH[4], TH[5]}, T,
         "{Sensor-2-M}", true, -1, -1},
        {3, 0xF3, 2.1f, 'M', "SSSSHH", {TH[0], TH[1], TH[2], TH[3], TH[4], TH[5]}, T,
         "{Sensor-2-M}", true, -1, -1},
        // DeviceType 23 shows its derived quantities whatever the version.
        // 0x93 holds no 0x20: group 4 (wet bulb) stays dimmed.
        {23, 0x93, 1.0f, 'M', "SSSDSH",
         {"{Sensor-1}", "{Sensor-2}", "{Feature-1}", "{Feature-2}", "{Feature-4}"}, T,
         "{Sensor-2-M}", true, -1, -1},
        {23, 0xB3, 1.0f, 'M', "SSSSSH",
         {"{Sensor-1}", "{Sensor-2}", "{Feature-1}", "{Feature-2}", "{Feature-4}"}, T,
         "{Sensor-2-M}", true, -1, -1},
        {23, 0x43, 1.0f, 'M', "SSDDDH",
         {"{Sensor-1}", "{Sensor-2}", "{Feature-1}", "{Feature-2}", "{Feature-4}"}, T,
         "{Sensor-2-M}", true, -1, -1},
        {8, 0x37, 2.0f, 'I', "SSSSSH",
         {"{Sensor-1}", "{Sensor-2}", "{Sensor-1}", "{Feature-1}", "{Feature-2}", "{Feature-3}"},
         "{Sensor-1-I}", "{Sensor-2-M}", true, -1, -1},
        // The mass concentration of DeviceType 17 and 26 (group 4 of 26 stays hidden).
        {17, 0x17, 2.0f, 'M', "SSSSHH",
         {"{Sensor-1}", "{Sensor-2}", "{Sensor-11-M}", "{Feature-12}"}, SPLIT, "{Sensor-11-I}",
         true, -1, -1},
        {17, 0x12, 2.0f, 'M', "DSDSHH", {nullptr, "{Sensor-2}", nullptr, "{Feature-12}"},
         "{Sensor-2-M}", "", true, -1, -1},
        {26, 0x17, 2.0f, 'M', "SSSHHH",
         {"{Sensor-1}", "{Sensor-2}", "{Sensor-11-M}", "{Feature-12}"}, SPLIT, "{Sensor-11-I}",
         true, -1, -1},
        // Air velocity with and without its unit qualifier.
        {21, 0x1007, 2.0f, 'M', "SSSHHH", {"{Sensor-1}", "{Sensor-2}", "{Sensor-12}({Feature-10})"},
         SPLIT, "{Sensor-12}({Feature-10})", true, -1, -1},
        {21, 0x0007, 2.0f, 'M', "SSSHHH", {"{Sensor-1}", "{Sensor-2}", "{Sensor-12}"}, SPLIT,
         "{Sensor-12-I}", true, -1, -1},
        {21, 0x0304, 2.0f, 'I', "DDSHHH", {"{Sensor-1}", nullptr, "{Sensor-12}"}, "", "{Sensor-12-I}",
         true, -1, -1},
        // The left axis name is built of the selected parts, in the unit of the data.
        {4, 0x03, 2.0f, 'I', "SSSHHH", {"{Sensor-1}", "{Sensor-2}", "{Sensor-3}", "---", "---"},
         "{Sensor-1-I}  |  {Sensor-2-I}", "", true, -1, -1},
        {4, 0x02, 2.0f, 'F', "SSSHHH", {"{Sensor-1}", "{Sensor-2}", "{Sensor-3}", "---", "---"},
         "{Sensor-2-I}", "", true, -1, -1},
        {22, 0x05, 2.0f, 'C', "SSSHHH", {"{Sensor-1}", "{Sensor-2}", "{Sensor-3}", "---", "---"},
         "{Sensor-1-M}", "{Sensor-3}", true, -1, -1},
        {12, 0x06, 2.0f, 'F', "SSSHHH", {"{Sensor-1}", "{Sensor-2}", "{Sensor-10}", "---", "---"},
         "{Sensor-2-I}", "{Sensor-10-I}", true, 0, 1},
        // Imperial texts where the axis follows the unit, metric where it does not.
        {9, -1, 2.0f, 'F', "SSHHHH", {"{Sensor-1}1", "{Sensor-1}2"}, "{Sensor-1-I}", "{Sensor-1-I}",
         true, -1, -1},
        {7, -1, 2.0f, 'I', "SSSDDH",
         {"{Sensor-3}", "{Sensor-5}", "{Sensor-1}", "{Sensor-2}", "{Sensor-7}"},
         "{Sensor-3-M}/{Sensor-7}KhPa", "{Sensor-5-I}/{Sensor-1-I}/{Sensor-2-I}", true, -1, -1},
        {20, -1, 2.0f, 'I', "SSSHHH", {"{Sensor-3}", "{Sensor-10}", "{Sensor-7}", "---", "---"},
         "{Sensor-3-I}/{Sensor-7-I}", "{Sensor-10-M}", true, 0, 0},
        {35, -1, 2.0f, 'I', "SSSSSH",
         {"{Sensor-1}", "{Sensor-2}", "{Sensor-10}", "{Sensor-14}", "{Sensor-15}"},
         "{Sensor-1-I} / {Sensor-2-I}", "{Sensor-10-I} / {Sensor-14} , {Sensor-15-I}", true, 1, 1},
        // clang-format on
    };
    // The order matters here as well: the 0x12 row of DeviceType 17 leaves groups 1 and 3 dimmed,
    // and the DeviceType 26 row after it expects both shown again.
    for (const auto &c : cases) check(c);
}

// Group 1 is dimmed only by the models that follow the selection; the next model's layout
// shows it again.
TEST_F(MonitorLayout, GroupOneComesBackAfterADimmingModel) {
    // 0x0006 is 0x04 plus 0x02; without 0x01 the first channel is not selected, which is what dims
    // group 1.
    prepare(21, 0x0006, 2.0f, 'M');
    updatePanelMonitor();
    // Fatal on purpose: if the group was not dimmed to begin with, finding it shown at the end
    // would prove nothing.
    ASSERT_EQ(groupState(1), 'D');
    prepare(2, -1, 2.0f, 'M');
    // prepare() does not touch the dimming, so the 'S' expected below can come only from this
    // call.
    updatePanelMonitor();
    EXPECT_EQ(groupState(1), 'S');
}

TEST_F(MonitorLayout, DisableAllDimsValueDisplaysAndColoursOnly) {
    // DeviceType 10 shows five groups, "SSSSSH", so five value displays and selectors start
    // undimmed and the effect of the call is visible on them.
    prepare(10, -1, 2.0f, 'M');
    updatePanelMonitor();
    disalbe_all_sCH1_sCH6();
    for (int n = 1; n <= 6; ++n) {
        // Group 6 is hidden for this model, yet its controls must be dimmed too; the call is not
        // limited to visible groups. The attributes are read directly because groupState() would
        // report just 'H' for it.
        EXPECT_EQ(attr(MAINWINDOW_CHANNELVALUE[n], ATTR_DIMMED), 1) << n;
        EXPECT_EQ(attr(MAINWINDOW_SERIESCOLOUR[n], ATTR_DIMMED), 1) << n;
        if (MAINWINDOW_CHANNELFRAME[n]) {
            // Frames are passive and must keep their normal look, so code that dims whole groups
            // at once would fail here.
            EXPECT_EQ(attr(MAINWINDOW_CHANNELFRAME[n], ATTR_DIMMED), 0) << n;
        }
    }
}

}  // namespace
