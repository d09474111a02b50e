// Data file reader: a saved data file back into the record store.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/DomainEvents.h"
#include "devices/LoggerCommand.h"
#include "devices/ModelTable.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "locale/Catalogue.h"
#include "measure/RecordStore.h"
#include "time/Clock.h"

namespace {

constexpr int kFeatureBitsMask = 0xF0;
constexpr float kFileFirmwareVersion = 2.0f;
constexpr int kMaxValues = 6;  // value fields 4 .. 9 of a row
constexpr int kMaxFields = 3 + kMaxValues;

// Where each value of a row goes under the current model and selection: series number per
// value (0: not stored) and whether it counts as a measured value.
struct Placement {
    int8_t series[kMaxValues] = {};
    bool measured[kMaxValues] = {};
    int highestSeries = 0;
};

Placement placementOf(int deviceType, int channelMask, int selection) {
    const SeriesStorage &s = modelProfile(deviceType).storage;
    Placement p;
    bool taken[kMaxValues] = {};
    for (int k = 0; k < s.channels; ++k) {
        if (!((k == 0 && s.firstAlways) || (channelMask & (1 << k)))) continue;
        p.series[k] = static_cast<int8_t>(k + 1);
        p.measured[k] = true;
        taken[k] = true;
    }
    for (const StoredDerived &d : s.derived) {
        if (!d.bit || !(selection & d.bit)) continue;
        int next = 0;
        while (next < kMaxValues && taken[next]) ++next;
        if (next == kMaxValues) break;
        p.series[next] = d.series;
        taken[next] = true;
    }
    for (int k = 0; k < kMaxValues; ++k)
        if (p.series[k] > p.highestSeries) p.highestSeries = p.series[k];
    return p;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

bool isSeparator(char c) { return c == ',' || c == '\t' || c == ' ' || c == '\r' || c == '\0'; }

// Lines of a file, each cut to kDataFileLineChars characters however long it is.
class LineReader {
public:
    explicit LineReader(std::FILE *file) : file_(file), chunk_(1 << 16) {}

    // False at the end of the file when no character of a further line is left.
    bool next(char (&line)[kDataFileLineChars + 1], std::size_t &length) {
        length = 0;
        bool any = false;
        for (;;) {
            if (pos_ == end_) {
                if (eof_) break;
                end_ = std::fread(chunk_.data(), 1, chunk_.size(), file_);
                pos_ = 0;
                if (end_ == 0) {
                    eof_ = true;
                    break;
                }
            }
            any = true;
            const char *start = chunk_.data() + pos_;
            const std::size_t avail = end_ - pos_;
            const void *nl = std::memchr(start, '\n', avail);
            const std::size_t take =
                nl ? static_cast<std::size_t>(static_cast<const char *>(nl) - start) : avail;
            const std::size_t room = kDataFileLineChars - length;
            const std::size_t copy = take < room ? take : room;
            std::memcpy(line + length, start, copy);
            length += copy;
            pos_ += take;
            if (nl) {
                ++pos_;
                break;
            }
        }
        line[length] = '\0';
        return any;
    }

private:
    std::FILE *file_;
    std::vector<char> chunk_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
};

struct Fields {
    const char *text[kMaxFields];
    std::size_t length[kMaxFields];
    int count = 0;
};

// Non-empty fields between separators; a run of separators counts as one.
Fields splitFields(const char *line, std::size_t length) {
    Fields f;
    std::size_t i = 0;
    while (i < length && f.count < kMaxFields) {
        while (i < length && isSeparator(line[i])) ++i;
        if (i == length) break;
        const std::size_t start = i;
        while (i < length && !isSeparator(line[i])) ++i;
        f.text[f.count] = line + start;
        f.length[f.count] = i - start;
        ++f.count;
    }
    return f;
}

// The decimal integer at the start of a field (none: 0); -1 when it does not fit.
long long leadingInteger(const char *text, std::size_t length) {
    const char *end = text + length;
    if (text < end && *text == '+') ++text;
    long long value = 0;
    auto [stop, ec] = std::from_chars(text, end, value);
    (void)stop;
    if (ec == std::errc::result_out_of_range) return -1;
    return ec == std::errc() ? value : 0;
}

// The decimal number at the start of a field; 0 when there is none or it is not finite.
double leadingNumber(const char *text, std::size_t length) {
    const char *end = text + length;
    if (text < end && *text == '+') ++text;
    double value = 0.0;
    auto [stop, ec] = std::from_chars(text, end, value, std::chars_format::general);
    (void)stop;
    if (ec != std::errc() || !std::isfinite(value)) return 0.0;
    return value;
}

void copyField(const char *text, std::size_t length, char *out, std::size_t chars) {
    const std::size_t n = length < chars ? length : chars;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

}  // namespace

bool parseDataFileHeader(const char *line, std::size_t length, int &deviceType, int &mask) {
    std::size_t i = 0;
    while (i < length && isSeparator(line[i])) ++i;
    if (i == length || line[i] != '#') return false;
    ++i;
    if (i == length || !isHexDigit(line[i])) return false;
    int model = hexValue(line[i++]);
    if (i < length && isHexDigit(line[i])) model = model * 16 + hexValue(line[i++]);
    // A model the program does not know (0, 39 ...) is read with its fallback profile's
    // temperature/humidity storage.

    // "#%x %x": one separator (blank), an optional '_', then one or two digits. The forms
    // without a mask have a comma after the model.
    int selection = 0;
    if (i < length && line[i] != ',') {
        ++i;
        if (i < length && line[i] == '_') ++i;
        if (i < length && isHexDigit(line[i])) {
            selection = hexValue(line[i++]);
            if (i < length && isHexDigit(line[i])) selection = selection * 16 + hexValue(line[i]);
        }
    }
    deviceType = model;
    mask = selection;
    return true;
}

int dataFileRecordCapacity(const LoggerInfo &logger) {
    const Placement p = placementOf(logger.DeviceType, logger.ChannelMask, logger.DataSelection);
    return RecordStoreT::capacity(p.highestSeries);
}

namespace {

// The date and time texts of the rows read, kept until every row has passed the date check.
struct RowDate {
    int index;      // record position
    long long row;  // row number
    char date[kDateTextCap];
    char time[kTimeTextCap];
};

// The time codes of every row in `order`; false when a row fails the check.
bool codesInOrder(const std::vector<RowDate> &rows, int order, std::vector<uint32_t> &codes) {
    codes.clear();
    codes.reserve(rows.size());
    for (const RowDate &r : rows) {
        uint32_t code = 0;
        if (dateTimeCheckInOrder(r.date, r.time, order, code) != ClockOk) return false;
        codes.push_back(code);
    }
    return true;
}

bool neverGoesBack(const std::vector<uint32_t> &codes) {
    for (std::size_t k = 1; k < codes.size(); ++k)
        if (codes[k] < codes[k - 1]) return false;
    return true;
}

// When a row's date fails in the settings' order: the order that reads every row, if exactly
// one of the other two does (or only one of them keeps the times in sequence).
int resolveDates(RecordStoreT &rs, const std::vector<RowDate> &rows, long long firstBad,
                 DataFileNotes &dates) {
    const int settings = dates.order;
    int found = -1;
    int candidates = 0, inSequence = 0, sequenced = -1;
    std::vector<uint32_t> codes;
    std::vector<uint32_t> foundCodes;
    for (const int order : {DateOrderYearFirst, DateOrderMonthFirst, DateOrderDayFirst}) {
        if (order == settings || !codesInOrder(rows, order, codes)) continue;
        dates.fitting.push_back(order);
        ++candidates;
        found = order;
        if (neverGoesBack(codes)) {
            ++inSequence;
            sequenced = order;
            foundCodes = codes;
        } else if (inSequence == 0) {
            foundCodes = codes;
        }
    }
    if (candidates > 1 && inSequence == 1) found = sequenced, candidates = 1;
    if (candidates == 1) {
        for (std::size_t k = 0; k < rows.size(); ++k) rs.TimeCodes[rows[k].index] = foundCodes[k];
        dates.order = found;
        dates.otherOrder = true;
        return DataFileOk;
    }
    dates.ambiguous = candidates > 1;
    // The row to name: the first no order reads, else (rows of mixed orders) the first the
    // settings' order does not read.
    const RowDate *named = nullptr;
    for (const RowDate &r : rows) {
        uint32_t code = 0;
        bool readable = false;
        for (const int order : {DateOrderYearFirst, DateOrderMonthFirst, DateOrderDayFirst})
            readable = readable || dateTimeCheckInOrder(r.date, r.time, order, code) == ClockOk;
        if (!readable) {
            named = &r;
            break;
        }
        if (!named && r.row == firstBad) named = &r;
    }
    if (!dates.ambiguous && named) {
        dates.firstBadRow = named->row;
        dates.firstBadText = std::string(named->date) + " " + named->time;
    } else {
        dates.firstBadRow = firstBad;
    }
    return DataFileBadDates;
}

// Positions below the highest row that no row filled are gaps, not records of zeros: every
// series of theirs holds the no-value code, and their times lie evenly between the records
// around them (before the first record, a step of the first two apart). Returns their count.
int fillGaps(RecordStoreT &rs, const std::vector<bool> &filled, const Placement &place) {
    const int n = rs.RecordCount;
    int missing = 0;
    int previous = -1;  // the last filled position
    for (int i = 0; i <= n; ++i) {
        if (i < n && !filled[static_cast<std::size_t>(i)]) continue;
        // Positions previous+1 .. i-1 are unfilled.
        for (int j = previous + 1; j < i && i < n; ++j) {
            ++missing;
            for (int k = 0; k < kMaxValues; ++k)
                if (place.series[k])
                    if (double *slot = rs.at(place.series[k], j)) *slot = kNoValue;
            const long long after = rs.TimeCodes[i];
            long long t = after;
            if (previous >= 0) {
                const long long before = rs.TimeCodes[previous];
                t = before + (after - before) * (j - previous) / (i - previous);
            } else {
                int next = i + 1;
                while (next < n && !filled[static_cast<std::size_t>(next)]) ++next;
                const long long step =
                    next < n ? (static_cast<long long>(rs.TimeCodes[next]) - after) / (next - i)
                             : 0;
                t = std::max(0ll, after - step * (i - j));
            }
            rs.TimeCodes[j] = static_cast<uint32_t>(std::max(0ll, t));
        }
        previous = i;
    }
    return missing;
}

}  // namespace

const char *dateOrderName(int order) {
    switch (order) {
        case DateOrderYearFirst:
            return "Y-M-D";
        case DateOrderDayFirst:
            return "D-M-Y";
        default:
            return "M-D-Y";
    }
}

int readDataFileStream(RecordSet &set, std::FILE *file, const char *name,
                       const DataFileIdentity *identity, DataFileNotes *datesOut, int dateOrder) {
    if (!file) return DataFileCannotOpen;
    // The order the dates are read in first: the one asked for, else the settings' Date Format.
    const int firstOrder = dateOrder == DateOrderMonthFirst || dateOrder == DateOrderDayFirst ||
                                   dateOrder == DateOrderYearFirst
                               ? dateOrder
                               : GeneralSettings.DateOrder;
    LineReader lines(file);
    char line[kDataFileLineChars + 1];
    std::size_t length = 0;
    if (!lines.next(line, length)) return DataFileNotDataFile;
    const char *head = line;
    if (length >= 3 && std::memcmp(line, "\xEF\xBB\xBF", 3) == 0) {  // a UTF-8 mark
        head += 3;
        length -= 3;
    }
    int type = 0;
    int mask = 0;
    if (!parseDataFileHeader(head, length, type, mask)) return DataFileNotDataFile;

    // A data file: from here on the record set is the file's.
    set.clear();
    set.identify(set.logger, RecordSource::DataFile, name ? name : "");
    LoggerInfo &logger = set.logger;
    // Whose records: what the file's information texts name, before anything is shown of them.
    copyCommandText(logger.LoggerIdentifier, identity ? identity->identifier : std::string());
    if (identity && identity->unit) logger.LoggerUnit = identity->unit;
    logger.DeviceType = static_cast<int8_t>(type);
    getDeviceAttributes(logger, false);
    if (mask & kFeatureBitsMask) {
        logger.DataSelection |= mask & kFeatureBitsMask;
        logger.FirmwareVersion = kFileFirmwareVersion;
        getFeatureNames(logger);  // the names of the quantities the file adds
    }
    domainEvents().refreshPanelLayout();

    RecordStoreT &rs = set.RecordStore;
    const bool thousandths = modelProfile(type).series5Thousandths;
    const Placement place = placementOf(type, logger.ChannelMask, logger.DataSelection);
    const int capacity = rs.placed() ? RecordStoreT::capacity(place.highestSeries) : 0;
    const char *menuText = Txt("Menu11");
    const char *recordsText = Txt("Records");
    long long lastRow = 0;
    long long rowsRead = 0;
    auto showProgress = [&](long long row) {
        if (row <= 0) return;
        char progress[160];
        std::snprintf(progress, sizeof progress, "%s: %4lld %s.", menuText, row, recordsText);
        domainEvents().showMessage(progress);
    };
    double values[kMaxValues] = {};
    std::vector<RowDate> rowDates;
    long long rowsNotRead = 0;
    // The positions a row filled; a later row of the same number takes the place of the earlier.
    std::vector<bool> filled(static_cast<std::size_t>(std::max(capacity, 0)), false);
    std::vector<int> dateSlot(filled.size(), -1);  // position -> its entry in rowDates
    int measuredPerRecord = 0;
    for (int k = 0; k < kMaxValues; ++k) measuredPerRecord += place.series[k] && place.measured[k];

    while (lines.next(line, length)) {
        const Fields f = splitFields(line, length);
        if (f.count < 3) break;  // no row number, date or time: the data end here
        for (int k = 0; k < kMaxValues && 3 + k < f.count; ++k)
            values[k] = leadingNumber(f.text[3 + k], f.length[3 + k]);
        const long long row = leadingInteger(f.text[0], f.length[0]);
        if (row < 1 || row > capacity) {
            ++rowsNotRead;
            continue;
        }
        const int i = static_cast<int>(row - 1);
        filled[static_cast<std::size_t>(i)] = true;

        rs.TimeCodes[i] = 0;
        for (int n = 1; n <= 6; ++n)
            if (double *slot = rs.at(n, i)) *slot = 0.0;
        char dateText[kDateTextCap];
        char timeText[kTimeTextCap];
        copyField(f.text[1], f.length[1], dateText, kDateTextCap - 1);
        copyField(f.text[2], f.length[2], timeText, kTimeTextCap - 1);
        uint32_t code = 0;
        if (dateTimeCheckInOrder(dateText, timeText, firstOrder, code) == ClockOk)
            rs.TimeCodes[i] = code;
        // A later row of the same number takes the place of the earlier one's date too.
        int &dateAt = dateSlot[static_cast<std::size_t>(i)];
        if (dateAt < 0) {
            dateAt = static_cast<int>(rowDates.size());
            rowDates.emplace_back();
        }
        RowDate &kept = rowDates[static_cast<std::size_t>(dateAt)];
        kept.index = i;
        kept.row = row;
        std::memcpy(kept.date, dateText, sizeof kept.date);
        std::memcpy(kept.time, timeText, sizeof kept.time);
        for (int k = 0; k < kMaxValues; ++k) {
            if (!place.series[k]) continue;
            double v = values[k];
            if (thousandths && place.series[k] == 5) v /= 1000.0;
            if (double *slot = rs.at(place.series[k], i)) *slot = v;
        }
        rs.RecordCount = std::max(rs.RecordCount, i + 1);

        lastRow = row;
        if (++rowsRead % kDataFileProgressRows == 0) showProgress(lastRow);
    }
    if (rowsRead % kDataFileProgressRows != 0) showProgress(lastRow);

    DataFileNotes dates;
    dates.order = firstOrder;
    dates.rowsNotRead = rowsNotRead;
    int result = DataFileOk;
    long long firstBadRow = 0;
    for (const RowDate &r : rowDates) {
        uint32_t code = 0;
        if (dateTimeCheckInOrder(r.date, r.time, dates.order, code) != ClockOk) {
            firstBadRow = r.row;
            break;
        }
    }
    if (firstBadRow != 0) result = resolveDates(rs, rowDates, firstBadRow, dates);
    rowDates = {};
    dates.missingRows = fillGaps(rs, filled, place);
    rs.ValueCount = rs.RecordCount * measuredPerRecord;
    if (datesOut) {
        dates.titles = std::move(datesOut->titles);
        *datesOut = std::move(dates);
    }

    logger.SampleInterval =
        rs.RecordCount >= 2 ? static_cast<int32_t>(rs.TimeCodes[1] - rs.TimeCodes[0]) : 0;
    domainEvents().redrawRecords();
    domainEvents().showMessage(Txt("MSG4"));
    const std::string text = std::string("File name: ") + (name ? name : "");
    domainEvents().showScheduleText(text.c_str());
    logger.AnnouncedPoints = logger.LoggedPoints = rs.ValueCount;
    logger.StartTimeCode = rs.RecordCount > 0 ? rs.TimeCodes[0] : 0;
    set.resetRange();
    return result;
}

namespace {

// The first `count` lines of a text, whole (without their line ends).
std::vector<std::string> firstLinesOf(std::string_view text, int count) {
    std::vector<std::string> lines;
    // Lines longer than this are no line of a data file's head.
    constexpr std::size_t kLongest = 4096;
    std::size_t pos = 0;
    while (static_cast<int>(lines.size()) < count && pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(pos, std::min(end - pos, kLongest)));
        if (!line.empty() && line.back() == '\r' && end - pos <= kLongest) line.pop_back();
        lines.push_back(std::move(line));
        pos = end + 1;
    }
    return lines;
}

// The first `count` lines of a file (none when it cannot be read).
std::vector<std::string> firstLines(const char *path, int count) {
    if (!path || !*path) return {};
    std::FILE *file = std::fopen(path, "rb");
    if (!file) return {};
    std::string head;
    char buf[4096];
    std::size_t n = 0;
    // Enough for the head's lines; more is never looked at.
    while (head.size() < 64 * 1024 && (n = std::fread(buf, 1, sizeof buf, file)) > 0)
        head.append(buf, n);
    std::fclose(file);
    return firstLinesOf(head, count);
}

DataFileIdentity identityOf(const std::vector<std::string> &lines) {
    DataFileIdentity identity;
    bool identifierFound = false;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::string &line = lines[k];
        if (const std::size_t at = line.find("ID1="); at != std::string::npos && !identifierFound) {
            std::size_t b = at + 4;
            std::size_t e = line.size();
            while (b < e && line[b] == ' ') ++b;
            while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\t')) --e;
            identity.identifier = line.substr(b, e - b);
            identifierFound = true;
        }
        if (const std::size_t at = line.find("Unit="); at != std::string::npos && !identity.unit) {
            std::size_t i = at + 5;
            while (i < line.size() && (line[i] == ' ' || line[i] == ',')) ++i;
            if (line.compare(i, 8, "Imperial") == 0) identity.unit = 'I';
            if (line.compare(i, 6, "Metric") == 0) identity.unit = 'M';
        }
    }
    return identity;
}

std::vector<std::string> titlesOf(const std::vector<std::string> &lines) {
    std::vector<std::string> titles;
    if (lines.empty()) return titles;
    std::string head = lines[0];
    if (head.compare(0, 3, "\xEF\xBB\xBF") == 0) head.erase(0, 3);
    int field = 0;
    std::size_t start = 0;
    while (start <= head.size()) {
        std::size_t comma = head.find(',', start);
        if (comma == std::string::npos) comma = head.size();
        std::size_t b = start, e = comma;
        while (b < e && (head[b] == ' ' || head[b] == '\t')) ++b;
        while (e > b && (head[e - 1] == ' ' || head[e - 1] == '\t')) --e;
        // Fields 1 to 3: the model, "Date" and "Time".
        if (field++ >= 3 && e > b) titles.emplace_back(head, b, e - b);
        start = comma + 1;
    }
    return titles;
}

}  // namespace

