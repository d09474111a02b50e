// Two loggers downloaded at once in one process: two simulators of different models on two
// ports, each paced like a 38,400-baud line, each read through a link object of its own into a
// record set of its own. Both downloads complete with every record in place, and neither sees
// the other's records, identity or commands. The expected values are the simulator's own raw
// integers, never the program's conversion tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeLine.h"
#include "SimClient.h"
#include "TestEnv.h"

#include "../../tools/loggersim/Values.h"

#include "link/LoggerLink.h"
#include "platform/Rs232.h"

namespace {

namespace sim = loggersim::client;

constexpr int kRecords = 16200;
constexpr int kSeed = 11;

struct Logger {
    int type;
    const char *code;
    const char *id;
    const char *selection;
    int interval;
    int port;
};

// A temperature/humidity logger with its two channels, and one whose derived quantities fill
// series 3 to 6 to their capacity of 16,200 records.
constexpr Logger kLoggers[2] = {
    {2, "KT102", "FRIDGE-3", "3", 60, 1},
    {14, "KT114", "LAB-7", "f3", 30, 2},
};

class TwoLoggers : public vrxtest::UiTest {
protected:
    void TearDown() override {
        for (auto &l : links_) l.reset();  // the ports close before the simulators go
        UiTest::TearDown();
        for (sim::SimProcess &s : sims_) s.stop();
    }

    sim::SimProcess sims_[2];
    std::unique_ptr<LoggerLink> links_[2];
};

TEST_F(TwoLoggers, DownloadAtOnceEachIntoItsOwnRecordSet) {
    RecordSet sets[2];
    vrxtest::RecordingListener events[2];
    for (int n = 0; n < 2; ++n) {
        const Logger &l = kLoggers[n];
        const std::string link = home().file(std::string("logger") + std::to_string(n));
        ASSERT_TRUE(sims_[n].start(
            {"--model", l.code, "--link", link, "--id", l.id, "--records", std::to_string(kRecords),
             "--interval", std::to_string(l.interval), "--unit", "C", "--selection", l.selection,
             "--seed", std::to_string(kSeed), "--baud", "38400"}));
        SetComPortMapping(l.port, link);
        links_[n] = std::make_unique<LoggerLink>(sets[n], &events[n]);
        links_[n]->port.PortNumber = l.port;
        ASSERT_TRUE(links_[n]->openComPort()) << l.code;
    }

    // Each is identified and tells its status, then both downloads start together.
    auto known = [&](int n) {
        return (links_[n]->LinkFlags & (Identified | StatusKnown)) == (Identified | StatusKnown);
    };
    auto tick = [&] {
        for (auto &link : links_) {
            link->linkSequence();
            link->checkDownloadStalled();
        }
        pump(100);
    };
    for (int i = 0; i < 100 && !(known(0) && known(1)); ++i) tick();
    ASSERT_TRUE(known(0) && known(1));
    for (auto &link : links_) link->startDownload();
    tick();
    ASSERT_TRUE(links_[0]->downloadRunning() && links_[1]->downloadRunning());

    // 16,200 records of about ten bytes at 3,840 bytes a second: some 45 s for each, together.
    const double until = sim::nowMs() + 150000.0;
    while ((links_[0]->downloadRunning() || links_[1]->downloadRunning()) && sim::nowMs() < until)
        tick();

    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(kLoggers[n].code);
        const Logger &l = kLoggers[n];
        const RecordSet &set = sets[n];
        const RecordStoreT &rs = set.RecordStore;
        // Completed, not interrupted, and every announced value arrived.
        EXPECT_FALSE(links_[n]->downloadRunning());
        const std::vector<std::string> &calls = events[n].calls;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "complete"), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "interrupted"), 0);
        EXPECT_EQ(links_[n]->info().LoggedPoints, 2 * kRecords);
        ASSERT_EQ(rs.RecordCount, kRecords);
        EXPECT_EQ(rs.ValueCount, 2 * kRecords);

        // The records know their logger.
        EXPECT_EQ(set.source, RecordSource::Download);
        EXPECT_EQ(set.logger.DeviceType, l.type);
        EXPECT_STREQ(set.logger.LoggerIdentifier, l.id);
        EXPECT_EQ(set.logger.SampleInterval, l.interval);

        // Every record in its place: times a sample interval apart, values the logger's.
        int wrong = 0;
        for (int i = 0; i < kRecords; ++i) {
            const double t = loggersim::rawValue(l.type, 1, i, kSeed) / 10.0;
            const double rh = loggersim::rawValue(l.type, 2, i, kSeed) / 10.0;
            if (std::abs(rs.Series1[i] - t) > 1e-4 || std::abs(rs.Series2[i] - rh) > 1e-4 ||
                rs.TimeCodes[i] != rs.TimeCodes[0] + static_cast<uint32_t>(l.interval * i))
                ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    }
    // The derived quantities of the second fill its series 3 to 6 to the last record.
    EXPECT_NE(sets[1].RecordStore.Series6[kRecords - 1], 0.0);
    EXPECT_EQ(sets[0].RecordStore.Series3[0], 0.0);
}

}  // namespace
