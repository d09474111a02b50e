// Start-up of the window program: with no logger, the whole port search runs before the main
// window is shown, its failure shows once, and the defaults of DeviceType 2 are laid out.
#include <gtest/gtest.h>

#include <string>

#include "TestEnv.h"
#include "core/Startup.h"
#include "core/Vrx.h"
#include "locale/Local.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "time/Clock.h"
#include "ui/panels/Panels.h"

namespace {

class Startup : public vrxtest::UiTest {};

TEST_F(Startup, WithoutALoggerTheSearchFailsOnceAndTheDefaultsAreLaidOut) {
    for (int n = 1; n <= kMaxComPorts; ++n) SetComPortMapping(n, home().file("none"));
    home().write(
        "local.ini",
        "[General]\nDate Format = D-M-Y\nDefault Unit = IMPERIAL\nLanguage File = Language.ini\n");
    int argc = 1;
    char name[] = "vrx";
    char *argv[] = {name, nullptr};
    ASSERT_EQ(startProgram(argc, argv), 0);

    ASSERT_EQ(user().count("message"), 1u);
    EXPECT_EQ(user().popups[0].text, std::string("COM1 ~ COM30  ") + Txt("ERROR1"));
    // The logger on the port and the records on screen alike.
    for (const LoggerInfo *info : {&windowLink().info(), &windowRecords().logger}) {
        EXPECT_EQ(info->DeviceType, 2);
        EXPECT_EQ(info->ChannelMask, 3);
        EXPECT_EQ(info->DataSelection, 3);
        EXPECT_EQ(info->ChannelCount, 2);
        // Imperial start-up unit: the data on screen stay metric.
        EXPECT_EQ(info->LoggerUnit, 'M');
    }
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 0);
    ASSERT_TRUE(windowRecords().placed());

    std::string date;
    GetCtrlVal(AppState.MainWindow, MAINWINDOW_DATEDISPLAY, date);
    EXPECT_EQ(date, dateStr());
    ASSERT_EQ(date.size(), 10u);
    EXPECT_EQ(date[2], '-');  // day first
    EXPECT_EQ(date.substr(6), DateStr().substr(6));
    std::string label;
    GetCtrlAttribute(AppState.MainWindow, MAINWINDOW_CHANNELVALUE1, ATTR_LABEL_TEXT, label);
    EXPECT_FALSE(label.empty());
    DiscardPanel(AppState.MainWindow);
}

}  // namespace
