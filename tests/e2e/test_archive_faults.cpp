// The archive and the collection under faults and hostile input, through the commands users run:
// two loggers of one identifier and first record collected at once, cut-short downloads of one
// logger collected twice, an archive whose pages were overwritten, one another writer holds,
// identifiers that are no UTF-8 and a column title with a carriage return in the InfluxDB lines.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "BatchTestUtil.h"
#include "DomainTest.h"
#include "SimClient.h"
#include "TestEnv.h"
#include "batch/Batch.h"

namespace {

namespace fs = std::filesystem;
using batchtest::maskDate;
using batchtest::readText;
using batchtest::runVrx;
using loggersim::client::SimProcess;
using Json = nlohmann::json;

const fs::path kData = fs::path(VRX_SOURCE_DIR) / "tests" / "data" / "datafiles";

class ArchiveFaults : public vrxtest::DomainTest {
protected:
    void TearDown() override {
        for (auto &[name, sim] : sims_) sim->stop();
        DomainTest::TearDown();
    }
    std::string dir() const { return home().path().string(); }
    // The settings the test data files were written with.
    void useDataFileSettings() const {
        for (const char *name : {"local.ini", "Language.ini"})
            fs::copy_file(kData / name, home().path() / name, fs::copy_options::overwrite_existing);
    }
    std::string link(const std::string &name) const { return home().file(name); }
    std::string out() const { return home().file("out"); }

    SimProcess &startSim(const std::string &name, std::vector<std::string> args) {
        args.insert(args.begin(), {"--link", link(name)});
        auto &sim = sims_[name];
        if (sim) sim->stop();
        sim = std::make_unique<SimProcess>();
        EXPECT_TRUE(sim->start(args)) << name;
        return *sim;
    }
    batchtest::ProgramRun vrx(std::vector<std::string> args, int seconds = 60) {
        args.insert(args.end(), {"--settings", dir()});
        return runVrx(args, dir(), seconds);
    }
    // The events of a collect --json, by port.
    static std::map<std::string, std::vector<Json>> eventsByPort(const std::string &text) {
        std::map<std::string, std::vector<Json>> events;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            const Json e = Json::parse(line);
            events[e.at("port").get<std::string>()].push_back(e);
        }
        return events;
    }
    static const Json *findEvent(const std::vector<Json> &events, const std::string &name) {
        for (const Json &e : events)
            if (e.at("event") == name) return &e;
        return nullptr;
    }

    std::map<std::string, std::unique_ptr<SimProcess>> sims_;
};

