// Real-time monitoring in the window against the simulator: started as the logger settings'
// OK starts it with start mode 2, readings arriving through the serial layer, stopped by the
// start button; the simulator's log shows the setup command with start field 2, then the stop.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "SimClient.h"
#include "TestEnv.h"
#include "core/Commands.h"
#include "core/Vrx.h"
#include "devices/LoggerCommand.h"
#include "files/DataFile.h"
#include "link/LoggerLink.h"
#include "locale/Local.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "ui/RealTime.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

using loggersim::client::SimProcess;
using Strings = std::vector<std::string>;

class RealTimeEndToEnd : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | WithTableWindow | TimerOff));
        linkInit();
    }
    void TearDown() override {
        UiTest::TearDown();
        sim_.stop();
    }
    void connect() {
        logFile_ = home().file("sim.log");
        ASSERT_TRUE(sim_.start({"--model", "KT102", "--link", home().file("logger"), "--interval",
                                "1", "--log", logFile_}));
        SetComPortMapping(1, sim_.linkPath());
        windowLink().port.PortNumber = 1;
        ASSERT_TRUE(windowLink().openComPort());
    }
    Strings logged() const {
        std::ifstream in(logFile_);
        Strings lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(line.find('\t') + 1));
        return lines;
    }
    static void tick() {
        timeTickCallBack(AppState.MainWindow, MAINWINDOW_TICKTIMER, EVENT_TIMER_TICK, nullptr, 0,
                         0);
    }

    SimProcess sim_;
    std::string logFile_;
};

TEST_F(RealTimeEndToEnd, StartModeTwoThenTheStartButtonStops) {
    ASSERT_NO_FATAL_FAILURE(connect());
    tick();
    LoggerLink &link = windowLink();
    ASSERT_TRUE(waitFor([&] { return (link.LinkFlags & Identified) != 0; }, 5000));
    tick();
    ASSERT_TRUE(waitFor([&] { return (link.LinkFlags & StatusKnown) != 0; }, 5000));

    // The logger settings' OK with start mode 2, one second, metric, every channel.
    SetupCommand setup;
    setup.points = 32000;
    setup.interval = 1;
    setup.unit = 'M';
    setup.start = 2;
    setup.startMode = 2;
    setup.selection = link.info().ChannelMask;
    link.StartModeChoice = 2;
    startRealTimeMonitoring(setup);
    tick();
    ASSERT_TRUE(waitFor([] { return windowRecords().RecordStore.RecordCount >= 3; }, 10000));
    std::string label;
    GetCtrlAttribute(AppState.MainWindow, MAINWINDOW_STARTBUTTON, ATTR_LABEL_TEXT, label);
    EXPECT_EQ(label, Txt("cmdStop"));

    cStartCallBack(AppState.MainWindow, MAINWINDOW_STARTBUTTON, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_FALSE(link.LinkFlags & RealTimeActive);
    tick();
    ASSERT_TRUE(waitFor([this] { return logged().size() >= 4; }, 5000));
    EXPECT_EQ(logged(), (Strings{"I", "M", "S 1 M 2 33 3", "Q"}));
    pump(300);  // a reading on its way when the stop left is answered, not stored

    const int records = windowRecords().RecordStore.RecordCount;
    std::string number;
    GetTableCellVal(AppState.TableWindow, TABLEWINDOW_DATATABLE, records, 1, number);
    EXPECT_EQ(number, std::to_string(records));
    const std::string file = home().file("live.csv");
    ASSERT_EQ(saveDataFile(windowRecords(), file.c_str()), DataFileOk);
    int rows = 0;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) rows += !line.empty() && line[0] != '#';
    EXPECT_EQ(rows, records);
}

}  // namespace
