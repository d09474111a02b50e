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

#include "FakeLine.h"
#include "TestEnv.h"

#include "core/Commands.h"
#include "core/Startup.h"
#include "core/Vrx.h"
#include "devices/meter.h"
#include "locale/Local.h"
#include "measure/RecordStore.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "platform/UiInput.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

using Strings = std::vector<std::string>;

// True when the program has asked the event loop to end. Runs the loop briefly: a quit asked
// for earlier returns at once, otherwise a timer ends the loop with a code of its own.
bool quitRequested() {
    // The two ways the loop can end are told apart by this code alone, so it must differ from the
    // codes the program itself quits with.
    constexpr int kNotQuit = 4711;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [] { QuitUserInterface(kNotQuit); });
    // Armed before the loop starts, because nothing else would end it when no quit is pending. A
    // false answer therefore costs the full 50 ms, and events that fall due in that time are
    // handled as well.
    timer.start(50);
    const int code = RunUserInterface();
    timer.stop();
    return code != kNotQuit;
}

// Fixture for the commands. Nothing here waits for a real logger: a test plays the clock with
// tick(), plays the logger's replies with receive(), and compares what tick() returns with the
// commands it expects to be sent.
class Commands : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | TimerOff | WithTableWindow));
        w_ = AppState.MainWindow;
        // Many tests compare the message line with Txt(...). If the language texts were not
        // loaded, two empty strings would match and such checks would pass without showing
        // anything.
        ASSERT_STRNE(Txt("WARN4"), "");
        getDeviceAttributes(windowLink().info(), false);
        followLogger(windowLink());
        getDisplayControlSetting();
        // The link is given the address of a fixture member, so line_ lives through the test body
        // and TearDown.
        windowLink().setTransport(&line_);
        // A quit still pending at this point would make a later EXPECT_TRUE(quitRequested()) pass
        // for the wrong reason.
        ASSERT_FALSE(quitRequested());
    }
    void TearDown() override {
        UiTest::TearDown();  // closes COM1 before the pseudo-terminal goes
        // Only tests that call attachPort() open these descriptors; -1 marks them as never opened.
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
        // Starts at -1 so that a failed query cannot pass as a real count: both the "equals 0" and
        // the "greater than 0" checks fail on it.
        int n = -1;
        GetNumGraphPlots(w_, MAINWINDOW_MAINGRAPH, n);
        return n;
    }
    // One tick of the main window's timer; returns what went to the logger.
    Strings tick() {
        // Emptied first, so the result holds this tick's commands alone; whatever was sent since
        // the previous tick is dropped.
        line_.sent.clear();
        timeTickCallBack(w_, MAINWINDOW_TICKTIMER, EVENT_TIMER_TICK, nullptr, 0, 0);
        return line_.sent;
    }
    // Hands a whole reply line, without its line end, straight to the link's parser. Neither the
    // port nor line_ takes part.
    static void receive(const char *line) { windowLink().analysisComPortData(line); }
    // A record set of n two-channel records, as a finished download leaves it.
    static void downloaded(int n) {
        LoggerLink &link = windowLink();
        link.info().DeviceType = 2;
        link.info().DataSelection = 0x03;
        // LoggedPoints counts single values, not records: downloaded(3) with two channels
        // announces 6.
        link.info().LoggedPoints = 2 * n;
        followLogger(link);
        for (int i = 0; i < n; ++i) {
            link.RawChannelValues[0] = 200 + i;
            link.RawChannelValues[1] = 500;
            // Stores the two raw values set just above as one more record, so they must be in
            // place before the call. After downloaded(3) RecordCount is 3.
            link.updatePoint();
        }
    }
    // COM1 on a pseudo-terminal that answers nothing.
    void attachPort() {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        // COM1 becomes the slave end. The master end is kept open until TearDown, because closing
        // it would hang up the slave.
        SetComPortMapping(1, ttyname(slave_));
    }
    // Puts the window and the link into the state of running monitoring by hand: flags, button
    // label and indicator. No command is queued for it.
    void realTimeRunning() {
        windowLink().LinkFlags = Identified | StatusKnown | RealTimeActive;
        SetCtrlAttribute(w_, MAINWINDOW_STARTBUTTON, ATTR_LABEL_TEXT, Txt("cmdStop"));
        SetCtrlAttribute(w_, MAINWINDOW_LIVEINDICATOR, ATTR_VISIBLE, 1);
    }

    int w_ = 0;
    int master_ = -1, slave_ = -1;
    vrxtest::FakeLine line_;
};

