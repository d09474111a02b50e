// The archive on both real engines (a SQLite file, a PostgreSQL server the test starts): the
// same records twice add nothing, overlapping downloads add only their new readings, a
// daylight-saving day keeps every hour once, identifiers are data, excursions are found; and
// the SQLite file's schema is created and migrated from an empty file.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "DomainTest.h"
#include "PgServer.h"

#include "archive/Archive.h"
#include "archive/Keeper.h"
#include "archive/Sql.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "locale/Catalogue.h"
#include "time/Clock.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(VRX_SOURCE_DIR) / "tests" / "data" / "datafiles";

// 2024-03-07 10:00:00 of the logger's clock.
constexpr uint32_t kStart = 447501600u;

const char *pinnedToday() { return "03-08-2024"; }

// A code of the logger's clock from a wall-clock date and time.
uint32_t codeOf(int y, int mo, int d, int h, int mi) {
    return static_cast<uint32_t>((bRtc2Days(y, mo, d) - 1) * 86400 + h * 3600 + mi * 60);
}

// TZ set while the object lives.
class Zone {
public:
    explicit Zone(const char *tz) {
        if (const char *old = std::getenv("TZ")) old_ = old, had_ = true;
        ::setenv("TZ", tz, 1);
        tzset();
    }
    ~Zone() {
        if (had_)
            ::setenv("TZ", old_.c_str(), 1);
        else
            ::unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    bool had_ = false;
};

class ArchiveBase : public vrxtest::DomainTest {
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
        setDataFileDateSource(pinnedToday);
        path_ = home().file("archive.db");
    }

    // `count` records of a two-channel logger from `start`, every `interval` seconds; record r
    // holds 20 + r / 10 and 50 + r / 100 (the same record always holds the same values).
    void fill(RecordSet &set, int count, uint32_t start = kStart, int interval = 60,
              const char *identifier = "FRIDGE-3", int firstRecord = 0) {
        set.clear();
        set.logger.DeviceType = 2;
        getDeviceAttributes(set.logger, false);
        std::snprintf(set.logger.LoggerIdentifier, sizeof set.logger.LoggerIdentifier, "%s",
                      identifier);
        std::snprintf(set.logger.ModelCode, sizeof set.logger.ModelCode, "%s", "MODEL-2");
        set.logger.SampleInterval = interval;
        set.logger.LoggerUnit = 'M';
        set.source = RecordSource::Download;
        RecordStoreT &rs = set.RecordStore;
        for (int i = 0; i < count; ++i) {
            const int r = firstRecord + i;
            rs.TimeCodes[i] = start + static_cast<uint32_t>(interval * i);
            rs.Series1[i] = 20.0 + r / 10.0;
            rs.Series2[i] = 50.0 + r / 100.0;
        }
        rs.RecordCount = count;
        rs.ValueCount = count * 2;
        set.resetRange();
    }

    archive::AddResult add(const RecordSet &set) {
        archive::AddResult result;
        archive::Provenance p;
        p.programVersion = "test";
        EXPECT_TRUE(db_.add(set, p, result)) << db_.error();
        return result;
    }

    // One number from a query of the archive.
    long long scalar(const std::string &sql) {
        int64_t value = -1;
        EXPECT_TRUE(db_.number(sql, value)) << db_.error();
        return value;
    }

    std::string fileOf(const RecordSet &set) {
        const std::string p = home().file("out.csv");
        EXPECT_EQ(saveDataFile(set, p.c_str()), DataFileOk);
        return vrxtest::ReadFile(p);
    }

    std::string path_;
    archive::Archive db_;
};

// The SQLite file alone.
class ArchiveTest : public ArchiveBase {
protected:
    void SetUp() override {
        ArchiveBase::SetUp();
        ASSERT_TRUE(db_.open(path_)) << db_.error();
    }
};

// The same behaviour on either engine: a fresh database of the test server for each test.
class BothEngines : public ArchiveBase, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override {
        ArchiveBase::SetUp();
        if (std::string(GetParam()) == "sqlite") {
            ASSERT_TRUE(db_.open(path_)) << db_.error();
            return;
        }
        vrxtest::PgServer &server = vrxtest::PgServer::instance();
        ASSERT_FALSE(server.conninfo().empty()) << server.failure();
        static int tests = 0;
        archive::Location where;
        where.central = server.database("archive_" + std::to_string(++tests));
        ASSERT_FALSE(where.central.empty()) << server.failure();
        ASSERT_TRUE(db_.init(where)) << db_.error();
        ASSERT_TRUE(db_.central());
        central_ = where.central;
    }

    // Statements on the archive's own connection, outside the program's.
    bool execute(const std::string &sql) {
        if (central_.empty()) {
            sqlite3 *file = nullptr;
            const bool ok = sqlite3_open(path_.c_str(), &file) == SQLITE_OK &&
                            sqlite3_exec(file, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_close(file);
            return ok;
        }
        std::string error;
        auto pg = archive::sql::openPostgres(central_, error);
        return pg && pg->exec(sql);
    }

    // Opens the archive again, migrating it.
    bool reopen() {
        if (central_.empty()) return db_.open(path_);
        archive::Location where;
        where.central = central_;
        return db_.init(where);
    }

    std::string central_;
};
INSTANTIATE_TEST_SUITE_P(Engines, BothEngines, ::testing::Values("sqlite", "postgresql"),
                         [](const auto &engine) { return std::string(engine.param); });

