// vrx-loggersim driven from a plain pseudo-terminal client, as the program drives a logger.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "LoggerState.h"
#include "ModelTable.h"
#include "SimClient.h"
#include "Values.h"

using namespace loggersim;
using namespace loggersim::client;
using Read = PtyClient::Read;

namespace {

// Milliseconds to wait for one reply or printed line. Waits end as soon as the text arrives, so
// only a failing test spends all of it.
constexpr int kTimeout = 3000;

// A started simulator plus an open port on its link.
struct Bench {
    // Members are destroyed in reverse order: the port closes, the simulator stops, and only then
    // is the directory holding its link and log removed.
    TempDir dir;
    SimProcess sim;
    PtyClient port;
    std::string link;

    bool start(std::vector<std::string> args) {
        link = dir.file("logger");
        // The link goes in front of the test's own arguments. sim.start returns once the link has
        // been announced, so the port can be opened straight away.
        args.insert(args.begin(), {"--link", link});
        return sim.start(args) && port.open(link);
    }

    // Sends a command and returns the next reply line (junk lines skipped).
    std::string ask(std::string_view command) {
        std::string line;
        port.send(command);
        // The placeholder matches no real reply, so a timeout or hang-up shows up as a readable
        // mismatch in the calling test.
        if (port.readReply(line, kTimeout) != Read::Line) return "<no reply>";
        return line;
    }

