// "vrx setup" against the simulator: the options become the settings dialog's entries, the
// commands reach the logger in the sequencer's order (J, C, S, A) with the fields the dialog
// would give them, the logger is read back; a refused setting sends nothing, and a logger that
// keeps its old settings ends with exit status 9 naming each field.
#include <gtest/gtest.h>

#include <ctime>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "BatchTestUtil.h"
#include "DomainTest.h"
#include "SimClient.h"
#include "batch/Batch.h"
#include "time/Clock.h"

namespace {

using batchtest::readText;
using batchtest::runVrx;
using loggersim::client::SimProcess;
using Args = std::vector<std::string>;

class BatchSetupTest : public vrxtest::DomainTest {
protected:
    std::string dir() const { return home().path().string(); }
    std::string link() const { return home().file("logger"); }
    std::string log() const { return home().file("commands.log"); }

    bool startSim(SimProcess &sim, const Args &extra) {
        Args args{"--link", link(), "--log", log()};
        args.insert(args.end(), extra.begin(), extra.end());
        return sim.start(args);
    }
    batchtest::ProgramRun setup(const Args &options) {
        Args args{"setup", "--port", link(), "--settings", dir()};
        args.insert(args.end(), options.begin(), options.end());
        return runVrx(args, dir());
    }
    // The commands the simulator received, one a line, without their time stamps.
    Args commands() const {
        Args out;
        std::istringstream in(readText(log()));
        for (std::string line; std::getline(in, line);)
            out.push_back(line.substr(line.find('\t') + 1));
        return out;
    }
    void useDateFormat(const std::string &format) {
        std::string ini = home().read("local.ini");
        const std::string key = "Date Format = Y-M-D";
        const size_t at = ini.find(key);
        ASSERT_NE(at, std::string::npos);
        ini.replace(at, key.size(), "Date Format = " + format);
        home().write("local.ini", ini);
    }
};

// ---- What goes to the logger ---------------------------------------------------------------

struct Accepted {
    const char *name;
    Args sim;       // the simulated logger
    Args options;   // of vrx setup
    Args sent;      // the commands between the identification and the read-back
    Args reported;  // lines of the read-back
    const char *dateFormat = "Y-M-D";
};

// Time codes: 2024-02-29 12:30:00 is 446905800, 2024-05-01 08:00:00 is 452246400 (seconds since
// 2010-01-01 00:00:00; 5113 days to 2024-01-01).
const Accepted kAccepted[] = {
    // Box 3 of the two-channel climate model is dew point (0x10); one switch for all alarms,
    // the alarm command twice; alarm 1 in whole tenths, the others the dialog's 15, 75, 15.
    {"Climate",
     {"--model", "KT102"},
     {"--interval", "30", "--select", "1,2,3", "--alarm", "1=50.5"},
     {"S 30 M 1 32 19", "A 1 500 150 750 150", "A 1 500 150 750 150"},
     {"interval: 30", "unit: M", "selection: 0x13"}},
    // Every command, in the sequencer's order. The stop gives 61 samples of 2 channels: 122
    // points, 1 block. The unticked alarms keep the dialog's limits.
    {"EveryCommand",
     {"--model", "KT102"},
     {"--id", "LAB-9", "--sleep", "on", "--clock", "2024-02-29 12:30:00", "--unit", "imperial",
      "--start-at", "2024-05-01T08:00:00", "--stop-at", "2024-05-01 09:00:00", "--interval",
      "0:1:0", "--no-alarms"},
     {"J LAB-9 1", "C 446905800", "S 60 I 452246400 1 3", "A 0 500 150 750 150",
      "A 0 500 150 750 150"},
     {"identifier: LAB-9", "unit: I", "interval: 60", "start: 2024-05-01 08:00:00",
      "selection: 0x3"}},
    // The start and the clock mean the same moment whatever the date format.
    {"DayFirstDates",
     {"--model", "KT102"},
     {"--start-at", "2024-05-01 08:00:00", "--clock", "2024-02-29T12:30:00"},
     {"C 446905800", "S 60 M 452246400 32 3"},
     {"start: 2024-05-01 08:00:00"},
     "D-M-Y"},
    // A stop before the start leaves the points as given.
    {"StopBeforeStart",
     {"--model", "KT102"},
     {"--points", "3000", "--start-at", "2024-05-01T08:00:00", "--stop-at", "2024-04-01T00:00:00"},
     {"S 60 M 452246400 3 3"},
     {"start: 2024-05-01 08:00:00"}},
    // The 16,000-point model: its maximum by default.
    {"SmallerMemory", {"--model", "KT103"}, {"--interval", "10"}, {"S 10 M 1 16 3"}, {}},
    // Start mode 5; the model's alarm 1 is always on, its limit in whole tenths.
    {"StartModeFive",
     {"--model", "KT104"},
     {"--start-mode", "5", "--alarm", "1=800"},
     {"S 60 M 5 32 7", "A 1 8000 0 0 0"},
     {"selection: 0x7"}},
    // Three fixed channels; boxes 4 and 5 add 0x10 and 0x20. Alarm 3 alone.
    {"FixedChannelsAndDerived",
     {"--model", "KT108"},
     {"--select", "4,5", "--alarm", "3=31.5"},
     {"S 60 M 1 32 55", "A 4 0 0 310 0"},
     {"selection: 0x37"}},
    // The logger's imperial unit is kept; box 4 logs 0x10; the limit in hundredths.
    {"UnitKeptAndHundredths",
     {"--model", "KT117", "--unit", "F", "--selection", "17"},
     {"--select", "1,3,4", "--alarm", "1=12.34", "--points", "5000"},
     {"S 60 I 1 5 21", "A 1 1234 0 0 0"},
     {"unit: I", "selection: 0x15"}},
    // The air velocity unit rides on channel 3.
    {"AirVelocityUnit",
     {"--model", "KT121"},
     {"--select", "1,2,3", "--unit-choice", "400", "--interval", "2:0:0"},
     {"S 7200 M 1 32 1031"},
     {"interval: 7200", "selection: 0x407"}},
    // Without --select the boxes and unit that give the logger's present selection.
    {"PresentSelectionKept",
     {"--model", "KT121", "--selection", "807"},
     {"--interval", "10"},
     {"S 10 M 1 32 2055"},
     {"selection: 0x807"}},
    // Boxes 3, 4, 5 of the two fixed channels give 0x10, 0x20, 0x80.
    {"DerivedOfFixedChannels",
     {"--model", "KT114H"},
     {"--select", "3,5", "--alarm", "2=10"},
     {"S 60 M 1 32 147", "A 2 0 100 0 0"},
     {"selection: 0x93"}},
    // Five fixed channels, as the logger settings button's dialog sets them up (its menu item
    // is dimmed).
    {"FiveFixedChannels",
     {"--model", "KT107"},
     {"--interval", "10", "--points", "20000"},
     {"S 10 M 1 20 31"},
     {"interval: 10", "selection: 0x1F"}},
    // A fixed selection takes the boxes it logs anyway.
    {"FixedSelectionAsLogged",
     {"--model", "KT107"},
     {"--select", "1,2,3,4,5"},
     {"S 60 M 1 32 31"},
     {"selection: 0x1F"}},
    // Whole, hundredths and whole limits; the unticked limits are the dialog's 0.08 and 35.
    {"ScaledLimits",
     {"--model", "KT132"},
     {"--alarm", "1=800", "--points", "1000"},
     {"S 60 M 1 1 31", "A 1 800 8 35 0"},
     {"selection: 0x1F"}},
};

void PrintTo(const Accepted &c, std::ostream *os) { *os << c.name; }

class SetupAccepted : public BatchSetupTest, public ::testing::WithParamInterface<Accepted> {};

TEST_P(SetupAccepted, SendsTheDialogsCommandsAndReadsBack) {
    const Accepted &c = GetParam();
    useDateFormat(c.dateFormat);
    SimProcess sim;
    ASSERT_TRUE(startSim(sim, c.sim));
    Args options = c.options;
    options.push_back("--quiet");
    const auto run = setup(options);
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_EQ(run.err, "");
    Args expected{"I", "M"};
    expected.insert(expected.end(), c.sent.begin(), c.sent.end());
    expected.insert(expected.end(), {"I", "M"});
    EXPECT_EQ(commands(), expected);
    EXPECT_EQ(run.out.rfind("model: ", 0), 0u) << run.out;
    for (const std::string &line : c.reported)
        EXPECT_NE(run.out.find("\n" + line + "\n"), std::string::npos) << line << "\n" << run.out;
}

INSTANTIATE_TEST_SUITE_P(Models, SetupAccepted, ::testing::ValuesIn(kAccepted),
                         [](const auto &param) { return std::string(param.param.name); });

TEST_F(BatchSetupTest, ClockNowIsThePcsClock) {
    SimProcess sim;
    ASSERT_TRUE(startSim(sim, {"--model", "KT117"}));
    // The PC's clock as a logger time code (the texts in the month-first order of a fresh
    // program state).
    auto now = [] {
        const std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        char date[40], time[40];
        std::snprintf(date, sizeof date, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                      local.tm_year + 1900);
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour, local.tm_min,
                      local.tm_sec);
        uint32_t code = 0;
        rtc2CRtcWCheck(date, time, code);
        return static_cast<long long>(code);
    };
    const long long before = now();
    const auto run = setup({"--clock", "now", "--quiet"});
    const long long after = now();
    ASSERT_EQ(run.status, BatchOk) << run.err;
    const Args sent = commands();
    ASSERT_EQ(sent.size(), 5u);
    ASSERT_EQ(sent[2].rfind("C ", 0), 0u) << sent[2];
    const long long code = std::stoll(sent[2].substr(2));
    EXPECT_GE(code, before);
    EXPECT_LE(code, after);
}

