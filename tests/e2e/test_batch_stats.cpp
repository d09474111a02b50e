// vrx stats: the statistics of a data file as text and JSON against golden output (a
// hand-computed fridge log in °C and in °F, and files of other models), the range and the
// limits of the command line, and bad input refused with the shared exit codes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BatchTestUtil.h"
#include "TestEnv.h"
#include "batch/Batch.h"

namespace {

namespace fs = std::filesystem;
const fs::path kData = fs::path(VRX_SOURCE_DIR) / "tests" / "data";
const fs::path kStats = kData / "stats";

class BatchStats : public vrxtest::DomainTest {
protected:
    void SetUp() override {
        DomainTest::SetUp();
        // The settings the data files were written with (month-first dates).
        for (const char *name : {"local.ini", "Language.ini"})
            fs::copy_file(kData / "datafiles" / name, home().path() / name,
                          fs::copy_options::overwrite_existing);
    }
    batchtest::ProgramRun stats(std::vector<std::string> args) {
        std::vector<std::string> all{"stats"};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back("--settings");
        all.push_back(home().path().string());
        return batchtest::runVrx(all, home().path().string(), 60);
    }
};

// The fridge log: 20, 22, (gap), 24, 30 °C a minute apart; humidity 50, 51, 52, (gap), 54.
// Mean 24, sample standard deviation sqrt(56 / 3) = 4.320, MKT (ΔH/R 10,000 K) 297.94 K =
// 24.79 °C = 76.63 °F; above 23: 24 and 30, 60 s each; below 21: 20, 60 s.
TEST_F(BatchStats, PrintsTheGoldenStatistics) {
    struct Case {
        std::vector<std::string> args;
        std::string golden;
    };
    const std::string metric = (kStats / "fridge_metric.csv").string();
    const std::string imperial = (kStats / "fridge_imperial.csv").string();
    const std::vector<Case> cases = {
        {{"--input", metric, "--high", "Temperature=23", "--low", "temperature=21", "--high",
          "2=51.5"},
         "fridge_metric.txt"},
        {{"--input", imperial, "--json", "--high", "1=73.4", "--low=Temperature=69.8"},
         "fridge_imperial.json"},
        {{"-i", (kData / "datafiles" / "model07.csv").string(), "--json"}, "model07.json"},
        {{"-i", (kData / "datafiles" / "model17.csv").string()}, "model17.txt"},
    };
    for (const Case &c : cases) {
        const batchtest::ProgramRun run = stats(c.args);
        EXPECT_EQ(run.status, BatchOk) << c.golden << run.err;
        EXPECT_EQ(run.out, batchtest::readText((kStats / c.golden).string())) << c.golden;
    }
}

// [Limits] and --high/--low name a series by its key or by a title in either shipped language,
// whichever language file the run has: 24 and 30 °C are above 23 (120 s), humidity 54 above
// 52 (60 s).
TEST_F(BatchStats, LimitsNameASeriesInAnyLanguageOrByKey) {
    const std::string metric = (kStats / "fridge_metric.csv").string();
    const std::string settings = home().read("local.ini");
    struct Case {
        const char *language, *limits;
        std::vector<std::string> args;
    } cases[] = {
        {"Language-de.ini", "Temperature = ..23\nHumidity = ..52\n", {}},
        {"Language.ini", "Temperatur = ..23\nFeuchte (%rF) = ..52\n", {}},
        {"Language-de.ini", "temperature = ..23\nhumidity = ..52\n", {}},
        {"Language.ini", "", {"--high", "temperature=23", "--high", "FEUCHTE=52"}},
        {"Language-de.ini", "", {"--high", "Temperature=23", "--high", "humidity=52"}},
        // The file's logger is FRIDGE: its own section overrides the room's default.
        {"Language.ini",
         "temperature = ..100\nhumidity = ..52\n[Limits fridge*]\ntemperature = ..23\n"
         "[Limits ROOM*]\nhumidity = ..99\n",
         {}},
    };
    for (const Case &c : cases) {
        std::string ini = settings;
        ini.replace(ini.find("Language File = Language.ini"), 28,
                    std::string("Language File = ") + c.language);
        home().write("local.ini", ini + "\n[Limits]\n" + c.limits);
        std::vector<std::string> args = {"--input", metric, "--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const batchtest::ProgramRun run = stats(args);
        ASSERT_EQ(run.status, BatchOk) << c.limits << run.err;
        EXPECT_NE(run.out.find("\"above\": 120, \"below\": null}, {\"name\""), std::string::npos)
            << c.language << " " << c.limits << run.out;
        EXPECT_NE(run.out.find("\"above\": 60, \"below\": null}]}"), std::string::npos)
            << c.language << " " << c.limits << run.out;
    }
}

TEST_F(BatchStats, RangeOfTimes) {
    const batchtest::ProgramRun run =
        stats({"--input", (kStats / "fridge_metric.csv").string(), "--json", "--quiet", "--from",
               "2024-03-07 10:01:00", "--to", "2024-03-07 10:03:30"});
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_EQ(run.err, "");
    // Records 2 .. 4: temperatures 22 and 24 (one gap), humidity 51 and 52.
    EXPECT_NE(run.out.find("{\"records\": 3, \"first\": \"2024-03-07 10:01:00\", \"last\": "
                           "\"2024-03-07 10:03:00\""),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"count\": 2, \"min\": 22, \"max\": 24, \"mean\": 23,"),
              std::string::npos)
        << run.out;

    // A date alone: --from its first second, --to its last (the whole day).
    const batchtest::ProgramRun day =
        stats({"--input", (kStats / "fridge_metric.csv").string(), "--json", "--quiet", "--from",
               "2024-03-07", "--to", "2024-03-07"});
    ASSERT_EQ(day.status, BatchOk) << day.err;
    EXPECT_NE(day.out.find("{\"records\": 5,"), std::string::npos) << day.out;
    const batchtest::ProgramRun before =
        stats({"--input", (kStats / "fridge_metric.csv").string(), "--json", "--to", "2024-03-06"});
    EXPECT_NE(before.out.find("{\"records\": 0,"), std::string::npos) << before.out;
}

// A file from a PC with another Date Format: read in the one order that fits every row, and
// said so; refused (exit 10, nothing on standard output) when none or two fit.
TEST_F(BatchStats, DatesOfAnotherDateFormat) {
    std::string settings = home().read("local.ini");
    settings.replace(settings.find("Date Format = M-D-Y"), 19, "Date Format = Y-M-D");
    home().write("local.ini", settings);
    const std::string fridge = batchtest::readText((kStats / "fridge_metric.csv").string());
    auto variant = [&](const char *name, const std::string &from, const std::string &to) {
        std::string bytes = fridge;
        for (std::size_t at; (at = bytes.find(from)) != std::string::npos;)
            bytes.replace(at, from.size(), to);
        home().write(name, bytes);
        return home().file(name);
    };
    const std::string monthFirst = variant("mdy.csv", "03-07-2024,", "03-17-2024,");
    const std::string badRow = variant("bad.csv", "2,03-07-2024,", "2,03-37-2024,");

    batchtest::ProgramRun run = stats({"--input", monthFirst, "--json"});
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_NE(run.out.find("\"first\": \"2024-03-17 10:00:00\""), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("the dates are M-D-Y, not the Date Format Y-M-D"), std::string::npos)
        << run.err;

    struct Case {
        std::string input;
        std::string message;
    };
    const std::vector<Case> refused = {
        {(kStats / "fridge_metric.csv").string(),
         "fit more than one date order, none of them the Date Format Y-M-D: they fit M-D-Y and "
         "D-M-Y (--date-format names one)"},
        {badRow, "row 2: the date and time \"03-37-2024 10:01:00\" fit no date order"},
    };
    for (const Case &c : refused) {
        run = stats({"--input", c.input});
        EXPECT_EQ(run.status, BatchInputError) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // The order named: 03-07-2024 is March 7th or July 3rd as asked.
    const std::pair<const char *, const char *> named[] = {{"M-D-Y", "2024-03-07 10:00:00"},
                                                           {"d-m-y", "2024-07-03 10:00:00"}};
    for (const auto &[order, first] : named) {
        run = stats(
            {"--input", (kStats / "fridge_metric.csv").string(), "--json", "--date-format", order});
        ASSERT_EQ(run.status, BatchOk) << order << run.err;
        EXPECT_NE(run.out.find(std::string("\"first\": \"") + first), std::string::npos)
            << order << run.out;
    }
    run = stats({"--input", (kStats / "fridge_metric.csv").string(), "--date-format", "DMY"});
    EXPECT_EQ(run.status, BatchUsage);
    EXPECT_NE(run.err.find("--date-format needs M-D-Y, D-M-Y or Y-M-D, not 'DMY'"),
              std::string::npos)
        << run.err;
}

// Row numbers the file skips are gaps, not records of zeros: the figures leave them out, and
// standard error says how many there were and how many rows lay outside the memory.
TEST_F(BatchStats, MissingRowsAreGapsAndSaidSo) {
    home().write("gaps.csv",
                 "#2 3,Date,Time,Temperature,Humidity\r\n"
                 "1,03-07-2024,10:00:00, 20.0, 50.0\r\n"
                 "4,03-07-2024,10:03:00, 26.0, 56.0\r\n"
                 "0,03-07-2024,10:04:00, 99.0, 99.0\r\n"
                 "32401,03-07-2024,10:05:00, 99.0, 99.0\r\n");
    const batchtest::ProgramRun run = stats({"--input", home().file("gaps.csv"), "--json"});
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_NE(run.out.find("\"last\": \"2024-03-07 10:03:00\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"count\": 2, \"min\": 20, \"max\": 26, \"mean\": 23,"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("2 rows missing below row 4: taken as gaps"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("2 rows not read"), std::string::npos) << run.err;
}

TEST_F(BatchStats, RefusesBadInput) {
    const std::string metric = (kStats / "fridge_metric.csv").string();
    const std::string notData = home().file("index.csv");
    home().write("index.csv", "Index,Date,Time,Temperature\r\n1,03-07-2024,10:00:00,20.0\r\n");
    // Nobody writes to it: reading it would wait for ever.
    const std::string fifo = home().file("fifo.csv");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--input", notData}, BatchInputError, "not a data file"},
        {{"--input", home().file("missing.csv")}, BatchInputError, "No such file"},
        {{"--input", home().path().string()}, BatchInputError, "it is a directory"},
        {{"--input", fifo}, BatchInputError, "it is a FIFO"},
        {{"--input", "/dev/zero"}, BatchInputError, "it is a character device"},
        {{"--input", metric, "--high", "Pressure=3"}, BatchUsage, "no series 'Pressure'"},
        {{"--input", metric, "--low", "3=1"}, BatchUsage, "no series '3'"},
        {{"--input", metric, "--high", "Temperature"}, BatchUsage, "SERIES=VALUE"},
        {{"--input", metric, "--high", "Temperature=warm"}, BatchUsage, "SERIES=VALUE"},
        {{"--input", metric, "--from", "2024-03-7"}, BatchUsage, "YYYY-MM-DD HH:MM:SS"},
        {{"--input", metric, "--from", "2024-02-30 10:00:00"}, BatchUsage, "calendar"},
        {{"--input", metric, "--from", "2024-03-08 00:00:00", "--to", "2024-03-07 00:00:00"},
         BatchUsage,
         "later than --to"},
        {{"--json"}, BatchUsage, "missing --input"},
    };
    for (const Case &c : cases) {
        const batchtest::ProgramRun run = stats(c.args);
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.message;
    }
    const batchtest::ProgramRun help = batchtest::runVrx({"help", "stats"}, home().path().string());
    EXPECT_EQ(help.status, BatchOk);
    EXPECT_NE(help.out.find("Usage: vrx stats --input FILE.csv"), std::string::npos);
}

}  // namespace
