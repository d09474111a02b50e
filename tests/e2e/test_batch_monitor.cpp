// "vrx monitor" against the simulator: the setup command with start field 2 and the stop after
// --count readings, Ctrl-C (SIGTERM) and a lost line with every printed reading saved, the
// logger's own end on a fast stream with nothing lost, and the command line's answers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "BatchTestUtil.h"
#include "DomainTest.h"
#include "SimClient.h"
#include "archive/Archive.h"
#include "batch/Batch.h"

namespace {

using batchtest::Background;
using batchtest::countLines;
using batchtest::readText;
using batchtest::runVrx;
using loggersim::client::SimProcess;

class BatchMonitor : public vrxtest::DomainTest {
protected:
    std::string dir() const { return home().path().string(); }
    std::string link() const { return home().file("logger"); }
    std::string log() const { return home().file("commands.log"); }
    bool startSim(SimProcess &sim, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--link",     link(), "--model", "KT102",
                                      "--interval", "1",    "--log",   log()};
        args.insert(args.end(), extra.begin(), extra.end());
        return sim.start(args);
    }
    // The commands the simulator received, one a line, without their time stamps.
    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        std::istringstream in(readText(log()));
        for (std::string line; std::getline(in, line);)
            out.push_back(line.substr(line.find('\t') + 1));
        return out;
    }
    // Data rows of a saved file (lines that start with a record number).
    int fileRows(const std::string &path) const {
        static const std::regex row("^[0-9]+,");
        std::istringstream in(readText(path));
        int rows = 0;
        for (std::string line; std::getline(in, line);) rows += std::regex_search(line, row);
        return rows;
    }
};

const std::regex kReadingLine(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,-?\d+\.\d,-?\d+\.\d$)");

bool everyLineIsAReading(const std::string &text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!std::regex_match(line, kReadingLine)) return false;
    return !text.empty();
}

TEST_F(BatchMonitor, SetsUpStartModeTwoAndStopsAfterCountReadings) {
    SimProcess sim;
    ASSERT_TRUE(startSim(sim));
    const std::string file = home().file("live.csv");
    const auto run = runVrx({"monitor", "--port", link(), "--settings", dir(), "--interval", "1",
                             "--unit", "metric", "--count", "3", "--output", file},
                            dir(), 30);
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_EQ(countLines(run.out), 3) << run.out;
    EXPECT_TRUE(everyLineIsAReading(run.out)) << run.out;
    // The setup command of start mode 2: 1 s, metric, 32,000 points (33 blocks with the
    // real-time one), both channels; no alarm command; the stop after the third reading.
    EXPECT_EQ(commands(), (std::vector<std::string>{"I", "M", "S 1 M 2 33 3", "Q"}));
    EXPECT_EQ(fileRows(file), 3);
}

// Monitoring reprograms the logger and says so before it starts; with --restore the schedule
// the logger reported before goes back (as the setup command 'vrx setup' sends) and the logger
// reports it again, without it the logger keeps monitoring's. The count is told once.
TEST_F(BatchMonitor, RestorePutsTheLoggersScheduleBack) {
    SimProcess sim;
    ASSERT_TRUE(startSim(
        sim, {"--interval", "60", "--values", "4000", "--unit", "M", "--selection", "13"}));
    auto info = [this] { return runVrx({"info", "--port", link(), "--settings", dir()}, dir()); };
    const auto before = info();
    ASSERT_EQ(before.status, BatchOk) << before.err;
    ASSERT_NE(before.out.find("\ninterval: 60\n"), std::string::npos) << before.out;

    const std::vector<std::string> monitor{"monitor",    "--port", link(),    "--settings", dir(),
                                           "--interval", "1",      "--count", "3"};
    std::vector<std::string> args = monitor;
    args.emplace_back("--restore");
    const auto restored = runVrx(args, dir(), 30);
    ASSERT_EQ(restored.status, BatchOk) << restored.err;
    EXPECT_EQ(restored.err.rfind("vrx monitor: note: monitoring reprograms the logger (interval "
                                 "1 s, 32000 points); its present schedule (interval 60 s, 32000 "
                                 "points) is put back afterwards\n",
                                 0),
              0u)
        << restored.err;
    EXPECT_NE(restored.err.find("\nvrx monitor: 3 readings\nvrx monitor: the logger's schedule is "
                                "put back (interval 60 s, 32000 points)\n"),
              std::string::npos)
        << restored.err;
    EXPECT_EQ(restored.err.find("monitor: 3 readings\n"),
              restored.err.rfind("monitor: 3 readings\n"))
        << restored.err;
    const std::vector<std::string> sent = commands();
    ASSERT_GE(sent.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(sent.end() - 5, sent.end()),
              (std::vector<std::string>{"S 1 M 2 33 3", "Q", "S 60 M 1 32 19", "I", "M"}));
    // The same schedule; the points are the model's whole memory (the status told the values
    // held, which the simulator takes from the points it is set to).
    const auto after = info();
    ASSERT_EQ(after.status, BatchOk) << after.err;
    std::string expected = before.out;
    const std::string held = "\npoints: 4000\n";
    expected.replace(expected.find(held), held.size(), "\npoints: 32000\n");
    EXPECT_EQ(after.out, expected);

    const auto left = runVrx(monitor, dir(), 30);
    ASSERT_EQ(left.status, BatchOk) << left.err;
    EXPECT_NE(left.err.find(" and leaves it so; --restore puts its present schedule (interval "
                            "60 s, 32000 points) back afterwards\n"),
              std::string::npos)
        << left.err;
    EXPECT_EQ(commands().back(), "Q");
    EXPECT_NE(info().out.find("\ninterval: 1\n"), std::string::npos);
}