    // Sends D and collects "d" lines until the status's announced values are reached.
    std::vector<std::string> download(long records) {
        std::vector<std::string> lines;
        port.send("D\r");
        std::string line;
        // Stops at the wanted count or at the first timeout, so a short result means missing
        // records. Surplus records are not noticed here; tests that care drain the port
        // afterwards. Other replies, such as "v" readings, are skipped.
        while (static_cast<long>(lines.size()) < records &&
               port.readReply(line, kTimeout, "d") == Read::Line)
            lines.push_back(line);
        return lines;
    }
};

bool exists(const std::string &path) {
    struct stat st {};
    // lstat looks at the link itself, so a link whose target has gone still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

long toLong(const std::string &s) { return std::strtol(s.c_str(), nullptr, 10); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Every model

class EveryModel : public ::testing::TestWithParam<int> {};

TEST_P(EveryModel, IdentifiesReportsDownloadsAndStreams) {
    const int dt = GetParam();
    const ModelRow &row = modelRow(dt);
    const int mask = row.channelMask;
    Bench b;
    ASSERT_TRUE(b.start({"--model", std::string(row.code), "--records", "7", "--fast"}));

    EXPECT_EQ(b.ask("I\r"), "i SIM-1 " + std::string(row.code) + " V2.10");

    // The default selection is the channel mask: one value per channel.
    const int per = std::popcount(static_cast<unsigned>(mask));
    // The status has seven tokens: "m", the number of values, the interval, the unit, the start
    // time in two halves and the selection. With mask 0x07 a record has three values, so 7 records
    // announce 21.
    auto m = tokens(b.ask("M\r"));
    ASSERT_EQ(m.size(), 7u);
    EXPECT_EQ(m[0], "m");
    EXPECT_EQ(toLong(m[1]), 7 * per);
    EXPECT_EQ(toLong(m[6]), mask);

    auto lines = b.download(7);
    ASSERT_EQ(lines.size(), 7u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto t = tokens(lines[i]);
        ASSERT_EQ(static_cast<int>(t.size()) - 1, per) << lines[i];
        // A line carries only the channels in the mask, packed together, so k advances only for
        // those. With mask 0x05, t[1] is channel 1 and t[2] is channel 3. The last argument of
        // rawValue is the seed, 1, which the simulator uses when no --seed is given.
        for (int ch = 1, k = 1; ch <= 5; ++ch) {
            if (mask & (1 << (ch - 1))) {
                EXPECT_EQ(toLong(t[k++]), rawValue(dt, ch, static_cast<long>(i), 1)) << lines[i];
            }
        }
    }
    // Then nothing more.
    EXPECT_EQ(b.port.drain(150), "");

    // Real-time: channel 1, then one value per further channel of the mask, until Q.
    EXPECT_EQ(b.ask("S 1 M 2 2 " + std::to_string(mask) + "\r"), ">");
    std::string line;
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(b.port.readReply(line, kTimeout), Read::Line);
        auto t = tokens(line);
        ASSERT_EQ(t[0], "v");
        // 0x1E picks the bits of channels 2 to 5. Channel 1 is counted separately, so mask 0x07
        // gives 1 + 2 = 3 values.
        EXPECT_EQ(static_cast<int>(t.size()) - 1,
                  1 + std::popcount(static_cast<unsigned>(mask & 0x1E)))
            << line;
    }
    // Readings already on their way may still arrive before the ">" that answers Q, so the loop
    // accepts them.
    b.port.send("Q\r");
    while (b.port.readReply(line, kTimeout) == Read::Line && line != ">") EXPECT_EQ(line[0], 'v');
    // If the loop ended by timeout instead, line does not hold ">" and this check fails.
    EXPECT_EQ(line, ">");
    EXPECT_EQ(b.port.drain(200), "");
}

// Range leaves out its end, hence the + 1 to include the last model. The model code becomes the
// test name.
INSTANTIATE_TEST_SUITE_P(DeviceTypes, EveryModel, ::testing::Range(1, kModelCount + 1),
                         [](const auto &row) { return std::string(modelRow(row.param).code); });

TEST(Model, ByDeviceTypeNumber) {
    Bench b;
    ASSERT_TRUE(b.start({"--model", "23", "--id", "LAB-7"}));
    EXPECT_EQ(b.ask("I\r"), "i LAB-7 KT114H V2.10");
}

// ---------------------------------------------------------------------------------------------
// Status and selection layouts

TEST(Status, ReportsTheConfiguration) {
    Bench b;
    // 1200 records of two values make the 2400 in the status. The start time is printed as two
    // 16-bit halves in hexadecimal.
    ASSERT_TRUE(
        b.start({"--model", "KT102", "--records", "1200", "--interval", "60", "--unit", "F",
                 "--selection", "3", "--start", "2020-01-01 12:00:00", "--version", "V1.50"}));
    // 2020-01-01 12:00:00 is 315576000 s after 2010-01-01: 0x12CF4EC0.
    EXPECT_EQ(b.ask("M\r"), "m 2400 60 F 12CF 4EC0 3");
    EXPECT_EQ(b.ask("I\r"), "i SIM-1 KT102 V1.50");
}

struct SelectionCase {
    const char *model;
    const char *selection;
    // Values expected in each record line for this model and selection.
    int values;
};

class SelectionLayout : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionLayout, DownloadSendsExactlyTheAnnouncedValues) {
    const SelectionCase c = GetParam();
    Bench b;
    ASSERT_TRUE(b.start({"--model", c.model, "--values", "60", "--selection", c.selection}));
    auto m = tokens(b.ask("M\r"));
    ASSERT_EQ(m.size(), 7u);
    const long points = toLong(m[1]);
    // The count is rounded down to whole records. The cases use 2, 3 or 5 values a record, which
    // all divide 60, so each announces 60.
    EXPECT_EQ(points, 60 / c.values * c.values);
    // The option is read as hexadecimal but the status prints decimal: "F3" comes back as 243.
    // Base 16 accepts "0x17" with its prefix as well.
    EXPECT_EQ(toLong(m[6]), std::strtol(c.selection, nullptr, 16));
    auto lines = b.download(points / c.values);
    long values = 0;
    for (const std::string &l : lines) {
        auto t = tokens(l);
        EXPECT_EQ(static_cast<int>(t.size()) - 1, c.values) << l;
        values += static_cast<long>(t.size()) - 1;
    }
    // Adds up what was really sent, so the announced number and the record lines must agree in
    // total and not just per line.
    EXPECT_EQ(values, points);
    EXPECT_EQ(b.port.drain(150), "");
}

// The number of values is not simply the number of bits set: F3 has six bits but gives two values
// on model 14, and 0 still gives two on KT102.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionLayout,
    ::testing::Values(SelectionCase{"14", "F3", 2}, SelectionCase{"17", "0x17", 3},
                      SelectionCase{"KT107", "1F", 5}, SelectionCase{"KT132", "1F", 5},
                      SelectionCase{"KT102", "0", 2}, SelectionCase{"KT121", "407", 3},
                      SelectionCase{"KT108", "37", 3}),
    [](const auto &row) {
        std::string name = std::string("model") + row.param.model + "_sel" + row.param.selection;
        // Test names may hold only letters, digits and underscores. The cast matters because
        // isalnum is undefined for negative char values.
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// ---------------------------------------------------------------------------------------------
// Commands that set things

TEST(Settings, JAndSShowInIAndM) {
    Bench b;
    ASSERT_TRUE(b.start({"--model", "KT117", "--records", "10", "--start", "2010-01-01 00:00:00"}));
    EXPECT_EQ(b.ask("J LAB-9 0\r"), ">");
    EXPECT_EQ(b.ask("I\r"), "i LAB-9 KT117 V2.10");
    EXPECT_EQ(b.ask("C 315576000\r"), ">");
    EXPECT_EQ(b.ask("A 1 8 0 0 0\r"), ">");
    EXPECT_EQ(b.ask("S 120 I 1 2 23\r"), ">");
    EXPECT_EQ(b.ask("M\r"), "m 1998 120 I 0000 0000 23");
    // Selection 23 is 0x17, three values a record here, so the 1998 announced values are 666
    // records.
    EXPECT_EQ(b.download(666).size(), 666u);
    // An unknown command and an empty line are both answered with the plain prompt, so a client
    // never waits in vain on them.
    EXPECT_EQ(b.ask("NONSENSE\r"), ">");
    EXPECT_EQ(b.ask("\r"), ">");
}

TEST(Streaming, OneReadingPerIntervalWithoutFast) {
    Bench b;
    ASSERT_TRUE(b.start({"--model", "KT101"}));
    EXPECT_EQ(b.ask("S 1 M 2 1 1\r"), ">");
    std::string line;
    // Taken after the ">" reply, so the first reading can come slightly less than a second later.
    // The limit of 500 ms leaves room for that.
    const double t0 = nowMs();
    ASSERT_EQ(b.port.readReply(line, kTimeout), Read::Line);
    const double t1 = nowMs();
    ASSERT_EQ(b.port.readReply(line, kTimeout), Read::Line);
    const double t2 = nowMs();
    EXPECT_EQ(tokens(line).size(), 2u);
    // Never sooner than the programmed second (a loaded machine can only make it later).
    EXPECT_GT(t1 - t0, 500);
    EXPECT_GT(t2 - t1, 500);
    b.port.send("Q\r");
    ASSERT_EQ(b.port.readReply(line, kTimeout), Read::Line);
    EXPECT_EQ(line, ">");
    // Longer than the one-second interval, so a stream that was still running would show a reading
    // here.
    EXPECT_EQ(b.port.drain(1300), "");
}

TEST(Streaming, DownloadEndsTheStream) {
    Bench b;
    ASSERT_TRUE(b.start({"--model", "KT102", "--records", "4", "--fast"}));
    b.ask("S 1 M 2 1 3\r");
    b.port.drain(100);
    auto lines = b.download(4);
    EXPECT_EQ(lines.size(), 4u);
    // Readings that arrive before or between the records are skipped by download. What must not
    // happen is a "v" line after the last record.
    std::string rest = b.port.drain(200);
    EXPECT_EQ(rest.find('v'), std::string::npos) << rest;
}

TEST(Streaming, SentinelReadings) {
    Bench b;
    ASSERT_TRUE(b.start({"--model", "KT102", "--fast", "--sentinel-every", "2"}));
    b.ask("S 1 M 2 1 3\r");
    std::string line;
    ASSERT_EQ(b.port.readReply(line, kTimeout), Read::Line);
    // With every second reading replaced, the first must be a real one. Without this check, a
    // stream of nothing but no-value codes would pass.
    EXPECT_NE(line, "v -490 -490");
    ASSERT_EQ(b.port.readReply(line, kTimeout), Read::Line);
    EXPECT_EQ(line, "v -490 -490");
    b.port.send("Q\r");
}

TEST(Download, SentinelRecords) {
    Bench b;
    ASSERT_TRUE(b.start({"--model", "KT117", "--records", "6", "--sentinel-every", "3"}));
    auto lines = b.download(6);
    ASSERT_EQ(lines.size(), 6u);
    // Every third record, so indexes 2 and 5 counted from zero. The code follows each channel's
    // scaling: -490 for the two in tenths, -4900 for the one in hundredths.
    EXPECT_EQ(lines[2], "d -490 -490 -4900");
    EXPECT_EQ(lines[5], "d -490 -490 -4900");
    EXPECT_NE(lines[0], lines[2]);
}

TEST(Download, QStopsIt) {
    Bench b;
    // At 38,400 baud, 3,840 bytes a second, 5000 records of about 10 bytes take some 13 seconds,
    // so Q arrives well inside the download.
    ASSERT_TRUE(b.start({"--model", "KT102", "--records", "5000", "--baud", "38400"}));
    b.port.send("D\r");
    std::string line;
    ASSERT_EQ(b.port.readReply(line, kTimeout), Read::Line);
    b.port.send("Q\r");
    int more = 0;
    while (b.port.readReply(line, kTimeout) == Read::Line && line != ">") ++more;
    EXPECT_EQ(line, ">");
    // 50 records are about 0.13 s of line time, which allows for those sent before Q was handled.
    EXPECT_LT(more, 50);
    EXPECT_EQ(b.port.drain(200), "");
}

TEST(Download, PacedOutputNeverOutrunsTheLine) {
    Bench b;
    // 50 records of "d ttt hhh\r": 500 bytes, 0.52 s at 9,600 baud. How close it comes to the
    // wire time is measured by the pacing benchmark.
    ASSERT_TRUE(b.start({"--model", "KT102", "--records", "50", "--baud", "9600"}));
    const double t0 = nowMs();
    auto lines = b.download(50);
    ASSERT_EQ(lines.size(), 50u);
    // The limit sits below the computed 0.52 s to leave a margin. There is no upper limit, since a
    // busy machine may take longer.
    EXPECT_GT(nowMs() - t0, 450);
}

// ---------------------------------------------------------------------------------------------
// Hot-plug

TEST(HotPlug, Sigusr1UnplugsAndSigusr2PlugsBackAtTheSameLink) {
    Bench b;
    ASSERT_TRUE(b.start({"--model", "KT104"}));
    EXPECT_EQ(b.ask("I\r"), "i SIM-1 KT104 V2.10");

    ASSERT_TRUE(b.sim.sendSignal(SIGUSR1));
    std::string line;
    // The client learns of the unplugging from its open port, as a hang-up and not as a timeout.
    EXPECT_EQ(b.port.readLine(line, kTimeout), Read::HangUp);
    // The link is checked only after the message, because the hang-up alone does not show that the
    // link has been removed.
    ASSERT_TRUE(b.sim.waitForOutput("unplugged", kTimeout));
    EXPECT_FALSE(exists(b.link));
    b.port.close();

    ASSERT_TRUE(b.sim.sendSignal(SIGUSR2));
    // start and the wait above have consumed the earlier output, so this match comes from the new
    // announcement.
    ASSERT_TRUE(b.sim.waitForOutput(", link " + b.link, kTimeout));
    ASSERT_TRUE(exists(b.link));
    ASSERT_TRUE(b.port.open(b.link));
    EXPECT_EQ(b.ask("I\r"), "i SIM-1 KT104 V2.10");
}

TEST(HotPlug, SettingsSurviveAReplug) {
    Bench b;
    // The simulator plugs itself back in after 0.1 s, so no SIGUSR2 is sent.
    ASSERT_TRUE(b.start({"--model", "KT102", "--replug-after", "0.1"}));
    EXPECT_EQ(b.ask("J KEPT 0\r"), ">");
    ASSERT_TRUE(b.sim.sendSignal(SIGUSR1));
    ASSERT_TRUE(b.sim.waitForOutput("unplugged", kTimeout));
    ASSERT_TRUE(b.sim.waitForOutput(", link ", kTimeout));
    // open closes the old descriptor first and clears its hang-up state, so no separate close is
    // needed.
    ASSERT_TRUE(b.port.open(b.link));
    EXPECT_EQ(b.ask("I\r"), "i KEPT KT102 V2.10");
}

TEST(HotPlug, UnplugAfterRecordsMidDownload) {
    Bench b;
    ASSERT_TRUE(b.start({"--model", "KT102", "--records", "100", "--unplug-after-records", "30"}));
    b.port.send("D\r");
    std::string line;
    int records = 0;
    Read r;
    while ((r = b.port.readLine(line, kTimeout)) == Read::Line) ++records;
    // Tells an unplugged line from one that merely went quiet. The 30 lines come out first because
    // readLine empties its buffer before reporting the hang-up.
    EXPECT_EQ(r, Read::HangUp);
    EXPECT_EQ(records, 30);
    ASSERT_TRUE(b.sim.waitForOutput("unplugged", kTimeout));

    // Plugged back in, the next download is whole.
    b.port.close();
    ASSERT_TRUE(b.sim.sendSignal(SIGUSR2));
    ASSERT_TRUE(b.sim.waitForOutput(", link ", kTimeout));
    ASSERT_TRUE(b.port.open(b.link));
    // The limit of 30 records does not cut this download short, although the simulator is still
    // the same process.
    EXPECT_EQ(b.download(100).size(), 100u);
}

// ---------------------------------------------------------------------------------------------
// Link path and process

TEST(Link, ReplacesAStaleLinkAndRemovesItOnExit) {
    TempDir dir;
    const std::string link = dir.file("logger");
    // The target does not exist, as when an earlier run ended without cleaning up. The simulator
    // has to replace the link itself.
    ASSERT_EQ(symlink("/nonexistent/pts/99", link.c_str()), 0);
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--link", link}));
    char target[256] = {};
    // readlink adds no terminator. The zeroed array and the size less one make sure there is one.
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target).rfind("/dev/pts/", 0), 0u) << target;
    // stop sends SIGTERM, so this also shows that the signal leads to a normal exit with code 0.
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_FALSE(exists(link));
}

