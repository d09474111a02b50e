// Data file writer: the rows in the model's file layout and the atomic save.
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/DomainEvents.h"
#include "devices/ModelTable.h"
#include "devices/SeriesKey.h"
#include "files/DataFile.h"
#include "locale/Catalogue.h"
#include "measure/ShownValue.h"
#include "time/Clock.h"

namespace {

// Derived quantities written after the values: the selection bit, the title's catalogue key,
// the series the value comes from and its format. A set ends at the first empty entry.
struct Feature {
    // Tested against the logger's DataSelection; an entry whose bit is clear is passed over and
    // adds no field.
    int bit;
    const char *key;
    // Counted from 1 as in RecordStore.series(), so code that indexes an array of series subtracts
    // 1.
    int8_t series;
    const char *format;
};
// A layout's featureSet picks the row as featureSet - 1, and 0 means no derived quantities. With
// featureSet 2 and a selection of 0x50 the file gets series 4 and 6. A full set of four has no
// empty entry to end it, so loops over a set must also stop at four.
constexpr Feature kFeatureSets[4][4] = {
    // clang-format off
    {{0x10, "Feature-1", 3, "%5.1f,"}, {0x20, "Feature-2", 4, "%5.1f,"},
     {0x40, "Feature-3", 5, "%5.1f,"}, {0x80, "Feature-4", 6, "%5.1f,"}},
    {{0x10, "Feature-1", 4, "%5.1f,"}, {0x20, "Feature-2", 5, "%5.1f,"},
     {0x40, "Feature-3", 6, "%5.1f,"}, {}},
    {{0x10, "Feature-12", 4, "%4.2f,"}, {}, {}, {}},
    {{0x10, "Feature-1", 3, "%5.1f,"}, {0x20, "Feature-2", 4, "%5.1f,"},
     {0x80, "Feature-4", 5, "%5.1f,"}, {}},
    // clang-format on
};

// Information texts of rows 1 .. 5 (row 5 imperial, then metric), per set.
struct InfoTexts {
    const char *date;
    const char *identifier;
    const char *interval;
    const char *records;
    const char *imperial;
    const char *metric;
};
// Indexed by the layout's infoSet - 1, so infoSet must be 1 to 3. The conversions must match the
// arguments in temp_SaveFile: a string for date and identifier, an int for interval and records.
constexpr InfoTexts kInfoSets[3] = {
    // clang-format off
    {",,Date: %s", ",,ID1= %s", ",,Sample_Rate= %d sec.", ",,Total_Records= %d",
     ",,Unit= Imperial(oF)", ",,Unit= Metric(oC)"},
    {",,Date: %s", ",,ID1= %s", ",,Sample_Rate= %d sec.", ",,Total_Records=,%d",
     ",,Unit=,Imperial(oF)", ",,Unit=,Metric(oC)"},
    {",,Date: %s", ",,ID1=%s", ",,Sample_Rate=%d sec.", ",,Total_Records=%d",
     ",,Unit=Imperial(oF)", ",,Unit=Metric(oC)"},
    // clang-format on
};

// Air velocity models: qualifier of the third title by the unit bits of the selection.
struct Qualifier {
    int bits;
    const char *key;
};
constexpr Qualifier kVelocityQualifiers[] = {
    // clang-format off
    {0x100, "Feature-6"}, {0x200, "Feature-7"},  {0x400, "Feature-8"},
    {0x800, "Feature-9"}, {0x1000, "Feature-10"}, {0x2000, "Feature-11"},
    // clang-format on
};
// The union of the six bits above; a new qualifier needs its bit here as well, or titleText cannot
// match it.
constexpr int kVelocityUnitBits = 0x3F00;

constexpr const char *kEol = "\r\n";

// Null means the clock's dateStr(); a source once set stays in force for later saves.
DataFileDateSource gDateSource = nullptr;

const char *today() { return gDateSource ? gDateSource() : dateStr(); }

const char *orEmpty(const char *text) { return text ? text : ""; }

// The identifier as written: at most its capacity, control characters as blanks (a line
// break inside it would end the row early).
void identifierText(const LoggerInfo &logger,
                    char (&out)[sizeof LoggerInfo::LoggerIdentifier + 1]) {
    // The field may be filled to its last byte without a terminator, so the length is bounded by
    // its size.
    std::size_t n = strnlen(logger.LoggerIdentifier, sizeof logger.LoggerIdentifier);
    for (std::size_t i = 0; i < n; ++i) {
        // Where char is signed, bytes from 0x80 up would be negative without this cast and would
        // be blanked as control characters.
        const auto c = static_cast<unsigned char>(logger.LoggerIdentifier[i]);
        out[i] = c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    }
    out[n] = '\0';
}

// Numbers are written with a decimal point whatever LC_NUMERIC the process runs under.
class CNumericLocale {
public:
    // uselocale switches the calling thread only. If newlocale fails, c_ is null and the thread's
    // locale stays as it was.
    CNumericLocale() : c_(newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr))) {
        if (c_) old_ = uselocale(c_);
    }
    // The old locale goes back in before the free, because a locale object must not be freed while
    // a thread still uses it.
    ~CNumericLocale() {
        if (!c_) return;
        uselocale(old_);
        freelocale(c_);
    }
    // A copy would restore and free the same locale a second time.
    CNumericLocale(const CNumericLocale &) = delete;
    CNumericLocale &operator=(const CNumericLocale &) = delete;

