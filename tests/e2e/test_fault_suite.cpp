// Faults of the logger and of the line, in the window's code against the simulator: the Start
// button downloads while the simulator sends junk, overlong lines, a last line without its
// carriage return or far more records than it announced; a silent logger and one that sends no
// records; a logger unplugged in the middle of a download and plugged back in; another model
// plugged in. Each case ends in a stated state: what the message line says, which records are
// kept and drawn, whether they count as unsaved, and whether the link still carries the next
// command. (The interrupted download itself, its records and their save, is tested in
// test_interrupted_download.)
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "SimClient.h"
#include "TestEnv.h"

#include "../../tools/loggersim/ModelTable.h"

#include "core/Commands.h"
#include "core/Vrx.h"
#include "link/LoggerLink.h"
#include "locale/Catalogue.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "platform/UiInput.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

namespace sim = loggersim::client;
using Args = std::vector<std::string>;
using Raw = std::vector<std::vector<int>>;

constexpr uint8_t kReady = Identified | StatusKnown;

std::string replaced(std::string text, std::initializer_list<int> numbers) {
    for (int n : numbers) {
        const auto at = text.find("%d");
        if (at == std::string::npos) break;
        text.replace(at, 2, std::to_string(n));
    }
    return text;
}

class FaultSuite : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | TimerOff));
        DisplayPanel(AppState.MainWindow);
        linkInit();
        // Numbers without the logger resolve to paths that do not exist.
        for (int n = 1; n <= kMaxComPorts; ++n)
            SetComPortMapping(n, home().file("no-device-" + std::to_string(n)));
        link_ = home().file("logger");
        log_ = home().file("sim.log");
    }
    void TearDown() override {
        UiTest::TearDown();
        sim_.stop();
        windowLink().setDownloadStallLimit(10000);
    }

    // The simulator on COM1, opened as the program's port, with the device watch installed.
    void connect(Args args) {
        args.insert(args.end(), {"--link", link_, "--log", log_});
        ASSERT_TRUE(sim_.start(args));
        SetComPortMapping(1, link_);
        windowLink().port.PortNumber = 1;
        ASSERT_TRUE(windowLink().openComPort());
        InstallWinMsgCallback(AppState.MainWindow, WM_DEVICECHANGE_MSG, usbMsgCallback, 1001,
                              nullptr, nullptr);
    }

    // What the logger of these options stores, read from a clean simulator of its own.
    Raw storedRecords(Args args, int records) {
        const std::string link = home().file("clean");
        args.insert(args.end(), {"--link", link});
        sim::SimProcess clean;
        EXPECT_TRUE(clean.start(args));
        sim::PtyClient logger;
        EXPECT_TRUE(logger.open(link));
        EXPECT_TRUE(logger.send("D\r"));
        Raw raw;
        std::string line;
        while (static_cast<int>(raw.size()) < records &&
               logger.readReply(line, 5000, "d") == sim::PtyClient::Read::Line) {
            std::vector<int> values;
            for (const std::string &t : sim::tokens(line))
                if (t != "d") values.push_back(std::stoi(t));
            raw.push_back(values);
        }
        EXPECT_EQ(static_cast<int>(raw.size()), records);
        return raw;
    }

    static void tick() {
        timeTickCallBack(AppState.MainWindow, MAINWINDOW_TICKTIMER, EVENT_TIMER_TICK, nullptr, 0,
                         0);
    }
    // The timer's ticks, one every 100 ms, until done() holds.
    bool tickUntil(const std::function<bool()> &done, int ms) {
        for (int waited = 0; waited < ms; waited += 100) {
            if (done()) return true;
            tick();
            pump(100);
        }
        return done();
    }
    bool ready(int ms = 15000) {
        return tickUntil([] { return (windowLink().LinkFlags & kReady) == kReady; }, ms);
    }
    // The Start button, then the tick that sends the download.
    void pressStart() {
        ASSERT_EQ(UserClick(AppState.MainWindow, MAINWINDOW_STARTBUTTON), 0);
        tick();
    }
    bool downloadEnded(int ms) {
        return waitFor(
            [] {
                return !windowLink().downloadRunning() && !windowLink().queued<DownloadCommand>();
            },
            ms);
    }

    static std::string message() {
        std::string t;
        GetCtrlVal(AppState.MainWindow, MAINWINDOW_MESSAGELINE, t);
        return t;
    }
    static std::string identifierText() {
        std::string t;
        GetCtrlVal(AppState.MainWindow, MAINWINDOW_IDENTIFIERTEXT, t);
        return t;
    }
    static int plots() {
        int n = 0;
        GetNumGraphPlots(AppState.MainWindow, MAINWINDOW_MAINGRAPH, n);
        return n;
    }
    std::vector<std::string> logged() const {
        std::ifstream in(log_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(line.find('\t') + 1));
        return lines;
    }

    // The record set holds the records the logger stores, by the rules of the model's channels
    // (those with a plain divisor), and nothing beyond them.
    static void expectRecords(int type, const Raw &raw) {
        const RecordSet &set = windowRecords();
        const RecordStoreT &rs = set.RecordStore;
        const int n = static_cast<int>(raw.size());
        ASSERT_EQ(rs.RecordCount, n);
        ASSERT_EQ(set.logger.DeviceType, type);
        const loggersim::ModelRow &model = loggersim::modelRow(type);
        const int selection = set.logger.DataSelection;
        for (int i = 0; i < n; ++i) {
            size_t next = 0;
            for (int k = 1; k <= 4; ++k) {
                if (!(selection & (1 << (k - 1)))) continue;
                const loggersim::ChannelCell cell = model.channels[k - 1];
                ASSERT_LT(next, raw[i].size()) << "record " << i;
                const int r = raw[i][next++];
                if (cell.quantity == loggersim::Quantity::None) continue;
                ASSERT_NEAR(rs.series(k)[i], static_cast<double>(r) / cell.divisor, 1e-4)
                    << "record " << i << ", series " << k;
            }
        }
        for (int i = n; i < kMaxRecords; ++i) {
            ASSERT_EQ(rs.TimeCodes[i], 0u) << "time code " << i;
            ASSERT_EQ(rs.Series1[i], 0.0) << "series 1, record " << i;
        }
    }

    // The link carries the next command: identified afresh, the status read again.
    void expectLinkAnswers() {
        windowLink().LinkFlags &= static_cast<uint8_t>(~kReady);
        const size_t before = logged().size();
        EXPECT_TRUE(ready()) << "the logger no longer answers";
        const auto lines = logged();
        ASSERT_GE(lines.size(), before + 2);
        EXPECT_EQ(lines[before], "I");
    }

    sim::SimProcess sim_;
    std::string link_, log_;
};