TEST(Link, RefusesToReplaceARegularFile) {
    TempDir dir;
    const std::string path = dir.file("logger");
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // the simulator starts.
    std::ofstream(path) << "keep me";
    std::string out;
    EXPECT_NE(SimProcess::runToEnd({"--link", path}, out), 0);
    std::ifstream in(path);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me");
}

TEST(Process, HelpDocumentsEveryOption) {
    std::string out;
    ASSERT_EQ(SimProcess::runToEnd({"--help"}, out), 0);
    // Each fault is searched for together with its option, so the help has to print them side by
    // side, as in "--fault garbage".
    for (const char *option : {"--model",
                               "--link",
                               "--id",
                               "--version",
                               "--records",
                               "--values",
                               "--interval",
                               "--unit",
                               "--selection",
                               "--start",
                               "--seed",
                               "--sentinel-every",
                               "--baud",
                               "--fast",
                               "--log",
                               "--unplug-after-records",
                               "--replug-after",
                               "--fault garbage",
                               "--fault long-line",
                               "--fault no-cr",
                               "--fault extra-records",
                               "--fault silent",
                               "--fault keep-settings",
                               "--list-models",
                               "SIGUSR1",
                               "SIGUSR2"})
        EXPECT_NE(out.find(option), std::string::npos) << option;
}

