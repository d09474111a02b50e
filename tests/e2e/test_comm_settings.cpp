// The communication settings dialog against the simulator on COM1 and COM2: OK without a change,
// a move to another port with a logger, a port that cannot be opened, a new rate that the port
// cannot take, and the close box.
#include <gtest/gtest.h>

#include <string>

#include "SimClient.h"
#include "TestEnv.h"
#include "core/Vrx.h"
#include "link/LoggerLink.h"
#include "locale/Local.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "ui/CommSettings.h"
#include "ui/panels/Panels.h"

namespace {

using loggersim::client::SimProcess;

class CommSettings : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | TimerOff));
        ASSERT_TRUE(first_.start({"--link", home().file("logger1"), "--model", "KT102"}));
        SetComPortMapping(1, first_.linkPath());
        windowLink().port.PortNumber = 1;
        ASSERT_TRUE(windowLink().openComPort());
        windowLink().LinkFlags |= Identified | StatusKnown;
    }
    void TearDown() override {
        UiTest::TearDown();
        first_.stop();
        second_.stop();
    }
    // Opens the dialog and sets its port and baud rate selectors.
    static int open(int port, int baud) {
        EXPECT_EQ(cSettingCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0), 0);
        const int panel = AppState.CommSetWindow;
        SetCtrlVal(panel, COMMSETWINDOW_PORTSELECTOR, port);
        SetCtrlVal(panel, COMMSETWINDOW_BAUDSELECTOR, baud);
        return panel;
    }
    static void ok(int panel) {
        cOkCallBack(panel, COMMSETWINDOW_COMMOKBUTTON, EVENT_COMMIT, nullptr, 0, 0);
    }
    static std::string text(int control) {
        std::string t;
        GetCtrlVal(AppState.MainWindow, control, t);
        return t;
    }
    static bool alive(int port) { return (GetComLineStatus(port) & kComLineAlive) != 0; }

    SimProcess first_, second_;
};

TEST_F(CommSettings, OkWithoutAChangeLeavesThePortAlone) {
    SetCtrlVal(AppState.MainWindow, MAINWINDOW_MESSAGELINE, "before");
    const int panel = open(1, 38400);
    ok(panel);
    EXPECT_FALSE(PanelExists(panel));
    EXPECT_EQ(windowLink().port.PortNumber, 1);
    EXPECT_TRUE(alive(1));
    EXPECT_TRUE(windowLink().LinkFlags & Identified);
    EXPECT_EQ(text(MAINWINDOW_MESSAGELINE), "before");
    EXPECT_NE(home().read("Vrx.ini"), "");
}

TEST_F(CommSettings, AnotherPortWithALoggerIsTakenAndTheLoggerIdentifiedAgain) {
    ASSERT_TRUE(second_.start({"--link", home().file("logger2"), "--model", "KT117"}));
    SetComPortMapping(2, second_.linkPath());
    ok(open(2, 38400));
    EXPECT_EQ(windowLink().port.PortNumber, 2);
    EXPECT_TRUE(windowLink().PortReady);
    EXPECT_TRUE(alive(2));
    EXPECT_FALSE(alive(1));
    EXPECT_FALSE(windowLink().LinkFlags & (Identified | StatusKnown));
    EXPECT_EQ(text(MAINWINDOW_MESSAGELINE), std::string("COM2 ") + Txt("MSG15"));
    EXPECT_EQ(text(MAINWINDOW_IDENTIFIERTEXT), "ID1=");
}

TEST_F(CommSettings, APortThatCannotBeOpenedLeavesTheOldOneWorking) {
    ok(open(3, 38400));  // COM3 names no device
    ASSERT_EQ(user().popups.size(), 1u);
    EXPECT_EQ(user().popups[0].title, Txt("WARN1"));
    EXPECT_EQ(user().popups[0].text, Txt("ERROR1"));
    EXPECT_EQ(windowLink().port.PortNumber, 1);
    EXPECT_TRUE(alive(1));
    EXPECT_GE(windowLink().txCommand("I\r"), 0);
}

TEST_F(CommSettings, ANewRateThePortCannotTakeDoesNotLeaveItClosedButReady) {
    // The device is gone by the time the port is reopened at the new rate.
    SetComPortMapping(1, home().file("gone"));
    user().setStrict(false);  // the port search that follows reports its own failure
    ok(open(1, 9600));
    // The pop-up says why in plain words.
    EXPECT_EQ(user().popups.front().text,
              std::string(Txt("ERROR1")) + "\n" + home().file("gone") +
                  " does not exist (any more): the logger or its adapter was unplugged.");
    EXPECT_EQ(windowLink().port.BaudRate, 38400);
    EXPECT_EQ(windowLink().PortReady, alive(windowLink().port.PortNumber));
}

TEST_F(CommSettings, TheCloseBoxKeepsTheChoiceAndAppliesNothing) {
    const int panel = open(2, 38400);
    pSettingCallBack(panel, EVENT_CLOSE, nullptr, 0, 0);
    EXPECT_FALSE(PanelExists(panel));
    EXPECT_EQ(windowLink().port.PortNumber, 1);
    EXPECT_TRUE(alive(1));
    cSettingCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0);
    int port = 0;
    GetCtrlVal(AppState.CommSetWindow, COMMSETWINDOW_PORTSELECTOR, port);
    EXPECT_EQ(port, 2);
    cCancelCallBack(AppState.CommSetWindow, COMMSETWINDOW_COMMCANCELBUTTON, EVENT_COMMIT, nullptr,
                    0, 0);
}

}  // namespace
