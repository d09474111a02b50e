// One logger's link driven over a fake line: no port, no window, no event loop and no program
// state of its own outside the objects. The conversation of a download from the first identify
// command to a lost line, and two links side by side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DomainTest.h"
#include "FakeLine.h"

#include "link/LoggerLink.h"
#include "locale/Catalogue.h"

namespace {

using Strings = std::vector<std::string>;

// A link, its record set, its line and what it told its listener.
struct Logger {
    RecordSet set;
    vrxtest::RecordingListener events;
    // The line outlives the link that reads it.
    vrxtest::FakeLine wire;
    LoggerLink link{set, &events};

    Logger() {
        link.setTransport(&wire);
        link.PortReady = true;  // as after opening its port
        events.withMessages = true;
    }
    // One tick of the sequencer; what it sent.
    Strings tick() {
        wire.sent.clear();
        link.linkSequence();
        return wire.sent;
    }
    // A KT102 identified, its status given, the download asked for (the command leaves on the
    // next tick); what the link said so far is dropped.
    void startDownload(const char *status) {
        link.analysisComPortData("i LAB-7 KT102 V2.10");
        link.analysisComPortData(status);
        link.startDownload();
        take();
    }
    Strings take() {
        Strings calls = events.calls;
        events.calls.clear();
        return calls;
    }
};

class LoggerLinkTest : public vrxtest::DomainTest {
protected:
    void SetUp() override {
        DomainTest::SetUp();
        loadCatalogue();
    }
    // How often the record set was to be drawn again as a whole.
    int redraws() {
        int n = 0;
        for (const std::string &line : recorded().lines) n += line == "redraw";
        return n;
    }
};

TEST_F(LoggerLinkTest, IdentifyStatusDownloadThenTheLineIsLost) {
    Logger a;
    // Not identified: the identify command on every tick until the logger answers.
    EXPECT_EQ(a.tick(), Strings{"I\r"});
    EXPECT_EQ(a.tick(), Strings{"I\r"});
    a.link.analysisComPortData("i FRIDGE-3 KT102 V2.10");
    EXPECT_EQ(a.take(), Strings{"identified"});
    EXPECT_STREQ(a.link.info().LoggerIdentifier, "FRIDGE-3");
    EXPECT_EQ(a.link.info().DeviceType, 2);

    // Then its status, once.
    EXPECT_EQ(a.tick(), Strings{"M\r"});
    a.link.analysisComPortData("m 6 60 M 00E1 2A3F 3");
    EXPECT_EQ(a.take(), Strings{"status"});
    EXPECT_EQ(a.link.info().LoggedPoints, 6);
    EXPECT_EQ(a.tick(), Strings{});

    // The download: announced, sent on the next tick, each record shown as it arrives.
    a.link.startDownload();
    EXPECT_EQ(a.take(), Strings{"message: " + std::string(Txt("WARN4"))});
    EXPECT_EQ(a.tick(), Strings{"D\r"});
    EXPECT_TRUE(a.link.downloadRunning());
    EXPECT_EQ(a.set.source, RecordSource::Download);
    EXPECT_STREQ(a.set.logger.LoggerIdentifier, "FRIDGE-3");
    a.link.analysisComPortData("d 215 480");
    a.link.analysisComPortData("d 216 481");
    EXPECT_EQ(a.take(), (Strings{"message: >>> 2/1", "record", "message: >>> 4/2", "record"}));
    EXPECT_EQ(a.set.RecordStore.RecordCount, 2);
    EXPECT_EQ(a.set.RecordStore.TimeCodes[1] - a.set.RecordStore.TimeCodes[0], 60u);
    EXPECT_EQ(redraws(), 0);  // nothing drawn yet

    // The line goes dead mid-download: the link hears of it, the download ends with what
    // arrived, and that counts as unsaved.
    a.wire.setAlive(false);
    a.link.deviceChanged();
    EXPECT_EQ(a.take(), (Strings{"line lost",
                                 "message: Download interrupted: 4 of 6 values. Save them before "
                                 "the next download.",
                                 "interrupted"}));
    EXPECT_EQ(redraws(), 1);
    EXPECT_FALSE(a.link.downloadRunning());
    EXPECT_TRUE(a.link.LinkFlags & DownloadUnsaved);
    EXPECT_FALSE(a.link.PortReady);
    EXPECT_EQ(a.set.RecordStore.RecordCount, 2);
    // Nothing reaches a dead line.
    EXPECT_EQ(a.tick(), Strings{});
}

TEST_F(LoggerLinkTest, ADownloadCompletesOnceAndRefusesWhatComesAfter) {
    Logger a;
    a.startDownload("m 4 60 M 0 0 3");
    a.tick();
    a.link.analysisComPortData("d 215 480");
    a.link.analysisComPortData("d 216 481");
    EXPECT_EQ(a.take(), (Strings{"message: >>> 2/1", "record", "message: >>> 4/2", "record",
                                 "message: Download complete.", "complete"}));
    EXPECT_EQ(redraws(), 1);
    EXPECT_TRUE(a.link.LinkFlags & DownloadUnsaved);
    EXPECT_FALSE(a.link.downloadRunning());

    // Records beyond the announced values are counted on the message line, never stored.
    a.link.analysisComPortData("d 1 1");
    a.link.analysisComPortData("d 2 2");
    EXPECT_EQ(a.take(),
              (Strings{"message: Download complete. Further records not stored: 1.", "record",
                       "message: Download complete. Further records not stored: 2.", "record"}));
    EXPECT_EQ(a.set.RecordStore.RecordCount, 2);
    EXPECT_EQ(a.set.RecordStore.TimeCodes[2], 0u);
}

TEST_F(LoggerLinkTest, AStalledDownloadEndsWithWhatArrived) {
    Logger a;
    a.startDownload("m 4 60 M 0 0 3");
    a.tick();
    a.link.setDownloadStallLimit(0);
    a.link.checkDownloadStalled();
    EXPECT_EQ(a.take(), (Strings{"message: " + std::string(Txt("MSG21")), "interrupted"}));
    EXPECT_FALSE(a.link.LinkFlags & DownloadUnsaved);  // nothing arrived, nothing to save
}

TEST_F(LoggerLinkTest, AnEmptyLoggerEndsTheDownloadAtOnce) {
    Logger a;
    a.startDownload("m 0 60 M 0 0 3");
    // The download command still goes out; its end is said on the same tick, not after the
    // stall limit.
    EXPECT_EQ(a.tick(), Strings{"D\r"});
    EXPECT_EQ(a.take(), (Strings{"message: " + std::string(Txt("MSG21")), "interrupted"}));
    EXPECT_FALSE(a.link.downloadRunning());
    EXPECT_FALSE(a.link.LinkFlags & DownloadUnsaved);
}

TEST_F(LoggerLinkTest, TwoLinksKeepTheirOwnLoggerRecordsAndQueue) {
    Logger a;
    Logger b;
    for (Logger *l : {&a, &b}) l->tick();
    a.link.analysisComPortData("i FRIDGE-3 KT102 V2.10");
    b.link.analysisComPortData("i OVEN-1 KT117 V2.10");
    a.link.analysisComPortData("m 4 60 M 0 0 3");
    b.link.analysisComPortData("m 9 30 M 0 0 7");
    a.link.startDownload();
    b.link.startDownload();
    EXPECT_EQ(a.tick(), Strings{"D\r"});
    EXPECT_EQ(b.tick(), Strings{"D\r"});
    // Records arrive interleaved, each on its own line.
    a.link.analysisComPortData("d 215 480");
    b.link.analysisComPortData("d 250 500 10");
    a.link.analysisComPortData("d 216 481");
    b.link.analysisComPortData("d 251 501 11");
    EXPECT_EQ(a.set.RecordStore.RecordCount, 2);
    EXPECT_EQ(b.set.RecordStore.RecordCount, 2);
    EXPECT_FALSE(a.link.downloadRunning());
    EXPECT_TRUE(b.link.downloadRunning());  // 6 of 9 values
    EXPECT_STREQ(a.set.logger.LoggerIdentifier, "FRIDGE-3");
    EXPECT_STREQ(b.set.logger.LoggerIdentifier, "OVEN-1");
    EXPECT_EQ(b.set.logger.DeviceType, 17);
    EXPECT_NEAR(a.set.RecordStore.Series1[1], 21.6, 1e-3);
    EXPECT_NEAR(b.set.RecordStore.Series3[1], 0.11, 1e-3);
    EXPECT_EQ(b.set.RecordStore.TimeCodes[1] - b.set.RecordStore.TimeCodes[0], 30u);

    // A command queued on one goes out on that one only.
    a.link.queue(StopCommand{});
    EXPECT_EQ(b.tick(), Strings{});
    EXPECT_EQ(a.tick(), Strings{"Q\r"});
}

}  // namespace

