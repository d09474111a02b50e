// A download interrupted by unplugging the logger, in the window's code against the simulator:
// the message line says how many values arrived, the records that did are drawn and count as
// unsaved (Exit asks), and the save writes them.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "SimClient.h"
#include "TestEnv.h"
#include "core/Commands.h"
#include "core/Vrx.h"
#include "files/DataFile.h"
#include "link/LoggerLink.h"
#include "locale/Catalogue.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

using loggersim::client::SimProcess;

// The window runs with its timer off, so the test itself decides when each command leaves, and the
// simulator plays the logger on COM1.
class InterruptedDownload : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | TimerOff));
        linkInit();
    }
    // The window goes down first, while the simulator still holds its end of the line, so stopping
    // the simulator is not met as a second unplugging.
    void TearDown() override {
        UiTest::TearDown();
        sim_.stop();
    }
    static void tick() {
        timeTickCallBack(AppState.MainWindow, MAINWINDOW_TICKTIMER, EVENT_TIMER_TICK, nullptr, 0,
                         0);
    }
    static std::string message() {
        std::string t;
        GetCtrlVal(AppState.MainWindow, MAINWINDOW_MESSAGELINE, t);
        return t;
    }
    SimProcess sim_;
};

TEST_F(InterruptedDownload, UnpluggedMidwayTheArrivedRecordsAreShownAndKept) {
    ASSERT_TRUE(sim_.start({"--model", "KT102", "--link", home().file("logger"), "--records", "400",
                            "--unplug-after-records", "150"}));
    // The other ports lead to a path that does not exist, so the search after the unplug cannot
    // come upon a real device of the machine.
    for (int n = 2; n <= kMaxComPorts; ++n) SetComPortMapping(n, home().file("none"));
    SetComPortMapping(1, sim_.linkPath());
    LoggerLink &link = windowLink();
    link.port.PortNumber = 1;
    ASSERT_TRUE(link.openComPort());
    InstallWinMsgCallback(AppState.MainWindow, WM_DEVICECHANGE_MSG, usbMsgCallback, 1001, nullptr,
                          nullptr);
    user().setStrict(false);  // the search after the unplug finds nothing and says so
    // One tick asks for the identity and the next for the status, so the second has to wait until
    // the first is answered.
    tick();
    ASSERT_TRUE(waitFor([&] { return (link.LinkFlags & Identified) != 0; }, 5000));
    tick();
    ASSERT_TRUE(waitFor([&] { return (link.LinkFlags & StatusKnown) != 0; }, 5000));
    // Points are counted in values: 400 records of 2 values make 800.
    ASSERT_EQ(link.info().LoggedPoints, 800);

    link.startDownload();
    tick();
    ASSERT_TRUE(waitFor([&] { return !link.downloadRunning(); }, 15000));
    const int records = windowRecords().RecordStore.RecordCount;
    // The exact count depends on what was still under way at the unplug, so only its bounds are
    // fixed.
    EXPECT_GE(records, 150);
    EXPECT_LT(records, 400);
    // With 150 records, for example, the line would say 300 of 800.
    EXPECT_EQ(message(), "Download interrupted: " + std::to_string(2 * records) +
                             " of 800 values. Save them before the next download.");
    int plots = 0;
    GetNumGraphPlots(AppState.MainWindow, MAINWINDOW_MAINGRAPH, plots);
    EXPECT_GT(plots, 0);
    EXPECT_NE(link.LinkFlags & DownloadUnsaved, 0);

    const std::string file = home().file("partial.csv");
    ASSERT_EQ(saveDataFile(windowRecords(), file.c_str()), DataFileOk);
    std::ifstream in(file);
    int rows = 0;
    // Each line that is neither empty nor starts with # adds 1, which leaves one row per record.
    for (std::string line; std::getline(in, line);) rows += !line.empty() && line[0] != '#';
    EXPECT_EQ(rows, records);
}

}  // namespace