TEST(Process, RejectsBadOptions) {
    std::string out;
    // 2 is what main returns for options it cannot parse; a failed exec would give 127, so the two
    // cannot be confused.
    EXPECT_EQ(SimProcess::runToEnd({"--model", "KT999"}, out), 2);
    EXPECT_EQ(SimProcess::runToEnd({"--unit", "X"}, out), 2);
    EXPECT_EQ(SimProcess::runToEnd({"--start", "2024-13-01 00:00:00"}, out), 2);
    EXPECT_EQ(SimProcess::runToEnd({"--bogus"}, out), 2);
    EXPECT_EQ(SimProcess::runToEnd({"--id", "two words"}, out), 2);
}

TEST(Process, ListsTheModels) {
    std::string out;
    ASSERT_EQ(SimProcess::runToEnd({"--list-models"}, out), 0);
    for (int dt = 1; dt <= kModelCount; ++dt)
        EXPECT_NE(out.find(std::string(modelRow(dt).code)), std::string::npos) << dt;
}

// ---------------------------------------------------------------------------------------------
// Command log

TEST(Log, RecordsEveryCommandWithATimestamp) {
    Bench b;
    const std::string log = b.dir.file("commands.log");
    ASSERT_TRUE(b.start({"--log", log, "--records", "2"}));
    const double before = static_cast<double>(time(nullptr));
    b.ask("I\r");
    b.ask("M\r");
    b.ask("J LAB-7 1\r");
    EXPECT_EQ(b.download(2).size(), 2u);
    EXPECT_EQ(b.ask("Q\r"), ">");
    // Waits for the answer, so the command has been handled before the simulator is stopped. The
    // control byte must appear in the log as the four characters \x01.
    b.ask("X\x01\r");
    // The log is read only after the process has ended, when nothing more can be added to it.
    b.sim.stop();

    std::ifstream in(log);
    std::vector<std::string> commands;
    std::string row;
    double previous = 0;
    while (std::getline(in, row)) {
        const std::size_t tab = row.find('\t');
        ASSERT_NE(tab, std::string::npos) << row;
        const double stamp = std::strtod(row.substr(0, tab).c_str(), nullptr);
        // time() gives whole seconds, hence the second of slack below. The 60 above allow for a
        // slow machine.
        EXPECT_GE(stamp, before - 1);
        EXPECT_LE(stamp, before + 60);
        EXPECT_GE(stamp, previous);
        previous = stamp;
        commands.push_back(row.substr(tab + 1));
    }
    // Comparing the whole list also rules out extra, repeated or reordered entries. "D" comes from
    // the download call.
    EXPECT_EQ(commands, (std::vector<std::string>{"I", "M", "J LAB-7 1", "D", "Q", "X\\x01"}));
}