// Monitoring started again right after a stop: a reading of the stopped run still on its way is
// not the new run's first, and the new schedule leaves only once the logger answered the stop.
TEST_F(LoggerLinkTest, ARunStartedRightAfterAStopWaitsForTheLoggersAnswer) {
    Logger l;
    l.link.analysisComPortData("i LAB-7 KT102 V2.10");
    l.link.analysisComPortData("m 3 10 M 447501600 3");
    SetupCommand setup;
    setup.points = 2000;
    setup.interval = 10;
    setup.start = 2;
    setup.selection = 3;
    setup.startMode = 2;
    l.link.beginLiveMonitoring(setup);
    EXPECT_EQ(l.tick().size(), 1u);  // the schedule
    l.take();
    l.link.analysisComPortData("v 200 500");
    EXPECT_EQ(l.take(), Strings{"reading"});

    l.link.stopLiveMonitoring();
    l.link.beginLiveMonitoring(setup);
    l.link.analysisComPortData("v 201 500");  // before the stop left
    EXPECT_EQ(l.tick(), Strings{"Q\r"});
    l.link.analysisComPortData("v 202 500");  // sent before the logger read the stop
    EXPECT_EQ(l.tick(), Strings{});           // the schedule waits for the answer
    EXPECT_EQ(l.take(), Strings{});
    l.link.analysisComPortData(">");
    EXPECT_EQ(l.take(), Strings{"acknowledged"});
    const Strings sent = l.tick();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].substr(0, 2), "S ");
    l.link.analysisComPortData("v 203 500");
    EXPECT_EQ(l.take(), Strings{"reading"});
    EXPECT_EQ(l.link.rawValues()[0], 203);
}

namespace {

// The transport hands its lines to the link it is given to, and to no link once that link has
// gone or taken another line.
TEST_F(LoggerLinkTest, TheTransportsLinesReachItsLinkAlone) {
    vrxtest::FakeLine spare;
    {
        Logger a;
        a.wire.deliver("i NET-4 KT102 V2.10");
        a.wire.deliver("m 6 60 M 00E1 2A3F 3");
        EXPECT_EQ(a.take(), (Strings{"identified", "status"}));
        EXPECT_STREQ(a.link.info().LoggerIdentifier, "NET-4");
        EXPECT_EQ(a.link.info().LoggedPoints, 6);

        a.link.setTransport(&spare);
        a.wire.deliver("i OTHER KT102 V2.10");
        EXPECT_EQ(a.take(), Strings{});
        spare.deliver("i SPARE KT102 V2.10");
        EXPECT_EQ(a.take(), Strings{"identified"});
        EXPECT_STREQ(a.link.info().LoggerIdentifier, "SPARE");
    }
    spare.deliver("i GONE KT102 V2.10");  // the link is gone: nothing to hand it to
}

}  // namespace