TEST_F(Commands, ADownloadThatStopsEarlyIsAnnouncedDrawnAndKept) {
    // Shorter than the pump(80) further down, so that wait counts as a stall. The limit is raised
    // to 10000 after each check so that the steps that follow are not taken for one.
    windowLink().setDownloadStallLimit(50);
    windowLink().LinkFlags = Identified | StatusKnown;
    receive("m 10 60 C 0000 003C 3");  // 10 values announced
    UserClick(w_, MAINWINDOW_STARTBUTTON);
    EXPECT_EQ(tick(), Strings{"D\r"});
    receive("d 251 601");
    receive("d 252 602");
    tick();  // records are coming: no announcement yet
    // Values first, then records: two replies of two channels each make 4 values in 2 records.
    EXPECT_EQ(message(), ">>> 4/2");
    pump(80);
    windowLink().TickCounter = 8;  // not the tick of the unsaved-records reminder
    tick();
    windowLink().setDownloadStallLimit(10000);
    EXPECT_EQ(message(),
              "Download interrupted: 4 of 10 values. Save them before the next download.");
    EXPECT_GT(plotCount(), 0);
    EXPECT_NE(windowLink().LinkFlags & DownloadUnsaved, 0);
    // Exit asks about them.
    user().no();
    UserClick(w_, MAINWINDOW_EXITBUTTON);
    EXPECT_EQ(user().count("confirm"), 1u);
    EXPECT_FALSE(quitRequested());
    // A record that still arrives is stored as usual.
    receive("d 253 603");
    // The announcement does not close the record set: the third reply becomes the third record,
    // although the download was already reported as interrupted.
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 3);

    // A download that completes is never announced as interrupted.
    windowLink().setDownloadStallLimit(50);
    // 4 values in two channels are 2 records, so the second reply below completes this download.
    receive("m 4 60 C 0000 003C 3");
    // Started on the link itself, past the start button and its questions.
    windowLink().startDownload();
    EXPECT_EQ(tick(), Strings{"D\r"});
    receive("d 251 601");
    receive("d 252 602");
    EXPECT_EQ(message(), Txt("MSG3"));
    // The same wait beyond the limit as before, but with nothing outstanding. The completion
    // message has to survive the tick.
    pump(80);
    windowLink().TickCounter = 8;
    tick();
    windowLink().setDownloadStallLimit(10000);
    EXPECT_EQ(message(), Txt("MSG3"));
}

