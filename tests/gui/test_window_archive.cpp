// The window keeps what its logger sent in the archive of local.ini once it has ended: a
// real-time run stopped with the start button, ended by its points, by a new run or by quitting,
// a download complete or interrupted. Nothing is archived reading by reading, an opened file or an
// empty run is not archived, and an archive that cannot take the records is named on the message
// line.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "FakeLine.h"
#include "TestEnv.h"

#include "archive/Archive.h"
#include "core/Commands.h"
#include "core/Vrx.h"
#include "devices/meter.h"
#include "locale/Catalogue.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "platform/UiInput.h"
#include "ui/RealTime.h"
#include "ui/WindowArchive.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

using Strings = std::vector<std::string>;

class WindowArchive : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | WithTableWindow | TimerOff));
        windowLink().setTransport(&line_);
        LoggerInfo &logger = windowLink().info();
        logger.DeviceType = 2;
        getDeviceAttributes(logger, false);
        logger.DataSelection = logger.ChannelMask;
        std::snprintf(logger.LoggerIdentifier, sizeof logger.LoggerIdentifier, "%s", "FRIDGE-3");
        windowLink().LinkFlags = Identified | StatusKnown;
        followLogger(windowLink());
    }

    // Monitoring as the logger settings' OK with start mode 2 starts it.
    static void startRun() {
        SetupCommand setup;
        setup.points = 32000;
        setup.interval = 2;
        setup.unit = 'M';
        setup.start = 2;
        setup.startMode = 2;
        setup.selection = windowLink().info().ChannelMask;
        windowLink().StartModeChoice = 2;
        startRealTimeMonitoring(setup);
    }
    static void readings(int n) {
        for (int i = 0; i < n; ++i) windowLink().eiPaser("v " + std::to_string(200 + i) + " 500");
    }
    // One tick of the main window's timer; what went to the logger.
    Strings tick() {
        line_.sent.clear();
        timeTickCallBack(AppState.MainWindow, MAINWINDOW_TICKTIMER, EVENT_TIMER_TICK, nullptr, 0,
                         0);
        return line_.sent;
    }
    static void receive(const char *line) { windowLink().analysisComPortData(line); }
    static std::string message() {
        std::string t;
        GetCtrlVal(AppState.MainWindow, MAINWINDOW_MESSAGELINE, t);
        return t;
    }

    // What the window handed the archive is in this PC's file (and on a server that answers,
    // within `ms`), and what the window says of it is on the message line.
    static void settled(int ms = 3000) {
        settleWindowArchiving(ms);
        QCoreApplication::processEvents();
    }
    // The downloads of the program directory's archive.db once the window's additions are in
    // it; none when it does not exist.
    std::vector<archive::DownloadRow> downloads() {
        settleWindowArchiving(0);
        std::vector<archive::DownloadRow> rows;
        archive::Archive db;
        if (home().read("archive.db").empty()) return rows;
        EXPECT_TRUE(db.open(home().file("archive.db"), false)) << db.error();
        EXPECT_TRUE(db.list({}, rows)) << db.error();
        return rows;
    }

    vrxtest::FakeLine line_;
};