private:
    locale_t c_;
    locale_t old_ = LC_GLOBAL_LOCALE;
};

// Title text of a column of the first line.
const char *titleText(const LoggerInfo &logger, const DataFileTitle &t, char *buf, std::size_t cap,
                      bool qualify) {
    // A catalogue key wins over a channel. The result may point into the catalogue, the logger or
    // buf, so buf must live as long as the title is used.
    if (t.key) return Txt(t.key);
    if (t.channel < 1 || t.channel > 6) return "";
    const char *name = orEmpty(logger.ChannelName[t.channel - 1]);
    if (!qualify) return name;
    for (const auto &q : kVelocityQualifiers) {
        // Exactly one unit bit must be set: 0x210 masks to 0x200 and matches, while 0x300 matches
        // no entry and the plain name is returned.
        if ((logger.DataSelection & kVelocityUnitBits) == q.bits) {
            std::snprintf(buf, cap, "%s(%s)", name, Txt(q.key));
            return buf;
        }
    }
    return name;
}

}  // namespace

const DataFileLayout &dataFileLayout(int deviceType) { return modelProfile(deviceType).fileLayout; }

// temp_SaveFile picks the argument list for the header by this answer, so a header that prints the
// selection after the model must spell the pair exactly this way.
bool dataFileHeaderHasMask(const DataFileLayout &layout) {
    return std::strstr(layout.header, "%x %x") != nullptr;
}

void setDataFileDateSource(DataFileDateSource source) { gDateSource = source; }

