// The archive on a real SQLite file: the same records twice add nothing, overlapping downloads
// add only their new readings, a daylight-saving day keeps every hour once, identifiers are
// data, and the schema is created and migrated from an empty file.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "DomainTest.h"

#include "archive/Archive.h"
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

class ArchiveTest : public vrxtest::DomainTest {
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
        ASSERT_TRUE(db_.open(path_)) << db_.error();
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

    // One number from a query of the file (a second connection, as a dashboard would read).
    long long scalar(const std::string &sql) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *st = nullptr;
        long long value = -1;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_int64(st, 0);
        else
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
        sqlite3_finalize(st);
        sqlite3_close(db);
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

TEST_F(ArchiveTest, TheSameDownloadTwiceAddsNothingAndSaysSo) {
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

TEST_F(ArchiveTest, OverlappingDownloadsAddOnlyTheNewReadingsAndExportAsSaved) {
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
TEST_F(ArchiveTest, ADaylightSavingDayNeitherLosesNorDoublesAnHour) {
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

TEST_F(ArchiveTest, IdentifiersWithQuotesSemicolonsAndUtf8AreData) {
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

TEST_F(ArchiveTest, AnEmptyFileGetsTheSchemaAndANewerOneIsRefused) {
    const std::string empty = home().file("empty.db");
    std::fclose(std::fopen(empty.c_str(), "w"));
    archive::Archive db;
    ASSERT_TRUE(db.open(empty)) << db.error();
    EXPECT_EQ(db.schemaVersion(), archive::kSchemaVersion);
    ASSERT_TRUE(db.open(empty)) << db.error();  // opening again migrates nothing
    path_ = empty;
    EXPECT_EQ(scalar("SELECT count(*) FROM schema_version"), archive::kSchemaVersion);
    EXPECT_EQ(scalar("SELECT count(*) FROM readings_v"), 0);
    {
        sqlite3 *raw = nullptr;
        sqlite3_open(empty.c_str(), &raw);
        sqlite3_exec(raw, "INSERT INTO schema_version VALUES (99, 0)", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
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
    } cases[] = {
        {"", "/prog/archive.db", ""},
        {"sqlite:/data/a b.db", "/data/a b.db", ""},
        {"sqlite:", "", "sqlite: names no file"},
        {"postgresql://vrx@db.example/varnex", "",
         "PostgreSQL archives are not supported by this build yet"},
        {"service=varnex", "", "PostgreSQL archives are not supported by this build yet"},
    };
    for (const Case &c : cases) {
        const archive::Location where = archive::locationOf(c.database, "/prog");
        EXPECT_EQ(where.path, c.path) << c.database;
        EXPECT_EQ(where.error, c.error) << c.database;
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

}  // namespace