TEST_P(BothEngines, TheSameDownloadTwiceAddsNothingAndSaysSo) {
    RecordSet set;
    fill(set, 100);
    const archive::AddResult first = add(set);
    EXPECT_TRUE(first.added);
    EXPECT_EQ(first.records, 100);
    EXPECT_EQ(first.readings, 200);
    EXPECT_EQ(first.newReadings, 200);

    const archive::AddResult again = add(set);
    EXPECT_FALSE(again.added);
    EXPECT_EQ(again.download, first.download);
    EXPECT_EQ(again.text(), "the same records are already archived as download " +
                                std::to_string(first.download) + ": nothing added");
    EXPECT_EQ(scalar("SELECT count(*) FROM downloads"), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM readings"), 200);

    // A locale that writes a decimal comma fingerprints the records the same.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(add(set).download, first.download);
        std::setlocale(LC_NUMERIC, "C");
    }

    // The same records of another logger are that logger's.
    fill(set, 100, kStart, 60, "FRIDGE-4");
    EXPECT_TRUE(add(set).added);
    EXPECT_EQ(scalar("SELECT count(*) FROM readings_v WHERE logger = 'FRIDGE-4'"), 200);
}

TEST_P(BothEngines, OverlappingDownloadsAddOnlyTheNewReadingsAndExportAsSaved) {
    RecordSet set;
    fill(set, 100);
    ASSERT_TRUE(add(set).added);
    // The next download holds the first 100 records again and 50 more; a gap stays a gap.
    fill(set, 150);
    set.RecordStore.Series2[120] = kNoValue;
    const std::string saved = fileOf(set);
    const archive::AddResult second = add(set);
    EXPECT_TRUE(second.added);
    EXPECT_EQ(second.readings, 299);
    EXPECT_EQ(second.newReadings, 99);
    EXPECT_EQ(second.text(), "download 2: 150 records, 299 readings (99 new)");
    EXPECT_EQ(scalar("SELECT count(*) FROM readings"), 299);
    EXPECT_EQ(scalar("SELECT count(*) FROM readings WHERE download_id = 2"), 99);

    // Both come back whole, whichever download brought their readings.
    RecordSet back;
    ASSERT_TRUE(db_.restore(second.download, back)) << db_.error();
    EXPECT_EQ(back.RecordStore.RecordCount, 150);
    EXPECT_EQ(fileOf(back), saved);
    fill(set, 100);
    const std::string firstFile = fileOf(set);
    ASSERT_TRUE(db_.restore(1, back));
    EXPECT_EQ(fileOf(back), firstFile);
    EXPECT_FALSE(db_.restore(9, back));
    EXPECT_EQ(db_.error(), "the archive holds no download 9");

    std::vector<archive::DownloadRow> rows;
    ASSERT_TRUE(db_.list({}, rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].records, 150);
    EXPECT_EQ(rows[1].newReadings, 99);
    EXPECT_EQ(rows[1].identifier, "FRIDGE-3");
    EXPECT_EQ(rows[1].source, "download");
    EXPECT_TRUE(rows[1].complete);
    EXPECT_EQ(rows[0].sha256.size(), 64u);
    // Downloads whose records reach into a range.
    archive::ListFilter late;
    late.from = rows[0].lastTime + 1;
    ASSERT_TRUE(db_.list(late, rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, 2);
}

// The last Sunday of October 2026 is the 25th: at 03:00 CEST the clocks in Berlin go back to
// 02:00 CET. A logger's clock does not change: its records go on every 5 minutes.
TEST_P(BothEngines, ADaylightSavingDayNeitherLosesNorDoublesAnHour) {
    const Zone berlin("Europe/Berlin");
    const int records = 36 * 12;  // 36 hours from Saturday 22:00
    RecordSet set;
    fill(set, records, codeOf(2026, 10, 24, 22, 0), 300);
    ASSERT_TRUE(add(set).added);
    EXPECT_EQ(scalar("SELECT count(DISTINCT time) FROM readings"), records);
    EXPECT_EQ(scalar("SELECT max(time) - min(time) FROM readings"), (records - 1) * 300);
    EXPECT_EQ(scalar("SELECT count(*) FROM readings_v WHERE time = '2026-10-24T20:00:00Z'"), 2);
    std::vector<archive::DownloadRow> rows;
    ASSERT_TRUE(db_.list({}, rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].utcOffset, 7200);  // the clock was read in summer time
    EXPECT_EQ(archive::wallText(rows[0].firstTime, rows[0].utcOffset), "2026-10-24 22:00:00+02:00");

    // The next download of the same run from the same first record lines up with it: only the
    // later records are new.
    fill(set, records + 24, codeOf(2026, 10, 24, 22, 0), 300);
    EXPECT_EQ(add(set).newReadings, 48);

    // A run that began in winter time reads the clock in winter time.
    fill(set, 10, codeOf(2026, 11, 2, 8, 0), 300, "FRIDGE-9");
    ASSERT_TRUE(add(set).added);
    ASSERT_TRUE(db_.list({"FRIDGE-9"}, rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].utcOffset, 3600);
    EXPECT_EQ(scalar("SELECT count(*) FROM readings_v WHERE logger = 'FRIDGE-9' AND"
                     " time = '2026-11-02T07:00:00Z'"),
              2);
}

TEST_P(BothEngines, IdentifiersWithQuotesSemicolonsAndUtf8AreData) {
    const std::vector<std::string> names = {
        "O'Brien\"; DROP TABLE x", "a' OR '1'='1",
        "K\xC3\xBChlraum-3 \xE2\x9C\x93",  // "Kühlraum-3 ✓"
        "x');DROP TABLE readings",         // 23 characters: the identifier's capacity
    };
    RecordSet set;
    for (const std::string &name : names) {
        fill(set, 5, kStart, 60, name.c_str());
        ASSERT_TRUE(add(set).added) << name;
    }
    std::vector<archive::LoggerRow> loggers;
    ASSERT_TRUE(db_.loggers(loggers));
    ASSERT_EQ(loggers.size(), names.size());
    for (const std::string &name : names) {
        std::vector<archive::DownloadRow> rows;
        ASSERT_TRUE(db_.list({name}, rows));
        ASSERT_EQ(rows.size(), 1u) << name;
        EXPECT_EQ(rows[0].identifier, name);
        RecordSet back;
        ASSERT_TRUE(db_.restore(rows[0].id, back));
        EXPECT_STREQ(back.logger.LoggerIdentifier, name.c_str());
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM readings"), 10 * static_cast<long long>(names.size()));
}

// Two columns under one title (a language file may name two alike) lose none of their readings.
TEST_P(BothEngines, TwoColumnsOfOneTitleStayTwoSeries) {
    RecordSet set;
    fill(set, 50);
    archive::Provenance p;
    p.series = {{"Temp", "oC"}, {"Temp", "oC"}};
    archive::AddResult result;
    ASSERT_TRUE(db_.add(set, p, result)) << db_.error();
    EXPECT_EQ(result.newReadings, 100);
    EXPECT_EQ(scalar("SELECT count(*) FROM series"), 2);
    EXPECT_EQ(scalar("SELECT count(*) FROM readings_v WHERE series = 'Temp [2]'"), 50);
}

// Runs of readings beyond a limit, per logger: start, end, peak and count; a range begins with
// its own first reading.
TEST_P(BothEngines, ExcursionsArePerLoggerRunsBeyondTheLimit) {
    const double values[] = {5, 9, 10, 6, 5, 8.5, 9, 9.5, 4, 3};
    RecordSet set;
    fill(set, 10);
    for (int i = 0; i < 10; ++i) set.RecordStore.Series1[i] = values[i];
    ASSERT_TRUE(add(set).added);
    fill(set, 10, kStart, 60, "FRIDGE-4");
    for (int i = 0; i < 10; ++i) set.RecordStore.Series1[i] = 7;
    ASSERT_TRUE(add(set).added);

    const std::string title = dataFileColumns(set)[0].title;  // "Temp(oC)"
    std::string bare = title.substr(0, title.find('('));
    for (char &c : bare) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const int64_t t0 = archive::utcOf(kStart, archive::utcOffsetOf(kStart));
    struct Case {
        std::string series;
        double limit;
        bool high;
        int64_t from;
        std::vector<std::array<double, 4>> want;  // start record, end record, peak, readings
    } cases[] = {
        // The end: the first reading back within, or (still open) the last one + the interval.
        {title, 8, true, INT64_MIN, {{1, 3, 10, 2}, {5, 8, 9.5, 3}}},
        {bare, 8, true, INT64_MIN, {{1, 3, 10, 2}, {5, 8, 9.5, 3}}},
        {bare, 4, false, INT64_MIN, {{9, 10, 3, 1}}},
        {bare, 6.5, false, INT64_MIN, {{0, 1, 5, 1}, {3, 5, 5, 2}, {8, 10, 3, 2}}},
        {bare, 8, true, t0 + 6 * 60, {{6, 8, 9.5, 2}}},  // within the second excursion
        {bare, 20, true, INT64_MIN, {}},
        {"Tem", 8, true, INT64_MIN, {}},  // a title's start is no series
    };
    for (const Case &c : cases) {
        archive::ExcursionQuery q;
        q.series = c.series;
        q.limit = c.limit;
        q.high = c.high;
        q.from = c.from;
        q.logger = "FRIDGE-3";
        std::vector<archive::Excursion> rows;
        ASSERT_TRUE(db_.excursions(q, rows)) << db_.error();
        ASSERT_EQ(rows.size(), c.want.size()) << c.series << " " << c.limit;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].identifier, "FRIDGE-3");
            EXPECT_EQ(rows[i].series, title);
            EXPECT_EQ(rows[i].start, t0 + 60 * static_cast<int64_t>(c.want[i][0])) << i;
            EXPECT_EQ(rows[i].end, t0 + 60 * static_cast<int64_t>(c.want[i][1])) << i;
            EXPECT_EQ(rows[i].peak, c.want[i][2]) << i;
            EXPECT_EQ(rows[i].readings, static_cast<int64_t>(c.want[i][3])) << i;
        }
    }
    // Every logger: FRIDGE-4 stays at 7 throughout.
    archive::ExcursionQuery all;
    all.series = bare;
    all.limit = 6.5;
    std::vector<archive::Excursion> rows;
    ASSERT_TRUE(db_.excursions(all, rows));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].identifier, "FRIDGE-4");
    EXPECT_EQ(rows[2].readings, 10);
}