// Formats a whole row with the layout's format and cuts off its first three fields, so "0,,, 21.5,
// 55.6," becomes "21.5,55.6". The record is an index into the store, not a row of the chosen
// range, and derived quantities are not included.
std::string dataFileRecordValues(const RecordSet &set, int record) {
    const RecordStoreT &rs = set.RecordStore;
    const DataFileLayout &layout = dataFileLayout(set.logger.DeviceType);
    if (!rs.placed() || record < 0 || record >= rs.recordsIn(layout.values)) return {};
    // Entries beyond the model's values stay zero. The row format is handed all five, and printf
    // ignores arguments it has no conversion for.
    double v[5] = {};
    for (int n = 0; n < layout.values; ++n) v[n] = rs.series(n + 1)[record];
    if (modelProfile(set.logger.DeviceType).series5Thousandths) v[4] *= 1000.0;
    char row[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The row formats come from the constant per-model layouts.
    std::snprintf(row, sizeof row, layout.row, 0, "", "", v[0], v[1], v[2], v[3], v[4]);
#pragma GCC diagnostic pop
    // Skip the record number, the date and the time; drop the row's closing comma.
    std::string text = row;
    std::size_t start = 0;
    for (int field = 0; field < 3; ++field) {
        start = text.find(',', start);
        if (start == std::string::npos) return {};
        ++start;
    }
    text.erase(0, start);
    if (!text.empty() && text.back() == ',') text.pop_back();
    // The row's field widths pad with blanks; the values alone are wanted.
    std::erase(text, ' ');
    return text;
}

double DataFileColumn::shown(double value) const {
    if (scale == 1.0 || value == kNoValue) return shownValue(value, decimals);
    return shownValue(value * scale, decimals) / scale;
}

// Columns come in the order the row writes them, the model's values and then the selected derived
// quantities, so a column's index is also its field in the text from forEachDataFileRow.
std::vector<DataFileColumn> dataFileColumns(const RecordSet &set) {
    const ModelProfile &profile = modelProfile(set.logger.DeviceType);
    const DataFileLayout &layout = profile.fileLayout;
    std::vector<DataFileColumn> columns;
    for (int k = 0; k < layout.values && k < 5; ++k) {
        char buf[128];
        const DataFileTitle &t = layout.titles[k];
        const char *title = t.key || t.channel ? titleText(set.logger, t, buf, sizeof buf,
                                                           profile.airVelocity && k == 2)
                                               : "";
        columns.push_back({k + 1, title, seriesKey(set.logger.DeviceType, k + 1),
                           formatDecimals(layout.row, k),
                           k == 4 && profile.series5Thousandths ? 1000.0 : 1.0});
    }
    const Feature *features = layout.featureSet ? kFeatureSets[layout.featureSet - 1] : nullptr;
    if (features)
        for (int f = 0; f < 4 && features[f].key; ++f)
            if (set.logger.DataSelection & features[f].bit)
                columns.push_back({features[f].series, Txt(features[f].key),
                                   seriesKey(set.logger.DeviceType, features[f].series),
                                   formatDecimals(features[f].format, 0)});
    return columns;
}

// Gives the half-open range [first, end) of store indices that both the file and
// forEachDataFileRow cover. With 100 records and a chosen range of 20 to 150 it yields 20 and 100,
// which is 80 rows.
void dataFileRows(const RecordSet &set, int &first, int &end) {
    const ModelProfile &profile = modelProfile(set.logger.DeviceType);
    const DataFileLayout &layout = profile.fileLayout;
    const Feature *features = layout.featureSet ? kFeatureSets[layout.featureSet - 1] : nullptr;
    // Kept within the store and the capacity of the series read.
    const RecordStoreT &rs = set.RecordStore;
    // The number of records is asked for the highest series that will be read. A model with two
    // values and derived series 3 selected must be limited by series 3, or its reads could pass
    // the capacity.
    int highestSeries = layout.values;
    if (features)
        for (int f = 0; f < 4 && features[f].key; ++f)
            if ((set.logger.DataSelection & features[f].bit) && features[f].series > highestSeries)
                highestSeries = features[f].series;
    int count = rs.recordsIn(highestSeries);
    if (!rs.TimeCodes || !rs.series(highestSeries)) count = 0;
    first = 0;
    end = count;
    if (layout.chosenRange) {
        end = set.RangeEnd < count ? set.RangeEnd : count;
        if (end < 0) end = 0;
        first = set.RangeFirst < 0 ? 0 : set.RangeFirst;
        // A start beyond the end gives an empty range, so end - first is never negative.
        if (first > end) first = end;
    }
}

// The row and header formats come from the constant layout tables above, chosen per model.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int temp_SaveFile(const RecordSet &set, std::FILE *file) {
    if (!file) return DataFileWriteError;
    CNumericLocale numbers;
    const int type = set.logger.DeviceType;
    const ModelProfile &profile = modelProfile(type);
    const DataFileLayout &layout = profile.fileLayout;
    // Narrowed to one byte for the header's %x; a negative type would otherwise print with leading
    // f digits.
    const unsigned model = static_cast<uint8_t>(type);
    const int selection = set.logger.DataSelection;

    // First line.
    char titleBuf[5][128];
    // Each column has its own buffer because a qualified title points into it until the header is
    // printed.
    const char *titles[5];
    for (int k = 0; k < 5; ++k)
        titles[k] = layout.titles[k].key || layout.titles[k].channel
                        ? titleText(set.logger, layout.titles[k], titleBuf[k], sizeof titleBuf[k],
                                    profile.airVelocity && k == 2)
                        : "";
    const char *date = Txt("TXTDate");
    const char *time = Txt("TXTTime");
    if (dataFileHeaderHasMask(layout))
        std::fprintf(file, layout.header, model, static_cast<unsigned>(selection), date, time,
                     titles[0], titles[1], titles[2], titles[3], titles[4]);
    else
        std::fprintf(file, layout.header, model, date, time, titles[0], titles[1], titles[2],
                     titles[3], titles[4]);
    const Feature *features = layout.featureSet ? kFeatureSets[layout.featureSet - 1] : nullptr;
    if (dataFileHeaderHasMask(layout) && features)
        for (int f = 0; f < 4 && features[f].key; ++f)
            if (selection & features[f].bit) std::fprintf(file, ",%s", Txt(features[f].key));
    std::fputs(kEol, file);

    // The records to write.
    const RecordStoreT &rs = set.RecordStore;
    int first = 0, end = 0;
    dataFileRows(set, first, end);
    const int rows = end - first;

    const double *series[6];
    // All six pointers are fetched, but only the model's values and the selected derived series
    // are read through them.
    for (int n = 1; n <= 6; ++n) series[n - 1] = rs.series(n);
    const InfoTexts &info = kInfoSets[layout.infoSet - 1];
    char identifier[sizeof LoggerInfo::LoggerIdentifier + 1];
    identifierText(set.logger, identifier);
    const bool imperial = imperialUnit(set.logger.LoggerUnit);
    const char *menuText = Txt("Menu12");
    const char *recordsText = Txt("Records");

    for (int k = 0; k < rows; ++k) {
        // k counts written rows and i indexes the store, so record numbers start at 1 even when a
        // chosen range starts at record 20.
        const int i = first + k;
        char dateText[kDateTextCap];
        char timeText[kTimeTextCap];
        cRtc2Rtc(rs.TimeCodes[i], dateText, timeText);
        double v[5] = {};
        for (int n = 0; n < layout.values; ++n) v[n] = series[n][i];
        if (profile.series5Thousandths) v[4] *= 1000.0;
        std::fprintf(file, layout.row, k + 1, dateText, timeText, v[0], v[1], v[2], v[3], v[4]);
        if (features)
            for (int f = 0; f < 4 && features[f].key; ++f)
                if (selection & features[f].bit)
                    std::fprintf(file, features[f].format, series[features[f].series - 1][i]);
        // The information texts share the first five rows with the data, so a file of three rows
        // carries the date, identifier and interval but neither the count nor the unit.
        switch (k) {
            case 0:
                std::fprintf(file, info.date, today());
                break;
            case 1:
                std::fprintf(file, info.identifier, identifier);
                break;
            case 2:
                std::fprintf(file, info.interval, static_cast<int>(set.logger.SampleInterval));
                break;
            case 3:
                std::fprintf(file, info.records, rows);
                break;
            case 4:
                std::fputs(imperial ? info.imperial : info.metric, file);
                break;
            default:
                break;
        }
        std::fputs(kEol, file);

        // The second condition reports the final count when it is not a multiple of the step; with
        // no rows nothing is shown.
        if ((k + 1) % kDataFileProgressRows == 0 || k + 1 == rows) {
            char progress[160];
            std::snprintf(progress, sizeof progress, "%s: %4d %s.", menuText, k + 1, recordsText);
            domainEvents().showMessage(progress);
        }
    }
    // The stream's error flag stays set once a write fails, so one test covers all the writes
    // above. Data still in the buffer is not covered, which is why saveDataFile flushes and tests
    // again.
    return std::ferror(file) ? DataFileWriteError : DataFileOk;
}

