// Data files: the per-model layout byte for byte against hand-written files, the reader's rules,
// round trips for every model, bad input, and saving that never loses the previous file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "DomainTest.h"

#include "devices/meter.h"
#include "files/DataFile.h"
#include "locale/Catalogue.h"
#include "measure/RecordStore.h"

namespace {

namespace fs = std::filesystem;

// The expected files live in the source tree. The tests only read or copy them, so a deliberate
// change of the file layout also needs new files in this folder.
const fs::path kData = fs::path(VRX_SOURCE_DIR) / "tests" / "data" / "datafiles";

// 2024-03-07 10:00:00; records follow every 60 seconds.
constexpr uint32_t kStart = 447501600u;
// fill() spaces its records by this many seconds and stores it as the sample interval. RoundTrip
// expects the same number back after the file has been read.
constexpr int kInterval = 60;

// Value of series n (1 .. 6) of record r in the test record sets; record 2 of series 2 holds
// the no-value code.
double testValue(int r, int n) {
    // A no-value code among ordinary numbers makes sets of three or more records pass it through
    // the writer, and the round trips through the reader too.
    if (r == 2 && n == 2) return kNoValue;
    // Record 0 of series 1 is 10.25001 and record 1 is 11.75001. The extra 0.00001 keeps a value
    // off the tie at one decimal, so they print as 10.3 and 11.8 and not as whatever the binary
    // form of 10.25 would round to. Neighbouring records and series also differ, so a swapped
    // column or row shows.
    return n * 10 + r + (r % 2 ? 0.75001 : 0.25001);
}

// Binary mode keeps each carriage return and line feed as it is, which the byte for byte
// comparisons rely on. A file that cannot be opened gives an empty string, so a missing expected
// file shows up as a mismatch, not as an error here.
std::string slurp(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Truncates first, so a shorter text leaves nothing of a longer one written earlier under the same
// name. The stream closes on return, and the bytes are in the file before the caller opens it
// again.
void spit(const fs::path &p, const std::string &bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The pointer itself can be changed: a test that switches the date order points it at a date
// written in that order, and SetUp() puts it back for the next test.
const char *pinnedDate = "03-08-2024";
const char *pinnedToday() { return pinnedDate; }

// Gives each test the settings, texts and date that the expected files were made with, and the
// helpers to build a record set in memory, save it and read a file back. The helpers work on the
// one record set behind records(), so what a call leaves there is the starting state of the next.
class DataFileTest : public vrxtest::DomainTest {
protected:
    // The order matters: both files must be in the home folder before the settings and the
    // catalogue are loaded from it. The record set is emptied after that, and the date order is
    // set last so that it wins over what local.ini says.
    void SetUp() override {
        DomainTest::SetUp();
        // The settings and texts the expected files were written with.
        fs::copy_file(kData / "local.ini", home().path() / "local.ini",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(kData / "Language.ini", home().path() / "Language.ini",
                      fs::copy_options::overwrite_existing);
        localInit();
        readGeneralSettings(home().path().string());
        loadTextCatalogue(home().path().string());
        // Titles and information texts in the saved files come from the catalogue. If it did not
        // load, this stops the test here with one clear message instead of a mismatch in the whole
        // file.
        ASSERT_STREQ(Txt("TXTDate"), "Date");

        records().clear();
        GeneralSettings.DateOrder = DateOrderMonthFirst;
        pinnedDate = "03-08-2024";
        // A saved file can hold the date of saving. A fixed source keeps the output the same from
        // day to day, so it can be compared with a stored file.
        setDataFileDateSource(pinnedToday);
    }

    RecordStoreT &rs() { return records().RecordStore; }
    double *series(int n) { return rs().series(n); }

    // A record set of `records` records of a model, as after a download.
    void fill(int deviceType, int selection, int count, char unit = 'M',
              const char *identifier = "LAB-7") {
        // The model is set before its attributes are looked up, and the selection before the
        // feature names, so that each lookup sees the new state. The channel count used further
        // down for the value count is read only after the lookup for this model.
        logger().DeviceType = static_cast<int8_t>(deviceType);
        getDeviceAttributes(logger(), false);
        logger().DataSelection = selection;
        getFeatureNames(logger());
        for (int r = 0; r < count; ++r) {
            rs().TimeCodes[r] = kStart + static_cast<uint32_t>(kInterval * r);
            // Series 1 and 2 have room for kMaxRecords records, series 3 to 6 for half as many.
            // The test on r keeps a large count from writing past the end of the shorter series.
            for (int n = 1; n <= 6; ++n)
                if (n <= 2 || r < kMaxRecordsHalf) series(n)[r] = testValue(r, n);
        }
        rs().RecordCount = count;
        rs().ValueCount = count * logger().ChannelCount;
        // The range is half open: RangeFirst is the first position saved and RangeEnd the one
        // after the last. By default it covers the whole set.
        records().RangeFirst = 0;
        records().RangeEnd = count;
        records().RangeChosen = false;
        logger().SampleInterval = kInterval;
        logger().LoggerUnit = unit;
        // snprintf cuts an identifier that is too long for the field and still ends it with a zero
        // byte.
        std::snprintf(logger().LoggerIdentifier, sizeof logger().LoggerIdentifier, "%s",
                      identifier);
    }

    // Saves under a fixed name and returns the bytes. The file stays in the home folder, where
    // RoundTrip opens it again. The check is an EXPECT because gtest's ASSERT macros return
    // without a value and so cannot stand in a function that returns a string.
    std::string save() {
        const fs::path p = home().path() / "out.csv";
        EXPECT_EQ(saveDataFile(records(), p.c_str()), DataFileOk);
        return slurp(p);
    }

    // Hands back the reader's result unchecked, so that callers can also expect a refusal. It
    // passes no notes; tests that look at them call readDataFile() themselves.
    int read(const std::string &bytes) {
        const fs::path p = home().path() / "in.csv";
        spit(p, bytes);
        return readDataFile(records(), p.c_str());
    }
};

// ---- The layout table ------------------------------------------------------------------------

// Conversion characters of a printf format, in order.
std::string conversions(const char *format) {
    std::string out;
    for (const char *p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("0123456789.-+ #", *p)) ++p;
        out += *p;
    }
    return out;
}

// The formats are data in a table, so the compiler cannot check them against the arguments, and a
// wrong conversion in printf is undefined behaviour. This test compares the letters instead: a
// header takes the model number, the mask where there is one, and then the titles as strings. A
// row takes an integer, date and time as strings, and one double per value.
TEST(DataFileLayout, FormatsTakeTheArgumentsTheWriterPasses) {
    for (int type = 1; type <= kModelCount; ++type) {
        SCOPED_TRACE(type);
        const DataFileLayout &l = dataFileLayout(type);
        int titles = 0;
        while (titles < 5 && (l.titles[titles].key || l.titles[titles].channel)) ++titles;
        // One value per channel of the model, one title per value.
        EXPECT_EQ(l.values, modelProfile(type).count);
        EXPECT_EQ(titles, l.values);
        // The mask forms have a second hexadecimal number after the model number, hence one more x
        // in front of the date and time titles.
        const std::string head = dataFileHeaderHasMask(l) ? "xxss" : "xss";
        EXPECT_EQ(conversions(l.header), head + std::string(titles, 's'));
        EXPECT_EQ(conversions(l.row), "dss" + std::string(l.values, 'f'));
        EXPECT_TRUE(l.infoSet >= 1 && l.infoSet <= 3);
        EXPECT_TRUE(l.featureSet >= 0 && l.featureSet <= 4);
        // Derived quantities have their titles only in the mask forms.
        EXPECT_TRUE(l.featureSet == 0 || dataFileHeaderHasMask(l));
    }
    // Outside 1 .. 38: the layout of the profile it gets.
    EXPECT_EQ(dataFileLayout(0), dataFileLayout(2));
    EXPECT_EQ(dataFileLayout(39), dataFileLayout(2));
    EXPECT_EQ(dataFileLayout(-1), dataFileLayout(2));
}

// ---- Golden files: every model -------------------------------------------------------------

// Every model, with the selection of its golden file (the model's channels, and derived
// quantities where the model has them) and the selection its round trip saves and reads back.
struct ModelCase {
    // The two selections differ for models 1, 3, 22 and 26. For those the golden file and the
    // round trip together cover the model with different sets of derived quantities.
    int deviceType;
    int goldenSelection;
    int roundTripSelection;
};

// clang-format off
constexpr ModelCase kEveryModel[] = {
    {1, 0x01, 0x91},   {2, 0x33, 0x33},   {3, 0x03, 0xF3},   {4, 0x07, 0x07},
    {5, 0x07, 0x07},   {6, 0x01, 0x01},   {7, 0x1F, 0x1F},   {8, 0x77, 0x77},
    {9, 0x03, 0x03},   {10, 0x1F, 0x1F},  {11, 0x03, 0x03},  {12, 0x07, 0x07},
    {13, 0x07, 0x07},  {14, 0xF3, 0xF3},  {15, 0x07, 0x07},  {16, 0x01, 0x01},
    {17, 0x17, 0x17},  {18, 0x0F, 0x0F},  {19, 0x1F, 0x1F},  {20, 0x07, 0x07},
    {21, 0x207, 0x207}, {22, 0x17, 0x07}, {23, 0xB3, 0xB3},  {24, 0x07, 0x07},
    {25, 0x07, 0x07},  {26, 0x07, 0x17},  {27, 0x07, 0x07},  {28, 0x03, 0x03},
    {29, 0x07, 0x07},  {30, 0x0F, 0x0F},  {31, 0x03, 0x03},  {32, 0x1F, 0x1F},
    {33, 0x07, 0x07},  {34, 0x0F, 0x0F},  {35, 0x1F, 0x1F},  {36, 0x07, 0x07},
    {37, 0x07, 0x07},  {38, 0x0F, 0x0F},
};
// clang-format on

std::string modelName(const ::testing::TestParamInfo<ModelCase> &row) {
    // gtest accepts only letters, digits and underscores in these names, and each must be unique
    // within the suite. The model number gives that as long as a model has one row in the table.
    return "Model" + std::to_string(row.param.deviceType);
}

class Golden : public DataFileTest, public ::testing::WithParamInterface<ModelCase> {};

// Compares the whole file at once, so line ends, padding and trailing separators count as much as
// the numbers. The name is padded to two digits: model 7 is compared with model07.csv.
TEST_P(Golden, ThreeRecordsByteForByte) {
    const ModelCase &c = GetParam();
    fill(c.deviceType, c.goldenSelection, 3);
    char name[32];
    std::snprintf(name, sizeof name, "model%02d.csv", c.deviceType);
    EXPECT_EQ(save(), slurp(kData / name)) << name;
}

INSTANTIATE_TEST_SUITE_P(EveryModel, Golden, ::testing::ValuesIn(kEveryModel), modelName);

// ---- Golden files: the edge cases of the format ----------------------------------------------

TEST_F(DataFileTest, EmptyRecordSetIsTheFirstLineAlone) {
    fill(2, 0x03, 0);
    EXPECT_EQ(save(), slurp(kData / "empty.csv"));
}

// Selection 0x91 is channel bit 0x01 plus the derived bits 0x10 and 0x80. The two derived columns
// must follow the channel value in that order, lowest bit first.
TEST_F(DataFileTest, DerivedQuantitiesFollowTheValueInBitOrder) {
    fill(1, 0x91, 3);  // dew point from series 3, heat index from series 6
    EXPECT_EQ(save(), slurp(kData / "model01_mask91.csv"));
}

TEST_F(DataFileTest, ChosenRangeIsRenumberedAndCounted) {
    fill(20, 0x07, 25);
    // Positions 10 to 19 are chosen, ten of the 25 records, since the end is not part of the
    // range.
    records().RangeFirst = 10;
    records().RangeEnd = 20;
    records().RangeChosen = true;
    EXPECT_EQ(save(), slurp(kData / "model20_range.csv"));
}

// Model 5 is compared with the same file as in the golden test of all three records, although the
// range chosen here would leave just the record at position 1.
TEST_F(DataFileTest, AllRecordsModelsIgnoreAChosenRange) {
    fill(5, 0x07, 3);
    records().RangeFirst = 1;
    records().RangeEnd = 2;
    records().RangeChosen = true;
    EXPECT_EQ(save(), slurp(kData / "model05.csv"));
}

TEST_F(DataFileTest, InformationTextsOfEachSet) {
    fill(15, 0x07, 6);
    EXPECT_EQ(save(), slurp(kData / "model15_info.csv"));
    fill(17, 0x17, 6, 'F');
    EXPECT_EQ(save(), slurp(kData / "model17_info.csv"));
    fill(2, 0x03, 6, 'I', "");  // also: the empty identifier of a record set read from a file
    EXPECT_EQ(save(), slurp(kData / "model02_noid_imperial.csv"));
}

// The pinned date is returned as it stands and does not follow the setting, so both have to be
// changed together to get a file in one date order.
TEST_F(DataFileTest, DatesFollowTheDateOrder) {
    GeneralSettings.DateOrder = DateOrderYearFirst;
    pinnedDate = "2024-03-08";
    fill(2, 0x03, 3);
    EXPECT_EQ(save(), slurp(kData / "model02_ymd.csv"));
}

// Bits 0x100, 0x800 and 0x2000 each name one unit when they stand alone. 0x307 has two unit bits
// set and 0x07 has none; in both cases no single unit can be named, and the title stays bare. With
// no records the saved file is just this first line.
TEST_F(DataFileTest, VelocityTitleTakesItsQualifierOnlyFromOneUnitBit) {
    struct Case {
        int selection;
        const char *title;
    } cases[] = {
        {0x107, "Air velocity(m/s)"},    {0x807, "Air velocity(ft/min)"},
        {0x2007, "Air velocity(knots)"}, {0x307, "Air velocity"},
        {0x07, "Air velocity"},
    };
    for (const auto &c : cases) {
        fill(21, c.selection, 0);
        EXPECT_EQ(save(), std::string("  #15,      Date,    Time,Temperature,Humidity,") + c.title +
                              ",\r\n");
    }
}

// Selects a locale whose decimal separator is a comma: an installed one, or one built for the
// test from a minimal definition. False when neither is possible.
bool selectCommaLocale(const fs::path &scratch) {
    // On success LC_NUMERIC stays switched for the whole process. The caller has to keep the
    // earlier name and set it back.
    for (const char *l : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, l)) return true;
    const fs::path dir = scratch / "locale";
    fs::create_directories(dir);
    spit(dir / "comma.src",
         "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\nLC_NUMERIC\ndecimal_point \",\"\n"
         "thousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
    const std::string command = "localedef -c -i '" + (dir / "comma.src").string() +
                                "' -f UTF-8 '" + (dir / "xx_XX.UTF-8").string() +
                                "' >/dev/null 2>&1";
    // Only a failure to start the shell is caught here. localedef may end with a warning status
    // for so small a definition and still have written the locale, so the setlocale() call below
    // decides whether it can be used.
    if (std::system(command.c_str()) == -1) return false;
    // LOCPATH makes the C library look in the scratch folder for the locale just built. It is
    // removed directly after the lookup so that later locale calls, and programs started from
    // here, do not see it.
    setenv("LOCPATH", dir.c_str(), 1);
    const bool ok = std::setlocale(LC_NUMERIC, "xx_XX.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    return ok;
}

TEST_F(DataFileTest, NumbersUseADecimalPointUnderAnyLocale) {
    // Copied into a string because the text returned by setlocale() may be overwritten by the next
    // call.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (!selectCommaLocale(home().path()))
        GTEST_SKIP() << "no locale with a decimal comma available";
    char probe[16];
    // Formats a number with plain snprintf while the new locale is in force. It must give "1,5";
    // otherwise the comparison at the end would prove nothing about the writer.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    fill(14, 0xF3, 3);
    const std::string bytes = save();
    // Set back before the assertions, so that a failing one cannot leave the comma locale to the
    // tests that follow.
    std::setlocale(LC_NUMERIC, before.c_str());
    ASSERT_STREQ(probe, "1,5");  // the locale is in force
    EXPECT_EQ(bytes, slurp(kData / "model14.csv"));
}

TEST_F(DataFileTest, IdentifierCannotBreakARow) {
    // A line break inside the identifier would split the row when the file is read again. The
    // writer puts one blank for each of the two characters, so "LAB\r\n7" comes out as "LAB  7"
    // and the row stays whole.
    fill(2, 0x03, 2, 'M', "LAB\r\n7");
    const std::string bytes = save();
    EXPECT_NE(bytes.find(",,ID1= LAB  7\r\n"), std::string::npos) << bytes;
}

// The counts and bounds in the record set can be wrong, and the writer must limit them before it
// touches the series. With 5 records and the range 3 to 900 the end falls back to 5, which leaves
// rows for positions 3 and 4. How far a too large count may go depends on the model: one that uses
// series 3 or higher stops at half the capacity, while model 6 with its single channel may use all
// of it.
TEST_F(DataFileTest, InconsistentStateNeverReadsOutsideTheStore) {
    struct Case {
        const char *what;
        int type, selection, count, first, end, rows;
    } cases[] = {
        {"range beyond the records", 2, 0x03, 5, 3, 900, 2},
        {"negative range", 2, 0x03, 5, -7, -1, 0},
        {"first after end", 2, 0x03, 5, 4, 2, 0},
        {"count beyond the half capacity", 14, 0xF3, kMaxRecords, 0, kMaxRecords, kMaxRecordsHalf},
        {"count beyond the capacity", 5, 0x07, 1 << 20, 0, 1 << 20, kMaxRecordsHalf},
        {"count beyond the full capacity", 6, 0x01, 1 << 20, 0, 1 << 20, kMaxRecords},
        {"negative count", 6, 0x01, -3, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Filled with no records on purpose. The bad count is then put in directly, so that only
        // the writer has to cope with it.
        fill(c.type, c.selection, 0);
        rs().RecordCount = c.count;
        records().RangeFirst = c.first;
        records().RangeEnd = c.end;
        const std::string bytes = save();
        int lines = 0;
        // Each row and the first line end in one line feed, so the number of line feeds is the
        // number of rows plus one.
        for (char ch : bytes) lines += ch == '\n';
        EXPECT_EQ(lines, 1 + c.rows);
    }
}

// ---- Round trips -----------------------------------------------------------------------------

// Digits after the decimal point of each value column of a row format.
std::vector<int> precisions(const char *format) {
    std::vector<int> out;
    for (const char *p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        int digits = 6;
        while (*p && std::strchr("0123456789.", *p)) {
            // atoi stops at the first character that is no digit, so for "5.1f" it yields 1 at the
            // point. The loop then steps over that digit like any other.
            if (*p == '.') digits = std::atoi(p + 1);
            ++p;
        }
        if (*p == 'f') out.push_back(digits);
    }
    return out;
}

class RoundTrip : public DataFileTest, public ::testing::WithParamInterface<ModelCase> {};

// Saves a set, overwrites memory with a different model, reads the file back and saves again. The
// values are compared within the precision of their columns, but the second file must equal the
// first byte for byte, so reading and writing may not add any drift.
TEST_P(RoundTrip, SaveOpenSaveGivesTheSameFileAndRecords) {
    const ModelCase &c = GetParam();
    // The velocity unit bits are not part of the file.
    const int selection = c.deviceType == 21 ? 0x07 : c.roundTripSelection;
    constexpr int kRecords = 7;
    fill(c.deviceType, selection, kRecords, 'I', "LAB-7");
    const std::string first = save();
    const std::vector<uint32_t> times(rs().TimeCodes, rs().TimeCodes + kRecords);
    // Seven entries for six series: index 0 stays empty so that the index is the series number
    // used everywhere else here.
    std::vector<std::vector<double>> values(7);
    for (int n = 1; n <= 6; ++n) values[n].assign(series(n), series(n) + kRecords);

    // Something else in memory before the file is opened.
    fill(c.deviceType == 6 ? 14 : 6, c.deviceType == 6 ? 0xF3 : 0x01, 40, 'M', "OTHER");
    // Set to something other than the expected source, so the later check shows that the reader
    // changed it.
    records().source = RecordSource::Download;
    // The filler covers more records than the file holds and also the series the model does not
    // use. Anything the reader fails to overwrite or clear then shows up as 777.
    for (int n = 1; n <= 6; ++n)
        for (int r = 0; r < 40; ++r) series(n)[r] = 777.0;

    ASSERT_EQ(readDataFile(records(), (home().path() / "out.csv").c_str()), DataFileOk);
    EXPECT_EQ(logger().DeviceType, c.deviceType);
    EXPECT_EQ(logger().DataSelection, selection);
    EXPECT_EQ(rs().RecordCount, kRecords);
    EXPECT_EQ(logger().SampleInterval, kInterval);
    EXPECT_EQ(records().RangeFirst, 0);
    EXPECT_EQ(records().RangeEnd, kRecords);
    // Whose records: the identifier and unit system of the file's information texts.
    EXPECT_STREQ(logger().LoggerIdentifier, "LAB-7");
    EXPECT_EQ(logger().LoggerUnit, 'I');
    EXPECT_EQ(records().source, RecordSource::DataFile);

    const DataFileLayout &layout = dataFileLayout(c.deviceType);
    std::vector<int> digits = precisions(layout.row);
    std::vector<int> written;  // series in the order of the file's value columns
    // The channels come first, from series 1 upwards. The loop below appends the derived
    // quantities in the order of their bits.
    for (int n = 1; n <= layout.values; ++n) written.push_back(n);
    // k counts along with the bit, 0 for 0x10 up to 3 for 0x80, and picks the series from the
    // model's feature set. For model 1 with 0x91, bit 0x10 gives series 3 and bit 0x80 gives
    // series 6, so the columns are series 1, 3 and 6. A zero in a set means that the bit has no
    // series, and such a bit adds no column.
    for (int bit = 0x10, k = 0; bit <= 0x80; bit <<= 1, ++k) {
        if (!(selection & bit)) continue;
        static constexpr int kSet1[4] = {3, 4, 5, 6}, kSet2[4] = {4, 5, 6, 0},
                             kSet3[4] = {4, 0, 0, 0}, kSet4[4] = {3, 4, 0, 5};
        const int *set[5] = {nullptr, kSet1, kSet2, kSet3, kSet4};
        if (!layout.featureSet || !set[layout.featureSet][k]) continue;
        written.push_back(set[layout.featureSet][k]);
        // The derived columns are not part of the row format, so precisions() does not see them.
        // Set 3 is expected with two decimals, the others with one.
        digits.push_back(layout.featureSet == 3 ? 2 : 1);
    }
    for (int r = 0; r < kRecords; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(rs().TimeCodes[r], times[r]);
        std::vector<bool> seen(7, false);
        for (std::size_t k = 0; k < written.size(); ++k) {
            const int n = written[k];
            seen[n] = true;
            // Half a unit of the last printed digit is the largest rounding error: 0.05 for one
            // decimal, 0.005 for two. The small addition allows for the binary form of the
            // numbers.
            double tolerance = 0.5 * std::pow(10.0, -digits[k]) + 1e-9;
            // Series 5 of model 7 stands in the file a thousand times larger than in memory, 1013
            // for 1.013, so the rounding error shrinks by the same factor when it is read.
            if (c.deviceType == 7 && n == 5) tolerance /= 1000.0;
            EXPECT_NEAR(series(n)[r], values[n][r], tolerance) << "series " << n;
        }
        for (int n = 1; n <= 6; ++n) {
            if (!seen[n]) {
                EXPECT_EQ(series(n)[r], 0.0) << "unused series " << n;
            }
        }
    }
    // The identifier and unit now come from the file just read, so this also shows that they are
    // written back in the same way.
    EXPECT_EQ(save(), first);
}

INSTANTIATE_TEST_SUITE_P(EveryModel, RoundTrip, ::testing::ValuesIn(kEveryModel), modelName);

// ---- The reader's rules ----------------------------------------------------------------------

TEST(DataFileHeader, ModelAndMaskDigits) {
    struct Case {
        const char *line;
        bool ok;
        int type, mask;
    } cases[] = {
        {"#2 33,Date,Time", true, 2, 0x33},
        {"#e f3,Date,Time", true, 14, 0xF3},
        {"  #11 17,Date,Time", true, 17, 0x17},
        {"#8 17,Date", true, 8, 0x17},
        {"#8 _17,Date", true, 8, 0x17},
        {"#8_5,Date", true, 8, 0x5},
        {"#1A 9,", true, 26, 0x9},
        {"#1 ,Date", true, 1, 0},
        {"#26", true, 38, 0},
        // The forms without a mask: the title after the comma is not a mask.
        {"  #5,Date,Time", true, 5, 0},
        {"  #7,      Date,    Time", true, 7, 0},
        {"  #1d,Date,Time", true, 29, 0},
        // Not a data file.
        {"Index,Date,Time", false, 0, 0},
        {"", false, 0, 0},
        {"#", false, 0, 0},
        {"#,2", false, 0, 0},
        // Models the program does not know still name a data file.
        {"#0 3,Date", true, 0, 3},
        {"#27,Date", true, 39, 0},
        {"#ff,Date", true, 255, 0},
        {"x#2 3", false, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // Neither value is a possible result, so an accepted line for which the parser forgot to
        // set one of them fails the comparison.
        int type = -1, mask = -1;
        EXPECT_EQ(parseDataFileHeader(c.line, std::strlen(c.line), type, mask), c.ok);
        // For a refused line the two numbers are not compared; callers should not rely on them.
        if (!c.ok) continue;
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(mask, c.mask);
    }
}

// Shows which series each file column lands in. In most cases the row offers the numbers 1 to 6,
// so a value tells which column it came from, and columns beyond those of the selection are
// ignored. In the first case the mask 0x91 sends the second number to series 3 and the third to
// series 6.
TEST_F(DataFileTest, SeriesFollowTheStorageTable) {
    struct Case {
        const char *what;
        const char *file;
        int type, selection;
        double s[6];  // series 1 .. 6 of the first record
        int values;   // value count
    } cases[] = {
        {"one channel, derived in bit order",
         "#1 91,D,T\r\n1,03-07-2024,10:00:00,1,2,3,4,5,6\r\n",
         1,
         0x91,
         {1, 0, 2, 0, 0, 3},
         1},
        {"model 8: channels 1-3, then derived",
         "#8 17,D\r\n1,03-07-2024,10:00:00,1,2,3,4,5,6\r\n",
         8,
         0x17,
         {1, 2, 3, 4, 0, 0},
         3},
        {"model 23: heat index to series 5",
         "#17 93,D\r\n1,03-07-2024,10:00:00,1,2,3,4,5,6\r\n",
         23,
         0x93,
         {1, 2, 3, 0, 4, 0},
         2},
        {"model 7: series 5 in thousandths",
         "  #7,D,T\r\n1,03-07-2024,10:00:00,1,2,3,4,1013,6\r\n",
         7,
         0x1F,
         {1, 2, 3, 4, 1.013, 0},
         5},
        {"model 10: series 5 unchanged",
         "  #a,D,T\r\n1,03-07-2024,10:00:00,1,2,3,4,1013,6\r\n",
         10,
         0x1F,
         {1, 2, 3, 4, 1013, 0},
         5},
        {"model 6: one channel",
         "  #6,D,T\r\n1,03-07-2024,10:00:00,1,2,3,4,5,6\r\n",
         6,
         0x01,
         {1, 0, 0, 0, 0, 0},
         1},
        {"model 38: four channels",
         "  #26,D,T\r\n1,03-07-2024,10:00:00,1,2,3,4,5,6\r\n",
         38,
         0x0F,
         {1, 2, 3, 4, 0, 0},
         4},
        {"unparsable values read as 0",
         "#2 3,D\r\n1,03-07-2024,10:00:00,abc,-1.5e1\r\n",
         2,
         0x03,
         {0, -15, 0, 0, 0, 0},
         2},
        {"values that are no finite number read as 0",
         "#2 3,D\r\n1,03-07-2024,10:00:00,nan,1e999\r\n",
         2,
         0x03,
         {0, 0, 0, 0, 0, 0},
         2},
        {"missing values of the first row read as 0",
         "#4 7,D\r\n1,03-07-2024,10:00:00,5\r\n",
         4,
         0x07,
         {5, 0, 0, 0, 0, 0},
         3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fill(14, 0xF3, 5);  // old data in every series
        ASSERT_EQ(read(c.file), DataFileOk);
        EXPECT_EQ(logger().DeviceType, c.type);
        EXPECT_EQ(logger().DataSelection, c.selection);
        ASSERT_EQ(rs().RecordCount, 1);
        EXPECT_EQ(rs().ValueCount, c.values);
        // All six series are compared, not just the ones in the file: a series the model does not
        // use must be 0 and must not keep a value of the old set.
        for (int n = 1; n <= 6; ++n) EXPECT_NEAR(series(n)[0], c.s[n - 1], 1e-12) << n;
    }
}

TEST_F(DataFileTest, MaskBitsAreAddedToTheProfileAndMarkTheFirmware) {
    // Starts from a different version so that the change to 2.0 can be seen. A first line with a
    // mask sets it; one without a mask, as in the second half, leaves it alone.
    logger().FirmwareVersion = 1.0f;
    ASSERT_EQ(read("#8 17,Date,Time\r\n"), DataFileOk);
    EXPECT_EQ(logger().DeviceType, 8);
    EXPECT_EQ(logger().ChannelMask, 0x07);
    // The profile gives channel bits 0x07, and the mask 0x17 adds the derived bit 0x10. That one
    // added bit is also the single feature counted below.
    EXPECT_EQ(logger().DataSelection, 0x17);
    EXPECT_FLOAT_EQ(logger().FirmwareVersion, 2.0f);
    EXPECT_EQ(logger().FeatureCount, 1);
    EXPECT_STREQ(logger().FeatureName[0], Txt("Feature-1"));
    // A padded first line has no mask: its date title is not read as one.
    logger().FirmwareVersion = 1.0f;
    ASSERT_EQ(read("  #5,Date,Time,Counter\r\n"), DataFileOk);
    EXPECT_EQ(logger().DataSelection, 0x07);
    EXPECT_FLOAT_EQ(logger().FirmwareVersion, 1.0f);
}

TEST_F(DataFileTest, FirstLineAloneGivesAnEmptySetAndNoInterval) {
    fill(14, 0xF3, 5);
    ASSERT_EQ(read(slurp(kData / "empty.csv")), DataFileOk);
    EXPECT_EQ(rs().RecordCount, 0);
    EXPECT_EQ(rs().ValueCount, 0);
    EXPECT_EQ(logger().SampleInterval, 0);
    EXPECT_EQ(records().RangeEnd, 0);
    // An interval needs two records to be measured, so one row gives 0 just as an empty file does.
    ASSERT_EQ(read("#2 3\r\n1,03-07-2024,10:00:00,1,2\r\n"), DataFileOk);
    EXPECT_EQ(rs().RecordCount, 1);
    EXPECT_EQ(logger().SampleInterval, 0);
}

TEST_F(DataFileTest, DatesAreReadInTheCurrentOrderWhenEveryRowPasses) {
    const std::string ymd = slurp(kData / "model02_ymd.csv");
    GeneralSettings.DateOrder = DateOrderYearFirst;
    DataFileNotes dates;
    // The notes first go through a call that fails and are then used again. The successful call
    // must still report its own order and no switch to another one.
    ASSERT_EQ(readDataFile(records(), (home().path() / "missing.csv").c_str(), &dates),
              DataFileCannotOpen);
    spit(home().path() / "in.csv", ymd);
    ASSERT_EQ(readDataFile(records(), (home().path() / "in.csv").c_str(), &dates), DataFileOk);
    EXPECT_EQ(dates.order, DateOrderYearFirst);
    EXPECT_FALSE(dates.otherOrder);
    EXPECT_EQ(rs().TimeCodes[0], kStart);
    EXPECT_EQ(rs().TimeCodes[2], kStart + 120);
    EXPECT_EQ(logger().SampleInterval, 60);
    // "03-07-2024" passes month first, so it is read month first although day first fits too.
    GeneralSettings.DateOrder = DateOrderMonthFirst;
    ASSERT_EQ(read("#2 3\r\n1,03-07-2024,10:00:00,1,2\r\n"), DataFileOk);
    EXPECT_EQ(rs().TimeCodes[0], kStart);
}

// A file from a PC with another Date Format: when the settings' order fails a row, the one other
// order that reads every row is used; when none (or two) do, the reader says so and which row.
TEST_F(DataFileTest, DatesOfAnotherDateFormatAreReadInTheOrderThatFitsOrRefused) {
    const std::string ymd = slurp(kData / "model02_ymd.csv");
    const std::string mdy = "#2 3\r\n1,07-13-2024,10:00:00,1,2\r\n2,07-13-2024,10:01:00,3,4\r\n";
    const std::string dmy = "#2 3\r\n1,13-07-2024,10:00:00,1,2\r\n2,14-07-2024,10:00:00,3,4\r\n";
    // Both other orders read every row, but day first goes back from Dec 11 to Nov 12.
    const std::string sequenced =
        "#2 3\r\n1,11-12-2024,10:00:00,1,2\r\n2,12-11-2024,10:00:00,3,4\r\n";
    // Month first reads these as March 7 and April 8, day first as July 3 and August 4. Both run
    // forward in time, so nothing in the file decides between them and the reader has to refuse
    // the dates.
    const std::string twoFit = "#2 3\r\n1,03-07-2024,10:00:00,1,2\r\n2,04-08-2024,10:00:00,3,4\r\n";
    // Two of the three rows are good in the order of the settings, but month 13 fits no order as
    // written. One such row is enough to refuse the dates, and the notes must name that row.
    const std::string noneFits =
        "#2 3\r\n1,2024-03-07,10:00:00,1,2\r\n2,2024-13-45,10:01:00,3,4\r\n"
        "3,2024-03-07,10:02:00,5,6\r\n";
    const std::string badTime =
        "#2 3\r\n1,2024-03-07,10:00:00,1,2\r\n2,2024-03-07,25:01:00,3,4\r\n";
    // March 7 to July 13 is 24 + 30 + 31 + 30 + 13 = 128 days. The 250 days used in the table
    // below lead to November 12 in the same way.
    const uint32_t july13 = kStart + 128 * 86400u;  // 2024-07-13 10:00:00
    struct Case {
        const char *name;
        int settings;
        // A reference to one of the strings above, which have to outlive the table.
        const std::string &bytes;
        int result;
        int order;           // the order read (when DataFileOk)
        uint32_t firstTime;  // of record 0 (when DataFileOk)
        long long badRow;    // when DataFileBadDates
        const char *badText;
    };
    const Case cases[] = {
        {"y-m-d under m-d-y", DateOrderMonthFirst, ymd, DataFileOk, DateOrderYearFirst, kStart, 0,
         ""},
        {"m-d-y under y-m-d", DateOrderYearFirst, mdy, DataFileOk, DateOrderMonthFirst, july13, 0,
         ""},
        {"d-m-y under y-m-d", DateOrderYearFirst, dmy, DataFileOk, DateOrderDayFirst, july13, 0,
         ""},
        {"d-m-y under m-d-y", DateOrderMonthFirst, dmy, DataFileOk, DateOrderDayFirst, july13, 0,
         ""},
        {"the order whose times go on", DateOrderYearFirst, sequenced, DataFileOk,
         DateOrderMonthFirst, kStart + 250 * 86400u, 0, ""},  // 2024-11-12
        {"two orders fit", DateOrderYearFirst, twoFit, DataFileBadDates, -1, 0, 1, ""},
        {"no order fits row 2", DateOrderYearFirst, noneFits, DataFileBadDates, -1, 0, 2,
         "2024-13-45 10:01:00"},
        {"an hour 25", DateOrderYearFirst, badTime, DataFileBadDates, -1, 0, 2,
         "2024-03-07 25:01:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GeneralSettings.DateOrder = c.settings;
        spit(home().path() / "in.csv", c.bytes);
        DataFileNotes dates;
        ASSERT_EQ(readDataFile(records(), (home().path() / "in.csv").c_str(), &dates), c.result);
        // The records are read either way; only their times differ.
        EXPECT_GE(rs().RecordCount, 2);
        if (c.result == DataFileOk) {
            EXPECT_TRUE(dates.otherOrder);
            EXPECT_EQ(dates.order, c.order);
            EXPECT_EQ(rs().TimeCodes[0], c.firstTime);
            EXPECT_EQ(logger().StartTimeCode, c.firstTime);
        } else {
            EXPECT_EQ(dates.firstBadRow, c.badRow);
            EXPECT_EQ(dates.firstBadText, c.badText);
            // In this table bad row 1 occurs only in the case where two orders fit, so it also
            // stands for the ambiguous flag. A new case whose first row is bad for another reason
            // would need a field of its own.
            EXPECT_EQ(dates.ambiguous, c.badRow == 1);
        }
    }
    EXPECT_STREQ(dateOrderName(DateOrderYearFirst), "Y-M-D");
    EXPECT_STREQ(dateOrderName(DateOrderMonthFirst), "M-D-Y");
    EXPECT_STREQ(dateOrderName(DateOrderDayFirst), "D-M-Y");
}

TEST_F(DataFileTest, LongRowsLoseOnlyTheirEnd) {
    // 78 characters are read: the values survive, the text after them is cut.
    const std::string row1 = "1,03-07-2024,10:00:00, 10.3, 20.3, 30.3, 40.3, 50.3, 60.3,,,Date: " +
                             std::string(500, 'x') + "\r\n";
    const std::string row2 = "2,03-07-2024,10:01:00, 11.8, 21.8, 31.8, 41.8, 51.8, 61.8,,,\r\n";
    ASSERT_EQ(read("#e f3,Date,Time\r\n" + row1 + row2), DataFileOk);
    ASSERT_EQ(rs().RecordCount, 2);
    EXPECT_NEAR(series(6)[0], 60.3, 1e-9);
    EXPECT_NEAR(series(6)[1], 61.8, 1e-9);
    // A value that crosses the 78th character is cut there.
    const std::string cut = "1,03-07-2024,10:00:00," + std::string(51, ' ') + "12345678\r\n";
    ASSERT_EQ(cut.size(), 83u);
    ASSERT_EQ(read("#2 3\r\n" + cut), DataFileOk);
    EXPECT_NEAR(series(1)[0], 12345.0, 1e-9);
}

TEST_F(DataFileTest, AHundredMegabyteLineIsSkippedPastNotHeld) {
    const fs::path p = home().path() / "huge.csv";
    {
        std::ofstream out(p, std::ios::binary);
        out << "#2 3,Date,Time\r\n1,03-07-2024,10:00:00,1.5,2.5,";
        const std::string chunk(1 << 20, 'y');
        for (int i = 0; i < 100; ++i) out << chunk;
        out << "\r\n2,03-07-2024,10:01:00,3.5,4.5\r\n";
    }
    // Beyond the size readDataFile takes; the reading itself streams past such a line.
    std::FILE *in = std::fopen(p.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    // The stream version does not check for size or file type, and it leaves the stream open: the
    // caller closes it.
    ASSERT_EQ(readDataFileStream(records(), in, "huge.csv"), DataFileOk);
    std::fclose(in);
    ASSERT_EQ(rs().RecordCount, 2);
    EXPECT_NEAR(series(1)[0], 1.5, 1e-9);
    EXPECT_NEAR(series(2)[1], 4.5, 1e-9);
}

// A record sits at its row number; a position below the highest row that no row filled is a
// gap (no-value, its time between the records around it), never a record of zeros at time 0;
// a later row of the same number replaces the earlier; rows outside the memory are counted.
TEST_F(DataFileTest, RowNumbersPlaceRecordsGapsAndRowsNotRead) {
    // Builds a file from pairs of row number and minute. {"3", 2} becomes row 3 at 10:02:00 with
    // the values 2 and 50. The number is passed as text so that "abc" and "-5" can be tried too.
    auto rowsOf = [](std::initializer_list<std::pair<const char *, int>> rows) {
        std::string file = "#2 3\r\n";
        for (const auto &[number, minute] : rows)
            file += std::string(number) + ",03-07-2024,10:" + (minute < 10 ? "0" : "") +
                    std::to_string(minute) + ":00," + std::to_string(minute) + ",50\r\n";
        return file;
    };
    struct Case {
        const char *name;
        std::string file;
        int records;
        int missing;
        long long notRead;
        std::vector<std::pair<int, double>> values;  // position, temperature (kNoValue: a gap)
        std::vector<std::pair<int, uint32_t>> times;
    };
    // For rows 2 and 4 there are four records. Position 2 lies between two rows and gets the time
    // halfway, while position 0 has no row before it and gets a time one interval ahead of the
    // first row. Rows 1, 32400 and 2 show that the order in the file does not matter and that the
    // highest number alone sets the record count, which leaves 32400 - 3 gaps.
    const Case cases[] = {
        {"rows 1 and 3",
         rowsOf({{"1", 0}, {"3", 2}}),
         3,
         1,
         0,
         {{0, 0.0}, {1, kNoValue}, {2, 2.0}},
         {{1, kStart + 60}, {2, kStart + 120}}},
        {"rows 2 and 4",
         rowsOf({{"2", 1}, {"4", 3}}),
         4,
         2,
         0,
         {{0, kNoValue}, {1, 1.0}, {2, kNoValue}, {3, 3.0}},
         {{0, kStart}, {1, kStart + 60}, {2, kStart + 120}}},
        {"rows 1, 1, 1",
         rowsOf({{"1", 0}, {"1", 1}, {"1", 2}}),
         1,
         0,
         0,
         {{0, 2.0}},
         {{0, kStart + 120}}},
        {"rows 1, 32400, 2",
         rowsOf({{"1", 0}, {"32400", 3}, {"2", 1}}),
         kMaxRecords,
         kMaxRecords - 3,
         0,
         {{1, 1.0}, {2, kNoValue}, {kMaxRecords - 1, 3.0}},
         {{1, kStart + 60}}},
        {"outside the memory",
         rowsOf({{"0", 0}, {"-5", 0}, {"32401", 0}, {"abc", 0}, {"1", 4}}),
         1,
         0,
         4,
         {{0, 4.0}},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        spit(home().path() / "in.csv", c.file);
        DataFileNotes notes;
        ASSERT_EQ(readDataFile(records(), (home().path() / "in.csv").c_str(), &notes), DataFileOk);
        EXPECT_EQ(rs().RecordCount, c.records);
        // Gaps count as well: two values for each record, whether or not a row filled it.
        EXPECT_EQ(rs().ValueCount, 2 * c.records);
        EXPECT_EQ(notes.missingRows, c.missing);
        EXPECT_EQ(notes.rowsNotRead, c.notRead);
        for (const auto &[i, v] : c.values) {
            EXPECT_EQ(series(1)[i], v) << i;
            // A gap holds the no-value code in both channels, not just in the one listed in the
            // table.
            EXPECT_EQ(series(2)[i], v == kNoValue ? kNoValue : 50.0) << i;
        }
        for (const auto &[i, t] : c.times) EXPECT_EQ(rs().TimeCodes[i], t) << i;
    }

    // Series 3 to 6 hold 16,200 records: a model that fills them stops there.
    std::string half = "#e f3\r\n";
    // The row that does not fit comes first. It must be counted as not read without raising the
    // record count or ending the reading, so that row 16200 is still stored. That leaves 16,199
    // empty positions before it.
    for (const char *row : {"16201", "16200"})
        half += std::string(row) + ",03-07-2024,10:00:00,1,2,3,4,5,6\r\n";
    DataFileNotes notes;
    spit(home().path() / "in.csv", half);
    ASSERT_EQ(readDataFile(records(), (home().path() / "in.csv").c_str(), &notes), DataFileOk);
    EXPECT_EQ(rs().RecordCount, kMaxRecordsHalf);
    EXPECT_EQ(notes.rowsNotRead, 1);
    EXPECT_EQ(notes.missingRows, kMaxRecordsHalf - 1);
    EXPECT_EQ(series(6)[kMaxRecordsHalf - 1], 6.0);
}

TEST_F(DataFileTest, AHundredThousandRowsFillTheStoreAndNoMore) {
    std::string numbered = "#2 3\r\n";
    std::string same = "#e f3\r\n";
    char row[96];
    for (int i = 1; i <= 100000; ++i) {
        // Each value equals its row number, so the last stored value shows that row 32400 is at
        // the last position and that no later row replaced it.
        std::snprintf(row, sizeof row, "%d,03-07-2024,10:00:00,%d,2\r\n", i, i);
        numbered += row;
        same += "1,03-07-2024,10:00:00,1,2,3,4,5,6\r\n";
    }
    DataFileNotes notes;
    spit(home().path() / "in.csv", numbered);
    ASSERT_EQ(readDataFile(records(), (home().path() / "in.csv").c_str(), &notes), DataFileOk);
    EXPECT_EQ(rs().RecordCount, kMaxRecords);
    EXPECT_EQ(series(1)[kMaxRecords - 1], double(kMaxRecords));
    EXPECT_EQ(notes.rowsNotRead, 100000 - kMaxRecords);
    // The same row number over and over is one record.
    ASSERT_EQ(read(same), DataFileOk);
    EXPECT_EQ(rs().RecordCount, 1);
}

// Inputs that are no regular file are refused without reading (a FIFO or /dev/zero would block
// or never end), and so is a file larger than any data file.
TEST_F(DataFileTest, OnlyRegularFilesOfADataFilesSizeAreRead) {
    fill(14, 0xF3, 5);
    const fs::path fifo = home().path() / "fifo.csv";
    // Opening a FIFO for reading normally waits until some process opens it for writing. No one
    // does here, so a reader that merely opens the path would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path big = home().path() / "big.csv";
    {
        std::FILE *f = std::fopen(big.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("#2 3\r\n", f);
        // One byte over the limit, the smallest size that must be refused. The first line is still
        // in the stdio buffer at this point and is written at the start of the file by fclose(),
        // so the size set here remains.
        ASSERT_EQ(ftruncate(fileno(f), kDataFileMaxBytes + 1), 0);  // sparse
        std::fclose(f);
    }
    struct Case {
        std::string path;
        int result;
        std::string kind;
    };
    const Case cases[] = {
        {home().path().string(), DataFileNotRegular, "a directory"},
        {fifo.string(), DataFileNotRegular, "a FIFO"},
        {"/dev/zero", DataFileNotRegular, "a character device"},
        {big.string(), DataFileTooLarge, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        DataFileNotes notes;
        EXPECT_EQ(readDataFile(records(), c.path.c_str(), &notes), c.result);
        EXPECT_EQ(notes.kind, c.kind);
        EXPECT_EQ(rs().RecordCount, 5);
    }
}

TEST_F(DataFileTest, ReadingEndsAtARowWithoutDateOrTime) {
    // Row 2 has a date but no time. Reading stops there for good: row 3 is complete, yet it is not
    // stored and the result is still DataFileOk.
    ASSERT_EQ(read("#2 3\r\n1,03-07-2024,10:00:00,1,1\r\n2,03-07-2024\r\n"
                   "3,03-07-2024,10:02:00,3,3\r\n"),
              DataFileOk);
    EXPECT_EQ(rs().RecordCount, 1);
    ASSERT_EQ(read("#2 3\r\n1,03-07-2024,10:00:00,1,1\r\n\r\n3,03-07-2024,10:02:00,3,3\r\n"),
              DataFileOk);
    EXPECT_EQ(rs().RecordCount, 1);
    // The last row counts also without a line break, and separators may be tabs or blanks.
    ASSERT_EQ(read("#2 3\n1\t03-07-2024 10:00:00\t\t1  2\n2,03-07-2024,10:01:00,3,4"), DataFileOk);
    EXPECT_EQ(rs().RecordCount, 2);
    EXPECT_EQ(series(2)[0], 2.0);
    EXPECT_EQ(series(2)[1], 4.0);
}

// Row 2 ends after its first value, so series 2 keeps the 2 of row 1. In a first row there is
// nothing to repeat, and a missing value reads as 0, as SeriesFollowTheStorageTable shows.
TEST_F(DataFileTest, MissingValuesRepeatThePreviousRow) {
    ASSERT_EQ(read("#2 3\r\n1,03-07-2024,10:00:00,1,2\r\n2,03-07-2024,10:01:00,5\r\n"), DataFileOk);
    EXPECT_EQ(series(1)[1], 5.0);
    EXPECT_EQ(series(2)[1], 2.0);
}

TEST_F(DataFileTest, AFileThatIsNoDataFileLeavesTheRecordSetAlone) {
    fill(14, 0xF3, 5);
    const int valuesBefore = rs().ValueCount;
    // The length has to be given: the text begins with a zero byte, and without the count the
    // string would end up empty. It is 9 bytes for the first line and 27 for the row.
    const std::string binary("\x00\x01#2 3\xff\r\n1,03-07-2024,10:00:00,1,1\r\n", 36);
    for (const std::string &bytes :
         {std::string("Index,Date,Time\r\n1,03-07-2024,10:00:00,1,1\r\n"), std::string(), binary}) {
        EXPECT_EQ(read(bytes), DataFileNotDataFile);
        EXPECT_EQ(logger().DeviceType, 14);
        EXPECT_EQ(logger().DataSelection, 0xF3);
        EXPECT_EQ(rs().RecordCount, 5);
        EXPECT_EQ(rs().ValueCount, valuesBefore);
        EXPECT_STREQ(logger().LoggerIdentifier, "LAB-7");
        // The last record of the last series is a spot where a partial clearing or a new layout
        // would show.
        EXPECT_EQ(series(6)[4], testValue(4, 6));
    }
    EXPECT_EQ(readDataFile(records(), (home().path() / "missing.csv").c_str()), DataFileCannotOpen);
    EXPECT_EQ(readDataFile(records(), home().path().c_str()), DataFileNotRegular);  // a folder
    EXPECT_EQ(rs().RecordCount, 5);
}

TEST_F(DataFileTest, BinaryRowsGiveABoundedRecordSet) {
    std::string bytes = "\xEF\xBB\xBF#2 3\r\n";  // with the mark an editor may put first
    // The fixed seed makes the bytes the same in each run, so a failure can be repeated. Bits from
    // 16 upwards are taken because the low bits of such a generator repeat after a few steps.
    unsigned seed = 7;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes += static_cast<char>(seed >> 16);
    }
    ASSERT_EQ(read(bytes), DataFileOk);
    EXPECT_EQ(logger().DeviceType, 2);
    // What the random bytes turn into does not matter. The test asks that the count stays within
    // the store and that the range ends where the records do.
    EXPECT_GE(rs().RecordCount, 0);
    EXPECT_LE(rs().RecordCount, kMaxRecords);
    EXPECT_EQ(records().RangeEnd, rs().RecordCount);
}

// ---- Saving never loses the previous file ----------------------------------------------------

TEST_F(DataFileTest, WriteErrorsAreReported) {
    fill(2, 0x03, 3);
    std::FILE *full = std::fopen("/dev/full", "w");
    if (!full) GTEST_SKIP() << "/dev/full not available";
    // Every write to /dev/full fails as on a full disk. Without buffering the error comes up
    // during the write itself; with a buffer these few rows might not fail until the stream is
    // flushed.
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_EQ(temp_SaveFile(records(), full), DataFileWriteError);
    std::fclose(full);
}

TEST_F(DataFileTest, FullDiskKeepsTheOldFile) {
    const fs::path target = home().path() / "campaign.csv";
    spit(target, "the previous campaign\r\n");
    // Far more than 4 KiB of output, so the limit is hit in the middle of writing.
    fill(14, 0xF3, 16000);

    // A file size limit makes the disk "full" after 4 KiB.
    struct sigaction ignore {
    }, old{};
    // By default the signal for exceeding the limit ends the process. Ignored, it lets the write
    // fail with EFBIG, which the saving code can then report.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered. With the hard limit untouched, the process may raise it
    // again afterwards without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = saveDataFile(records(), target.c_str());
    // Taken at once, because the calls that restore the limit and the signal may change errno.
    const int error = errno;
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_EQ(result, DataFileWriteError);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(slurp(target), "the previous campaign\r\n");
    // Exactly one other file may be left, the old target. A leftover of the failed save would make
    // it two.
    int files = 0;
    for (const auto &e : fs::directory_iterator(home().path()))  // the program's own files aside
        files += e.path().extension() != ".ini" && e.path().extension() != ".png";
    EXPECT_EQ(files, 1) << "a temporary file was left behind";
}

// The new content must arrive in the file the link points to, with the link still a link and the
// mode still 0640. Replacing the path simply by renaming a new file onto it would turn the link
// into a regular file.
TEST_F(DataFileTest, SavingReplacesTheFileWhereItIs) {
    fill(3, 0x03, 3);
    const fs::path target = home().path() / "keep.csv";
    spit(target, "old");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    const fs::path link = home().path() / "link.csv";
    fs::create_symlink(target, link);

    ASSERT_EQ(saveDataFile(records(), link.c_str()), DataFileOk);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(slurp(target), slurp(kData / "model03.csv"));
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A long name still gets its temporary companion.
    const fs::path longName = home().path() / (std::string(250, 'n') + ".csv");
    EXPECT_EQ(saveDataFile(records(), longName.c_str()), DataFileOk);
    EXPECT_EQ(slurp(longName), slurp(kData / "model03.csv"));

    EXPECT_EQ(saveDataFile(records(), (home().path() / "no-such-folder" / "x.csv").c_str()),
              DataFileCannotOpen);
    EXPECT_EQ(saveDataFile(records(), home().path().c_str()), DataFileCannotOpen);  // a folder
    if (geteuid() != 0) {  // root may write anything
        // The folder stays writable, so a new file could still be moved over this one. The save
        // has to respect the write protection of the file itself.
        ASSERT_EQ(chmod(target.c_str(), 0440), 0);
        EXPECT_EQ(saveDataFile(records(), target.c_str()), DataFileCannotOpen);
    }
    EXPECT_EQ(saveDataFile(records(), ""), DataFileCannotOpen);
}

}  // namespace
