// The archive against the simulator: vrx download keeps what it downloads, vrx history lists
// it and exports it as the very file the download wrote (but the date of saving), the same
// records archived again add nothing, and an archive that cannot be written leaves the
// download as it was.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BatchTestUtil.h"
#include "SimClient.h"
#include "TestEnv.h"
#include "batch/Batch.h"

namespace {

namespace fs = std::filesystem;
using batchtest::maskDate;
using batchtest::readText;
using batchtest::runVrx;
using loggersim::client::SimProcess;

// Starts a simulated logger on a link in the test's folder, runs the vrx program against it, and
// compares exit status, printed text, written files and the archive's contents. The simulator must
// be up before a download, as both meet at the path that link() gives. The runs of one test pass
// the same folder as --settings, so they share one archive and its download numbers count up from
// run to run. Some tests read the archive directly with the sqlite3 client, or spoil it on purpose
// through the settings file or a lock.
class BatchHistory : public vrxtest::UiTest {
protected:
    void SetUp() override {
        // The base class sets up first, then dir_ is read from home(). Until this has run dir_ is
        // empty, and file("x") would give "/x" at the root.
        UiTest::SetUp();
        dir_ = home().path().string();
    }
    std::string file(const char *name) const { return dir_ + "/" + name; }
    std::string link() const { return file("logger"); }

    bool startSim(SimProcess &sim, std::vector<std::string> args) {
        // The link goes in front, so a caller names only the model and its data. args is a copy,
        // so the caller's list stays as it was.
        args.insert(args.begin(), {"--link", link()});
        return sim.start(args);
    }
    batchtest::ProgramRun vrx(std::vector<std::string> args) {
        // The settings folder is appended, which keeps the command word first. The same folder is
        // handed to runVrx, and relative paths such as files/../files/lab.csv are resolved from
        // it.
        args.insert(args.end(), {"--settings", dir_});
        return runVrx(args, dir_);
    }
    batchtest::ProgramRun download(const std::string &output) {
        return vrx({"download", "--port", link(), "--output", output});
    }
    // The settings as seeded, with these lines as their [Archive] section.
    void archiveSettings(const std::string &section) {
        // Read once, before the first overwrite; an empty seeded_ means not read yet. Later calls
        // start again from this text, so a new section replaces the last one instead of adding to
        // it.
        if (seeded_.empty()) seeded_ = readText(file("local.ini"));
        // The stream is a temporary that closes at the end of the statement, so the settings are
        // on disk before the next vrx starts.
        std::ofstream(file("local.ini"), std::ios::trunc)
            << batchtest::withArchiveSection(seeded_, section);
    }