// ---- Refusals: the reason, exit status 2, nothing sent ------------------------------------

struct Refused {
    const char *name;
    Args sim;
    Args options;
    std::string error;
};

const std::string kBadDate =
    "Clock setting: The date or time is not valid. Use dates from 2010 to 2050.\n";
const std::string kBadIdentifier =
    "vrx setup: --id: Identifier: The identifier takes 1 to 20 letters, digits or punctuation "
    "marks, without blanks.\n";

const Refused kRefused[] = {
    {"BoxNotShown",
     {"--model", "KT102"},
     {"--select", "1,5", "--id", "OK"},
     "vrx setup: --select: the KT102 shows no selection box 5 (see 'vrx info')\n"},
    {"AlarmNotOffered",
     {"--model", "KT117"},
     {"--alarm", "3=1", "--interval", "10"},
     "vrx setup: --alarm: the KT117 offers no alarm box 3 (see 'vrx info')\n"},
    {"StartBeyondTheClock",
     {"--model", "KT102"},
     {"--start-at", "2060-01-01 00:00:00", "--id", "OK", "--alarm", "1=50"},
     "vrx setup: --start-at: " + kBadDate},
    {"ClockBeforeTheClock",
     {"--model", "KT102"},
     {"--clock", "2009-12-31T23:59:59", "--interval", "10"},
     "vrx setup: --clock: " + kBadDate},
    {"NoSuchDay",
     {"--model", "KT102"},
     {"--start-at", "2023-02-29T00:00:00", "--stop-at", "2023-03-01T00:00:00"},
     "vrx setup: --start-at: " + kBadDate},
    {"PointsBeyondTheMaximum",
     {"--model", "KT103"},
     {"--points", "16001"},
     "vrx setup: --points: the KT103 takes 1 to 16000 points, not 16001\n"},
    // 12 days of minutes and one sample more, two channels: 34,562 points.
    {"StopNeedsTooManyPoints",
     {"--model", "KT102"},
     {"--start-at", "2024-01-01T00:00:00", "--stop-at", "2024-01-13T00:00:00", "--interval", "60"},
     "vrx setup: --stop-at: Schedule error: Too many points: 34562\n"},
    {"IdentifierWithABlank", {"--model", "KT102"}, {"--id", "LAB 7"}, kBadIdentifier},
    {"EmptyIdentifier", {"--model", "KT102"}, {"--id", "", "--interval", "10"}, kBadIdentifier},
    {"IdentifierOf21", {"--model", "KT102"}, {"--id", "ABCDEFGHIJKLMNOPQRSTU"}, kBadIdentifier},
    {"NonAsciiIdentifier", {"--model", "KT102"}, {"--id", "LAB-\xC3\x84"}, kBadIdentifier},
    {"LimitOutOfRange",
     {"--model", "KT102"},
     {"--alarm", "1=150"},
     "vrx setup: --alarm 1: the limit goes up to 100 on the KT102, not 150\n"},
    {"DerivedWithoutBothChannels",
     {"--model", "KT102"},
     {"--select", "1,3"},
     "vrx setup: --select: box 3 (Dew point) needs boxes 1 and 2\n"},
    {"DerivedOnOldFirmware",
     {"--model", "KT102", "--version", "V1.50"},
     {"--select", "1,2,3"},
     "vrx setup: --select: box 3 (Dew point) adds nothing to what the KT102 with firmware "
     "V1.50 logs\n"},
    {"Box4WithoutBox3",
     {"--model", "KT117"},
     {"--select", "1,4"},
     "vrx setup: --select: box 4 (HCHO (mg/m³)) needs box 3\n"},
    {"UnitChoiceWithoutAirVelocity",
     {"--model", "KT102"},
     {"--unit-choice", "100"},
     "vrx setup: --unit-choice: the KT102 has no air velocity channel\n"},
    {"UnitChoiceWithoutBox3",
     {"--model", "KT121"},
     {"--select", "1,2", "--unit-choice", "100"},
     "vrx setup: --unit-choice needs selection box 3 (Air velocity)\n"},
    {"NoStartModeFiveOnOldFirmware",
     {"--model", "KT104", "--version", "V1.00"},
     {"--start-mode", "5"},
     "vrx setup: --start-mode: the KT104 with firmware V1.00 has no start mode 5\n"},
    {"AlarmThatStaysOn",
     {"--model", "KT104"},
     {"--no-alarms"},
     "vrx setup: --no-alarms: the KT104 keeps alarm 1 on; set its limit with --alarm 1=VALUE\n"},
    {"NoAlarms",
     {"--model", "KT121"},
     {"--alarm", "1=5"},
     "vrx setup: --alarm: the KT121 has no alarms\n"},
    {"NoSleepMode",
     {"--model", "KT117"},
     {"--sleep", "on"},
     "vrx setup: --sleep: the KT117 has no sleep mode\n"},
    {"FiveChannelsWithoutAlarms",
     {"--model", "KT107"},
     {"--interval", "10", "--alarm", "1=5"},
     "vrx setup: --alarm: the KT107 has no alarms\n"},
    // Five fixed channels: no box can be left out.
    {"FixedSelection",
     {"--model", "KT107"},
     {"--select", "1,3"},
     "vrx setup: --select: the KT107 always logs the same channels (boxes 1, 2, 3, 4, 5); it "
     "cannot leave out boxes 2, 4, 5 (see 'vrx info')\n"},
    // Each option the model cannot take is named.
    {"EveryOptionTheModelCannotTake",
     {"--model", "KT107"},
     {"--select", "1,2,3,4", "--points", "40000", "--alarm", "1=5", "--sleep", "on", "--id", "OK"},
     "vrx setup: --select: the KT107 always logs the same channels (boxes 1, 2, 3, 4, 5); it "
     "cannot leave out box 5 (see 'vrx info')\n"
     "vrx setup: --points: the KT107 takes 1 to 32000 points, not 40000\n"
     "vrx setup: --alarm: the KT107 has no alarms\n"
     "vrx setup: --sleep: the KT107 has no sleep mode\n"},
};

