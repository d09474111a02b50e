// The data table window and the cursor readout, read back from the offscreen panels: visible
// columns, titles, precisions and cells per model family; the empty record set; cells of an
// earlier record set; closing the window; the value displays under the graph cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestEnv.h"

#include "core/Commands.h"
#include "core/Vrx.h"
#include "devices/meter.h"
#include "locale/Local.h"
#include "measure/RecordStore.h"
#include "platform/Ui.h"
#include "ui/Charts.h"
#include "ui/CursorReadout.h"
#include "ui/DataTable.h"
#include "ui/panels/Panels.h"

namespace {

using Strings = std::vector<std::string>;
constexpr int kTable = TABLEWINDOW_DATATABLE;

class TableAndCursor : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | WithTableWindow | TimerOff));
        GeneralSettings.DateOrder = DateOrderYearFirst;
    }

    // n records of a model; series k of record i holds k + 0.25 i, time codes a minute apart
    // from 2010-01-01 00:00:00.
    static void records(int type, int selection, int n) {
        LoggerInfo &logger = windowRecords().logger;
        logger.DeviceType = static_cast<int8_t>(type);
        getDeviceAttributes(logger, false);
        logger.DataSelection = selection;  // as a status reply sets it, after the model
        RecordStoreT &rs = windowRecords().RecordStore;
        for (int i = 0; i < n; ++i) {
            rs.TimeCodes[i] = 60u * static_cast<uint32_t>(i);
            for (int k = 1; k <= 6; ++k)
                if (i < RecordStoreT::capacity(k)) rs.series(k)[i] = k + 0.25 * i;
        }
        rs.RecordCount = n;
    }
    static void openTable() { cDataTableCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0); }
    // A table window as start-up loads it: column formats of an earlier model are gone.
    static void freshTableWindow() {
        DiscardPanel(AppState.TableWindow);
        AppState.TableWindow = LoadPanel(0, VRX_UIR, TABLEWINDOW);
        ASSERT_GT(AppState.TableWindow, 0);
    }

    static int rows() {
        int n = -1;
        GetNumTableRows(AppState.TableWindow, kTable, n);
        return n;
    }
    static int visibleColumns() {
        int count = 0;
        for (int c = 1; c <= TABLEWINDOW_COLUMNS; ++c) {
            int visible = 0;
            GetTableColumnAttribute(AppState.TableWindow, kTable, c, ATTR_COLUMN_VISIBLE, visible);
            count += visible != 0;
        }
        return count;
    }
    static std::string title(int column) {
        std::string t;
        GetTableColumnAttribute(AppState.TableWindow, kTable, column, ATTR_COLUMN_LABEL, t);
        return t;
    }
    // Cells of columns 4 .. 9 of a row, as shown.
    static Strings values(int row) {
        Strings out;
        for (int c = 4; c <= TABLEWINDOW_COLUMNS; ++c) {
            std::string t;
            GetTableCellVal(AppState.TableWindow, kTable, row, c, t);
            out.push_back(t);
        }
        return out;
    }
    static std::string display(int control) {
        std::string t;
        GetCtrlVal(AppState.MainWindow, control, t);
        return t;
    }
    static Strings displays() {
        Strings out;
        for (int k = 1; k <= 6; ++k) out.push_back(display(MAINWINDOW_CHANNELVALUE[k]));
        return out;
    }
    // The graph drawn for the record set, the cursor put on record x and read.
    static void readCursorAt(double x) {
        updateMonitorCharts();
        SetGraphCursor(AppState.MainWindow, MAINWINDOW_MAINGRAPH, 1, x, 0.0);
        updateCursorLocation();
    }
};

// ---- The table per model family -------------------------------------------------------------