const char *fileKindName(unsigned mode) {
    switch (mode & S_IFMT) {
        case S_IFDIR:
            return "a directory";
        case S_IFCHR:
            return "a character device";
        case S_IFBLK:
            return "a block device";
        case S_IFIFO:
            return "a FIFO";
        case S_IFSOCK:
            return "a socket";
        case S_IFLNK:
            return "a symbolic link";
        default:
            return "no regular file";
    }
}

int readDataFile(RecordSet &set, const char *path, DataFileNotes *notes, int dateOrder) {
    if (!path || !*path) return DataFileCannotOpen;
    // Opened once, without waiting (a FIFO or a terminal would block the open or the reads), and
    // read only when it is a regular file of a size a data file can have.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return DataFileCannotOpen;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return DataFileCannotOpen;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (notes) notes->kind = fileKindName(st.st_mode);
        return DataFileNotRegular;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(std::min<long long>(st.st_size, kDataFileMaxBytes)));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            errno = e;
            return DataFileCannotOpen;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
        if (static_cast<long long>(bytes.size()) > kDataFileMaxBytes) {
            ::close(fd);
            return DataFileTooLarge;
        }
    }
    ::close(fd);
    const std::vector<std::string> head = firstLinesOf(bytes, 6);
    const DataFileIdentity identity = identityOf(head);
    if (notes) notes->titles = titlesOf(head);
    if (bytes.empty()) return DataFileNotDataFile;
    std::FILE *file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!file) return DataFileCannotOpen;
    const int result = readDataFileStream(set, file, path, &identity, notes, dateOrder);
    std::fclose(file);
    return result;
}

DataFileIdentity dataFileIdentity(const char *path) { return identityOf(firstLines(path, 6)); }

std::vector<std::string> dataFileTitles(const char *path) { return titlesOf(firstLines(path, 1)); }