TEST_F(BatchMonitor, TerminationStopsTheLoggerAndSavesEveryPrintedReading) {
    SimProcess sim;
    ASSERT_TRUE(startSim(sim));
    const std::string file = home().file("live.csv");
    Background vrx({"monitor", "--port", link(), "--settings", dir(), "--interval", "1", "--output",
                    file, "--quiet"},
                   dir());
    ASSERT_TRUE(vrx.waitForLines(2, 15000)) << vrx.err();
    vrx.signal(SIGTERM);
    ASSERT_EQ(vrx.wait(10000), BatchOk) << vrx.err();
    EXPECT_EQ(commands().back(), "Q");
    EXPECT_EQ(fileRows(file), countLines(vrx.out()));
    EXPECT_EQ(vrx.err(), "");
}

TEST_F(BatchMonitor, ALostLineEndsWithSevenAndKeepsTheReadings) {
    SimProcess sim;
    ASSERT_TRUE(startSim(sim));
    const std::string file = home().file("live.csv");
    Background vrx({"monitor", "--port", link(), "--settings", dir(), "--interval", "1", "--output",
                    file, "--quiet"},
                   dir());
    ASSERT_TRUE(vrx.waitForLines(2, 15000)) << vrx.err();
    ASSERT_TRUE(sim.sendSignal(SIGUSR1));  // unplugged
    EXPECT_EQ(vrx.wait(10000), BatchLinkLost);
    EXPECT_NE(vrx.err().find("lost the connection"), std::string::npos) << vrx.err();
    EXPECT_EQ(fileRows(file), countLines(vrx.out()));
    EXPECT_GE(fileRows(file), 2);
    // The run is archived, marked interrupted.
    archive::Archive db;
    std::vector<archive::DownloadRow> rows;
    ASSERT_TRUE(db.open(home().file("archive.db"), false)) << db.error();
    ASSERT_TRUE(db.list({}, rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].complete);
    EXPECT_EQ(rows[0].source, "realtime");
    EXPECT_EQ(rows[0].records, fileRows(file));
}

TEST_F(BatchMonitor, AFastStreamEndsAtTheLoggersEndWithNothingLost) {
    SimProcess sim;
    ASSERT_TRUE(startSim(sim, {"--fast"}));
    const std::string file = home().file("live.csv");
    const auto run =
        runVrx({"monitor", "--port", link(), "--settings", dir(), "--output", file, "--quiet"},
               dir(), 120);
    ASSERT_EQ(run.status, BatchOk) << run.err;
    // 32,000 values of a two-channel logger: 16,000 readings, each printed and saved.
    EXPECT_EQ(countLines(run.out), 16000);
    EXPECT_EQ(fileRows(file), 16000);
    EXPECT_EQ(commands().back(), "Q");
}

// InfluxDB line protocol read as its reference describes it: "measurement,tag=v,... field=v,...
// timestamp", where a backslash escapes the next character and blanks, commas and equals signs
// separate only when not escaped.
struct LineProtocol {
    std::string measurement;
    std::map<std::string, std::string> tags;
    std::map<std::string, double> fields;
    long long timestamp = 0;
};

// Splits at `sep` outside escapes; the escapes are kept for the next split.
std::vector<std::string> splitUnescaped(const std::string &text, char sep) {
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            pieces.back() += text.substr(i, 2);
            ++i;
        } else if (text[i] == sep) {
            pieces.emplace_back();
        } else {
            pieces.back() += text[i];
        }
    }
    return pieces;
}

std::string unescape(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) out += text[i] == '\\' ? text[++i] : text[i];
    return out;
}

bool parseLineProtocol(const std::string &line, LineProtocol &p, std::string &why) {
    const std::vector<std::string> sections = splitUnescaped(line, ' ');
    if (sections.size() != 3) return why = "not three sections", false;
    const std::vector<std::string> head = splitUnescaped(sections[0], ',');
    p.measurement = unescape(head[0]);
    for (std::size_t k = 1; k < head.size(); ++k) {
        const std::vector<std::string> kv = splitUnescaped(head[k], '=');
        if (kv.size() != 2 || kv[0].empty() || kv[1].empty()) return why = "bad tag", false;
        p.tags[unescape(kv[0])] = unescape(kv[1]);
    }
    for (const std::string &field : splitUnescaped(sections[1], ',')) {
        const std::vector<std::string> kv = splitUnescaped(field, '=');
        std::size_t used = 0;
        if (kv.size() != 2 || kv[0].empty()) return why = "bad field", false;
        p.fields[unescape(kv[0])] = std::stod(kv[1], &used);
        if (used != kv[1].size()) return why = "field value is no float", false;
    }
    if (sections[2].find_first_not_of("0123456789") != std::string::npos)
        return why = "timestamp is no integer", false;
    p.timestamp = std::stoll(sections[2]);
    return true;
}

