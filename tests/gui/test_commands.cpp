// The main window's commands on the offscreen window, driven as the user drives them: start
// (download, or stop of real-time monitoring), the download road from the button to the
// complete record set, the confirmations before quitting and before replacing unsaved readings,
// the end button, the identifier title, the colour selectors, the data table and the menu.
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TestEnv.h"

#include "core/Commands.h"
#include "core/Startup.h"
#include "core/Vrx.h"
#include "devices/meter.h"
#include "link/Command.h"
#include "link/Link.h"
#include "link/Serial.h"
#include "locale/Local.h"
#include "measure/RecordStore.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "platform/UiInput.h"
#include "ui/panels/Panels.h"

namespace {

using Strings = std::vector<std::string>;

Strings sent;
int recordSent(const char *command) {
    sent.emplace_back(command);
    return static_cast<int>(std::strlen(command));
}

// True when the program has asked the event loop to end. Runs the loop briefly: a quit asked
// for earlier returns at once, otherwise a timer ends the loop with a code of its own.
bool quitRequested() {
    constexpr int kNotQuit = 4711;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [] { QuitUserInterface(kNotQuit); });
    timer.start(50);
    const int code = RunUserInterface();
    timer.stop();
    return code != kNotQuit;
}

class Commands : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | TimerOff | WithTableWindow));
        w_ = AppState.MainWindow;
        ASSERT_STRNE(Txt("WARN4"), "");
        useSampleBuffer();
        getDeviceAttributes();
        getDisplayControlSetting();
        sent.clear();
        setCommandSink(recordSent);
        ASSERT_FALSE(quitRequested());
    }
    void TearDown() override {
        UiTest::TearDown();  // closes COM1 before the pseudo-terminal goes
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }

    std::string text(int control) const {
        std::string v;
        GetCtrlVal(w_, control, v);
        return v;
    }
    std::string message() const { return text(MAINWINDOW_MESSAGELINE); }
    int plotCount() const {
        int n = -1;
        GetNumGraphPlots(w_, MAINWINDOW_MAINGRAPH, n);
        return n;
    }
    // One tick of the main window's timer; returns what went to the logger.
    Strings tick() {
        sent.clear();
        timeTickCallBack(w_, MAINWINDOW_TICKTIMER, EVENT_TIMER_TICK, nullptr, 0, 0);
        return sent;
    }
    static void receive(const char *line) {
        std::snprintf(AppState.ReceiveLine, sizeof AppState.ReceiveLine, "%s", line);
        analysisComPortData();
    }
    // A record set of n two-channel records, as a finished download leaves it.
    static void downloaded(int n) {
        AppState.DeviceType = 2;
        AppState.DataSelection = 0x03;
        AppState.LoggedPoints = 2 * n;
        for (int i = 0; i < n; ++i) {
            AppState.RawChannelValues[0] = 200 + i;
            AppState.RawChannelValues[1] = 500;
            updatePoint();
        }
    }
    // COM1 on a pseudo-terminal that answers nothing.
    void attachPort() {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        SetComPortMapping(1, ttyname(slave_));
    }
    void realTimeRunning() {
        AppState.LinkFlags = Identified | StatusKnown | RealTimeActive;
        SetCtrlAttribute(w_, MAINWINDOW_STARTBUTTON, ATTR_LABEL_TEXT, Txt("cmdStop"));
        SetCtrlAttribute(w_, MAINWINDOW_LIVEINDICATOR, ATTR_VISIBLE, 1);
    }

    int w_ = 0;
    int master_ = -1, slave_ = -1;
};

TEST_F(Commands, ADownloadThatStopsEarlyIsAnnouncedDrawnAndKept) {
    setDownloadStallLimit(50);
    AppState.LinkFlags = Identified | StatusKnown;
    receive("m 10 60 C 0000 003C 3");  // 10 values announced
    UserClick(w_, MAINWINDOW_STARTBUTTON);
    EXPECT_EQ(tick(), Strings{"D\r"});
    receive("d 251 601");
    receive("d 252 602");
    tick();  // records are coming: no announcement yet
    EXPECT_EQ(message(), ">>> 4/2");
    pump(80);
    AppState.TickCounter = 8;  // not the tick of the unsaved-records reminder
    tick();
    setDownloadStallLimit(10000);
    EXPECT_EQ(message(),
              "Download interrupted: 4 of 10 values. Save them before the next download.");
    EXPECT_GT(plotCount(), 0);
    EXPECT_NE(AppState.LinkFlags & DownloadUnsaved, 0);
    // Exit asks about them.
    user().no();
    UserClick(w_, MAINWINDOW_EXITBUTTON);
    EXPECT_EQ(user().count("confirm"), 1u);
    EXPECT_FALSE(quitRequested());
    // A record that still arrives is stored as usual.
    receive("d 253 603");
    EXPECT_EQ(AppState.RecordStore.RecordCount, 3);

    // A download that completes is never announced as interrupted.
    setDownloadStallLimit(50);
    receive("m 4 60 C 0000 003C 3");
    startDownload();
    EXPECT_EQ(tick(), Strings{"D\r"});
    receive("d 251 601");
    receive("d 252 602");
    EXPECT_EQ(message(), Txt("MSG3"));
    pump(80);
    AppState.TickCounter = 8;
    tick();
    setDownloadStallLimit(10000);
    EXPECT_EQ(message(), Txt("MSG3"));
}

