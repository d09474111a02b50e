// Real-time monitoring in the main window, fed "v" replies through the reply parser: pages of
// the graph and the table, the reading counter, value displays, the table row, the end check and
// its stop, a reading after the end, and a record set that is already full.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FakeLine.h"
#include "TestEnv.h"

#include "core/Commands.h"
#include "core/Vrx.h"
#include "devices/meter.h"
#include "locale/Local.h"
#include "measure/RecordStore.h"
#include "platform/Ui.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

using Strings = std::vector<std::string>;

class RealTime : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | WithTableWindow | TimerOff));
        windowLink().setTransport(&line_);
    }

    // Monitoring as the logger settings dialog starts it, for `kiloPoints` thousand points.
    static void start(int type, int kiloPoints, char unit = 'M') {
        LoggerLink &link = windowLink();
        LoggerInfo &logger = link.info();
        logger.DeviceType = static_cast<int8_t>(type);
        getDeviceAttributes(logger, false);
        logger.DataSelection = logger.ChannelMask;
        logger.LoggerUnit = unit;
        link.SetupKiloPoints = kiloPoints + 1;
        link.LinkFlags |= RealTimeActive;
        windowRecords().clear();
        followLogger(link);
    }
    static void reading(const std::string &values) { windowLink().eiPaser("v " + values); }

    static std::string text(int control) {
        std::string t;
        GetCtrlVal(AppState.MainWindow, control, t);
        return t;
    }
    static std::string cell(int row, int column) {
        std::string t;
        GetTableCellVal(AppState.TableWindow, TABLEWINDOW_DATATABLE, row, column, t);
        return t;
    }
    static int rows() {
        int n = -1;
        GetNumTableRows(AppState.TableWindow, TABLEWINDOW_DATATABLE, n);
        return n;
    }
    // The graph's plots as "x,y" ("~" marks an invisible point, "R" the top/right axes).
    static Strings plots() {
        std::vector<int> handles;
        GetGraphPlotHandles(AppState.MainWindow, MAINWINDOW_MAINGRAPH, handles);
        Strings out;
        for (int h : handles) {
            GraphPlotInfo p;
            GetGraphPlotInfo(AppState.MainWindow, MAINWINDOW_MAINGRAPH, h, p);
            char line[64];
            std::snprintf(line, sizeof line, "%s%s%g,%g", p.colour == VAL_TRANSPARENT ? "~" : "",
                          p.yAxis == VAL_RIGHT_YAXIS ? "R" : "", p.firstX, p.firstY);
            out.emplace_back(line);
        }
        return out;
    }

    vrxtest::FakeLine line_;
};

TEST_F(RealTime, FirstReadingStartsThePageAndFillsRowOne) {
    PlotPoint(AppState.MainWindow, MAINWINDOW_MAINGRAPH, 5, 5, 0);  // from before monitoring
    start(2, 2);
    reading("215 556");
    // Range points around temperature 21.5 and humidity 55.6, then the reading at X 1.
    EXPECT_EQ(plots(),
              (Strings{"~0,12.5", "~1000,32.5", "~R0,44.6", "~R1000,64.6", "1,21.5", "R1,55.6"}));
    EXPECT_EQ(rows(), 1000);
    EXPECT_EQ(cell(1, 1), "1");
    EXPECT_EQ(cell(1, 4), "21.5");
    EXPECT_EQ(cell(1, 5), "55.6");
    EXPECT_EQ(cell(2, 1), "");
    EXPECT_EQ(text(MAINWINDOW_CHANNELVALUE1), "21.5");
    EXPECT_EQ(text(MAINWINDOW_CHANNELVALUE2), "55.6");
    const std::string names = std::string(windowRecords().logger.ChannelName[0]) + " " +
                              windowRecords().logger.ChannelName[1] + " ";
    EXPECT_EQ(text(MAINWINDOW_MESSAGELINE), "   1 (" + names + ")  " + Txt("Records") + ".");
    int live = 0;
    GetCtrlVal(AppState.MainWindow, MAINWINDOW_LIVEINDICATOR, live);
    EXPECT_EQ(live, 1);
}