// Version 3 kept the values with the offset the conversion adds for printing (25.00001 for a
// 25.0 shown and saved). Migrated, every reading is at its series' decimals, the fingerprints
// stay, and a reading at a limit is no excursion.
TEST_P(BothEngines, Version4RoundsTheReadingsToTheirDecimals) {
    RecordSet set;
    fill(set, 20);
    ASSERT_TRUE(add(set).added);
    const std::string before = fileOf(set);
    int64_t fingerprints = 0;
    ASSERT_TRUE(db_.number("SELECT count(DISTINCT sha256) FROM downloads", fingerprints));
    ASSERT_TRUE(
        execute("UPDATE readings SET value = value + 0.00001;"
                " DELETE FROM schema_version WHERE version = 4;"));
    ASSERT_TRUE(reopen()) << db_.error();
    EXPECT_EQ(db_.schemaVersion(), archive::kSchemaVersion);
    // Temperature and humidity at 1 decimal.
    EXPECT_EQ(scalar("SELECT count(*) FROM readings WHERE abs(value * 10 - round(value * 10))"
                     " > 0.000001"),
              0);
    EXPECT_EQ(scalar("SELECT count(*) FROM readings"), 40);
    RecordSet restored;
    ASSERT_TRUE(db_.restore(1, restored)) << db_.error();
    for (int i = 0; i < 20; ++i) EXPECT_DOUBLE_EQ(restored.RecordStore.Series1[i], 20.0 + i / 10.0);
    EXPECT_EQ(fileOf(restored), before);
    EXPECT_TRUE(add(set).download == 1);  // the same fingerprint: already archived
    // Record 10 is 21.0: at a limit of 21.0 the excursion begins at record 11.
    archive::ExcursionQuery q;
    q.series = "temperature";
    q.limit = 21.0;
    std::vector<archive::Excursion> rows;
    ASSERT_TRUE(db_.excursions(q, rows)) << db_.error();
    ASSERT_EQ(rows.size(), 1u);
    const int64_t t0 = archive::utcOf(kStart, archive::utcOffsetOf(kStart));
    EXPECT_EQ(rows[0].start, t0 + 11 * 60);
    EXPECT_EQ(rows[0].readings, 9);
    EXPECT_TRUE(rows[0].open);
    EXPECT_EQ(rows[0].seconds, 9 * 60);
}