TEST_F(Commands, StartDuringRealTimeMonitoringStopsIt) {
    realTimeRunning();
    downloaded(3);  // readings so far
    // Queued beforehand to show that the button, while monitoring runs, takes a waiting download
    // out of the queue instead of adding one.
    windowLink().queue(DownloadCommand{});
    ASSERT_EQ(UserClick(w_, MAINWINDOW_STARTBUTTON), 0);

    std::string label;
    GetCtrlAttribute(w_, MAINWINDOW_STARTBUTTON, ATTR_LABEL_TEXT, label);
    EXPECT_EQ(label, Txt("CMDStart"));
    int visible = -1;
    GetCtrlAttribute(w_, MAINWINDOW_LIVEINDICATOR, ATTR_VISIBLE, visible);
    EXPECT_EQ(visible, 0);
    // Masked to the two flags in question: monitoring must be off and its readings marked unsaved,
    // whatever the other flags are.
    EXPECT_EQ(windowLink().LinkFlags & (RealTimeActive | RealTimeUnsaved), RealTimeUnsaved);
    EXPECT_FALSE(windowLink().queued<DownloadCommand>());
    EXPECT_EQ(message(), Txt("MSG3"));
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 3);  // the readings stay
    EXPECT_TRUE(user().popups.empty());
    // The stop command goes out on the next tick, and just once: the tick after it sends nothing.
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
        // The download flag leads to a question only when monitoring is not running, while the
        // readings flag asks in both states. The two cases with RealTimeActive pin this
        // difference.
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
        windowLink().LinkFlags = c.flags;
        // Loaded anew for each case, because a quit that goes through discards both windows.
        // Whether they still exist shows if the quit was carried out or refused.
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
        // The count runs on since clear(): one question for the refused attempt and one for the
        // agreed attempt make 2.
        EXPECT_EQ(user().count("confirm"), c.asks ? 2u : 0u);
        // Reading the request also uses it up, which is why the next case can start by expecting
        // none.
        EXPECT_TRUE(quitRequested());
        EXPECT_FALSE(PanelExists(AppState.CommSetWindow));
        EXPECT_FALSE(PanelExists(AppState.LoggerSetWindow));
        EXPECT_TRUE(PanelExists(w_));  // start-up's last step discards it
    }
}

TEST_F(Commands, DownloadAfterUnsavedReadingsAsksFirst) {
    downloaded(4);
    windowLink().LinkFlags = Identified | StatusKnown | RealTimeUnsaved;
    // A marker text: finding it again after the refusal shows that the command did not touch the
    // message line.
    SetCtrlVal(w_, MAINWINDOW_MESSAGELINE, "before");

    user().no();
    UserClick(w_, MAINWINDOW_STARTBUTTON);
    ASSERT_EQ(user().count("confirm"), 1u);
    EXPECT_EQ(user().last("confirm")->title, Txt("WARN3"));
    EXPECT_EQ(user().last("confirm")->text, Txt("ERROR3"));
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 4);
    EXPECT_FALSE(windowLink().queued<DownloadCommand>());
    EXPECT_NE(windowLink().LinkFlags & RealTimeUnsaved, 0);
    EXPECT_EQ(message(), "before");
    EXPECT_EQ(tick(), Strings{});

    user().yes();
    UserClick(w_, MAINWINDOW_STARTBUTTON);
    EXPECT_EQ(user().count("confirm"), 2u);
    // The old readings go as soon as the user agrees, before the download command is sent by the
    // tick below.
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 0);
    EXPECT_EQ(windowLink().LinkFlags & RealTimeUnsaved, 0);
    EXPECT_EQ(message(), Txt("WARN4"));
    EXPECT_EQ(tick(), Strings{"D\r"});
}

TEST_F(Commands, DownloadAfterAnUnsavedDownloadReplacesItWithoutAsking) {
    downloaded(4);
    windowLink().LinkFlags = Identified | StatusKnown | DownloadUnsaved;
    // A stop still waiting in the queue must give way to the download, or it would be sent as
    // well.
    windowLink().queue(StopCommand{});
    UserChooseMenuItem(AppState.MainMenuBar, MAINMENUBAR_FILE_DOWNLOAD);
    EXPECT_TRUE(user().popups.empty());
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 0);
    EXPECT_TRUE(windowLink().queued<DownloadCommand>());
    EXPECT_FALSE(windowLink().queued<StopCommand>());
    // The reminder goes on until the records are saved.
    int reminders = 0;
    for (int i = 0; i < 32; ++i) {
        tick();
        if (message() == Txt("WARN3")) ++reminders;
        // Wiped after each tick, so a reminder counts once and not again on the following ticks
        // while its text would still stand there.
        SetCtrlVal(w_, MAINWINDOW_MESSAGELINE, "");
    }
    EXPECT_EQ(reminders, 2);
}

