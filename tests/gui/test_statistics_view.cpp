// Cursor B's readout on the main graph (time A to B, per series the difference and the minimum,
// maximum and mean between the cursors) and the statistics dialog of the View menu (numbers as
// selectable text, the range between the cursors, limits per series, Copy), on a hand-computed
// record set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

#include <string>

#include "TestEnv.h"

#include "core/Vrx.h"
#include "devices/LoggerCommand.h"
#include "devices/meter.h"
#include "locale/Local.h"
#include "platform/Ui.h"
#include "platform/UiInput.h"
#include "ui/Charts.h"
#include "ui/CursorReadout.h"
#include "ui/StatisticsDialog.h"
#include "ui/panels/Panels.h"

namespace {

constexpr int G = MAINWINDOW_MAINGRAPH;

class StatisticsView : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | WithTableWindow));
        // Model 2, a minute apart: temperature 20, 22, (gap), 24, 30 °C; humidity 50 .. 54.
        LoggerInfo &logger = windowRecords().logger;
        logger.DeviceType = 2;
        getDeviceAttributes(logger, false);
        logger.LoggerUnit = 'M';
        logger.SampleInterval = 60;
        const double t[5] = {20.0, 22.0, kNoValue, 24.0, 30.0};
        RecordStoreT &rs = windowRecords().RecordStore;
        for (int i = 0; i < 5; ++i) {
            rs.TimeCodes[i] = 1000 + 60 * static_cast<uint32_t>(i);
            rs.Series1[i] = t[i];
            rs.Series2[i] = 50.0 + i;
        }
        rs.RecordCount = 5;
        updateMonitorCharts();
    }
    void TearDown() override {
        if (statisticsWindow() > 0) UserClosePanel(statisticsWindow());
        UiTest::TearDown();
    }
    static std::string readout() {
        std::string text;
        GetCtrlAttribute(AppState.MainWindow, G, ATTR_CURSOR2_LABEL, text);
        return text;
    }
    static std::string dialogText() {
        std::string text;
        GetCtrlVal(statisticsWindow(), STATWINDOW_TEXT, text);
        return text;
    }
};

TEST_F(StatisticsView, CursorBReadoutShowsTheDifferencesBetweenTheCursors) {
    EXPECT_EQ(readout(), "");
    SetGraphCursor(AppState.MainWindow, G, 1, 1, 0);
    SetGraphCursor(AppState.MainWindow, G, 2, 4, 0);
    updateCursorLocation();
    // A at record 1 (22 °C, 51 %), B at record 4 (30 °C, 54 %): 3 minutes, 4 records; between
    // them 22, 24, 30 (the gap left out, mean 25.33) and 51, 52, 53, 54 (mean 52.5).
    const std::string text = readout();
    EXPECT_NE(text.find("A to B: +00:03:00  (4 Records)"), std::string::npos) << text;
    EXPECT_NE(text.find("Temperature: Δ 08.0  Min 22.0  Max 30.0  Mean 25.3 °C"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Humidity: Δ 3.0  Min 51.0  Max 54.0  Mean 52.5"), std::string::npos)
        << text;

    // B before A: a negative time; on the gap, no difference.
    SetGraphCursor(AppState.MainWindow, G, 1, 4, 0);
    SetGraphCursor(AppState.MainWindow, G, 2, 2, 0);
    updateCursorLocation();
    EXPECT_NE(readout().find("A to B: -00:02:00  (3 Records)"), std::string::npos) << readout();
    EXPECT_NE(readout().find("Temperature: Δ ---"), std::string::npos) << readout();

    // Without cursor B the readout goes.
    SetCtrlAttribute(AppState.MainWindow, G, ATTR_CURSOR2_VISIBLE, 0);
    updateCursorLocation();
    EXPECT_EQ(readout(), "");
}

TEST_F(StatisticsView, DialogFromTheViewMenuWithLimitsRangeAndCopy) {
    ASSERT_EQ(UserChooseMenuItem(AppState.MainMenuBar, MAINMENUBAR_VIEW_STATISTICS), 0);
    const int dialog = statisticsWindow();
    ASSERT_GT(dialog, 0);
    std::string title;
    GetPanelAttribute(dialog, ATTR_TITLE, title);
    EXPECT_EQ(title, "Statistics");

    // The hand-computed fixture: 4 values, mean 24, stddev sqrt(56 / 3), MKT 24.79 °C.
    std::string text = dialogText();
    EXPECT_NE(text.find("Records: 5"), std::string::npos) << text;
    EXPECT_NE(text.find("Temperature (°C)   4      20.00  30.00  24.00  4.320      24.79"),
              std::string::npos)
        << text;

    // A high limit for the temperature: 24 and 30 count a minute each.
    ASSERT_EQ(UserSelectIndex(dialog, STATWINDOW_SERIES, 0), 0);
    ASSERT_EQ(UserSetText(dialog, STATWINDOW_HIGHLIMIT, "23"), 0);
    text = dialogText();
    EXPECT_NE(text.find("24.79  0:02:00"), std::string::npos) << text;
    // Not a number: the limit in force stays.
    UserSetText(dialog, STATWINDOW_HIGHLIMIT, "warm");
    std::string high;
    GetCtrlVal(dialog, STATWINDOW_HIGHLIMIT, high);
    EXPECT_EQ(high, "23.00");

    // Between the cursors: records 1 .. 3 (22, gap, 24); 24 is the last, above for one interval.
    SetGraphCursor(AppState.MainWindow, G, 1, 3, 0);
    SetGraphCursor(AppState.MainWindow, G, 2, 1, 0);
    ASSERT_EQ(UserSetValue(dialog, STATWINDOW_BETWEENCURSORS, 1), 0);
    text = dialogText();
    EXPECT_NE(text.find("Records: 3"), std::string::npos) << text;
    EXPECT_NE(text.find("Temperature (°C)   2      22.00  24.00  23.00  1.414      23.05  0:01:00"),
              std::string::npos)
        << text;

    ASSERT_EQ(UserClick(dialog, STATWINDOW_COPYBUTTON), 0);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), text);
    ASSERT_EQ(UserClick(dialog, STATWINDOW_CLOSEBUTTON), 0);
    EXPECT_EQ(statisticsWindow(), 0);
}