TEST_F(RealTime, Reading1001StartsTheSecondPage) {
    start(2, 10);
    for (int i = 0; i < 1001; ++i) reading("200 500");
    EXPECT_EQ(rows(), 2000);
    EXPECT_EQ(cell(1001, 1), "1001");
    const Strings p = plots();
    // Page 2's range points after the 1000 readings of page 1 (two points each).
    ASSERT_EQ(p.size(), 4u + 2000u + 4u + 2u);
    EXPECT_EQ(Strings(p.begin() + 2004, p.begin() + 2008),
              (Strings{"~0,11", "~2000,31", "~R0,39", "~R2000,59"}));
}

// Opening the table refreshes it to the readings present; every later reading still gets its
// row, on this page and the next.
TEST_F(RealTime, ReadingsAfterTheTableIsOpenedKeepTheirRows) {
    start(2, 10);
    auto temperature = [](int i) { return 100 + i % 300; };  // tenths of a degree
    auto feed = [&](int from, int to) {
        for (int i = from; i <= to; ++i) reading(std::to_string(temperature(i)) + " 500");
    };
    feed(1, 1500);
    cDataTableCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(rows(), 1500);
    feed(1501, 2100);
    EXPECT_EQ(rows(), 3000);
    for (int row : {1, 1500, 1501, 1777, 2000, 2001, 2100}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(row, 1), std::to_string(row));
        char value[16];
        std::snprintf(value, sizeof value, "%.1f", temperature(row) / 10.0);
        EXPECT_EQ(cell(row, 4), value);
        EXPECT_EQ(cell(row, 5), "50.0");
    }
    EXPECT_EQ(cell(2101, 1), "");
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 2100);
}

TEST_F(RealTime, EndCheckStopsAfterTheProgrammedPointsAndALaterReadingGetsStop) {
    start(2, 3);  // 2,500 points round up to 3,000 values: 1,500 readings
    for (int i = 0; i < 1499; ++i) reading("200 500");
    EXPECT_TRUE(windowLink().LinkFlags & RealTimeActive);
    reading("200 500");
    EXPECT_FALSE(windowLink().LinkFlags & RealTimeActive);
    EXPECT_TRUE(windowLink().queued<StopCommand>());
    EXPECT_FALSE(windowLink().queued<DownloadCommand>());
    std::string label;
    GetCtrlAttribute(AppState.MainWindow, MAINWINDOW_STARTBUTTON, ATTR_LABEL_TEXT, label);
    EXPECT_EQ(label, Txt("CMDStart"));
    int visible = 1;
    GetCtrlAttribute(AppState.MainWindow, MAINWINDOW_LIVEINDICATOR, ATTR_VISIBLE, visible);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 1500);

    line_.sent.clear();
    reading("200 500");
    EXPECT_EQ(line_.sent, (Strings{"Q\r"}));
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 1500);
}

TEST_F(RealTime, ValueDisplaysInTheModelsFormats) {
    // Tenths plus the conversion's 0.00001: 1234.40001, -100.09999, -99.89999. Values of 1000
    // or more and of -100 or less lose their decimals.
    start(13, 2);
    reading("12344 -1001 -999");
    EXPECT_EQ(text(MAINWINDOW_CHANNELVALUE1), "1234");
    EXPECT_EQ(text(MAINWINDOW_CHANNELVALUE2), "-100");
    EXPECT_EQ(text(MAINWINDOW_CHANNELVALUE3), "-99.9");
    // The whole-number unit of the air velocity channel.
    for (const int unit : {0x1000, 0x0100}) {
        start(21, 2);
        windowLink().info().DataSelection |= unit;
        followLogger(windowLink());
        reading("215 556 126");
        const std::string shown = text(MAINWINDOW_CHANNELVALUE3);
        EXPECT_EQ(shown.find('.') == std::string::npos, unit == 0x1000) << shown;
    }
}

TEST_F(RealTime, ACompleteRecordSetTakesNoMoreReadingsAndEndsMonitoring) {
    start(2, 31);
    windowRecords().RecordStore.RecordCount = kMaxRecords;  // a full file was opened meanwhile
    windowRecords().RecordStore.ValueCount = 2 * kMaxRecords;
    reading("200 500");
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, kMaxRecords);
    EXPECT_FALSE(windowLink().LinkFlags & RealTimeActive);
    EXPECT_TRUE(windowLink().queued<StopCommand>());
}

}  // namespace
