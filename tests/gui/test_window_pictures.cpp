// Pictures of every window and dialog in a language for a person to look at (do the texts fit
// their controls?): VRX_SHOT_DIR=/some/dir, VRX_SHOT_LANGUAGE=Language-de.ini (the default).
#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TestEnv.h"

#include "archive/Archive.h"
#include "core/Commands.h"
#include "core/Vrx.h"
#include "devices/meter.h"
#include "locale/Catalogue.h"
#include "platform/Ui.h"
#include "ui/Charts.h"
#include "ui/CommSettings.h"
#include "ui/HistoryDialog.h"
#include "ui/LoggerSettings.h"
#include "ui/StatisticsDialog.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

// Drives the real window and its menu callbacks with made-up records and saves each panel as a
// PNG. The only checks are that the panels open and the files get written; judging the pictures is
// left to a person.
class WindowPictures : public vrxtest::UiTest {
protected:
    // A failed ASSERT here returns from this helper only, so the test goes on and the remaining
    // pictures are still taken.
    void shoot(int panel, const std::string &name) {
        ASSERT_GT(panel, 0) << name;
        DisplayPanel(panel);
        // Lets pending events run, so that the panel has been laid out and painted before it is
        // grabbed.
        pump(50);
        PanelBitmap bitmap;
        ASSERT_EQ(GetPanelDisplayBitmap(panel, 0, bitmap), 0) << name;
        // The image uses the bitmap's buffer without copying it, so bitmap must outlive image. The
        // line length is given because QImage otherwise expects lines padded to 4 bytes: at a
        // width of 101 it would take 304 bytes for the 303 there are.
        QImage image(bitmap.rgb.data(), bitmap.width, bitmap.height, bitmap.width * 3,
                     QImage::Format_RGB888);
        // save() does not create directories: if dir_ does not exist, every picture fails here.
        EXPECT_TRUE(image.save(QString::fromStdString(dir_ + "/" + name + ".png"))) << name;
    }
    std::string dir_;
};

TEST_F(WindowPictures, EveryWindowAndDialog) {
    const char *dir = std::getenv("VRX_SHOT_DIR");
    if (!dir) GTEST_SKIP() << "VRX_SHOT_DIR not set";
    dir_ = dir;
    const char *language = std::getenv("VRX_SHOT_LANGUAGE");
    ASSERT_TRUE(setSettingsText(home().file("local.ini"), "General", "Language File",
                                language ? language : "Language-de.ini"));
    ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | WithTableWindow | TimerOff));

    // A KT102 with a few hundred downloaded records.
    LoggerLink &link = windowLink();
    link.info().DeviceType = 2;
    getDeviceAttributes(link.info(), false);
    link.info().DataSelection = 0x03;
    // Points count single values, not records: 300 records of two channels are 600.
    link.info().LoggedPoints = 2 * 300;
    link.LinkFlags |= Identified | StatusKnown;
    followLogger(link);
    // Two sawtooth curves of different period, 200 to 239 and 500 to 524, so that the charts have
    // visible shapes.
    for (int i = 0; i < 300; ++i) {
        link.RawChannelValues[0] = 200 + (i % 40);
        link.RawChannelValues[1] = 500 + (i % 25);
        link.updatePoint();
    }
    updateMonitorCharts();
    shoot(AppState.MainWindow, "main-window");

    cSettingCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0);
    shoot(AppState.CommSetWindow, "communication-settings");
    HidePanel(AppState.CommSetWindow);

    for (int type : {2, 21, 32}) {
        link.info().DeviceType = static_cast<int8_t>(type);
        // Must follow the change of DeviceType, since the ChannelMask read next is the new
        // model's.
        getDeviceAttributes(link.info(), false);
        link.info().DataSelection = link.info().ChannelMask;
        ASSERT_EQ(cSetLoggerCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0), 0);
        for (int page = 0; page < 3; ++page) {
            SetActiveTabPage(AppState.LoggerSetWindow, LOGGERSETWINDOW_TAB, page);
            shoot(AppState.LoggerSetWindow,
                  "logger-settings-" + std::to_string(type) + "-page" + std::to_string(page + 1));
        }
        HidePanel(AppState.LoggerSetWindow);
    }

    cDataTableCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0);
    shoot(AppState.TableWindow, "data-table");
    cSetYaxisCallBack(AppState.MainWindow, MAINWINDOW_YAXISBUTTON, EVENT_COMMIT, nullptr, 0, 0);
    shoot(AppState.YAxisWindow, "y-axes");
    MMenuStatisticsCallBack(AppState.MainMenuBar, MAINMENUBAR_VIEW_STATISTICS, nullptr,
                            AppState.MainWindow);
    shoot(statisticsWindow(), "statistics");

    // The records kept in the archive twice, once cut short, and listed.
    windowRecords().source = RecordSource::Download;
    std::snprintf(windowRecords().logger.LoggerIdentifier,
                  sizeof windowRecords().logger.LoggerIdentifier, "%s", "FRIDGE-3");
    // One record every 60, from 447501600 for the first to 447519540 for the last.
    for (int i = 0; i < 300; ++i)
        windowRecords().RecordStore.TimeCodes[i] = 447501600u + 60u * static_cast<uint32_t>(i);
    ASSERT_TRUE(archive::keep(windowRecords(), true, "/dev/ttyUSB0", ProjectDir()).ok);
    // Only the count is cut, so the second entry holds the first 120 of the same records and is
    // marked incomplete.
    windowRecords().RecordStore.RecordCount = 120;
    ASSERT_TRUE(archive::keep(windowRecords(), false, "/dev/ttyUSB0", ProjectDir()).ok);
    MMenuHistoryCallBack(AppState.MainMenuBar, MAINMENUBAR_FILE_HISTORY, nullptr,
                         AppState.MainWindow);
    shoot(historyWindow(), "history");
}

}  // namespace