// The readings for other tools: InfluxDB line protocol (as Telegraf's execd input takes it) and
// JSON lines, each reading of the logger once; the run kept in the archive as real-time records.
TEST_F(BatchMonitor, ReadingsForOtherToolsAndTheRunArchived) {
    SimProcess sim;
    // Commas and an equals sign in the identifier must be escaped in the tag.
    ASSERT_TRUE(startSim(sim, {"--id", "FRIDGE,3=A"}));
    const long long before = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const auto influx = runVrx({"monitor", "--port", link(), "--settings", dir(), "--interval", "1",
                                "--count", "2", "--format", "influx"},
                               dir(), 30);
    ASSERT_EQ(influx.status, BatchOk) << influx.err;
    ASSERT_EQ(countLines(influx.out), 2) << influx.out;
    std::istringstream lines(influx.out);
    for (std::string line; std::getline(lines, line);) {
        SCOPED_TRACE(line);
        LineProtocol p;
        std::string why;
        ASSERT_TRUE(parseLineProtocol(line, p, why)) << why;
        EXPECT_EQ(p.measurement, "varnex");
        EXPECT_EQ(p.tags, (std::map<std::string, std::string>{{"logger", "FRIDGE,3=A"},
                                                              {"model", "KT102"}}));
        ASSERT_EQ(p.fields.size(), 2u);
        // The simulator's temperatures and humidities.
        EXPECT_GE(p.fields.begin()->second, 10.0);
        EXPECT_LE(p.fields.begin()->second, 90.0);
        // Nanoseconds of the PC's clock at reception (whole seconds).
        EXPECT_EQ(p.timestamp % 1000000000, 0);
        EXPECT_GE(p.timestamp, before - 2000000000LL);
        EXPECT_LE(p.timestamp, before + 30000000000LL);
    }

    const auto jsonl = runVrx({"monitor", "--port", link(), "--settings", dir(), "--interval", "1",
                               "--count", "2", "--format", "jsonl", "--quiet"},
                              dir(), 30);
    ASSERT_EQ(jsonl.status, BatchOk) << jsonl.err;
    ASSERT_EQ(countLines(jsonl.out), 2) << jsonl.out;
    std::istringstream objects(jsonl.out);
    for (std::string line; std::getline(objects, line);) {
        const nlohmann::json o = nlohmann::json::parse(line);
        EXPECT_TRUE(std::regex_match(o.at("time").get<std::string>(),
                                     std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
        EXPECT_EQ(o.at("logger"), "FRIDGE,3=A");
        EXPECT_EQ(o.at("model"), "KT102");
        EXPECT_EQ(o.at("values").size(), 2u);
    }

    // Both runs are in the archive, complete, as real-time records of two readings.
    archive::Archive db;
    ASSERT_TRUE(db.open(home().file("archive.db"), false)) << db.error();
    std::vector<archive::DownloadRow> rows;
    ASSERT_TRUE(db.list({}, rows));
    ASSERT_EQ(rows.size(), 2u);
    for (const archive::DownloadRow &row : rows) {
        EXPECT_EQ(row.source, "realtime");
        EXPECT_EQ(row.records, 2);
        EXPECT_TRUE(row.complete);
        EXPECT_EQ(row.identifier, "FRIDGE,3=A");
    }
    EXPECT_NE(influx.err.find("archive: download 1"), std::string::npos) << influx.err;
}

TEST_F(BatchMonitor, CommandLine) {
    const auto help = runVrx({"help", "monitor"}, dir());
    EXPECT_EQ(help.status, BatchOk);
    EXPECT_EQ(help.out, batchHelpText("monitor"));
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"monitor", "--port", "x", "--unit", "kelvin"},
         "vrx: --unit needs metric or imperial, not 'kelvin'\n"},
        {{"monitor", "--port", "x", "--interval", "0"},
         "vrx: --interval needs whole seconds from 1 to 86399, not '0'\n"},
        {{"monitor", "--port", "x", "--count", "many"},
         "vrx: --count needs a number of readings from 1 to 32000, not 'many'\n"},
        {{"monitor", "--port", "x", "--format", "xml"},
         "vrx: --format needs csv, jsonl or influx, not 'xml'\n"},
    };
    for (const auto &c : cases) {
        const auto run = runVrx(c.args, dir());
        EXPECT_EQ(run.status, BatchUsage);
        EXPECT_EQ(run.err, c.error + "Try 'vrx --help'.\n");
    }
}

}  // namespace