TEST_F(Commands, StartDuringRealTimeMonitoringStopsIt) {
    realTimeRunning();
    downloaded(3);  // readings so far
    AppState.PendingCommands.PendingDownload = true;
    ASSERT_EQ(UserClick(w_, MAINWINDOW_STARTBUTTON), 0);

    std::string label;
    GetCtrlAttribute(w_, MAINWINDOW_STARTBUTTON, ATTR_LABEL_TEXT, label);
    EXPECT_EQ(label, Txt("CMDStart"));
    int visible = -1;
    GetCtrlAttribute(w_, MAINWINDOW_LIVEINDICATOR, ATTR_VISIBLE, visible);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(AppState.LinkFlags & (RealTimeActive | RealTimeUnsaved), RealTimeUnsaved);
    EXPECT_FALSE(AppState.PendingCommands.PendingDownload);
    EXPECT_EQ(message(), Txt("MSG3"));
    EXPECT_EQ(AppState.RecordStore.RecordCount, 3);  // the readings stay
    EXPECT_TRUE(user().popups.empty());
    EXPECT_EQ(tick(), Strings{"Q\r"});
    EXPECT_EQ(tick(), Strings{});

    // The readings are unsaved now: quitting asks.
    user().no();
    UserClick(w_, MAINWINDOW_EXITBUTTON);
    ASSERT_EQ(user().count("confirm"), 1u);
    EXPECT_EQ(user().last("confirm")->title, Txt("WARN3"));
    EXPECT_EQ(user().last("confirm")->text, Txt("MSG17"));
    EXPECT_FALSE(quitRequested());
}

TEST_F(Commands, QuittingAsksOnlyForUnsavedDataWhicheverWayItIsAsked) {
    enum How { ExitButton, CloseBox, MenuExit };
    struct {
        const char *what;
        uint8_t flags;
        How how;
        bool asks;
    } cases[] = {
        {"download unsaved, exit button", DownloadUnsaved, ExitButton, true},
        {"download unsaved, close box", DownloadUnsaved, CloseBox, true},
        {"download unsaved, menu (Ctrl+Q)", DownloadUnsaved, MenuExit, true},
        {"nothing unsaved, menu", Identified, MenuExit, false},
        {"readings unsaved, close box", RealTimeUnsaved, CloseBox, true},
        {"readings unsaved while monitoring", RealTimeUnsaved | RealTimeActive, ExitButton, true},
        {"download flag while monitoring", DownloadUnsaved | RealTimeActive, ExitButton, false},
        {"nothing unsaved", Identified | StatusKnown, ExitButton, false},
    };
    auto act = [this](How how) {
        switch (how) {
            case ExitButton:
                UserClick(w_, MAINWINDOW_EXITBUTTON);
                break;
            case CloseBox:
                UserClosePanel(w_);
                break;
            case MenuExit:
                UserChooseMenuItem(AppState.MainMenuBar, MAINMENUBAR_FILE_EXIT);
                break;
        }
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        user().clear();
        AppState.LinkFlags = c.flags;
        AppState.CommSetWindow = LoadPanel(0, VRX_UIR, COMMSETWINDOW);
        AppState.LoggerSetWindow = LoadPanel(0, VRX_UIR, LOGGERSETWINDOW);
        if (c.asks) {
            // Refused: nothing changes.
            user().no();
            act(c.how);
            EXPECT_EQ(user().count("confirm"), 1u);
            EXPECT_FALSE(quitRequested());
            EXPECT_TRUE(PanelExists(AppState.CommSetWindow));
            EXPECT_TRUE(PanelExists(AppState.LoggerSetWindow));
            user().yes();
        }
        act(c.how);
        EXPECT_EQ(user().count("confirm"), c.asks ? 2u : 0u);
        EXPECT_TRUE(quitRequested());
        EXPECT_FALSE(PanelExists(AppState.CommSetWindow));
        EXPECT_FALSE(PanelExists(AppState.LoggerSetWindow));
        EXPECT_TRUE(PanelExists(w_));  // start-up's last step discards it
    }
}