// The plots of a kind on the main graph.
std::vector<GraphPlotInfo> plotsOf(GraphPlotKind kind) {
    std::vector<int> handles;
    GetGraphPlotHandles(AppState.MainWindow, G, handles);
    std::vector<GraphPlotInfo> out;
    for (int h : handles) {
        GraphPlotInfo p;
        GetGraphPlotInfo(AppState.MainWindow, G, h, p);
        if (p.kind == kind) out.push_back(p);
    }
    return out;
}

TEST_F(StatisticsView, LimitsSetOnceInLocalIniShowOnTheGraphAndInTheDialog) {
    home().write("local.ini", home().read("local.ini") + "\n[Limits]\nTemperature = 21..25\n");
    updateMonitorCharts();
    // A dashed line per limit on the temperature's own axis, across its records; the axis
    // reaches both.
    std::vector<GraphPlotInfo> lines = plotsOf(VAL_PLOT_LINE);
    ASSERT_EQ(lines.size(), 2u);
    const GraphPlotInfo series = plotsOf(VAL_PLOT_CURVE).front();
    for (const GraphPlotInfo &l : lines) {
        EXPECT_EQ(l.yAxis, series.yAxis);
        EXPECT_EQ(l.xAxis, series.xAxis);
        EXPECT_EQ(l.lineStyle, VAL_DASH);
        EXPECT_EQ(l.firstY, l.lastY);
        EXPECT_EQ(l.firstX, 0);
        EXPECT_EQ(l.lastX, 4);
    }
    EXPECT_EQ(lines[0].firstY, 21);
    EXPECT_EQ(lines[1].firstY, 25);
    AxisScaling mode;
    double lo = 0, hi = 0;
    GetAxisScalingMode(AppState.MainWindow, G, VAL_LEFT_YAXIS, true, mode, lo, hi);
    EXPECT_LT(lo, 20);
    EXPECT_GT(hi, 30);
    // The time beyond them shaded: 20 below (record 0 until 22 at record 1), 30 above, still
    // beyond at the last record (its interval).
    const std::vector<GraphPlotInfo> bands = plotsOf(VAL_PLOT_BAND);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].firstX, 0);
    EXPECT_EQ(bands[0].lastX, 1);
    EXPECT_EQ(bands[1].firstX, 4);
    EXPECT_EQ(bands[1].lastX, 5);

    // The dialog shows them; a limit edited there is saved and drawn.
    ASSERT_EQ(UserChooseMenuItem(AppState.MainMenuBar, MAINMENUBAR_VIEW_STATISTICS), 0);
    const int dialog = statisticsWindow();
    ASSERT_EQ(UserSelectIndex(dialog, STATWINDOW_SERIES, 0), 0);
    std::string high, low;
    GetCtrlVal(dialog, STATWINDOW_HIGHLIMIT, high);
    GetCtrlVal(dialog, STATWINDOW_LOWLIMIT, low);
    EXPECT_EQ(high, "25.00");
    EXPECT_EQ(low, "21.00");
    ASSERT_EQ(UserSetText(dialog, STATWINDOW_HIGHLIMIT, "23"), 0);
    EXPECT_NE(home().read("local.ini").find("[Limits]\nTemperature = 21..23\n"), std::string::npos)
        << home().read("local.ini");
    EXPECT_NE(home().read("local.ini").find("[General]"), std::string::npos);
    lines = plotsOf(VAL_PLOT_LINE);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].firstY, 23);
    // The humidity has none; one set there goes beside the temperature's.
    ASSERT_EQ(UserSelectIndex(dialog, STATWINDOW_SERIES, 1), 0);
    GetCtrlVal(dialog, STATWINDOW_HIGHLIMIT, high);
    EXPECT_EQ(high, "");
    ASSERT_EQ(UserSetText(dialog, STATWINDOW_HIGHLIMIT, "53.5"), 0);
    EXPECT_NE(home().read("local.ini").find("Temperature = 21..23\nHumidity = ..53.5\n"),
              std::string::npos);
    EXPECT_EQ(plotsOf(VAL_PLOT_LINE).size(), 3u);

    // View > Limits hides them and shows them again.
    ASSERT_EQ(UserChooseMenuItem(AppState.MainMenuBar, MAINMENUBAR_VIEW_LIMITS), 0);
    EXPECT_FALSE(graphLimitsShown());
    EXPECT_TRUE(plotsOf(VAL_PLOT_LINE).empty());
    EXPECT_TRUE(plotsOf(VAL_PLOT_BAND).empty());
    ASSERT_EQ(UserChooseMenuItem(AppState.MainMenuBar, MAINMENUBAR_VIEW_LIMITS), 0);
    EXPECT_TRUE(graphLimitsShown());
    EXPECT_EQ(plotsOf(VAL_PLOT_LINE).size(), 3u);
}