// Three downloads of one logger a month apart, every reading beyond the limit: three
// excursions, each ending with its download's last reading plus the interval (only the last one
// still open); a gap (a record without a value) inside a download ends nothing.
TEST_P(BothEngines, ExcursionsEndWhereTheReadingsStop) {
    RecordSet set;
    for (int month = 0; month < 3; ++month) {
        fill(set, 10, kStart + static_cast<uint32_t>(month) * 30 * 86400);
        set.RecordStore.Series1[4] = kNoValue;
        ASSERT_TRUE(add(set).added);
    }
    archive::ExcursionQuery q;
    q.series = "temperature";
    q.limit = -100;
    std::vector<archive::Excursion> rows;
    ASSERT_TRUE(db_.excursions(q, rows)) << db_.error();
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k].end - rows[k].start, 600) << k;
        EXPECT_EQ(rows[k].readings, 9) << k;
        EXPECT_EQ(rows[k].seconds, 540) << k;
        EXPECT_EQ(rows[k].open, k == 2) << k;
    }
}

// The tables of a SQLite archive, row by row, into another archive's connection (ids kept).
bool copyRows(const std::string &from, archive::sql::Connection &to) {
    sqlite3 *file = nullptr;
    if (sqlite3_open_v2(from.c_str(), &file, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return false;
    bool ok = true;
    for (const char *table : {"loggers", "downloads", "series", "download_columns", "readings"}) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(file, (std::string("SELECT * FROM ") + table).c_str(), -1, &st, nullptr);
        const int n = sqlite3_column_count(st);
        std::string sql = std::string("INSERT INTO ") + table + " VALUES (";
        for (int c = 0; c < n; ++c) sql += (c ? ", $" : "$") + std::to_string(c + 1);
        auto put = to.prepare(sql + ")");
        while (ok && sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(st, c)) {
                    case SQLITE_INTEGER:
                        put->bind(c + 1, static_cast<int64_t>(sqlite3_column_int64(st, c)));
                        break;
                    case SQLITE_FLOAT:
                        put->bind(c + 1, sqlite3_column_double(st, c));
                        break;
                    case SQLITE_BLOB:
                        put->blob(c + 1, sqlite3_column_blob(st, c),
                                  static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
                        break;
                    default:
                        put->bind(c + 1, std::string(reinterpret_cast<const char *>(
                                             sqlite3_column_text(st, c))));
                }
            }
            ok = put->run();
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(file);
    return ok;
}

// An archive of schema version 2 written by the program of that version
// (tests/data/archive/README): FRIDGE-3 (temperature, humidity, dew point) downloaded on a
// German PC, records 0 .. 99, then on an English one, records 50 .. 149; DUCT-1 (air velocity
// in knots) likewise, records 0 .. 19 and 10 .. 29; TWIN-1 (two temperatures) in English only.
// Migrated, each channel is one series under its key whatever language archived it, each
// reading is kept once, and the downloads still restore whole.
TEST_P(BothEngines, AVersion2ArchiveMergesSeriesThatDifferOnlyByTranslation) {
    const std::string fixture =
        (fs::path(VRX_SOURCE_DIR) / "tests/data/archive/v2-two-languages.db").string();
    archive::Archive db;
    if (std::string(GetParam()) == "sqlite") {
        const std::string copy = home().file("v2.db");
        fs::copy_file(fixture, copy);
        ASSERT_TRUE(db.open(copy)) << db.error();
    } else {
        // The same rows on a server of version 2, made by the scripts of that version.
        vrxtest::PgServer &server = vrxtest::PgServer::instance();
        archive::Location where;
        where.central = server.database("archive_v2");
        ASSERT_FALSE(where.central.empty()) << server.failure();
        std::string error;
        auto pg = archive::sql::openPostgres(where.central, error);
        ASSERT_TRUE(pg) << error;
        ASSERT_TRUE(pg->exec("BEGIN")) << pg->error();
        ASSERT_TRUE(pg->exec(pg->migrations()[0]) && pg->exec(pg->migrations()[1]) &&
                    pg->exec("CREATE TABLE schema_version (version INTEGER PRIMARY KEY,"
                             " applied_at BIGINT NOT NULL);"
                             " INSERT INTO schema_version VALUES (1, 0), (2, 0)"))
            << pg->error();
        ASSERT_TRUE(copyRows(fixture, *pg)) << pg->error();
        for (const char *table : {"loggers", "downloads", "series"})
            ASSERT_TRUE(pg->exec(std::string("SELECT setval(pg_get_serial_sequence('") + table +
                                 "', 'id'), (SELECT max(id) FROM " + table + "))"))
                << pg->error();
        ASSERT_TRUE(pg->exec("COMMIT")) << pg->error();
        pg.reset();
        EXPECT_FALSE(db.open(where));  // a program of version 5 writes to no server of 2
        EXPECT_NE(db.error().find("schema version 2, older than this program's 5: vrx archive "
                                  "--init migrates it"),
                  std::string::npos)
            << db.error();
        ASSERT_TRUE(db.init(where)) << db.error();
    }
    auto number = [&](const std::string &sql) {
        int64_t n = -1;
        EXPECT_TRUE(db.number(sql, n)) << sql << ": " << db.error();
        return n;
    };
    EXPECT_EQ(db.schemaVersion(), archive::kSchemaVersion);
    // Five series: the German and the English titles of one channel are one series.
    EXPECT_EQ(number("SELECT count(*) FROM series"), 5);
    EXPECT_EQ(number("SELECT count(*) FROM series WHERE name = 'temperature' AND unit = 'metric'"
                     " AND label = 'Temperatur'"),
              1);
    EXPECT_EQ(number("SELECT count(*) FROM series WHERE name = 'air_velocity' AND unit = 'knots'"),
              1);
    EXPECT_EQ(number("SELECT count(*) FROM series WHERE name = 'temperature_2'"), 1);
    // Every reading once: 150 records of three series, 30 of three, 10 of two.
    EXPECT_EQ(number("SELECT count(*) FROM readings"), 150 * 3 + 30 * 3 + 10 * 2);
    EXPECT_EQ(number("SELECT count(*) FROM readings_v WHERE logger = 'FRIDGE-3' AND series IN"
                     " ('temperature', 'humidity', 'dew_point')"),
              450);
    EXPECT_EQ(number("SELECT count(DISTINCT series) FROM readings_v WHERE logger = 'DUCT-1'"), 3);
    // What each download brought first: the English one only its 50 new records.
    EXPECT_EQ(number("SELECT new_readings FROM downloads WHERE id = 3"), 50 * 3);
    EXPECT_EQ(number("SELECT new_readings FROM downloads WHERE id = 4"), 10 * 3);
    EXPECT_EQ(number("SELECT sum(new_readings) FROM downloads"),
              number("SELECT count(*) FROM readings"));
    // The English download restores whole, its first half from the German one's readings.
    RecordSet set;
    ASSERT_TRUE(db.restore(3, set)) << db.error();
    ASSERT_EQ(set.RecordStore.RecordCount, 100);
    for (int k = 1; k <= 3; ++k)
        for (int i : {0, 49, 50, 99})
            EXPECT_DOUBLE_EQ(set.RecordStore.series(k)[i], 10.0 * k + (50 + i) / 10.0) << k;
    // Excursions by the key or either title find the one series.
    for (const char *name : {"temperature", "Temperature", "TEMPERATUR (°C)"}) {
        archive::ExcursionQuery q;
        q.series = name;
        q.limit = 0;
        q.logger = "FRIDGE-3";
        std::vector<archive::Excursion> rows;
        ASSERT_TRUE(db.excursions(q, rows)) << db.error();
        ASSERT_EQ(rows.size(), 1u) << name;
        EXPECT_EQ(rows[0].readings, 150) << name;
        EXPECT_EQ(rows[0].series, "Temperatur");
        EXPECT_EQ(rows[0].key, "temperature");
    }
}

// Faults of identity, on either engine: a second logger of the same identifier and first record
// (its readings differ at the same times) is a logger entry of its own, never dropped; text that
// is no UTF-8 is stored, listed and found with U+FFFD in place of the invalid bytes.
TEST_P(BothEngines, FaultsOfIdentityLoseNoReadings) {
    RecordSet set;
    fill(set, 100, kStart, 60, "TWIN");
    const std::string firstFile = fileOf(set);
    ASSERT_TRUE(add(set).added);
    fill(set, 100, kStart, 60, "TWIN", 7);  // the same times, other values
    const std::string secondFile = fileOf(set);
    const archive::AddResult twin = add(set);
    ASSERT_TRUE(twin.added);
    EXPECT_EQ(twin.newReadings, 200);
    EXPECT_EQ(twin.logger, "TWIN [2]");
    EXPECT_NE(twin.text().find("differ from those archived for TWIN at the same times"),
              std::string::npos)
        << twin.text();
    EXPECT_NE(twin.text().find("kept as the logger TWIN [2]"), std::string::npos);
    EXPECT_EQ(add(set).download, twin.download);  // the same records again: nothing added
    // A third download of the first logger that overlaps its first goes to it.
    fill(set, 150, kStart, 60, "TWIN");
    const archive::AddResult more = add(set);
    EXPECT_EQ(more.logger, "TWIN");
    EXPECT_EQ(more.newReadings, 100);
    EXPECT_EQ(scalar("SELECT count(*) FROM readings"), 500);
    RecordSet back;
    ASSERT_TRUE(db_.restore(1, back)) << db_.error();
    EXPECT_EQ(fileOf(back), firstFile);
    ASSERT_TRUE(db_.restore(twin.download, back)) << db_.error();
    EXPECT_EQ(fileOf(back), secondFile);  // its own records, under the logger's identifier
    std::vector<archive::DownloadRow> rows;
    ASSERT_TRUE(db_.list({"TWIN [2]"}, rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, twin.download);

    struct Case {
        const char *what;
        std::string identifier, stored;
    };
    const Case cases[] = {
        {"a Latin-1 byte", "K\xfchlraum", "K\xEF\xBF\xBDhlraum"},
        {"a character cut at the end", "ABCDEFGHIJKLMNOPQRSTU\xC3",
         "ABCDEFGHIJKLMNOPQRSTU\xEF\xBF\xBD"},
        {"an overlong form and a lone continuation", "A\xC0\xAF-\x80",
         "A\xEF\xBF\xBD\xEF\xBF\xBD-\xEF\xBF\xBD"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fill(set, 10, kStart, 60, c.identifier.c_str());
        ASSERT_TRUE(add(set).added);
        ASSERT_TRUE(db_.list({c.identifier}, rows)) << db_.error();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].identifier, c.stored);
        // The collector finds the records it archived by their own bytes.
        int64_t held = 0;
        ASSERT_TRUE(db_.holds(set, held)) << db_.error();
        EXPECT_EQ(held, rows[0].id);
    }
    ASSERT_TRUE(db_.list({"\xff"}, rows)) << db_.error();
    EXPECT_TRUE(rows.empty());
}

// A logger renamed through the program keeps its history: its next downloads go on under the new
// name, its earlier ones come back as they were made, a data file of the old name from before
// the rename joins it, a new logger of the old name is one of its own, and a rename the archive
// holds already (sent twice) is recorded once.
TEST_P(BothEngines, ARenamedLoggerKeepsItsHistory) {
    RecordSet set;
    fill(set, 100);  // FRIDGE-3: 100 minutes from kStart
    const std::string first = fileOf(set);
    ASSERT_TRUE(add(set).added);
    const int64_t t0 = archive::utcOf(kStart, archive::utcOffsetOf(kStart));
    archive::Rename rename;
    rename.deviceType = 2;
    rename.from = "FRIDGE-3";
    rename.to = "KITCHEN-1";
    rename.at = t0 + 150 * 60;
    archive::RenameResult renamed;
    ASSERT_TRUE(db_.rename(rename, renamed)) << db_.error();
    EXPECT_TRUE(renamed.recorded);
    EXPECT_EQ(renamed.text(), "FRIDGE-3 is now KITCHEN-1: its download goes on under the new name");
    ASSERT_TRUE(db_.rename(rename, renamed)) << db_.error();
    EXPECT_FALSE(renamed.recorded);

    fill(set, 50, kStart + 200 * 60, 60, "KITCHEN-1", 200);
    EXPECT_EQ(add(set).logger, "KITCHEN-1");
    // The data file of the first download, and a longer one of the old name before the rename.
    fill(set, 100);
    EXPECT_EQ(add(set).download, 1);
    fill(set, 120);
    const archive::AddResult longer = add(set);
    EXPECT_TRUE(longer.added);
    EXPECT_EQ(longer.logger, "KITCHEN-1");
    EXPECT_EQ(longer.newReadings, 40);
    EXPECT_EQ(scalar("SELECT count(*) FROM loggers"), 1);

    std::vector<archive::LoggerRow> loggers;
    ASSERT_TRUE(db_.loggers(loggers)) << db_.error();
    ASSERT_EQ(loggers.size(), 1u);
    EXPECT_EQ(loggers[0].identifier, "KITCHEN-1");
    EXPECT_EQ(loggers[0].earlierNames, std::vector<std::string>{"FRIDGE-3"});
    EXPECT_EQ(loggers[0].downloads, 3);
    std::vector<archive::DownloadRow> rows;
    ASSERT_TRUE(db_.list({"KITCHEN-1"}, rows)) << db_.error();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].downloadedAs, "FRIDGE-3");
    EXPECT_EQ(rows[1].downloadedAs, "KITCHEN-1");
    RecordSet back;
    ASSERT_TRUE(db_.restore(1, back)) << db_.error();
    EXPECT_EQ(fileOf(back), first);

    // A new logger given the old name after the rename is another logger; renaming the first one
    // back to that name is noted with it, and the downloads stay where they are.
    fill(set, 10, kStart + 300 * 60, 60, "FRIDGE-3", 500);
    EXPECT_EQ(add(set).logger, "FRIDGE-3");
    EXPECT_EQ(scalar("SELECT count(*) FROM loggers"), 2);
    std::swap(rename.from, rename.to);
    rename.at += 3600;
    ASSERT_TRUE(db_.rename(rename, renamed)) << db_.error();
    EXPECT_TRUE(renamed.apart);
    EXPECT_NE(renamed.text().find("a name the archive holds for another logger too"),
              std::string::npos)
        << renamed.text();
    EXPECT_EQ(scalar("SELECT count(*) FROM downloads d JOIN loggers l ON l.id = d.logger_id"
                     " WHERE l.identifier = 'KITCHEN-1'"),
              3);
}