TEST_F(Commands, DownloadAfterUnsavedReadingsAsksFirst) {
    downloaded(4);
    AppState.LinkFlags = Identified | StatusKnown | RealTimeUnsaved;
    SetCtrlVal(w_, MAINWINDOW_MESSAGELINE, "before");

    user().no();
    UserClick(w_, MAINWINDOW_STARTBUTTON);
    ASSERT_EQ(user().count("confirm"), 1u);
    EXPECT_EQ(user().last("confirm")->title, Txt("WARN3"));
    EXPECT_EQ(user().last("confirm")->text, Txt("ERROR3"));
    EXPECT_EQ(AppState.RecordStore.RecordCount, 4);
    EXPECT_FALSE(AppState.PendingCommands.PendingDownload);
    EXPECT_NE(AppState.LinkFlags & RealTimeUnsaved, 0);
    EXPECT_EQ(message(), "before");
    EXPECT_EQ(tick(), Strings{});

    user().yes();
    UserClick(w_, MAINWINDOW_STARTBUTTON);
    EXPECT_EQ(user().count("confirm"), 2u);
    EXPECT_EQ(AppState.RecordStore.RecordCount, 0);
    EXPECT_EQ(AppState.LinkFlags & RealTimeUnsaved, 0);
    EXPECT_EQ(message(), Txt("WARN4"));
    EXPECT_EQ(tick(), Strings{"D\r"});
}

TEST_F(Commands, DownloadAfterAnUnsavedDownloadReplacesItWithoutAsking) {
    downloaded(4);
    AppState.LinkFlags = Identified | StatusKnown | DownloadUnsaved;
    AppState.PendingCommands.PendingStop = true;
    UserChooseMenuItem(AppState.MainMenuBar, MAINMENUBAR_FILE_DOWNLOAD);
    EXPECT_TRUE(user().popups.empty());
    EXPECT_EQ(AppState.RecordStore.RecordCount, 0);
    EXPECT_TRUE(AppState.PendingCommands.PendingDownload);
    EXPECT_FALSE(AppState.PendingCommands.PendingStop);
    // The reminder goes on until the records are saved.
    int reminders = 0;
    for (int i = 0; i < 32; ++i) {
        tick();
        if (message() == Txt("WARN3")) ++reminders;
        SetCtrlVal(w_, MAINWINDOW_MESSAGELINE, "");
    }
    EXPECT_EQ(reminders, 2);
}

TEST_F(Commands, DownloadRoadFromTheStartButtonToTheCompleteRecordSet) {
    attachPort();
    comPortSearch();
    ASSERT_TRUE(AppState.PortReady);
    AppState.LinkFlags = Identified | StatusKnown;
    receive("m 6 60 C 0000 003C 3");  // 6 values, the first record a minute after 2010 began
    ASSERT_EQ(AppState.LoggedPoints, 6);
    ASSERT_EQ(AppState.DataSelection, 3);

    UserClick(w_, MAINWINDOW_STARTBUTTON);
    EXPECT_EQ(message(), Txt("WARN4"));
    EXPECT_EQ(tick(), Strings{"D\r"});

    const char *replies[] = {"d 251 601", "d 252 602", "d 253 603"};
    const char *progress[] = {">>> 2/1", ">>> 4/2", ">>> 6/3"};
    for (int r = 0; r < 3; ++r) {
        receive(replies[r]);
        if (r < 2) {
            EXPECT_EQ(message(), progress[r]);
            EXPECT_EQ(plotCount(), 0);  // no redraw before the last record
            EXPECT_EQ(AppState.LinkFlags & DownloadUnsaved, 0);
        }
    }
    EXPECT_EQ(message(), Txt("MSG3"));
    EXPECT_NE(AppState.LinkFlags & DownloadUnsaved, 0);
    EXPECT_GT(plotCount(), 0);
    const RecordStoreT &rs = AppState.RecordStore;
    EXPECT_EQ(rs.RecordCount, 3);
    EXPECT_EQ(rs.TimeCodes[2], 60u + 120u);
    EXPECT_NEAR(rs.Series1[2], 25.3, 1e-4);
    EXPECT_NEAR(rs.Series2[2], 60.3, 1e-4);
}

TEST_F(Commands, EndButtonStopsTheLoggerAndRedraws) {
    downloaded(5);
    DeleteGraphPlot(w_, MAINWINDOW_MAINGRAPH, -1);
    AppState.LinkFlags = Identified | StatusKnown;
    UserClick(w_, MAINWINDOW_ENDBUTTON);
    EXPECT_TRUE(AppState.PendingCommands.PendingStop);
    EXPECT_EQ(message(), Txt("WARN5"));
    EXPECT_GT(plotCount(), 0);
    EXPECT_EQ(tick(), Strings{"Q\r"});
}