// ---- Downloads through junk, overlong lines, a missing return and unannounced records ------

struct DownloadFault {
    const char *name;
    Args faults;
    int records;
    const char *selection;  // hex
    int extra;              // records the logger sends beyond the announced ones
};

void PrintTo(const DownloadFault &c, std::ostream *os) { *os << c.name; }

const DownloadFault kDownloadFaults[] = {
    {"Garbage", {"--fault", "garbage"}, 300, "3", 0},
    {"TenKilobyteLine", {"--fault", "long-line"}, 300, "3", 0},
    {"NoCarriageReturnOnTheLastLine", {"--fault", "no-cr"}, 300, "3", 0},
    // 16,200 records fill the series of dew point and wet bulb (32,400 values), then twice
    // that many more.
    {"TwiceTheCapacityInExtraRecords", {"--fault", "extra-records", "32400"}, 16200, "33", 32400},
};

class DownloadFaults : public FaultSuite, public testing::WithParamInterface<DownloadFault> {};

TEST_P(DownloadFaults, EveryAnnouncedRecordIsKeptDrawnAndUnsaved) {
    const DownloadFault &c = GetParam();
    const Args logger = {"--model",     "KT102",     "--records",  std::to_string(c.records),
                         "--selection", c.selection, "--interval", "60"};
    const Raw raw = storedRecords(logger, c.records);
    Args args = logger;
    args.insert(args.end(), c.faults.begin(), c.faults.end());
    ASSERT_NO_FATAL_FAILURE(connect(args));
    ASSERT_TRUE(ready());
    ASSERT_EQ(windowLink().info().LoggedPoints, 2 * c.records);

    ASSERT_NO_FATAL_FAILURE(pressStart());
    const std::string done =
        c.extra > 0 ? replaced(Txt("MSG20"), {c.extra}) : std::string(Txt("MSG3"));
    ASSERT_TRUE(waitFor([&] { return message() == done; }, 100000)) << message();
    EXPECT_TRUE(downloadEnded(0));
    ASSERT_NO_FATAL_FAILURE(expectRecords(2, raw));
    EXPECT_EQ(windowRecords().RecordStore.ValueCount, 2 * c.records);
    if (c.extra > 0) {
        // Nothing reached the series the selection leaves empty.
        const RecordStoreT &rs = windowRecords().RecordStore;
        for (int i = 0; i < kMaxRecordsHalf; ++i) {
            ASSERT_EQ(rs.Series5[i], 0.0) << i;
            ASSERT_EQ(rs.Series6[i], 0.0) << i;
        }
    }
    EXPECT_GT(plots(), 0);
    EXPECT_NE(windowLink().LinkFlags & DownloadUnsaved, 0);
    ASSERT_NO_FATAL_FAILURE(expectLinkAnswers());
}

