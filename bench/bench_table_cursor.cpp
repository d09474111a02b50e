// The data table and the cursor readout offscreen with the table window shown: a refresh of the
// whole table (updateTableEntry) for 32,400 two-channel records (DeviceType 2, selection 0x03)
// and for 16,200 records with all four derived quantities (selection 0xF3, six series), and a
// cursor move with the table open (updateCursorLocation, then the repaint of both windows), and
// the opening of the time-range dialog with its two lists of 32,400 times.
// Prints medians and the resident memory. VRX_BENCH_SMOKE=1 uses 1,000 records, 3 runs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BenchUtil.h"
#include "SimClient.h"
#include "TestEnv.h"

#include "core/Commands.h"
#include "core/Vrx.h"
#include "devices/meter.h"
#include "locale/Local.h"
#include "platform/Ui.h"
#include "ui/Charts.h"
#include "ui/CursorReadout.h"
#include "ui/DataTable.h"
#include "ui/RangeCut.h"
#include "ui/panels/Panels.h"

using benchutil::median;
using benchutil::statusKb;
using loggersim::client::nowMs;

namespace {

void fill(int selection, int records) {
    LoggerInfo &logger = windowRecords().logger;
    logger.DeviceType = 2;
    getDeviceAttributes(logger, false);
    logger.DataSelection = selection;
    getFeatureNames(logger);
    RecordStoreT &rs = windowRecords().RecordStore;
    for (int i = 0; i < records; ++i) {
        rs.TimeCodes[i] = 450000000u + 60u * static_cast<uint32_t>(i);
        for (int k = 1; k <= 6; ++k)
            if (i < RecordStoreT::capacity(k)) rs.series(k)[i] = 20.0 + k + std::sin(i / 500.0);
    }
    rs.RecordCount = records;
}

void run(int selection, int records, int runs, bool smoke) {
    fill(selection, records);
    cDataTableCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0);
    updateMonitorCharts();
    ProcessSystemEvents();
    const long rssBefore = statusKb("VmRSS");

    std::vector<double> refresh, cursor;
    for (int r = 0; r < runs; ++r) {
        const double t0 = nowMs();
        updateTableEntry();
        refresh.push_back(nowMs() - t0);
        ProcessSystemEvents();
    }
    for (int r = 0; r < runs; ++r) {
        const double x = (r * 7919) % records;
        const double t0 = nowMs();
        SetGraphCursor(AppState.MainWindow, MAINWINDOW_MAINGRAPH, 1, x, 0.0);
        updateCursorLocation();
        ProcessSystemEvents();  // both windows repaint
        cursor.push_back(nowMs() - t0);
    }
    std::printf("bench_table_cursor: DeviceType 2, selection 0x%02X, %d records, %d runs%s\n",
                selection, records, runs, smoke ? " (smoke)" : "");
    std::printf(
        "  table refresh median %.2f ms (max %.2f); cursor move with the table open, "
        "repaint included, median %.2f ms (max %.2f)\n",
        median(refresh), *std::max_element(refresh.begin(), refresh.end()), median(cursor),
        *std::max_element(cursor.begin(), cursor.end()));
    std::printf("  resident memory: %.1f MB before, %.1f MB after (peak %.1f MB)\n",
                rssBefore / 1024.0, statusKb("VmRSS") / 1024.0, statusKb("VmHWM") / 1024.0);
}

// Opening the time-range dialog: the table's texts refreshed, both lists filled with every
// record's time, the dialog shown and painted.
void cutLists(int records, int runs) {
    fill(0x03, records);
    std::vector<double> open;
    for (int r = 0; r < runs; ++r) {
        const double t0 = nowMs();
        cSaveFileCutCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0);
        ProcessSystemEvents();
        open.push_back(nowMs() - t0);
        pSaveCutCallBack(AppState.CutWindow, EVENT_CLOSE, nullptr, 0, 0);
        ProcessSystemEvents();
    }
    std::printf(
        "  time-range dialog with both lists of %d records: open median %.2f ms (max %.2f)\n",
        records, median(open), *std::max_element(open.begin(), open.end()));
}

}  // namespace

int main() {
    const bool smoke = std::getenv("VRX_BENCH_SMOKE") != nullptr;
    const int runs = smoke ? 3 : 21;
    vrxtest::StartUi();
    vrxtest::TempHome home;

    AppState.MainWindow = LoadPanel(0, VRX_UIR, MAINWINDOW);
    AppState.TableWindow = LoadPanel(0, VRX_UIR, TABLEWINDOW);
    localInit();
    localized();
    localMainWindow();
    DisplayPanel(AppState.MainWindow);
    run(0x03, smoke ? 1000 : kMaxRecords, runs, smoke);
    cutLists(smoke ? 1000 : kMaxRecords, smoke ? 3 : 11);
    run(0xF3, smoke ? 1000 : kMaxRecordsHalf, runs, smoke);
    resetWindowState();
    return 0;
}