// A data file names its model only by number: the model table names it, without replacing the
// code a download from the logger brought; its last record is when its logger was downloaded.
TEST_P(BothEngines, AnImportedFileNamesItsModelAndWhenItsLoggerWasDownloaded) {
    RecordSet set;
    const auto imported = [&](int first) {
        fill(set, 10, kStart + static_cast<uint32_t>(first * 60), 60, "FILE-1", first);
        set.logger.ModelCode[0] = '\0';
        set.source = RecordSource::DataFile;
        return add(set);
    };
    ASSERT_TRUE(imported(0).added);
    std::vector<archive::LoggerRow> loggers;
    ASSERT_TRUE(db_.loggers(loggers)) << db_.error();
    ASSERT_EQ(loggers.size(), 1u);
    EXPECT_EQ(loggers[0].model, "KT102");
    const int64_t t0 = archive::utcOf(kStart, archive::utcOffsetOf(kStart));
    EXPECT_EQ(loggers[0].lastDownload, t0 + 9 * 60);
    fill(set, 10, kStart + 3600, 60, "FILE-1", 60);  // from the logger: its own code
    ASSERT_TRUE(add(set).added);
    ASSERT_TRUE(imported(120).added);
    ASSERT_TRUE(db_.loggers(loggers)) << db_.error();
    EXPECT_EQ(loggers[0].model, "MODEL-2");
}