TEST_F(Commands, DownloadRoadFromTheStartButtonToTheCompleteRecordSet) {
    attachPort();
    windowLink().comPortSearch();
    ASSERT_TRUE(windowLink().PortReady);
    // Set by hand, since the pseudo-terminal never answers and identification could not finish.
    windowLink().LinkFlags = Identified | StatusKnown;
    receive("m 6 60 C 0000 003C 3");  // 6 values, the first record a minute after 2010 began
    ASSERT_EQ(windowLink().info().LoggedPoints, 6);
    ASSERT_EQ(windowLink().info().DataSelection, 3);

    UserClick(w_, MAINWINDOW_STARTBUTTON);
    EXPECT_EQ(message(), Txt("WARN4"));
    EXPECT_EQ(tick(), Strings{"D\r"});

    const char *replies[] = {"d 251 601", "d 252 602", "d 253 603"};
    const char *progress[] = {">>> 2/1", ">>> 4/2", ">>> 6/3"};
    for (int r = 0; r < 3; ++r) {
        receive(replies[r]);
        // The last reply is left out here: it completes the set, so the message line shows MSG3
        // instead of a progress count.
        if (r < 2) {
            EXPECT_EQ(message(), progress[r]);
            EXPECT_EQ(plotCount(), 0);  // no redraw before the last record
            EXPECT_EQ(windowLink().LinkFlags & DownloadUnsaved, 0);
        }
    }
    EXPECT_EQ(message(), Txt("MSG3"));
    EXPECT_NE(windowLink().LinkFlags & DownloadUnsaved, 0);
    EXPECT_GT(plotCount(), 0);
    const RecordStoreT &rs = windowRecords().RecordStore;
    EXPECT_EQ(rs.RecordCount, 3);
    // Seconds since the start of 2010: the first record is at 003C hex = 60, and the third follows
    // two intervals of 60 s later, giving 180.
    EXPECT_EQ(rs.TimeCodes[2], 60u + 120u);
    // Replies carry tenths: "d 253 603" is stored as 25.3 and 60.3. The tolerance allows for
    // rounding.
    EXPECT_NEAR(rs.Series1[2], 25.3, 1e-4);
    EXPECT_NEAR(rs.Series2[2], 60.3, 1e-4);
}

TEST_F(Commands, EndButtonStopsTheLoggerAndRedraws) {
    downloaded(5);
    // Index -1 deletes all plots, so a plot found after the click must come from the button's own
    // redraw.
    DeleteGraphPlot(w_, MAINWINDOW_MAINGRAPH, -1);
    windowLink().LinkFlags = Identified | StatusKnown;
    UserClick(w_, MAINWINDOW_ENDBUTTON);
    EXPECT_TRUE(windowLink().queued<StopCommand>());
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
        // Set again in each round: without a ready port the same click would start a port search
        // instead.
        windowLink().PortReady = true;
        windowLink().LinkFlags = Identified | StatusKnown | DownloadUnsaved;
        SetCtrlVal(w_, MAINWINDOW_IDENTIFIERTEXT, "ID1=OLD");
        SetCtrlVal(w_, MAINWINDOW_SCHEDULETEXT, "1200 points");
        ASSERT_EQ(way.key ? UserKey(w_, way.control, way.key) : UserClick(w_, way.control), 0);
        // Identification and status are forgotten, but the mark for unsaved records must survive,
        // or quitting would no longer ask about them.
        EXPECT_EQ(windowLink().LinkFlags, DownloadUnsaved);
        EXPECT_EQ(text(MAINWINDOW_IDENTIFIERTEXT), "ID1=");
        EXPECT_EQ(text(MAINWINDOW_SCHEDULETEXT), "");

        // Each tick asks for what is still unknown: "I" until the logger is identified, then "M"
        // until its status has arrived, then nothing.
        EXPECT_EQ(tick(), Strings{"I\r"});
        EXPECT_EQ(text(MAINWINDOW_IDENTIFIERTEXT), "ID1=");
        receive("i LAB-9 KT114 V2.10");
        EXPECT_EQ(text(MAINWINDOW_IDENTIFIERTEXT), "ID1=LAB-9");
        EXPECT_EQ(windowLink().info().DeviceType, 14);
        EXPECT_EQ(text(MAINWINDOW_SCHEDULETEXT), "");
        EXPECT_EQ(tick(), Strings{"M\r"});
        receive("m 1200 60 C 0000 0000 3");
        EXPECT_NE(text(MAINWINDOW_SCHEDULETEXT), "");
        EXPECT_EQ(tick(), Strings{});
    }
}