// Collecting: nothing overwritten, nothing dropped.
TEST_F(ArchiveFaults, CollectingNeverOverwritesAFileOrDropsALoggersReadings) {
    // Two loggers of one model, identifier and first record, with other values.
    const std::vector<std::string> twin = {"--model", "KT102", "--id", "TWIN", "--records", "300"};
    auto with = [](std::vector<std::string> args, std::vector<std::string> more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    startSim("one", with(twin, {"--seed", "1"}));
    startSim("two", with(twin, {"--seed", "2"}));
    auto run = vrx({"collect", "--once", "--json", "--ports", link("one") + "," + link("two"),
                    "--output-dir", out()},
                   110);
    ASSERT_EQ(run.status, BatchOk) << run.err;
    auto events = eventsByPort(run.out);
    std::map<std::string, std::string> saved;  // path -> port
    std::string kept;
    for (const std::string &port : {link("one"), link("two")}) {
        const Json *s = findEvent(events[port], "saved");
        const Json *a = findEvent(events[port], "archived");
        ASSERT_TRUE(s && a) << run.out;
        saved[s->at("path").get<std::string>()] = port;
        if (a->at("text").get<std::string>().find("kept as the logger TWIN [2]") !=
            std::string::npos)
            kept = port;
    }
    const std::string first = out() + "/TWIN/TWIN_20240101-000000.csv";
    const std::string second = out() + "/TWIN/TWIN_20240101-000000-2.csv";
    ASSERT_EQ(saved.size(), 2u) << run.out;
    EXPECT_TRUE(saved.count(first) && saved.count(second)) << run.out;
    EXPECT_FALSE(kept.empty()) << run.out;
    // Each download exports as the file saved for it.
    for (int download : {1, 2}) {
        SCOPED_TRACE(download);
        const std::string back = home().file("back" + std::to_string(download) + ".csv");
        const auto exported =
            vrx({"history", "export", "--download", std::to_string(download), "--output", back});
        ASSERT_EQ(exported.status, BatchOk) << exported.err;
        const bool matches = maskDate(readText(back)) == maskDate(readText(first)) ||
                             maskDate(readText(back)) == maskDate(readText(second));
        EXPECT_TRUE(matches);
    }
    EXPECT_NE(maskDate(readText(first)), maskDate(readText(second)));
    const auto loggers = vrx({"history", "loggers", "--json"});
    ASSERT_EQ(loggers.status, BatchOk) << loggers.err;
    EXPECT_EQ(Json::parse(loggers.out).at("loggers").size(), 2u) << loggers.out;

    // A logger cut short twice (at two points): two partial files.
    const std::vector<std::string> cut = {"--model", "KT102", "--id", "CUT", "--records", "3000"};
    for (const char *after : {"500", "1000"}) {
        startSim("cut", with(cut, {"--baud", "38400", "--unplug-after-records", after}));
        run = vrx({"collect", "--once", "--ports", link("cut"), "--output-dir", out()}, 110);
        EXPECT_EQ(run.status, BatchLinkLost) << run.err;
    }
    EXPECT_TRUE(fs::exists(out() + "/CUT/CUT_20240101-000000-partial.csv"));
    EXPECT_TRUE(fs::exists(out() + "/CUT/CUT_20240101-000000-partial-2.csv"));
    EXPECT_LT(fs::file_size(out() + "/CUT/CUT_20240101-000000-partial.csv"),
              fs::file_size(out() + "/CUT/CUT_20240101-000000-partial-2.csv"));
}

// Reading the archive: a damaged file is an error (exit 10) that names it; a reader needs no
// writer's lock.
TEST_F(ArchiveFaults, ReadingADamagedOrBusyArchive) {
    useDataFileSettings();
    const std::string input = (kData / "model02.csv").string();
    auto run = vrx({"archive", "--input", input, "--quiet"});
    ASSERT_EQ(run.status, BatchOk) << run.err;
    const std::string db = home().file("archive.db");

    // Another writer holds the file: the reader does not wait for it.
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(writer, "BEGIN IMMEDIATE; DELETE FROM pushes;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    for (const char *action : {"list", "loggers"}) {
        run = vrx({"history", action});
        EXPECT_EQ(run.status, BatchOk) << action << ": " << run.err;
    }
    run = vrx({"history", "export", "--download", "1", "--output", home().file("x.csv")});
    EXPECT_EQ(run.status, BatchOk) << run.err;
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);

    // The readings' pages overwritten with garbage.
    const auto size = fs::file_size(db);
    {
        std::FILE *f = std::fopen(db.c_str(), "r+b");
        ASSERT_TRUE(f);
        std::fseek(f, static_cast<long>(size / 3), SEEK_SET);
        const std::string garbage(size / 2, '\xA5');
        std::fwrite(garbage.data(), 1, garbage.size(), f);
        std::fclose(f);
    }
    run = vrx({"history", "export", "--download", "1", "--output", home().file("y.csv")});
    EXPECT_EQ(run.status, BatchInputError) << run.err;
    EXPECT_NE(run.err.find("run sqlite3's integrity_check"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(db), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(home().file("y.csv")));
}

// Identifiers that are no UTF-8 are listed and found as U+FFFD; an unknown one is a usage
// error (exit 2), never a failure of the server. The InfluxDB lines name the logger as the JSON
// lines do, and a column title with a carriage return keeps a line one line.
TEST_F(ArchiveFaults, TextThatIsNoUtf8AndWhiteSpaceInNames) {
    useDataFileSettings();
    std::string latin = readText((kData / "model02.csv").string());
    const std::regex id("ID1= ?[^,\r\n]*");
    latin = std::regex_replace(latin, id, "ID1=K\xfchl-1");
    home().write("latin.csv", latin);
    auto run = vrx({"archive", "--input", home().file("latin.csv"), "--quiet"});
    ASSERT_EQ(run.status, BatchOk) << run.err;
    run = vrx({"history", "list", "--json"});
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_EQ(Json::parse(run.out).at("downloads").at(0).at("logger"), "K\xEF\xBF\xBDhl-1");
    // A logger the archive does not hold is a usage error that names the ones it holds.
    run = vrx({"history", "list", "--logger", "\xff"});
    EXPECT_EQ(run.status, BatchUsage) << run.err;
    EXPECT_NE(run.err.find("names no logger of the archive"), std::string::npos) << run.err;
    run = vrx({"history", "list", "--logger", "K\xfchl-1", "--json"});
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_EQ(Json::parse(run.out).at("downloads").size(), 1u);

    // A title with a carriage return, a logger whose identifier is cut in a character.
    std::string language = readText(home().file("Language.ini"));
    language = std::regex_replace(language, std::regex("Sensor-1 = Temperature"),
                                  "Sensor-1 = Tem\rperature");
    home().write("Language.ini", language);
    startSim("logger", {"--model", "KT102", "--interval", "1", "--id", "CUT-\xC3"});
    run = vrx({"monitor", "--port", link("logger"), "--interval", "1", "--count", "2", "--format",
               "influx", "--quiet"},
              30);
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_EQ(batchtest::countLines(run.out), 2) << run.out;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        SCOPED_TRACE(line);
        EXPECT_EQ(line.find('\r'), std::string::npos);
        EXPECT_NE(line.find(",logger=CUT-\xEF\xBF\xBD,"), std::string::npos);
        EXPECT_NE(line.find(" Tem\\ perature"), std::string::npos);
    }
    run = vrx({"monitor", "--port", link("logger"), "--interval", "1", "--count", "1", "--format",
               "jsonl", "--quiet"},
              30);
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_EQ(Json::parse(run.out).at("logger"), "CUT-\xEF\xBF\xBD");
}

}  // namespace