// From version 4: each download takes the identifier its records carry (a second logger's
// entry "TWIN [2]" its identifier), an imported file's logger the model table's name; the
// step may meet a file that has its parts already.
TEST_P(BothEngines, Version5NamesTheDownloadsAndTheImportedModels) {
    RecordSet set;
    fill(set, 10, kStart, 60, "TWIN");
    ASSERT_TRUE(add(set).added);
    fill(set, 10, kStart, 60, "TWIN", 7);
    const std::string twin = fileOf(set);
    ASSERT_EQ(add(set).logger, "TWIN [2]");
    fill(set, 10, kStart, 60, "FILE-1");
    set.logger.ModelCode[0] = '\0';
    ASSERT_TRUE(add(set).added);
    ASSERT_TRUE(
        execute("DROP TABLE rename_pushes; DROP TABLE renames;"
                " ALTER TABLE downloads DROP COLUMN identifier;"
                " UPDATE loggers SET model = 'type 2' WHERE identifier = 'FILE-1';"
                " DELETE FROM schema_version WHERE version = 5;"));
    ASSERT_TRUE(reopen()) << db_.error();
    EXPECT_EQ(db_.schemaVersion(), 5);
    EXPECT_EQ(scalar("SELECT count(*) FROM downloads WHERE identifier = 'TWIN'"), 2);
    EXPECT_EQ(scalar("SELECT count(*) FROM loggers WHERE model = 'KT102'"), 1);
    RecordSet back;
    ASSERT_TRUE(db_.restore(2, back)) << db_.error();
    EXPECT_EQ(fileOf(back), twin);
    // Made again over a file that has it all: nothing changes.
    ASSERT_TRUE(execute("DELETE FROM schema_version WHERE version = 5"));
    ASSERT_TRUE(reopen()) << db_.error();
    EXPECT_EQ(scalar("SELECT count(*) FROM downloads WHERE identifier = 'TWIN'"), 2);
    archive::Rename rename;
    rename.deviceType = 2;
    rename.from = "TWIN";
    rename.to = "TWIN-A";
    archive::RenameResult renamed;
    ASSERT_TRUE(db_.rename(rename, renamed)) << db_.error();
    EXPECT_EQ(renamed.downloads, 1);
}