TEST_F(Commands, IdentifierTitleWithoutAPortSearchesThePorts) {
    attachPort();
    windowLink().PortReady = false;
    // A number the search has to replace, so the 1 expected below cannot be a leftover.
    windowLink().port.PortNumber = 31;
    UserClick(w_, MAINWINDOW_IDENTIFIERTITLE);
    EXPECT_TRUE(windowLink().PortReady);
    EXPECT_EQ(windowLink().port.PortNumber, 1);
    EXPECT_TRUE(user().popups.empty());
}

TEST_F(Commands, EachColourSelectorSetsItsSeriesColourAndRedraws) {
    downloaded(3);
    // Selector controls in series order: 43 sets series 1 and 26 sets series 6. They are literal
    // ids, so renumbering the panel's controls means changing them here too.
    const int controls[6] = {43, 38, 35, 32, 29, 26};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k + 1);
        DeleteGraphPlot(w_, MAINWINDOW_MAINGRAPH, -1);
        // Copied before the change to show that the other five series keep their colours,
        // including those set in earlier rounds.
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
        // Hidden and marked closed in each round, so the menu cannot pass on a window the button
        // opened.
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

// View > Language lists the program directory's language files by their own names, saves the
// choice as the Language File and offers a restart in it.
TEST_F(Commands, LanguageMenuSavesTheChoiceAndOffersARestart) {
    const int bar = AppState.MainMenuBar;
    auto name = [&](int item) {
        std::string v;
        GetMenuBarAttribute(bar, item, ATTR_MENU_NAME, v);
        return v;
    };
    auto checked = [&](int item) {
        int v = -1;
        GetMenuBarAttribute(bar, item, ATTR_MENU_CHECKED, v);
        return v;
    };
    const int english = MAINMENUBAR_VIEW_LANGUAGE_FIRST;
    const int german = MAINMENUBAR_VIEW_LANGUAGE_FIRST + 1;
    EXPECT_EQ(name(MAINMENUBAR_VIEW_LANGUAGE), "Language");
    EXPECT_EQ(name(english), "English");
    EXPECT_EQ(name(german), "Deutsch");
    EXPECT_EQ(checked(english), 1);
    EXPECT_EQ(checked(german), 0);

    const std::string before = home().read("local.ini");
    user().no();
    // The restart is refused here, yet the choice is saved and the check mark moves: the answer
    // decides only about restarting now.
    MMenuLanguageCallBack(bar, german, nullptr, w_);
    std::string expected = before;
    const std::string line = "Language File = Language.ini";
    // If the line were not in the file, find would return npos and replace would throw, which ends
    // the test as a failure.
    expected.replace(expected.find(line), line.size(), "Language File = Language-de.ini");
    EXPECT_EQ(home().read("local.ini"), expected);  // nothing else of it changed
    ASSERT_NE(user().last("confirm"), nullptr);
    EXPECT_NE(user().last("confirm")->text.find("Deutsch"), std::string::npos);
    EXPECT_FALSE(restartRequested());
    EXPECT_FALSE(quitRequested());
    EXPECT_EQ(checked(english), 0);
    EXPECT_EQ(checked(german), 1);

    // Back to the language shown: saved, and no restart to ask for.
    user().clear();
    MMenuLanguageCallBack(bar, english, nullptr, w_);
    EXPECT_EQ(home().read("local.ini"), before);
    EXPECT_EQ(user().count("confirm"), 0u);

    // Agreed: the window closes for the restart.
    user().yes();
    MMenuLanguageCallBack(bar, german, nullptr, w_);
    EXPECT_TRUE(restartRequested());
    EXPECT_TRUE(quitRequested());
    // The request outlives the window, so it is withdrawn here to keep it out of later tests. The
    // quit itself was used up by the check above.
    clearRestartRequest();
}