TEST(Log, SilentFaultLogsButNeverAnswers) {
    Bench b;
    const std::string log = b.dir.file("commands.log");
    ASSERT_TRUE(b.start({"--log", log, "--fault", "silent"}));
    b.port.send("I\rM\rD\r");
    // The quiet wait also gives the simulator time to read and log the three commands before it is
    // stopped.
    EXPECT_EQ(b.port.drain(300), "");
    b.sim.stop();
    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    EXPECT_NE(text.find("\tI\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tM\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tD\n"), std::string::npos) << text;
}

// ---------------------------------------------------------------------------------------------
// Faults

TEST(Faults, KeepSettingsAnswersAndLogsButChangesNothing) {
    Bench b;
    const std::string log = b.dir.file("commands.log");
    ASSERT_TRUE(b.start({"--model", "KT117", "--id", "LAB-7", "--records", "10", "--interval", "60",
                         "--log", log, "--fault", "keep-settings"}));
    // Both replies are kept as a baseline, so the later comparison covers identifier, interval,
    // unit, start time and selection at once.
    const std::string identify = b.ask("I\r");
    const std::string status = b.ask("M\r");
    for (const char *command : {"J NEW-ID 1\r", "C 315576000\r", "S 30 I 315576000 2 23\r",
                                "A 1 8 0 0 0\r", "S 1 M 2 33 7\r"})
        EXPECT_EQ(b.ask(command), ">") << command;
    // No stream started, and the replies are those of before.
    EXPECT_EQ(b.port.drain(300), "");
    EXPECT_EQ(b.ask("I\r"), identify);
    EXPECT_EQ(b.ask("M\r"), status);
    EXPECT_EQ(b.download(10).size(), 10u);
    b.sim.stop();
    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    for (const char *logged :
         {"\tJ NEW-ID 1\n", "\tC 315576000\n", "\tS 30 I 315576000 2 23\n", "\tA 1 8 0 0 0\n"})
        EXPECT_NE(all.str().find(logged), std::string::npos) << logged;
}