// A logger whose identifier a [Limits GLOB] section matches has its limits edited there: the
// dialog says so, starts from the default in force and keeps every other line of local.ini.
TEST_F(StatisticsView, TheDialogEditsTheLimitsOfTheLoggerShown) {
    const std::string before = home().read("local.ini");
    home().write("local.ini", before +
                                  "\n[Limits]\nTemperature = 15..25\n\n"
                                  "; the fridges\n[Limits FRIDGE*]\nHumidity = ..70\n\n"
                                  "[Ports]\n");
    copyCommandText(windowRecords().logger.LoggerIdentifier, "FRIDGE-3");
    ASSERT_EQ(UserChooseMenuItem(AppState.MainMenuBar, MAINMENUBAR_VIEW_STATISTICS), 0);
    const int dialog = statisticsWindow();
    auto shown = [dialog](int control) {
        std::string v;
        GetCtrlVal(dialog, control, v);
        return v;
    };
    ASSERT_EQ(UserSelectIndex(dialog, STATWINDOW_SERIES, 0), 0);
    EXPECT_EQ(shown(STATWINDOW_SECTION), fillIn(Txt("STAT22"), {"Limits FRIDGE*"}));
    EXPECT_EQ(shown(STATWINDOW_LOWLIMIT), "15.00");
    EXPECT_EQ(shown(STATWINDOW_HIGHLIMIT), "25.00");

    // The fridge's own range; 8 as a high limit while the low one is 15 is no range.
    ASSERT_EQ(UserSetText(dialog, STATWINDOW_HIGHLIMIT, "8"), 0);
    EXPECT_EQ(shown(STATWINDOW_HIGHLIMIT), "25.00");
    ASSERT_EQ(UserSetText(dialog, STATWINDOW_LOWLIMIT, "2"), 0);
    ASSERT_EQ(UserSetText(dialog, STATWINDOW_HIGHLIMIT, "8"), 0);
    const std::string fridge = before +
                               "\n[Limits]\nTemperature = 15..25\n\n"
                               "; the fridges\n[Limits FRIDGE*]\nHumidity = ..70\n"
                               "Temperature = 2..8\n\n[Ports]\n";
    EXPECT_EQ(home().read("local.ini"), fridge);
    // 20 .. 30 °C all lie above 8: the whole time, 4 minutes (the gap counts none).
    EXPECT_NE(dialogText().find("0:04:00"), std::string::npos) << dialogText();

    // Both emptied: the fridge's entry goes and the default is in force again.
    ASSERT_EQ(UserSetText(dialog, STATWINDOW_LOWLIMIT, ""), 0);
    ASSERT_EQ(UserSetText(dialog, STATWINDOW_HIGHLIMIT, ""), 0);
    EXPECT_EQ(home().read("local.ini").find("Temperature = 2"), std::string::npos);
    EXPECT_EQ(shown(STATWINDOW_HIGHLIMIT), "25.00");

    // A logger no section names: [Limits], every logger's.
    UserClosePanel(dialog);
    copyCommandText(windowRecords().logger.LoggerIdentifier, "ROOM-1");
    ASSERT_EQ(UserChooseMenuItem(AppState.MainMenuBar, MAINMENUBAR_VIEW_STATISTICS), 0);
    const int again = statisticsWindow();
    ASSERT_EQ(UserSelectIndex(again, STATWINDOW_SERIES, 1), 0);
    std::string section;
    GetCtrlVal(again, STATWINDOW_SECTION, section);
    EXPECT_EQ(section, fillIn(Txt("STAT22"), {"Limits"}));
    ASSERT_EQ(UserSetText(again, STATWINDOW_HIGHLIMIT, "60"), 0);
    EXPECT_NE(home().read("local.ini").find("[Limits]\nTemperature = 15..25\nHumidity = ..60\n"),
              std::string::npos)
        << home().read("local.ini");
}

}  // namespace