TEST_F(Commands, IdentifierTitleRunsIdentificationAgain) {
    struct Way {
        int control;
        int key;  // 0: a click
    };
    for (const Way way : {Way{MAINWINDOW_IDENTIFIERTITLE, 0}, Way{MAINWINDOW_GETIDBUTTON, 0},
                          Way{MAINWINDOW_GETIDBUTTON, 0x0D}}) {
        SCOPED_TRACE(std::to_string(way.control) + " key " + std::to_string(way.key));
        AppState.PortReady = true;
        AppState.LinkFlags = Identified | StatusKnown | DownloadUnsaved;
        SetCtrlVal(w_, MAINWINDOW_IDENTIFIERTEXT, "ID1=OLD");
        SetCtrlVal(w_, MAINWINDOW_SCHEDULETEXT, "1200 points");
        ASSERT_EQ(way.key ? UserKey(w_, way.control, way.key) : UserClick(w_, way.control), 0);
        EXPECT_EQ(AppState.LinkFlags, DownloadUnsaved);
        EXPECT_EQ(text(MAINWINDOW_IDENTIFIERTEXT), "ID1=");
        EXPECT_EQ(text(MAINWINDOW_SCHEDULETEXT), "");

        EXPECT_EQ(tick(), Strings{"I\r"});
        EXPECT_EQ(text(MAINWINDOW_IDENTIFIERTEXT), "ID1=");
        receive("i LAB-9 KT114 V2.10");
        EXPECT_EQ(text(MAINWINDOW_IDENTIFIERTEXT), "ID1=LAB-9");
        EXPECT_EQ(AppState.DeviceType, 14);
        EXPECT_EQ(text(MAINWINDOW_SCHEDULETEXT), "");
        EXPECT_EQ(tick(), Strings{"M\r"});
        receive("m 1200 60 C 0000 0000 3");
        EXPECT_NE(text(MAINWINDOW_SCHEDULETEXT), "");
        EXPECT_EQ(tick(), Strings{});
    }
}

TEST_F(Commands, IdentifierTitleWithoutAPortSearchesThePorts) {
    attachPort();
    AppState.PortReady = false;
    AppState.PortNumber = 31;
    UserClick(w_, MAINWINDOW_IDENTIFIERTITLE);
    EXPECT_TRUE(AppState.PortReady);
    EXPECT_EQ(AppState.PortNumber, 1);
    EXPECT_TRUE(user().popups.empty());
}

TEST_F(Commands, EachColourSelectorSetsItsSeriesColourAndRedraws) {
    downloaded(3);
    const int controls[6] = {43, 38, 35, 32, 29, 26};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k + 1);
        DeleteGraphPlot(w_, MAINWINDOW_MAINGRAPH, -1);
        const int before[6] = {AppState.SeriesColour[0], AppState.SeriesColour[1],
                               AppState.SeriesColour[2], AppState.SeriesColour[3],
                               AppState.SeriesColour[4], AppState.SeriesColour[5]};
        const int colour = 0x102030 + k;
        ASSERT_EQ(UserSetValue(w_, controls[k], colour), 0);
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(AppState.SeriesColour[j], j == k ? colour : before[j]);
        EXPECT_GT(plotCount(), 0);
    }
}

TEST_F(Commands, DataTableButtonAndMenuOpenTheTable) {
    for (bool menu : {false, true}) {
        SCOPED_TRACE(menu ? "menu" : "button");
        HidePanel(AppState.TableWindow);
        AppState.TableWindowOpen = false;
        if (menu)
            UserChooseMenuItem(AppState.MainMenuBar, MAINMENUBAR_VIEW_DATATABLE);
        else
            UserClick(w_, MAINWINDOW_DATATABLEBUTTON);
        EXPECT_TRUE(AppState.TableWindowOpen);
        int visible = 0;
        GetPanelAttribute(AppState.TableWindow, ATTR_PANEL_VISIBLE, visible);
        EXPECT_EQ(visible, 1);
    }
}

TEST_F(Commands, AboutShowsTheVersion) {
    UserChooseMenuItem(AppState.MainMenuBar, MAINMENUBAR_HELP_ABOUT);
    ASSERT_EQ(user().count("message"), 1u);
    EXPECT_EQ(user().last("message")->title, "Version");
    EXPECT_EQ(user().last("message")->text, "  Varnex V3.4");
}

}  // namespace