INSTANTIATE_TEST_SUITE_P(Faults, DownloadFaults, testing::ValuesIn(kDownloadFaults),
                         [](const testing::TestParamInfo<DownloadFault> &row) {
                             return std::string(row.param.name);
                         });

// ---- A logger that never answers ------------------------------------------------------------

// Start pressed again in the middle of a download: the logger is stopped and its line drained
// before the new download command leaves, so the records are the logger's from the first, as an
// undisturbed download gets them, with nothing of the first dump among them.
TEST_F(FaultSuite, StartAgainMidDownloadGetsTheUndisturbedRecords) {
    const Args args = {"--model", "KT102", "--records", "3000", "--baud", "38400"};
    const Raw stored = storedRecords(args, 3000);
    ASSERT_NO_FATAL_FAILURE(connect(args));
    ASSERT_TRUE(ready());
    pressStart();
    pump(2000);
    ASSERT_GT(windowRecords().RecordStore.RecordCount, 100);
    ASSERT_TRUE(windowLink().downloadRunning());
    pressStart();
    ASSERT_TRUE(downloadEnded(30000));
    expectRecords(2, stored);
    expectLinkAnswers();
}

TEST_F(FaultSuite, SilentLoggerIsReportedAndNothingCountsAsDownloaded) {
    ASSERT_NO_FATAL_FAILURE(connect({"--model", "KT102", "--records", "50", "--fault", "silent"}));
    EXPECT_TRUE(tickUntil([] { return message() == Txt("WARN2"); }, 10000)) << message();
    EXPECT_EQ(windowLink().LinkFlags & kReady, 0);

    // A download asked of it waits for the logger to say what it holds; meanwhile the program
    // keeps asking who is there and says that nobody answers.
    ASSERT_NO_FATAL_FAILURE(pressStart());
    EXPECT_TRUE(tickUntil([] { return message() == Txt("WARN2"); }, 10000)) << message();
    const auto sent = logged();
    ASSERT_GE(sent.size(), 4u);
    for (const std::string &command : sent) EXPECT_EQ(command, "I");
    EXPECT_TRUE(windowLink().queued<DownloadCommand>());
    EXPECT_TRUE(windowLink().PortReady);
    EXPECT_EQ(windowLink().LinkFlags & kReady, 0);
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 0);
    EXPECT_EQ(plots(), 0);
    EXPECT_EQ(windowLink().LinkFlags & (DownloadUnsaved | RealTimeUnsaved), 0);
}

TEST_F(FaultSuite, ALoggerThatSendsNoRecordsLeavesNothingToSave) {
    ASSERT_NO_FATAL_FAILURE(connect({"--model", "KT102", "--records", "0"}));
    ASSERT_TRUE(ready());
    // Said on the tick the download command leaves, not after the stall limit.
    windowLink().setDownloadStallLimit(60000);
    ASSERT_NO_FATAL_FAILURE(pressStart());
    ASSERT_TRUE(waitFor(
        [] {
            windowLink().checkDownloadStalled();  // as each tick does
            return !windowLink().queued<DownloadCommand>() && !windowLink().downloadRunning();
        },
        5000));
    EXPECT_EQ(message(), Txt("MSG21"));
    EXPECT_EQ(plots(), 0);
    EXPECT_EQ(windowLink().LinkFlags & (DownloadUnsaved | RealTimeUnsaved), 0);
    // The download ends as D leaves; the logger logs it when it arrives.
    ASSERT_TRUE(waitFor(
        [this] {
            const auto lines = logged();
            return !lines.empty() && lines.back() == "D";
        },
        5000));
    ASSERT_NO_FATAL_FAILURE(expectLinkAnswers());
}