// The offset of a wall-clock time in a repeated hour is the earlier of the two, whatever the
// process converted before, in one process and in another.
TEST_F(ArchiveTest, TheRepeatedHourHasOneOffsetWhateverCameBefore) {
    const Zone berlin("Europe/Berlin");
    const uint32_t repeated = codeOf(2025, 10, 26, 2, 30);
    const uint32_t winter = codeOf(2025, 12, 1, 12, 0), summer = codeOf(2025, 7, 1, 12, 0);
    const uint32_t skipped = codeOf(2025, 3, 30, 2, 30);  // the hour clocks go forward
    const std::vector<std::vector<uint32_t>> orders = {
        {repeated}, {winter, repeated}, {summer, repeated}, {repeated, winter, repeated}};
    for (const auto &order : orders) {
        int last = 0;
        for (uint32_t code : order) last = archive::utcOffsetOf(code);
        EXPECT_EQ(last, 7200);
    }
    EXPECT_EQ(archive::utcOffsetOf(winter), 3600);
    EXPECT_EQ(archive::utcOffsetOf(skipped), 3600);
    EXPECT_EQ(archive::utcOfLocal(2025, 10, 26, 2, 30, 0),
              archive::utcOfLocal(2025, 10, 26, 0, 30, 0) + 7200);
    // Another process, after a winter time first.
    const pid_t child = fork();
    if (child == 0) {
        archive::utcOffsetOf(winter);
        _exit(archive::utcOffsetOf(repeated) == 7200 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A damaged file is an error wherever it is read, named with sqlite3's integrity_check; a reader
// neither waits for a writer nor needs to write.
TEST_F(ArchiveTest, ADamagedFileIsAnErrorAndReadersNeedNoLock) {
    RecordSet set;
    fill(set, 8000);
    ASSERT_TRUE(add(set).added);
    // Another writer holds the file: a reader reads it at once.
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(writer, "BEGIN IMMEDIATE; DELETE FROM pushes;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    {
        archive::Archive reader;
        ASSERT_TRUE(reader.open(path_, false)) << reader.error();
        std::vector<archive::DownloadRow> rows;
        ASSERT_TRUE(reader.list({}, rows)) << reader.error();
        EXPECT_EQ(rows.size(), 1u);
        RecordSet back;
        EXPECT_TRUE(reader.restore(1, back)) << reader.error();
    }
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    db_.open(home().file("other.db"));  // the file closed, its log folded in

    // Pages of the readings overwritten with garbage.
    const auto size = fs::file_size(path_);
    {
        std::FILE *f = std::fopen(path_.c_str(), "r+b");
        ASSERT_TRUE(f);
        std::fseek(f, static_cast<long>(size / 3), SEEK_SET);
        const std::string garbage(size / 3, '\xA5');
        std::fwrite(garbage.data(), 1, garbage.size(), f);
        std::fclose(f);
    }
    archive::Archive damaged;
    RecordSet back;
    const bool opened = damaged.open(path_, false);
    const bool restored = opened && damaged.restore(1, back);
    EXPECT_FALSE(restored);
    EXPECT_NE(damaged.error().find("run sqlite3's integrity_check"), std::string::npos)
        << damaged.error();
    EXPECT_NE(damaged.error().find(path_), std::string::npos) << damaged.error();
}

TEST_F(ArchiveTest, AnEmptyFileGetsTheSchemaAndANewerOneIsRefused) {
    const std::string empty = home().file("empty.db");
    std::fclose(std::fopen(empty.c_str(), "w"));
    archive::Archive db;
    ASSERT_TRUE(db.open(empty)) << db.error();
    EXPECT_EQ(db.schemaVersion(), archive::kSchemaVersion);
    ASSERT_TRUE(db.open(empty)) << db.error();  // opening again migrates nothing
    int64_t n = -1;
    EXPECT_TRUE(db.number("SELECT count(*) FROM schema_version", n));
    EXPECT_EQ(n, archive::kSchemaVersion);
    EXPECT_TRUE(db.number("SELECT count(*) FROM readings_v", n));
    EXPECT_EQ(n, 0);
    auto raw = [&](const char *sql) {
        sqlite3 *file = nullptr;
        sqlite3_open(empty.c_str(), &file);
        EXPECT_EQ(sqlite3_exec(file, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(file);
    };
    // A file of the first version (before the queue of a central server) gains the queue.
    raw("DROP TABLE pushes; DELETE FROM schema_version WHERE version >= 2;"
        " ALTER TABLE series DROP COLUMN label");
    ASSERT_TRUE(db.open(empty)) << db.error();
    EXPECT_EQ(db.schemaVersion(), archive::kSchemaVersion);
    EXPECT_TRUE(db.number("SELECT count(*) FROM pushes", n)) << db.error();
    raw("INSERT INTO schema_version VALUES (99, 0)");
    EXPECT_FALSE(db.open(empty));
    EXPECT_EQ(db.error(), empty +
                              ": the archive has schema version 99, newer than this "
                              "program's " +
                              std::to_string(archive::kSchemaVersion));

    const std::string text = home().file("notes.txt");
    home().write("notes.txt", std::string(4096, 'x'));
    EXPECT_FALSE(db.open(text));
    EXPECT_NE(db.error().find("file is not a database"), std::string::npos) << db.error();
}

TEST_F(ArchiveTest, APlaceThatCannotHoldTheFileIsNamed) {
    // Below a regular file no file can be made, whoever runs the test.
    home().write("plain", "x");
    const std::string path = home().file("plain") + "/archive.db";
    archive::Archive db;
    EXPECT_FALSE(db.open(path));
    EXPECT_EQ(db.error().rfind("cannot open " + path + ": ", 0), 0u) << db.error();
    // Reading an archive never makes one.
    EXPECT_FALSE(db.open(home().file("none.db"), false));
    EXPECT_FALSE(fs::exists(home().file("none.db")));
}

TEST_F(ArchiveTest, WhereTheArchiveIs) {
    struct Case {
        const char *database;
        std::string path;
        const char *error;
        bool server = false;
    } cases[] = {
        {"", "/prog/archive.db", ""},
        {"sqlite:/data/a b.db", "/data/a b.db", ""},
        {"sqlite:", "", "sqlite: names no file"},
        // A server: the PC's own file is its queue.
        {"postgresql://vrx@db.example/varnex", "/prog/archive.db", "", true},
        {"service=varnex", "/prog/archive.db", "", true},
        // A password never comes from local.ini or the command line.
        {"postgresql://vrx:secret@db.example/varnex", "/prog/archive.db",
         "the PostgreSQL connection string holds a password; keep it in ~/.pgpass or the service"
         " file instead"},
        {"host=db password=secret", "/prog/archive.db",
         "the PostgreSQL connection string holds a password; keep it in ~/.pgpass or the service"
         " file instead"},
    };
    for (const Case &c : cases) {
        const archive::Location where = archive::locationOf(c.database, "/prog");
        EXPECT_EQ(where.path, c.path) << c.database;
        EXPECT_EQ(where.error, c.error) << c.database;
        EXPECT_EQ(where.central, c.server ? c.database : "") << c.database;
    }
    home().write("local.ini", "[Archive]\nDatabase = sqlite:/x/y.db\nEnabled = 0\n");
    archive::Location where = archive::configuredLocation(home().path().string());
    EXPECT_EQ(where.path, "/x/y.db");
    EXPECT_FALSE(where.enabled);
    home().write("local.ini", "[General]\n");
    where = archive::configuredLocation(home().path().string());
    EXPECT_EQ(where.path, home().file("archive.db"));
    EXPECT_TRUE(where.enabled);
}

// A keeper ended at once (a signal at the program's end) still adds what it was handed to the
// PC's file, and tells each addition, as it does any other time.
TEST_F(ArchiveTest, AKeeperEndedAtOnceAddsAndTellsWhatItWasHanded) {
    archive::Keeper keeper;
    archive::KeepRequest request;
    request.origin = "/dev/ttyUSB0";
    request.programDir = home().path().string();
    std::atomic<int> told{0};
    RecordSet set;
    for (int n = 0; n < 3; ++n) {
        fill(set, 16200, kStart + static_cast<uint32_t>(n) * 16200u * 60u);
        keeper.keep(set, request, [&told](const archive::KeepOutcome &o) {
            if (o.kept.ok && o.kept.added) ++told;
        });
    }
    EXPECT_EQ(keeper.finish(0), "");
    EXPECT_EQ(told.load(), 3);
    EXPECT_EQ(scalar("SELECT count(*) FROM downloads"), 3);
}

}  // namespace