TEST_F(WindowArchive, ARealTimeRunGoesInOnceWhenItEnds) {
    // Stopped with the start button.
    startRun();
    readings(25);
    EXPECT_TRUE(windowLink().LinkFlags & RealTimeActive);
    EXPECT_TRUE(downloads().empty()) << "archived before the run ended";
    ASSERT_EQ(UserClick(AppState.MainWindow, MAINWINDOW_STARTBUTTON), 0);
    EXPECT_FALSE(windowLink().LinkFlags & RealTimeActive);
    std::vector<archive::DownloadRow> rows = downloads();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].source, "realtime");
    EXPECT_EQ(rows[0].identifier, "FRIDGE-3");
    EXPECT_EQ(rows[0].records, 25);
    EXPECT_TRUE(rows[0].complete);
    EXPECT_EQ(message(), Txt("MSG3"));  // what was kept is not said
    tick();
    receive(">");  // the logger has stopped

    // Ended by its points: 3,000 values are 1,500 readings of two channels.
    startRun();
    windowLink().SetupKiloPoints = 4;
    readings(1499);
    EXPECT_EQ(downloads().size(), 1u);
    readings(1);
    EXPECT_FALSE(windowLink().LinkFlags & RealTimeActive);
    rows = downloads();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].source, "realtime");
    EXPECT_EQ(rows[1].records, 1500);
    const std::string device = ComPortDevicePath(1);  // the window's port, COM1
    EXPECT_EQ(rows[1].origin, device.empty() ? "COM1" : device);
    tick();
    receive(">");

    // A run stopped before its first reading has nothing to keep.
    startRun();
    ASSERT_EQ(UserClick(AppState.MainWindow, MAINWINDOW_STARTBUTTON), 0);
    EXPECT_EQ(downloads().size(), 2u);
    tick();
    receive(">");

    // A new run started from the logger settings ends the one going; quitting ends the last.
    startRun();
    readings(7);
    startRun();
    readings(4);
    user().yes();  // to quit though the earlier readings were not saved
    ASSERT_EQ(UserClick(AppState.MainWindow, MAINWINDOW_EXITBUTTON), 0);
    EXPECT_EQ(RunUserInterface(), 0);  // the quit was asked for
    // One event loop run to its end after it, so that the next loops run again.
    QTimer::singleShot(0, [] { QuitUserInterface(0); });
    RunUserInterface();
    rows = downloads();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].records, 7);
    EXPECT_EQ(rows[3].records, 4);
    EXPECT_EQ(rows[3].source, "realtime");
    EXPECT_EQ(user().count("message"), 0u);
}

TEST_F(WindowArchive, AnArchiveThatCannotTakeTheRunIsNamedOnTheMessageLine) {
    const std::string settings = home().file("local.ini");
    const std::string place = home().file("no-such-folder/archive.db");
    ASSERT_TRUE(setSettingsText(settings, "Archive", "Database", "sqlite:" + place));
    startRun();
    readings(3);
    ASSERT_EQ(UserClick(AppState.MainWindow, MAINWINDOW_STARTBUTTON), 0);
    settled();
    const std::string line = message();
    EXPECT_EQ(line.rfind(std::string(Txt("MSG3")) + "  archive: ", 0), 0u) << line;
    EXPECT_NE(line.find(place), std::string::npos) << line;
    EXPECT_NE(line.find("the records are not archived"), std::string::npos) << line;
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 3);  // the readings stay
    EXPECT_TRUE(user().popups.empty());
    tick();
    receive(">");  // the logger has stopped

    // A central server that cannot be reached: the run waits in this PC's file, and the line
    // says so.
    ASSERT_TRUE(
        setSettingsText(settings, "Archive", "Database", "postgresql://vrx@127.0.0.1:1/varnex"));
    startRun();
    readings(5);
    ASSERT_EQ(UserClick(AppState.MainWindow, MAINWINDOW_STARTBUTTON), 0);
    settled();
    const std::string waiting = message();
    EXPECT_EQ(waiting.rfind(std::string(Txt("MSG3")) + "  archive: download 1: 5 records", 0), 0u)
        << waiting;
    EXPECT_NE(waiting.find("1 download waits in " + home().file("archive.db") +
                           " for vrx archive --sync"),
              std::string::npos)
        << waiting;
    EXPECT_EQ(waiting.find('\n'), std::string::npos) << waiting;
    tick();
    receive(">");

    // Turned off: nothing is archived and nothing said.
    ASSERT_TRUE(setSettingsText(settings, "Archive", "Enabled", "0"));
    startRun();
    readings(3);
    ASSERT_EQ(UserClick(AppState.MainWindow, MAINWINDOW_STARTBUTTON), 0);
    settled();
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 3);
    EXPECT_EQ(message(), Txt("MSG3"));
    archive::Archive db;
    std::vector<archive::DownloadRow> rows;
    ASSERT_TRUE(db.open(home().file("archive.db"), false)) << db.error();
    ASSERT_TRUE(db.list({}, rows));
    EXPECT_EQ(rows.size(), 1u);  // the one that waits, no more
}