void PrintTo(const Refused &c, std::ostream *os) { *os << c.name; }

class SetupRefused : public BatchSetupTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(SetupRefused, SaysWhyAndSendsNothing) {
    const Refused &c = GetParam();
    SimProcess sim;
    ASSERT_TRUE(startSim(sim, c.sim));
    const auto run = setup(c.options);
    EXPECT_EQ(run.status, BatchUsage);
    EXPECT_EQ(run.err, c.error);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(commands(), (Args{"I", "M"}));
}

INSTANTIATE_TEST_SUITE_P(Settings, SetupRefused, ::testing::ValuesIn(kRefused),
                         [](const auto &param) { return std::string(param.param.name); });

// ---- A logger that keeps its settings ---------------------------------------------------

TEST_F(BatchSetupTest, ALoggerThatKeepsItsSettingsEndsWithNineNamingEachField) {
    SimProcess sim;
    ASSERT_TRUE(startSim(sim, {"--model", "KT102", "--fault", "keep-settings"}));
    const auto run = setup({"--id", "NEW-1", "--interval", "30", "--unit", "imperial", "--select",
                            "1,2,3", "--start-at", "2024-05-01 08:00:00", "--quiet"});
    EXPECT_EQ(run.status, BatchSetupMismatch);
    EXPECT_EQ(run.err,
              "vrx setup: identifier: sent NEW-1, logger reports SIM-1\n"
              "vrx setup: interval: sent 30, logger reports 60\n"
              "vrx setup: unit: sent imperial (I), logger reports metric (C)\n"
              "vrx setup: selection: sent 0x13, logger reports 0x3\n"
              "vrx setup: start: sent 2024-05-01 08:00:00, logger reports 2024-01-01 00:00:00\n");
    // What the logger reports is printed all the same.
    EXPECT_NE(run.out.find("\ninterval: 60\n"), std::string::npos) << run.out;
    EXPECT_EQ(commands(), (Args{"I", "M", "J NEW-1 0", "S 30 I 452246400 32 19", "I", "M"}));
}