    std::string dir_;
    std::string seeded_;
};

TEST_F(BatchHistory, ADownloadIsListedAndExportsAsTheFileItWrote) {
    struct Case {
        std::vector<std::string> sim;
        const char *id;
        int records;
    } cases[] = {
        // Derived quantities in °F, and five channels.
        {{"--model", "KT102", "--selection", "F3", "--unit", "F"}, "E2E-7", 400},
        {{"--model", "KT107", "--interval", "5"}, "E2E-8", 300},
    };
    // The number the archive is expected to give next. Only first-time downloads count: the
    // repeats further down add nothing, so the second case is download 2.
    int downloads = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        // One simulator for each pass; the last one has been destroyed by the time the next starts
        // on the same link.
        SimProcess sim;
        std::vector<std::string> args = c.sim;
        args.insert(args.end(), {"--records", std::to_string(c.records), "--id", c.id});
        ASSERT_TRUE(startSim(sim, args));
        const std::string output = file("download.csv");
        const auto run = download(output);
        ASSERT_EQ(run.status, BatchOk) << run.err;
        ++downloads;
        EXPECT_NE(run.err.find("vrx download: archive: download " + std::to_string(downloads) +
                               ": " + std::to_string(c.records) + " records"),
                  std::string::npos)
            << run.err;

        // The filter keeps this at one download in the second pass too, when the archive already
        // holds both.
        const auto list = vrx({"history", "list", "--logger", c.id});
        ASSERT_EQ(list.status, BatchOk) << list.err;
        EXPECT_EQ(batchtest::countLines(list.out), 2) << list.out;  // heading and the download
        EXPECT_NE(list.out.find(c.id), std::string::npos) << list.out;
        // Without a filter the second pass lists both downloads, so this only looks for the count
        // of this case: 400, then 300.
        const auto json = vrx({"history", "list", "--json"});
        EXPECT_NE(json.out.find("\"records\": " + std::to_string(c.records)), std::string::npos)
            << json.out;

        const std::string exported = file("export.csv");
        const auto out = vrx(
            {"history", "export", "--download", std::to_string(downloads), "--output", exported});
        ASSERT_EQ(out.status, BatchOk) << out.err;
        const std::string downloaded = readText(output);
        // Both texts are masked because the two files were saved at different moments; everything
        // else must match byte for byte.
        EXPECT_EQ(maskDate(readText(exported)), maskDate(downloaded));
        // Shows that maskDate found something to mask. Without this, a file that had lost its date
        // would still pass the comparison above.
        EXPECT_NE(downloaded, maskDate(downloaded)) << "the file carries no Date text";

        // The same records again, downloaded or imported from the file: nothing added.
        const auto again = download(file("again.csv"));
        ASSERT_EQ(again.status, BatchOk) << again.err;
        EXPECT_NE(again.err.find("already archived as download " + std::to_string(downloads) +
                                 ": nothing added"),
                  std::string::npos)
            << again.err;
        // Takes download.csv, which the repeat left untouched by writing to again.csv. An import
        // reports on standard output, whereas a download reports its archiving on standard error.
        const auto imported = vrx({"archive", "--input", output});
        EXPECT_EQ(imported.status, BatchOk) << imported.err;
        EXPECT_EQ(imported.out, output + ": the same records are already archived as download " +
                                    std::to_string(downloads) + ": nothing added\n");
    }
    // From here on only the archive is asked, now holding downloads 1 and 2 from two loggers.
    const auto loggers = vrx({"history", "loggers", "--json"});
    ASSERT_EQ(loggers.status, BatchOk) << loggers.err;
    EXPECT_NE(loggers.out.find("\"logger\": \"E2E-7\""), std::string::npos) << loggers.out;
    EXPECT_NE(loggers.out.find("\"days_since\": 0"), std::string::npos) << loggers.out;
    const auto unknown = vrx({"history", "export", "--download", "99", "--output", file("x.csv")});
    EXPECT_EQ(unknown.status, BatchInputError);
    EXPECT_EQ(unknown.err, "vrx history: the archive holds no download 99\n");
    // A series or a logger the archive does not hold is an error naming those it holds; a
    // logger's identifier in another letter case finds it.
    struct Named {
        std::vector<std::string> args;
        int status;
        // Looked for anywhere in standard error, so a case may give just part of the message.
        const char *said;
    };
    // The first case stops at "it holds " because the list of series is checked after the loop.
    // The limit of -100 lies far below the readings, so the last case is sure to have an excursion
    // to print.
    const Named named[] = {
        {{"excursions", "--series", "Nonsense", "--high", "20"},
         BatchUsage,
         "--series 'Nonsense' names no series of the archive; it holds "},
        {{"excursions", "--series", "temperature", "--high", "20", "--logger", "FRIDGE-3"},
         BatchUsage,
         "--logger 'FRIDGE-3' names no logger of the archive; it holds E2E-7 and E2E-8\n"},
        {{"list", "--logger", "fridge-3"}, BatchUsage, "names no logger of the archive"},
        {{"list", "--logger", "e2e-8"}, BatchOk, ""},
        {{"excursions", "--series", "Temperature", "--high", "-100", "--logger", "e2e-7"},
         BatchOk,
         ""},
    };
    for (const Named &n : named) {
        std::vector<std::string> args = {"history"};
        args.insert(args.end(), n.args.begin(), n.args.end());
        const auto run = vrx(args);
        SCOPED_TRACE(n.args.back());
        EXPECT_EQ(run.status, n.status) << run.err;
        EXPECT_NE(run.err.find(n.said), std::string::npos) << run.err;
        // The accepted cases ask in lower case, so finding E2E- in the output shows both that an
        // entry was found and that it is printed in the archive's own spelling.
        if (n.status == BatchOk) {
            EXPECT_NE(run.out.find("E2E-"), std::string::npos) << run.out;
        }
    }
    // The message gives a series as its key with its label in brackets. The cases above use both
    // spellings, temperature and Temperature.
    const auto nonsense = vrx({"history", "excursions", "--series", "Nonsense", "--high", "20"});
    EXPECT_NE(nonsense.err.find("temperature (Temperature)"), std::string::npos) << nonsense.err;
}