TEST_F(WindowArchive, ADownloadGoesInCompleteOrInterrupted) {
    // Complete: every announced value arrived.
    receive("m 4 60 C 0000 003C 3");
    windowLink().startDownload();
    EXPECT_EQ(tick(), Strings{"D\r"});
    receive("d 251 601");
    EXPECT_TRUE(downloads().empty());
    receive("d 252 602");
    EXPECT_EQ(message(), Txt("MSG3"));
    std::vector<archive::DownloadRow> rows = downloads();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].source, "download");
    EXPECT_EQ(rows[0].identifier, "FRIDGE-3");
    EXPECT_EQ(rows[0].records, 2);
    EXPECT_TRUE(rows[0].complete);

    // Interrupted: the logger goes quiet after two of five records.
    windowLink().setDownloadStallLimit(50);
    receive("m 10 60 C 0000 003C 3");
    windowLink().startDownload();
    EXPECT_EQ(tick(), Strings{"D\r"});
    receive("d 261 611");
    receive("d 262 612");
    pump(80);
    windowLink().TickCounter = 8;  // not the tick of the unsaved-records reminder
    tick();
    windowLink().setDownloadStallLimit(10000);
    EXPECT_EQ(message(), textWithNumbers(Txt("MSG19"), {4, 10}));
    rows = downloads();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].records, 2);
    EXPECT_FALSE(rows[1].complete);
    EXPECT_TRUE(user().popups.empty());
}

// A server that accepts connections and never answers (a listening socket nobody accepts on):
// the download is in the PC's file at once, the window's event loop runs on while the server
// is tried, and the message line then says the download waits.
TEST_F(WindowArchive, TheWindowAnswersWhileItArchivesToADeadServer) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&a), n), 0);
    ASSERT_EQ(::listen(fd, 8), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n), 0);
    ASSERT_TRUE(setSettingsText(
        home().file("local.ini"), "Archive", "Database",
        "host=127.0.0.1 port=" + std::to_string(ntohs(a.sin_port)) + " user=vrx dbname=varnex"));

    receive("m 4 60 C 0000 003C 3");
    windowLink().startDownload();
    EXPECT_EQ(tick(), Strings{"D\r"});
    receive("d 251 601");
    QElapsedTimer held;
    held.start();
    receive("d 252 602");  // the last record: the download is complete and kept
    // Kept in the PC's file without waiting for the server (whose connect takes 4 s).
    EXPECT_LT(held.elapsed(), 1000);
    EXPECT_EQ(downloads().size(), 1u);
    EXPECT_EQ(message(), Txt("MSG3"));

    // A 10 ms timer keeps firing while the server is tried (4 s), until the line says what
    // became of the download: never held for anything like the server's time (the figure is
    // the benchmark's; a loaded machine may delay a timer by itself).
    QTimer timer;
    QElapsedTimer gap;
    qint64 longest = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
    gap.start();
    timer.start(10);
    for (int waited = 0; waited < 10000 && message().find("waits in") == std::string::npos;
         waited += 20)
        pump(20);
    timer.stop();
    EXPECT_LT(longest, 500);
    EXPECT_NE(message().find("1 download waits in " + home().file("archive.db") +
                             " for vrx archive --sync"),
              std::string::npos)
        << message();
    EXPECT_EQ(message().rfind(std::string(Txt("MSG3")) + "  archive: download 1: 2 records", 0), 0u)
        << message();
    ::close(fd);
}

}  // namespace