// ---- Unplugged in the middle of a download, plugged back in --------------------------------

TEST_F(FaultSuite, UnpluggedMidDownloadThenReplugged) {
    ASSERT_NO_FATAL_FAILURE(
        connect({"--model", "KT102", "--records", "400", "--unplug-after-records", "150"}));
    user().setStrict(false);  // the search while unplugged finds nothing and says so
    ASSERT_TRUE(ready());
    ASSERT_NO_FATAL_FAILURE(pressStart());
    ASSERT_TRUE(waitFor([] { return !windowLink().downloadRunning(); }, 15000));
    const int partial = windowRecords().RecordStore.RecordCount;
    const std::string interrupted = replaced(Txt("MSG19"), {2 * partial, 800});
    EXPECT_EQ(message(), interrupted);
    ASSERT_TRUE(waitFor([this] { return user().count("message") >= 1; }, 5000));
    EXPECT_FALSE(windowLink().PortReady);

    // Back on the same path: found, identified again, its records still kept and unsaved.
    ASSERT_TRUE(sim_.sendSignal(SIGUSR2));
    ASSERT_TRUE(waitFor([] { return windowLink().PortReady; }, 15000));
    EXPECT_EQ(message(), Txt("MSG15"));
    EXPECT_EQ(identifierText(), "ID1=");
    ASSERT_TRUE(ready());
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, partial);
    EXPECT_NE(windowLink().LinkFlags & DownloadUnsaved, 0);

    // The next download brings every record.
    ASSERT_NO_FATAL_FAILURE(pressStart());
    ASSERT_TRUE(waitFor([] { return message() == Txt("MSG3"); }, 30000)) << message();
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 400);
    EXPECT_GT(plots(), 0);
    EXPECT_EQ(user().count("message"), 1u);
}

// ---- Another model plugged in ---------------------------------------------------------------

TEST_F(FaultSuite, AnotherModelPluggedInIsDownloadedByItsOwnRules) {
    ASSERT_NO_FATAL_FAILURE(connect({"--model", "KT102", "--records", "40"}));
    user().setStrict(false);  // while no logger is there the search says so
    ASSERT_TRUE(ready());
    ASSERT_EQ(windowLink().info().DeviceType, 2);
    ASSERT_NO_FATAL_FAILURE(pressStart());
    ASSERT_TRUE(waitFor([] { return message() == Txt("MSG3"); }, 30000)) << message();

    // Swapped for a formaldehyde logger on the same path, and Start pressed as soon as it is
    // connected: the download waits until the new logger has said what it holds.
    const Args other = {"--model", "KT117", "--records", "30", "--seed", "7"};
    const Raw raw = storedRecords(other, 30);
    ASSERT_FALSE(raw.empty());
    sim_.stop();
    ASSERT_TRUE(waitFor([] { return !windowLink().PortReady; }, 15000));
    Args args = other;
    args.insert(args.end(), {"--link", link_, "--log", log_});
    ASSERT_TRUE(sim_.start(args));
    ASSERT_TRUE(waitFor([] { return windowLink().PortReady; }, 15000));
    EXPECT_EQ(message(), Txt("MSG15"));
    EXPECT_EQ(windowLink().LinkFlags & kReady, 0);
    ASSERT_NO_FATAL_FAILURE(pressStart());
    ASSERT_TRUE(tickUntil([] { return message() == Txt("MSG3"); }, 30000)) << message();
    EXPECT_EQ(windowLink().info().DeviceType, 17);
    EXPECT_EQ(windowLink().info().LoggedPoints, 30 * static_cast<int>(raw[0].size()));
    ASSERT_NO_FATAL_FAILURE(expectRecords(17, raw));
    EXPECT_GT(plots(), 0);
    EXPECT_NE(windowLink().LinkFlags & DownloadUnsaved, 0);
}

}  // namespace