// The sqlite3 client's answer to a query of the archive (as a user reads it).
std::string sqliteAnswer(const std::string &db, const std::string &query) {
    std::string out;
    // The command passes through a shell with the query in double quotes, so text inside a query
    // must use single quotes, as 'file' does below. If the client cannot run, the answer stays
    // empty and the caller's comparison fails.
    if (std::FILE *p = popen(("sqlite3 '" + db + "' \"" + query + "\"").c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        // Waits for the client to end, so it no longer has the database open when the next vrx run
        // writes to it.
        pclose(p);
    }
    return out;
}

// A logger renamed with vrx setup --id keeps its history: its next download goes on under the
// new name, history loggers and list show the earlier one (and --logger finds it by it). A data
// file imported by a relative path from another folder is kept with its absolute path, its
// model's name and its last record as its logger's last download.
TEST_F(BatchHistory, ARenameAndAnImportKeepTheLoggersIdentity) {
    SimProcess sim;
    ASSERT_TRUE(startSim(sim, {"--model", "KT102", "--records", "30", "--id", "OLD-1"}));
    auto run = download(file("old.csv"));
    ASSERT_EQ(run.status, BatchOk) << run.err;
    // Renames through the port, so the logger and the archive both learn the new name between the
    // two downloads.
    run = vrx({"setup", "--port", link(), "--id", "NEW-1"});
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_NE(run.err.find("vrx setup: archive: OLD-1 is now NEW-1: its download goes on under"
                           " the new name\n"),
              std::string::npos)
        << run.err;
    run = download(file("new.csv"));
    ASSERT_EQ(run.status, BatchOk) << run.err;
    const std::string db = file("archive.db");
    // The client prints a row a line with | between the columns. The first column is the logger's
    // present name, the second the name stored with the download, so the older row reads
    // NEW-1|OLD-1.
    EXPECT_EQ(sqliteAnswer(db,
                           "SELECT l.identifier, d.identifier FROM downloads d JOIN loggers l"
                           " ON l.id = d.logger_id ORDER BY d.id"),
              "NEW-1|OLD-1\nNEW-1|NEW-1\n");
    EXPECT_EQ(sqliteAnswer(db, "SELECT old_identifier, new_identifier FROM renames"),
              "OLD-1|NEW-1\n");
    run = vrx({"history", "loggers", "--json"});
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_NE(run.out.find("\"downloads\": 2"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"earlier_names\": [\"OLD-1\"]"), std::string::npos) << run.out;
    run = vrx({"history", "list", "--logger", "OLD-1"});
    ASSERT_EQ(run.status, BatchOk) << run.err;
    // The heading and both downloads: asking for the old name also brings the one made under the
    // new name.
    EXPECT_EQ(batchtest::countLines(run.out), 3) << run.out;
    EXPECT_NE(run.out.find(" download (as OLD-1)\n"), std::string::npos) << run.out;

    fs::create_directories(file("files"));
    fs::copy_file(fs::path(VRX_SOURCE_DIR) / "tests/data/datafiles/model07.csv",
                  file("files/lab.csv"));
    // The detour through files/.. shows that the stored origin is normalised as well as made
    // absolute.
    run = vrx({"archive", "--input", "files/../files/lab.csv", "--date-format", "M-D-Y"});
    ASSERT_EQ(run.status, BatchOk) << run.err;
    // The source filter leaves out the two downloads made from the simulator, so just the imported
    // file answers.
    EXPECT_EQ(sqliteAnswer(db,
                           "SELECT d.origin, l.model, l.identifier FROM downloads d JOIN"
                           " loggers l ON l.id = d.logger_id WHERE d.source = 'file'"),
              fs::path(file("files/lab.csv")).lexically_normal().string() + "|KT107|LAB-7\n");
    run = vrx({"history", "loggers", "--json"});
    // NEW-1 is in this output too, so the fields are searched from LAB-7's position onwards.
    const std::size_t lab = run.out.find("\"logger\": \"LAB-7\"");
    ASSERT_NE(lab, std::string::npos) << run.out;
    // A text field of the logger's entry.
    const auto field = [&](const std::string &name) {
        // Matches only a field whose value is quoted text, and only one written after "logger" in
        // the entry. A missing field gives an empty string.
        const std::string key = "\"" + name + "\": \"";
        const std::size_t at = run.out.find(key, lab);
        if (at == std::string::npos) return std::string();
        const std::size_t from = at + key.size();
        return run.out.substr(from, run.out.find('"', from) - from);
    };
    // Needed beside the next check: two missing fields would both be empty and so equal.
    EXPECT_NE(field("last_download").find("2024-03-07"), std::string::npos) << run.out;
    EXPECT_EQ(field("last_download"), field("last_record")) << run.out;
}

TEST_F(BatchHistory, ADownloadCutShortIsKeptAsInterrupted) {
    SimProcess sim;
    // At the usual ten bits a byte, 38400 baud carries 3840 bytes a second, or 11520 in the 3
    // seconds allowed. That is less than one byte for each of the 16200 records, so the download
    // cannot finish.
    ASSERT_TRUE(startSim(
        sim, {"--model", "KT102", "--records", "16200", "--baud", "38400", "--id", "SLOW-1"}));
    const auto run =
        vrx({"download", "--port", link(), "--output", file("slow.csv"), "--timeout", "3"});
    EXPECT_EQ(run.status, BatchTimeout) << run.err;
    // The two outcomes differ: no partial data file is left behind, while the records received so
    // far go into the archive.
    EXPECT_FALSE(fs::exists(file("slow.csv")));
    // The text stops before the record count, which depends on how far the transfer got.
    EXPECT_NE(run.err.find("vrx download: archive (interrupted): download 1: "), std::string::npos)
        << run.err;
    const auto list = vrx({"history", "list", "--json"});
    EXPECT_NE(list.out.find("\"logger\": \"SLOW-1\""), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("\"complete\": false"), std::string::npos) << list.out;
}

TEST_F(BatchHistory, AnArchiveThatCannotBeWrittenLeavesTheDownloadAsItWas) {
    SimProcess sim;
    ASSERT_TRUE(startSim(sim, {"--model", "KT102", "--records", "200"}));
    { std::ofstream(file("plain")) << "no folder"; }
    // Where no file can be made (below a regular file), whoever runs the test.
    archiveSettings("Database = sqlite:" + file("plain") + "/archive.db\n");
    auto run = download(file("a.csv"));
    EXPECT_EQ(run.status, BatchOk) << run.err;
    // The heading and 200 records: the data file is whole although archiving failed.
    EXPECT_EQ(batchtest::countLines(readText(file("a.csv"))), 201);
    EXPECT_NE(run.err.find("vrx download: archive: cannot open " + file("plain") + "/archive.db: "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("; the records are not archived"), std::string::npos) << run.err;

    // Locked by another writer: waited for briefly, then named.
    const std::string locked = file("locked.db");
    archiveSettings("Database = sqlite:" + locked + "\n");
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(locked.c_str(), &db), SQLITE_OK);
    // This process plays the other writer. BEGIN EXCLUSIVE takes the lock at once, and with no
    // COMMIT the connection holds it throughout the download below.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE; CREATE TABLE t (x);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    run = download(file("b.csv"));
    EXPECT_EQ(run.status, BatchOk) << run.err;
    EXPECT_NE(run.err.find("database is locked; the records are not archived"), std::string::npos)
        << run.err;
    // Ends the open transaction, and with it the lock and the uncommitted table, before the
    // connection is closed.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    // Switched off: no archive at all.
    archiveSettings("Database = sqlite:" + file("off.db") + "\nEnabled = 0\n");
    run = download(file("c.csv"));
    EXPECT_EQ(run.status, BatchOk) << run.err;
    // The word may not appear anywhere in standard error, so a mere note that archiving is off
    // would fail too.
    EXPECT_EQ(run.err.find("archive"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(file("off.db")));
}

}  // namespace