// Passes the store index and the values text of each row to the visitor, derived quantities
// included. The text's buffer is reused for the next record, so a visitor must copy what it keeps.
void forEachDataFileRow(const RecordSet &set, const DataFileRowVisitor &visit) {
    CNumericLocale numbers;
    const int type = set.logger.DeviceType;
    const ModelProfile &profile = modelProfile(type);
    const DataFileLayout &layout = profile.fileLayout;
    const Feature *features = layout.featureSet ? kFeatureSets[layout.featureSet - 1] : nullptr;
    const int selection = set.logger.DataSelection;
    const RecordStoreT &rs = set.RecordStore;
    int first = 0, end = 0;
    dataFileRows(set, first, end);
    std::string text;
    char row[256];
    for (int i = first; i < end; ++i) {
        double v[5] = {};
        for (int n = 0; n < layout.values; ++n) v[n] = rs.series(n + 1)[i];
        if (profile.series5Thousandths) v[4] *= 1000.0;
        // Record number 0 keeps the prefix at exactly four characters, which the fixed offset
        // below relies on.
        std::snprintf(row, sizeof row, layout.row, 0, "", "", v[0], v[1], v[2], v[3], v[4]);
        // Past the record number and the two empty date and time fields ("0,,,").
        text.assign(row + 4);
        if (features)
            for (int f = 0; f < 4 && features[f].key; ++f)
                if (selection & features[f].bit) {
                    std::snprintf(row, sizeof row, features[f].format,
                                  rs.series(features[f].series)[i]);
                    // The closing comma of the text so far serves as the separator: "21.5,55.6,"
                    // plus "12.3," ends as "21.5,55.6,12.3".
                    text += row;
                }
        // The field widths pad with blanks; the values alone are wanted, without the row's
        // closing comma.
        std::erase(text, ' ');
        if (!text.empty() && text.back() == ',') text.pop_back();
        visit(i, text);
    }
}
#pragma GCC diagnostic pop