TEST(Faults, GarbageBetweenLinesNeverFormsAReply) {
    Bench b;
    ASSERT_TRUE(b.start({"--model", "KT102", "--records", "200", "--fault", "garbage"}));
    b.port.send("D\r");
    std::string line;
    int records = 0, junk = 0;
    while (records < 200 && b.port.readLine(line, kTimeout) == Read::Line) {
        auto t = tokens(line);
        if (!t.empty() && t[0] == "d") {
            EXPECT_EQ(t.size(), 3u) << line;
            ++records;
        } else {
            ++junk;
            // Junk may contain single characters, but none that could be taken for the keyword of
            // a reply. Longer tokens may contain those letters.
            for (const std::string &tok : t)
                EXPECT_TRUE(tok.size() != 1 ||
                            std::string_view("dvim'>").find(tok[0]) == std::string_view::npos)
                    << tok;
        }
    }
    EXPECT_EQ(records, 200);
    // Makes sure the fault was active: without junk lines the checks above would pass without
    // testing anything.
    EXPECT_GT(junk, 20);
}

TEST(Faults, LongLineInTheMiddleOfTheDownload) {
    Bench b;
    ASSERT_TRUE(b.start({"--model", "KT102", "--records", "10", "--fault", "long-line"}));
    b.port.send("D\r");
    std::string line;
    std::vector<std::size_t> lengths;
    int records = 0;
    while (records < 10 && b.port.readLine(line, kTimeout) == Read::Line) {
        lengths.push_back(line.size());
        if (!line.empty() && line[0] == 'd') ++records;
    }
    // Ten records and one long line. Had the long line started with "d", it would have counted as
    // a record and the loop would have ended at ten lines.
    ASSERT_EQ(lengths.size(), 11u);
    EXPECT_EQ(lengths[5], 9999u);  // 10,000 bytes with its carriage return
}

TEST(Faults, LastLineWithoutCarriageReturn) {
    Bench b;
    ASSERT_TRUE(b.start({"--model", "KT102", "--records", "3", "--fault", "no-cr"}));
    // Only two are requested, because the third has no carriage return and readReply would wait
    // for it until the timeout.
    auto lines = b.download(2);
    ASSERT_EQ(lines.size(), 2u);
    const std::string rest = b.port.drain(200);
    EXPECT_EQ(rest.rfind("d ", 0), 0u) << rest;
    EXPECT_EQ(rest.find('\r'), std::string::npos) << rest;
    // "d" and two values: the last record is complete and lacks just its line end.
    EXPECT_EQ(tokens(rest).size(), 3u) << rest;
}

TEST(Faults, ExtraRecordsBeyondTheAnnouncedCount) {
    Bench b;
    ASSERT_TRUE(b.start({"--model", "KT102", "--records", "5", "--fault", "extra-records", "3"}));
    // The status still announces 5 records of two values, 10 in all, while the download below
    // delivers 5 + 3 = 8 records.
    EXPECT_EQ(tokens(b.ask("M\r"))[1], "10");
    EXPECT_EQ(b.download(8).size(), 8u);
    EXPECT_EQ(b.port.drain(200), "");
}