// ---- The command line ----------------------------------------------------------------------

TEST_F(BatchSetupTest, CommandLine) {
    const auto help = runVrx({"help", "setup"}, dir());
    EXPECT_EQ(help.status, BatchOk);
    EXPECT_EQ(help.out, batchHelpText("setup"));
    EXPECT_NE(batchHelpText("").find("\n  setup "), std::string::npos);
    EXPECT_NE(batchHelpText("download").find("\n  9  "), std::string::npos);

    const struct {
        Args args;
        std::string error;
    } cases[] = {
        {{"--interval", "10"}, "missing --port PORT"},
        {{"--port", "x"},
         "nothing to set: give a schedule, alarm, identifier, sleep or clock option (see 'vrx "
         "help setup')"},
        {{"--port", "x", "--start-mode", "3", "--start-at", "2024-05-01 08:00:00"},
         "--start-mode and --start-at exclude each other"},
        {{"--port", "x", "--stop-at", "2024-05-01 08:00:00"}, "--stop-at needs --start-at"},
        {{"--port", "x", "--alarm", "1=5", "--no-alarms"},
         "--alarm and --no-alarms exclude each other"},
        {{"--port", "x", "--start-mode", "2"},
         "--start-mode needs 1, 3 or 5 (real-time monitoring is 'vrx monitor'), not '2'"},
        {{"--port", "x", "--interval", "1:60:00"},
         "--interval needs seconds from 0 to 89999 or H:M:S (hours 0 to 24, minutes and seconds 0 "
         "to 59), not '1:60:00'"},
        {{"--port", "x", "--start-at", "2024-5-1 08:00:00"},
         "--start-at needs a date and time as 'YYYY-MM-DD HH:MM:SS' or YYYY-MM-DDTHH:MM:SS, not "
         "'2024-5-1 08:00:00'"},
        {{"--port", "x", "--clock", "2024-05-01 08:00:60"},
         "--clock needs now or a date and time as 'YYYY-MM-DD HH:MM:SS' or YYYY-MM-DDTHH:MM:SS, "
         "not '2024-05-01 08:00:60'"},
        {{"--port", "x", "--select", "1,7"},
         "--select needs box numbers from 1 to 6 separated by commas, not '1,7'"},
        {{"--port", "x", "--alarm", "5=1"},
         "--alarm needs N=VALUE, an alarm box from 1 to 4 and its limit, not '5=1'"},
        {{"--port", "x", "--unit-choice", "300"},
         "--unit-choice needs 100, 200, 400, 800, 1000 or 2000 (hexadecimal), not '300'"},
        {{"--port", "x", "--points", "many"}, "--points needs a whole number, not 'many'"},
        {{"--port", "x", "--interval", "10", "--output", "f.csv"},
         "unknown option '--output' for setup (see 'vrx help setup')"},
    };
    for (const auto &c : cases) {
        Args args{"setup"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = runVrx(args, dir());
        EXPECT_EQ(run.status, BatchUsage) << c.error;
        EXPECT_EQ(run.err, "vrx: " + c.error + "\nTry 'vrx --help'.\n");
    }
}

}  // namespace