// Writes a temporary file beside the target and renames it over the target as the last step, so a
// failed save leaves the old file untouched. On a write error errno holds the first cause.
int saveDataFile(const RecordSet &set, const char *path) {
    if (!path || !*path) return DataFileCannotOpen;
    // A link is replaced where it points, so the link itself stays.
    const std::string target = writeTarget(path);
    struct stat st {};
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return DataFileCannotOpen;
    // A file we may not write stays as it is, as it would with writing in place.
    if (exists && access(target.c_str(), W_OK) != 0) return DataFileCannotOpen;
    const std::size_t slash = target.rfind('/');
    // The temporary file must be in the target's own directory, since rename cannot cross file
    // systems. "a/b" gives "a", "/b" gives "/" and a bare name gives ".".
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // The temporary name is hidden and no longer than a name may be.
    std::string temp = dir + "/." + base.substr(0, 200) + ".XXXXXX";

    // mkostemp puts the real name into temp, which the later rename and unlink use.
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return DataFileCannotOpen;
    // mkostemp creates the file for its owner only, so the replaced file's permission bits, or
    // those for a new file, are set here.
    fchmod(fd, exists ? (st.st_mode & 07777) : newFileMode());
    // Once this succeeds the stream owns fd and fclose closes it; on failure fd must be closed by
    // hand.
    std::FILE *file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(temp.c_str());
        return DataFileCannotOpen;
    }
    // The stream uses this buffer until fclose, so it must outlive the stream, and setvbuf has to
    // come before the first write.
    static char buffer[1 << 16];
    std::setvbuf(file, buffer, _IOFBF, sizeof buffer);

    // Each step runs only while the ones before it succeeded; the file is closed in any case.
    int error = 0;
    // Keeps only the first failure. The argument is evaluated before the call, so steps that must
    // not run after an error need their own test of error.
    auto step = [&error](bool done) {
        if (!done && !error) error = errno ? errno : EIO;
    };
    // Cleared so that a failure which sets no errno is reported as EIO and not as some older
    // error.
    errno = 0;
    step(temp_SaveFile(set, file) == DataFileOk);
    step(std::fflush(file) == 0);
    step(!std::ferror(file));
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (!error) step(fsync(fd) == 0);
    step(std::fclose(file) == 0);
    if (!error) step(std::rename(temp.c_str(), target.c_str()) == 0);
    if (error) {
        unlink(temp.c_str());
        // unlink may have changed errno, so the first cause is put back for the caller.
        errno = error;
        return DataFileWriteError;
    }
    // Makes the new directory entry durable as well; the file is already in place, so the result
    // stays DataFileOk.
    syncDirectory(dir);
    return DataFileOk;
}
