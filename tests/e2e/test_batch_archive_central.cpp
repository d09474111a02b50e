// The headless commands with a PostgreSQL archive the test starts: vrx archive --init makes the
// schema, a download goes to the PC's file and on to the server, vrx history reads the server
// (excursions too); a server that cannot be reached leaves the download waiting in the file
// until vrx archive --sync sends it; a password in the connection string is refused unshown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BatchTestUtil.h"
#include "PgServer.h"
#include "SimClient.h"
#include "TestEnv.h"
#include "batch/Batch.h"
#include "locale/Catalogue.h"

namespace {

using batchtest::readText;
using batchtest::runVrx;
using loggersim::client::SimProcess;

class CentralArchiveCli : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        dir_ = home().path().string();
        seeded_ = readText(dir_ + "/local.ini");
        ASSERT_FALSE(server().conninfo().empty()) << server().failure();
    }
    static vrxtest::PgServer &server() { return vrxtest::PgServer::instance(); }
    std::string file(const char *name) const { return dir_ + "/" + name; }

    batchtest::ProgramRun vrx(std::vector<std::string> args) {
        args.insert(args.end(), {"--settings", dir_});
        return runVrx(args, dir_);
    }
    batchtest::ProgramRun download(const std::string &id, const std::string &output,
                                   const std::string &records = "120",
                                   const std::string &dir = {}) {
        SimProcess sim;
        if (!sim.start(
                {"--link", file("logger"), "--model", "KT102", "--records", records, "--id", id}))
            return {};
        if (dir.empty()) return vrx({"download", "--port", file("logger"), "--output", output});
        return runVrx({"download", "--port", file("logger"), "--output", output, "--settings", dir},
                      dir);
    }
    void archiveAt(const std::string &database) {
        std::ofstream(file("local.ini"), std::ios::trunc)
            << batchtest::withArchiveSection(seeded_, "Database = " + database + "\n");
    }

    std::string dir_, seeded_;
};

TEST_F(CentralArchiveCli, DownloadsReachTheServerOrWaitForTheSync) {
    const std::string central = server().database("cli");
    ASSERT_FALSE(central.empty()) << server().failure();
    archiveAt(central);
    const std::string target = "postgresql postgres@" +
                               server().conninfo().substr(5, server().conninfo().find(' ') - 5) +
                               ":5432/cli";

    auto run = vrx({"history", "list"});
    EXPECT_EQ(run.status, BatchInputError);
    EXPECT_EQ(run.err,
              "vrx history: " + target + ": holds no archive yet: vrx archive --init creates it\n");
    run = vrx({"archive", "--init"});
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_EQ(run.out, target + ": the archive has schema version 5\n");

    run = download("CENTRAL-1", file("a.csv"));
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_NE(
        run.err.find("archive: download 1: 120 records, 240 readings (240 new); sent to " + target),
        std::string::npos)
        << run.err;
    run = vrx({"history", "list", "--json"});
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_NE(run.out.find("\"logger\": \"CENTRAL-1\""), std::string::npos) << run.out;
    // Every reading is beyond a limit below them all: one excursion of all 120.
    run = vrx({"history", "excursions", "--series", "temperature", "--high", "-1000", "--json"});
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_NE(run.out.find("\"readings\": 120"), std::string::npos) << run.out;
    run = vrx({"history", "excursions", "--series", "Temp"});
    EXPECT_EQ(run.status, BatchUsage) << run.err;

    // The server out of reach: the download is kept here and waits.
    archiveAt("host=" + file("nowhere") + " port=5432 user=postgres dbname=cli");
    run = download("CENTRAL-2", file("b.csv"));
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_NE(run.err.find("1 download waits in " + file("archive.db") + " for vrx archive --sync"),
              std::string::npos)
        << run.err;
    run = vrx({"archive", "--sync"});
    EXPECT_EQ(run.status, BatchOutputError);
    EXPECT_NE(run.err.find("cannot reach"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1 download waits"), std::string::npos) << run.err;

    // Back: --sync sends it, once.
    archiveAt(central);
    run = vrx({"archive", "--sync"});
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_EQ(run.out,
              "sent 1 download (0 already there), 240 readings (240 new) to " + target + "\n");
    run = vrx({"archive", "--sync"});
    EXPECT_EQ(run.out,
              "nothing waits: every download of " + file("archive.db") + " is on " + target + "\n");
    run = vrx({"history", "loggers", "--json"});
    EXPECT_NE(run.out.find("\"logger\": \"CENTRAL-2\""), std::string::npos) << run.out;

    // No server named: nothing to send to.
    archiveAt("");
    EXPECT_EQ(vrx({"archive", "--sync"}).status, BatchUsage);
    // A password on the command line is refused, and never shown.
    run = vrx({"history", "list", "--database", "postgresql://vrx:s3cret@db.example/varnex"});
    EXPECT_EQ(run.status, BatchInputError);
    EXPECT_NE(run.err.find("holds a password; keep it in ~/.pgpass"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("s3cret"), std::string::npos) << run.err;
}

// A German and an English program directory archive one logger into one server: one set of
// series under the language-independent keys, each reading once; the commands of either name
// a series by its key or by a title in either language.
TEST_F(CentralArchiveCli, AGermanAndAnEnglishPcKeepOneSetOfSeries) {
    namespace fs = std::filesystem;
    const std::string central = server().database("languages");
    ASSERT_FALSE(central.empty()) << server().failure();
    archiveAt(central);
    ASSERT_EQ(vrx({"archive", "--init"}).status, BatchOk);
    // The German PC: a program directory of its own, the German language file selected.
    const std::string de = file("de");
    fs::create_directory(de);
    for (const auto &entry : fs::directory_iterator(dir_))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), de / entry.path().filename());
    ASSERT_TRUE(setSettingsText(de + "/local.ini", "General", "Language File", "Language-de.ini"));

    auto run = download("SHARED-1", file("de.csv"), "120", de);
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_NE(readText(file("de.csv")).find("Temperatur"), std::string::npos);
    // The English PC downloads the same logger later: 30 records more, the first 120 the same.
    run = download("SHARED-1", file("en.csv"), "150");
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_NE(run.err.find("150 records, 300 readings (300 new); sent to"), std::string::npos)
        << run.err;

    // One set of series, as psql sees it: two channels, each under its key, labelled as first
    // archived.
    auto psql = [&](const std::string &sql) {
        const std::string out = file("psql.out");
        const std::string command =
            "psql '" + central + "' -XtAc \"" + sql + "\" > '" + out + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << readText(out);
        std::string text = readText(out);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    };
    EXPECT_EQ(psql("SELECT series, count(*) FROM readings_v WHERE logger = 'SHARED-1'"
                   " GROUP BY series ORDER BY series"),
              "humidity|150\ntemperature|150");
    EXPECT_EQ(psql("SELECT name, label FROM series ORDER BY name"),
              "humidity|Feuchte\ntemperature|Temperatur");
    // The server had the first 120 records of each series from the German PC.
    EXPECT_EQ(psql("SELECT new_readings FROM downloads ORDER BY id"), "240\n60");

    // Either PC finds the excursions by the key or a title in either language.
    for (const std::string &dir : {dir_, de})
        for (const char *series : {"temperature", "Temperature", "temperatur (°C)"}) {
            run = runVrx({"history", "excursions", "--series", series, "--high", "-1000", "--json",
                          "--settings", dir},
                         dir);
            ASSERT_EQ(run.status, BatchOk) << run.err;
            EXPECT_NE(run.out.find("\"readings\": 150"), std::string::npos) << dir << series;
        }
}

}  // namespace