TEST_F(TableAndCursor, ColumnsTitlesAndCellsPerModelFamily) {
    struct Case {
        int type, selection;
        int columns;       // visible
        Strings titles;    // of columns 4 .. 9 that the case pins ("*": not pinned)
        Strings firstRow;  // cells of columns 4 .. 9 of record 1
    };
    const std::string f1 = Txt("Feature-1"), f2 = Txt("Feature-2"), f3 = Txt("Feature-3");
    const Case cases[] = {
        // Two channels, derived 1 and 3 packed into columns 6 and 7 from series 3 and 5.
        {2, 0x53, 7, {"*", "*", f1, f3, "*", "*"}, {"1.0", "2.0", "3.0", "5.0", "", ""}},
        // Three channels, channel 3 not logged: the derived values stay under their titles in
        // columns 7, 8, 9 (series 4, 5, 6); column 6 is empty.
        {8, 0x73, 9, {"*", "*", "*", f1, f2, f3}, {"1.0", "2.0", "", "4.0", "5.0", "6.0"}},
        // Five channels; column 6 padded to three digits, series 5 shown x 1000.
        {7, 0x1F, 8, {"*", "*", "*", "*", "*", "*"}, {"1.00", "2.0", "003.0", "4.0", "5000.0", ""}},
        // Columns 4 to 6 without decimals or padding.
        {20, 0x07, 6, {"*", "*", "*", "*", "*", "*"}, {"1", "2", "3", "", "", ""}},
        // Series 4 in column 7 with its own title and two decimals, four digits.
        {17,
         0x17,
         7,
         {"*", "*", Txt("Sensor-11-M"), Txt("Feature-12"), "*", "*"},
         {"1.0", "2.0", "0003.00", "0004.00", "", ""}},
        // A selection outside the four listed still sizes the table by its bits.
        {17, 0x13, 7, {"*", "*", "*", "*", "*", "*"}, {"1.0", "2.0", "", "0004.00", "", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("DeviceType " + std::to_string(c.type) + " selection " +
                     std::to_string(c.selection));
        ASSERT_NO_FATAL_FAILURE(freshTableWindow());
        records(c.type, c.selection, 3);
        openTable();
        EXPECT_EQ(rows(), 3);
        EXPECT_EQ(visibleColumns(), c.columns);
        for (int col = 4; col <= 9; ++col) {
            if (c.titles[col - 4] != "*") {
                EXPECT_EQ(title(col), c.titles[col - 4]) << col;
            }
        }
        EXPECT_EQ(values(1), c.firstRow);
    }
}

TEST_F(TableAndCursor, AirVelocityColumnNamesItsUnitAndDropsDecimalsForTheWholeNumberUnit) {
    records(21, 0x1007, 2);
    openTable();
    EXPECT_EQ(title(6), std::string(windowRecords().logger.ChannelName[2]) + "(" +
                            std::string(Txt("Feature-10")) + ")");
    EXPECT_EQ(values(1)[2], "003");  // no decimals, column 6 padded to three digits
    records(21, 0x0207, 2);
    openTable();
    EXPECT_EQ(title(6), std::string(windowRecords().logger.ChannelName[2]) + "(" +
                            std::string(Txt("Feature-7")) + ")");
    EXPECT_EQ(values(1)[2], "003.0");
}

TEST_F(TableAndCursor, EveryRecordIsARowWithItsDateAndTime) {
    records(2, 0x03, 1500);
    openTable();
    ASSERT_EQ(rows(), 1500);
    std::string number, date, time;
    GetTableCellVal(AppState.TableWindow, kTable, 1500, 1, number);
    GetTableCellVal(AppState.TableWindow, kTable, 1500, 2, date);
    GetTableCellVal(AppState.TableWindow, kTable, 1500, 3, time);
    EXPECT_EQ(number, "1500");
    EXPECT_EQ(date, "2010-01-02");  // 1499 minutes after the first record
    EXPECT_EQ(time, "00:59:00");
    EXPECT_STREQ(tableDateText(1499), "2010-01-02");
    EXPECT_STREQ(tableTimeText(0), "00:00:00");
    EXPECT_STREQ(tableTimeText(1500), "");
}

TEST_F(TableAndCursor, AnEmptyRecordSetShowsAnEmptyTableAndKeepsItsCount) {
    records(2, 0x03, 5);
    openTable();
    ASSERT_EQ(rows(), 5);
    windowRecords().RecordStore.RecordCount = 0;
    updateTableEntry();
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 0);
}

TEST_F(TableAndCursor, CellsOfAnEarlierRecordSetDoNotStay) {
    records(2, 0xF3, 4);
    openTable();
    ASSERT_EQ(values(1), (Strings{"1.0", "2.0", "3.0", "4.0", "5.0", "6.0"}));
    records(12, 0x03, 2);
    openTable();
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(values(1), (Strings{"1.0", "2.0", "", "", "", ""}));
}

TEST_F(TableAndCursor, CursorRefreshesKeepExactlyOneRowPerRecord) {
    records(2, 0x03, 40);
    openTable();
    for (int x = 0; x < 5; ++x) readCursorAt(x * 7);
    EXPECT_EQ(rows(), 40);
}

TEST_F(TableAndCursor, ClosingTheWindowStopsTheRefreshes) {
    records(2, 0x03, 6);
    openTable();
    pTableCallBack(AppState.TableWindow, EVENT_CLOSE, nullptr, 0, 0);
    EXPECT_FALSE(AppState.TableWindowOpen);
    records(2, 0x03, 9);
    readCursorAt(1);
    EXPECT_EQ(rows(), 6);

    openTable();
    EXPECT_EQ(rows(), 9);
    cTableExitCallBack(AppState.TableWindow, TABLEWINDOW_EXITBUTTON, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_FALSE(AppState.TableWindowOpen);
    int visible = 1;
    GetPanelAttribute(AppState.TableWindow, ATTR_PANEL_VISIBLE, visible);
    EXPECT_EQ(visible, 0);
}

TEST_F(TableAndCursor, WindowTextsFromTheLanguageFile) {
    records(9, 0x03, 1);
    openTable();
    EXPECT_EQ(title(4), std::string(Txt("Sensor-1")) + "1");
    EXPECT_EQ(title(5), std::string(Txt("Sensor-1")) + "2");

    std::string language = home().read("Language.ini");
    const size_t section = language.find("[TableWindow]");
    ASSERT_NE(section, std::string::npos);
    language.replace(section, 13, "[NoTableHere]");
    home().write("Language.ini", language);
    for (int open = 0; open < 2; ++open) openTable();
    ASSERT_EQ(user().popups.size(), 2u);
    EXPECT_EQ(user().popups[1].text, "ERROR 620: Error reading [TableWindows] items !");
}

// ---- The cursor readout ---------------------------------------------------------------------

TEST_F(TableAndCursor, ValuesUnderTheCursorInTheirModelsFormats) {
    struct Case {
        int type, selection;
        double s1, s2, s3, s5;
        Strings shown;  // ChannelValue1 .. 6 (" ": blank after the redraw)
    };
    const Case cases[] = {
        {7, 0x1F, 1.5, 2.5, 3.5, 0.0123, {"1.50", "2.5", "03.5", "4.0", "0012", " "}},
        {13, 0x07, 1234.0, -150.0, 12.34, 0, {"1234", "-150", "12.3", " ", " ", " "}},
        {13, 0x07, 12.34, 5.0, 999.9, 0, {"12.3", "05.0", "999.9", " ", " ", " "}},
        {21, 0x1007, 1.0, 2.0, 12.6, 0, {"1.0", "2.0", "13", " ", " ", " "}},
        {21, 0x0107, 1.0, 2.0, 12.6, 0, {"1.0", "2.0", "12.6", " ", " ", " "}},
        // Derived quantities 1 and 4 of a two-channel model: displays 3 and 6.
        {2, 0x93, 1.0, 2.0, 3.0, 5.0, {"01.0", "2.0", "03.0", " ", " ", "04.0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("DeviceType " + std::to_string(c.type));
        records(c.type, c.selection, 3);
        RecordStoreT &rs = windowRecords().RecordStore;
        rs.Series1[0] = c.s1;
        rs.Series2[0] = c.s2;
        rs.Series3[0] = c.s3;
        rs.Series4[0] = 4.0;
        rs.Series5[0] = c.s5;
        rs.Series6[0] = 4.0;
        readCursorAt(0);
        EXPECT_EQ(displays(), c.shown);
    }
}

TEST_F(TableAndCursor, CursorShowsTheRecordsDateAndTime) {
    records(2, 0x03, 10);
    readCursorAt(3);
    EXPECT_EQ(AppState.CursorIndex, 3);
    EXPECT_EQ(display(MAINWINDOW_READINGDATE), "2010-01-01");
    EXPECT_EQ(display(MAINWINDOW_READINGTIME), "00:03:00");
    EXPECT_EQ(display(MAINWINDOW_CHANNELVALUE1), "01.8");
}

TEST_F(TableAndCursor, CursorBeyondTheRecordsReadsTheLastAndNoRecordsLeaveTheDisplaysBlank) {
    records(2, 0x03, 4);
    updateMonitorCharts();
    windowRecords().RecordStore.RecordCount = 2;  // the graph still shows four records
    SetGraphCursor(AppState.MainWindow, MAINWINDOW_MAINGRAPH, 1, 3.0, 0.0);
    updateCursorLocation();
    EXPECT_EQ(AppState.CursorIndex, 1);
    EXPECT_EQ(display(MAINWINDOW_READINGTIME), "00:01:00");

    windowRecords().RecordStore.RecordCount = 0;
    clrCursorLocation();
    updateCursorLocation();
    EXPECT_EQ(displays(), (Strings{" ", " ", " ", " ", " ", " "}));
}

TEST_F(TableAndCursor, NothingIsReadWhileRealTimeMonitoringRuns) {
    records(2, 0x03, 4);
    readCursorAt(0);
    const Strings before = displays();
    windowLink().LinkFlags |= RealTimeActive;
    SetGraphCursor(AppState.MainWindow, MAINWINDOW_MAINGRAPH, 1, 2.0, 0.0);
    updateCursorLocation();
    EXPECT_EQ(displays(), before);
    EXPECT_EQ(AppState.CursorIndex, 0);
    windowLink().LinkFlags &= static_cast<uint8_t>(~RealTimeActive);
}

}  // namespace
