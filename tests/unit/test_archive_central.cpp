// The central archive on a real PostgreSQL server the test starts: a server that cannot be
// reached leaves the downloads queued in the PC's file and a later push sends each once; two
// writers at once lose nothing and double nothing; the writer role of docs/archive-*.sql can
// add but never change or delete.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DomainTest.h"
#include "PgServer.h"

#include "archive/Archive.h"
#include "archive/Keeper.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "locale/Catalogue.h"
#include "time/Clock.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(VRX_SOURCE_DIR) / "tests" / "data" / "datafiles";
constexpr uint32_t kStart = 447501600u;  // 2024-03-07 10:00:00 of the logger's clock

class CentralTest : public vrxtest::DomainTest {
protected:
    void SetUp() override {
        DomainTest::SetUp();
        fs::copy_file(kData / "local.ini", home().path() / "local.ini",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(kData / "Language.ini", home().path() / "Language.ini",
                      fs::copy_options::overwrite_existing);
        localInit();
        readGeneralSettings(home().path().string());
        loadTextCatalogue(home().path().string());
        ASSERT_FALSE(server().conninfo().empty()) << server().failure();
    }

    static vrxtest::PgServer &server() { return vrxtest::PgServer::instance(); }

    // A fresh database with the archive's schema; its connection string.
    std::string freshArchive(const std::string &name) {
        archive::Location where;
        where.central = server().database(name);
        archive::Archive owner;
        EXPECT_TRUE(owner.init(where)) << owner.error();
        return where.central;
    }

    // `count` records of FRIDGE-3 from record `first` on; a record always holds the same values.
    static void fill(RecordSet &set, int count, int first = 0,
                     const char *identifier = "FRIDGE-3") {
        set.clear();
        set.logger.DeviceType = 2;
        getDeviceAttributes(set.logger, false);
        std::snprintf(set.logger.LoggerIdentifier, sizeof set.logger.LoggerIdentifier, "%s",
                      identifier);
        std::snprintf(set.logger.ModelCode, sizeof set.logger.ModelCode, "%s", "MODEL-2");
        set.logger.SampleInterval = 60;
        set.logger.LoggerUnit = 'M';
        set.source = RecordSource::Download;
        RecordStoreT &rs = set.RecordStore;
        for (int i = 0; i < count; ++i) {
            const int r = first + i;
            rs.TimeCodes[i] = kStart + static_cast<uint32_t>(60 * r);
            rs.Series1[i] = 20.0 + r / 10.0;
            rs.Series2[i] = 50.0 + r / 100.0;
        }
        rs.RecordCount = count;
        rs.ValueCount = count * 2;
        set.resetRange();
    }

    void configure(const std::string &database) {
        std::ifstream in(kData / "local.ini");
        std::stringstream text;
        text << in.rdbuf() << "\n[Archive]\nDatabase = " << database << "\n";
        home().write("local.ini", text.str());
    }

    static int64_t count(archive::Archive &db, const std::string &sql) {
        int64_t n = -1;
        EXPECT_TRUE(db.number(sql, n)) << db.error();
        return n;
    }

    // The statements of a file of docs/, one by one (CREATE DATABASE runs alone).
    static std::vector<std::string> statements(const char *file) {
        std::ifstream in(fs::path(VRX_SOURCE_DIR) / "docs" / file);
        std::vector<std::string> out;
        std::string line, statement;
        while (std::getline(in, line)) {
            if (line.rfind("--", 0) == 0) continue;
            statement += line + "\n";
            if (!line.empty() && line.back() == ';') {
                out.push_back(statement);
                statement.clear();
            }
        }
        return out;
    }
};

TEST_F(CentralTest, AnUnreachableServerLeavesTheDownloadsQueuedUntilTheyAreSent) {
    // A server that is not there: the download is kept in the PC's file and waits.
    configure("host=" + home().file("no-server") + " port=5432 user=postgres dbname=varnex");
    RecordSet set;
    fill(set, 100);
    archive::Kept kept = archive::keep(set, true, "/dev/ttyUSB0", home().path().string());
    EXPECT_TRUE(kept.ok);
    EXPECT_TRUE(kept.added);
    EXPECT_NE(kept.line.find("cannot reach postgresql postgres@" + home().file("no-server")),
              std::string::npos)
        << kept.line;
    EXPECT_NE(kept.line.find("1 download waits in " + home().file("archive.db") +
                             " for vrx archive --sync"),
              std::string::npos)
        << kept.line;
    fill(set, 150);  // the next download overlaps it
    kept = archive::keep(set, false, "/dev/ttyUSB0", home().path().string());
    EXPECT_NE(kept.line.find("2 downloads wait"), std::string::npos) << kept.line;

    // The server is there now: the next download sends all three, each once.
    const std::string central = freshArchive("queue");
    configure(central);
    fill(set, 20, 150);
    kept = archive::keep(set, true, "/dev/ttyUSB0", home().path().string());
    EXPECT_NE(kept.line.find("; sent to postgresql"), std::string::npos) << kept.line;

    archive::Archive local, server;
    ASSERT_TRUE(local.open(home().file("archive.db")));
    EXPECT_EQ(local.queued(), 0);
    archive::Location where;
    where.central = central;
    ASSERT_TRUE(server.open(where)) << server.error();
    EXPECT_EQ(count(server, "SELECT count(*) FROM downloads"), 3);
    EXPECT_EQ(count(server, "SELECT count(*) FROM readings"), 2 * 170);
    EXPECT_EQ(count(server, "SELECT count(*) FROM downloads WHERE complete = 0"), 1);
    EXPECT_EQ(count(server, "SELECT sum(new_readings) FROM downloads"), 2 * 170);
    // What the server holds is what the PC holds: the overlapping download comes back whole.
    std::vector<archive::DownloadRow> here, there;
    ASSERT_TRUE(local.list({}, here));
    ASSERT_TRUE(server.list({}, there));
    ASSERT_EQ(here.size(), there.size());
    for (std::size_t i = 0; i < here.size(); ++i) {
        EXPECT_EQ(here[i].sha256, there[i].sha256);
        EXPECT_EQ(here[i].archivedAt, there[i].archivedAt);
        EXPECT_EQ(here[i].host, there[i].host);
        EXPECT_EQ(here[i].complete, there[i].complete);
    }

    // Nothing waits: pushing again sends nothing; a download the server has is not sent twice.
    archive::PushResult pushed;
    ASSERT_TRUE(local.push(server, pushed)) << local.error();
    EXPECT_EQ(pushed.downloads, 0);
    ASSERT_TRUE(local.number("DELETE FROM pushes WHERE download_id = 1 RETURNING download_id",
                             pushed.readings));
    ASSERT_TRUE(local.push(server, pushed)) << local.error();
    EXPECT_EQ(pushed.downloads, 1);
    EXPECT_EQ(pushed.already, 1);
    EXPECT_EQ(count(server, "SELECT count(*) FROM downloads"), 3);
}

// A download the server refuses (here a rule of the server's own) waits in the PC's file; the
// downloads after it are sent all the same. An identifier that is no UTF-8 is no reason to
// refuse: it reaches the server with U+FFFD for its invalid bytes.
TEST_F(CentralTest, ADownloadTheServerRefusesDoesNotHoldUpTheQueue) {
    archive::Archive local, central;
    ASSERT_TRUE(local.open(home().file("archive.db")));
    RecordSet set;
    archive::AddResult added;
    fill(set, 30, 0, "BAD-1");
    ASSERT_TRUE(local.add(set, {}, added));
    fill(set, 30, 0, "GOOD-1");
    ASSERT_TRUE(local.add(set, {}, added));
    fill(set, 30, 0, "LATIN-\xff");
    ASSERT_TRUE(local.add(set, {}, added));
    archive::Location where;
    where.central = freshArchive("refused");
    ASSERT_TRUE(
        server().run("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$"
                     " BEGIN IF NEW.identifier = 'BAD-1' THEN"
                     " RAISE EXCEPTION 'refused by the server'; END IF; RETURN NEW; END $$;"
                     " CREATE TRIGGER refuse BEFORE INSERT ON loggers"
                     " FOR EACH ROW EXECUTE FUNCTION refuse()",
                     "refused"))
        << server().failure();
    ASSERT_TRUE(central.open(where));
    archive::PushResult pushed;
    EXPECT_FALSE(local.push(central, pushed));
    EXPECT_NE(local.error().find(": download 1: "), std::string::npos) << local.error();
    EXPECT_NE(local.error().find("refused by the server"), std::string::npos) << local.error();
    EXPECT_EQ(pushed.downloads, 2);
    EXPECT_EQ(pushed.waiting, 1);
    EXPECT_EQ(local.queued(), 1);
    EXPECT_EQ(count(central, "SELECT count(*) FROM readings_v WHERE logger = 'GOOD-1'"), 60);
    EXPECT_EQ(count(central, "SELECT count(*) FROM readings_v WHERE logger = 'LATIN-\xEF\xBF\xBD'"),
              60);
}

// Two syncs of one PC's file at once: each download reaches the server once, marking it sent
// twice is no error, and both syncs end well.
TEST_F(CentralTest, TwoSyncsAtOnceSendEachDownloadOnce) {
    {
        archive::Archive local;
        ASSERT_TRUE(local.open(home().file("archive.db")));
        RecordSet set;
        for (int d = 0; d < 12; ++d) {
            archive::AddResult added;
            fill(set, 300, 0, ("SYNC-" + std::to_string(d)).c_str());
            ASSERT_TRUE(local.add(set, {}, added)) << local.error();
        }
    }
    archive::Location where;
    where.central = freshArchive("syncs");
    auto sync = [&](bool &ok, archive::PushResult &pushed, std::string &error) {
        archive::Archive local, central;
        ok = local.open(home().file("archive.db")) && central.open(where) &&
             local.push(central, pushed);
        error = local.error() + central.error();
    };
    bool a = false, b = false;
    archive::PushResult one, two;
    std::string errorA, errorB;
    std::thread first(sync, std::ref(a), std::ref(one), std::ref(errorA));
    std::thread second(sync, std::ref(b), std::ref(two), std::ref(errorB));
    first.join();
    second.join();
    EXPECT_TRUE(a) << errorA;
    EXPECT_TRUE(b) << errorB;
    EXPECT_EQ(one.downloads + two.downloads, 12);  // each marked sent by one of them
    archive::Archive central, local;
    ASSERT_TRUE(central.open(where));
    EXPECT_EQ(count(central, "SELECT count(*) FROM downloads"), 12);
    EXPECT_EQ(count(central, "SELECT count(*) FROM readings"), 12 * 600);
    ASSERT_TRUE(local.open(home().file("archive.db"), false));
    EXPECT_EQ(local.queued(), 0);
}

TEST_F(CentralTest, TwoWritersAtOnceLoseNothingAndDoubleNothing) {
    archive::Location where;
    where.central = freshArchive("writers");
    // Each writer adds the same download and one of its own; the two overlap by half.
    auto writer = [&](int first, bool &ok) {
        archive::Archive db;
        ok = db.open(where);
        RecordSet set;
        for (int round = 0; ok && round < 5; ++round) {
            archive::AddResult result;
            archive::Provenance p;
            fill(set, 200);
            ok = db.add(set, p, result);
            fill(set, 200, first + round);
            ok = ok && db.add(set, p, result);
        }
    };
    bool a = false, b = false;
    std::thread one(writer, 100, std::ref(a)), two(writer, 300, std::ref(b));
    one.join();
    two.join();
    ASSERT_TRUE(a && b);
    archive::Archive db;
    ASSERT_TRUE(db.open(where));
    // Records 0 .. 503 of one logger: every reading once, each brought by exactly one download.
    EXPECT_EQ(count(db, "SELECT count(*) FROM readings"), 2 * 504);
    EXPECT_EQ(count(db, "SELECT sum(new_readings) FROM downloads"), 2 * 504);
    EXPECT_EQ(count(db, "SELECT count(*) FROM downloads"), 11);
    EXPECT_EQ(count(db, "SELECT count(*) FROM loggers"), 1);
}

TEST_F(CentralTest, TheWriterRoleAddsButNeverChangesOrDeletes) {
    for (const std::string &sql : statements("archive-roles.sql"))
        ASSERT_TRUE(server().run(sql)) << sql << server().failure();
    const std::string base = server().conninfo() + " dbname=varnex user=";
    archive::Location owner, writer, reader;
    owner.central = base + "varnex_owner";
    writer.central = base + "varnex_writer";
    reader.central = base + "varnex_reader";

    archive::Archive db;
    EXPECT_FALSE(db.open(writer));  // no schema yet
    EXPECT_NE(db.error().find("holds no archive yet: vrx archive --init creates it"),
              std::string::npos)
        << db.error();
    EXPECT_FALSE(db.init(writer));  // the writer cannot make one
    ASSERT_TRUE(db.init(owner)) << db.error();
    for (const std::string &sql : statements("archive-grants.sql"))
        ASSERT_TRUE(server().run(sql, "varnex", "varnex_owner")) << sql << server().failure();

    ASSERT_TRUE(db.open(writer)) << db.error();
    RecordSet set;
    fill(set, 50);
    archive::AddResult result;
    ASSERT_TRUE(db.add(set, {}, result)) << db.error();
    fill(set, 80);
    std::snprintf(set.logger.VersionText, sizeof set.logger.VersionText, "%s", "V2.10");
    ASSERT_TRUE(db.add(set, {}, result)) << db.error();
    EXPECT_EQ(result.newReadings, 60);

    for (const char *sql :
         {"UPDATE readings SET value = 0", "DELETE FROM readings",
          "UPDATE downloads SET complete = 0", "DELETE FROM downloads", "DELETE FROM loggers",
          "UPDATE loggers SET identifier = 'x'", "DROP TABLE readings", "TRUNCATE readings"}) {
        EXPECT_FALSE(server().run(sql, "varnex", "varnex_writer")) << sql;
        const std::string why = server().failure();
        EXPECT_TRUE(why.find("permission denied") != std::string::npos ||
                    why.find("must be owner") != std::string::npos)
            << sql << ": " << why;
    }
    EXPECT_TRUE(server().run("SELECT count(*) FROM readings_v", "varnex", "varnex_reader"))
        << server().failure();
    EXPECT_FALSE(server().run("INSERT INTO series (name, unit) VALUES ('x', 'y')", "varnex",
                              "varnex_reader"));

    archive::Archive dashboard;
    ASSERT_TRUE(dashboard.open(reader)) << dashboard.error();
    std::vector<archive::LoggerRow> loggers;
    ASSERT_TRUE(dashboard.loggers(loggers));
    ASSERT_EQ(loggers.size(), 1u);
    EXPECT_EQ(loggers[0].firmware, "V2.10");
    EXPECT_EQ(count(dashboard, "SELECT count(*) FROM readings"), 160);
    EXPECT_FALSE(dashboard.add(set, {}, result));
}

// A table another client holds locked: the keeper's send is given up after its statement limit
// (the download waits in the PC's file, the keeper goes on), and once the lock is gone a sync
// sends the download, once.
TEST_F(CentralTest, AKeeperGivesUpOnALockedServerAndSendsOnceItIsFree) {
    const std::string central = freshArchive("locked");
    configure(central);
    PGconn *holder = PQconnectdb(central.c_str());
    ASSERT_EQ(PQstatus(holder), CONNECTION_OK) << PQerrorMessage(holder);
    PQclear(PQexec(holder, "BEGIN"));
    PGresult *locked = PQexec(holder, "LOCK TABLE readings IN ACCESS EXCLUSIVE MODE");
    ASSERT_EQ(PQresultStatus(locked), PGRES_COMMAND_OK) << PQresultErrorMessage(locked);
    PQclear(locked);

    archive::Keeper keeper;
    keeper.setStatementLimit(300);
    RecordSet set;
    fill(set, 100);
    archive::KeepRequest request;
    request.origin = "/dev/ttyUSB0";
    request.programDir = home().path().string();
    std::promise<archive::KeepOutcome> kept;
    keeper.keep(set, request, [&](const archive::KeepOutcome &o) { kept.set_value(o); });
    set.clear();  // the keeper has its own copy
    std::future<archive::KeepOutcome> outcome = kept.get_future();
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const archive::Kept k = outcome.get().kept;
    EXPECT_TRUE(k.ok);
    EXPECT_TRUE(k.added);
    EXPECT_NE(k.line.find("statement timeout"), std::string::npos) << k.line;
    EXPECT_NE(k.line.find("1 download waits in " + home().file("archive.db")), std::string::npos)
        << k.line;

    PQclear(PQexec(holder, "ROLLBACK"));
    PQfinish(holder);
    std::promise<archive::KeepOutcome> synced;
    keeper.sync(archive::configuredLocation(home().path().string()),
                [&](const archive::KeepOutcome &o) { synced.set_value(o); });
    std::future<archive::KeepOutcome> sent = synced.get_future();
    ASSERT_EQ(sent.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const archive::KeepOutcome s = sent.get();
    EXPECT_TRUE(s.synced) << s.kept.line;
    EXPECT_EQ(s.pushed.downloads, 1);
    EXPECT_EQ(keeper.finish(1000), "");

    archive::Archive server;
    archive::Location where;
    where.central = central;
    ASSERT_TRUE(server.open(where)) << server.error();
    EXPECT_EQ(count(server, "SELECT count(*) FROM downloads"), 1);
    EXPECT_EQ(count(server, "SELECT count(*) FROM readings"), 200);
}

// A rename made on a PC reaches the server through the writer role, which may not change a
// logger's row itself: the schema's function renames it, the reader may not run it, and the
// logger's next download goes on under its new name there too.
TEST_F(CentralTest, ARenameReachesTheServerThroughTheWriterRole) {
    // The roles (made already when another test of this program ran first).
    for (const std::string &sql : statements("archive-roles.sql")) server().run(sql);
    for (const char *sql : {"DROP DATABASE IF EXISTS renames WITH (FORCE)",
                            "CREATE DATABASE renames OWNER varnex_owner",
                            "GRANT CONNECT, TEMPORARY ON DATABASE renames TO varnex_writer",
                            "GRANT CONNECT ON DATABASE renames TO varnex_reader"})
        ASSERT_TRUE(server().run(sql)) << sql << server().failure();
    const std::string base = server().conninfo() + " dbname=renames user=";
    archive::Location owner;
    owner.central = base + "varnex_owner";
    archive::Archive db;
    ASSERT_TRUE(db.init(owner)) << db.error();
    for (const std::string &sql : statements("archive-grants.sql"))
        ASSERT_TRUE(server().run(sql, "renames", "varnex_owner")) << sql << server().failure();
    configure(base + "varnex_writer");

    archive::Keeper keeper;
    archive::KeepRequest request;
    request.programDir = home().path().string();
    std::vector<std::string> lines;
    std::mutex m;
    const auto told = [&](const archive::KeepOutcome &o) {
        const std::lock_guard<std::mutex> lock(m);
        lines.push_back(o.kept.line);
    };
    RecordSet set;
    fill(set, 50);
    keeper.keep(set, request, told);
    archive::Rename rename;
    rename.deviceType = 2;
    rename.from = "FRIDGE-3";
    rename.to = "KITCHEN-1";
    keeper.rename(rename, request.programDir, told);
    fill(set, 20, 50, "KITCHEN-1");
    keeper.keep(set, request, told);
    ASSERT_TRUE(keeper.drain(20000));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("archive: FRIDGE-3 is now KITCHEN-1: its download goes on under the"
                             " new name; sent to postgresql",
                             0),
              0u)
        << lines[1];

    archive::Location reader;
    reader.central = base + "varnex_reader";
    ASSERT_TRUE(db.open(reader)) << db.error();
    std::vector<archive::LoggerRow> loggers;
    ASSERT_TRUE(db.loggers(loggers)) << db.error();
    ASSERT_EQ(loggers.size(), 1u);
    EXPECT_EQ(loggers[0].identifier, "KITCHEN-1");
    EXPECT_EQ(loggers[0].earlierNames, std::vector<std::string>{"FRIDGE-3"});
    EXPECT_EQ(loggers[0].downloads, 2);
    EXPECT_FALSE(server().run("SELECT rename_logger(1, 'x')", "renames", "varnex_reader"));
    EXPECT_NE(server().failure().find("permission denied"), std::string::npos)
        << server().failure();
    // Sent once: the PC's queue is empty, a second push sends no rename.
    archive::Archive local;
    ASSERT_TRUE(local.open(home().file("archive.db"))) << local.error();
    EXPECT_EQ(local.queuedRenames(), 0);

    // A writer not granted the rename (a server migrated before its grants were run again): the
    // rename waits in the PC's file and the downloads are sent meanwhile (once the logger's new
    // name is on the server, the rename is noted with it there).
    ASSERT_TRUE(
        server().run("REVOKE EXECUTE ON FUNCTION rename_logger(BIGINT, TEXT)"
                     " FROM varnex_writer",
                     "renames", "varnex_owner"))
        << server().failure();
    lines.clear();
    rename.from = "KITCHEN-1";
    rename.to = "PANTRY-2";
    keeper.rename(rename, request.programDir, told);
    fill(set, 20, 70, "PANTRY-2");
    keeper.keep(set, request, told);
    ASSERT_TRUE(keeper.drain(20000));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("permission denied"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("the rename waits in"), std::string::npos) << lines[0];
    EXPECT_EQ(local.queued(), 0);
}

}  // namespace
