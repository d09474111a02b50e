// Data files: a record set saved as comma-separated text, one layout per model, and read back
// into a record set.
//
// A file holds a first line naming the model and the columns, then one row per record:
// row number, date, time, the model's values and the selected derived quantities, each value
// followed by a comma. Rows 1 to 5 end with an information text (today's date, identifier,
// sample interval, number of rows, unit system). Lines end in CR LF; numbers always use a
// decimal point.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "devices/FileLayout.h"
#include "files/SafeWrite.h"
#include "measure/RecordSet.h"

// Result codes of the file functions (0 is success).
enum DataFileResult : int {
    DataFileOk = 0,
    DataFileCannotOpen = -1,   // the file (or its temporary companion) could not be opened
    DataFileWriteError = -2,   // writing, flushing, syncing or replacing failed
    DataFileNotDataFile = -3,  // the first line names no model of ours
    // The records were read, but some date or time fits no date order (or the dates fit more
    // than one other order than the settings'): their times are not to be trusted.
    DataFileBadDates = -4,
    DataFileNotRegular = -5,  // a directory, device, FIFO or socket: no file to read
    DataFileTooLarge = -6,    // larger than any data file (kDataFileMaxBytes)
};
// No data file comes near this size (32,400 rows of at most a few hundred bytes); a larger
// input is refused unread.
inline constexpr long long kDataFileMaxBytes = 64ll * 1024 * 1024;

// ---- The per-model layout ------------------------------------------------------------------

// The layout of a DeviceType: its profile's (outside 1 .. kModelCount, DeviceType 2's).
const DataFileLayout &dataFileLayout(int deviceType);
// True when the layout's first line carries the selection mask ("#%x %x").
bool dataFileHeaderHasMask(const DataFileLayout &layout);

// ---- Writing -------------------------------------------------------------------------------

// The writer and the reader show "<Save|Open>: <row> records." on the message line after
// every kDataFileProgressRows rows and after the last one. The event loop does not run while a
// file is written or read (the record store must not change meanwhile), so the line is painted
// only once the command ends; updating it for every row would cost more than the file itself.
inline constexpr int kDataFileProgressRows = 512;

// Writes the record set (first line and rows) in the layout of its model to `file`, showing the
// progress on the message line. Reads the records, their identity (model, selection, unit,
// identifier, sample interval), the chosen range and the catalogue; changes nothing but the file
// and the message line. Returns DataFileOk, or DataFileWriteError when the stream reported an
// error.
int temp_SaveFile(const RecordSet &set, std::FILE *file);

// Saves the record set to `path` without ever leaving a half-written file: writes a temporary
// file in the target's folder, flushes and syncs it, and renames it over the target. On any
// failure the temporary file is removed and an existing target stays as it was. Returns a
// DataFileResult.
int saveDataFile(const RecordSet &set, const char *path);

// The channel values of record `record` as a data file row of the set's model writes them
// ("21.5,55.6": the row's value columns without the record number, date and time); "" for a
// record outside the record set.
std::string dataFileRecordValues(const RecordSet &set, int record);

// The records a data file of the set holds: first .. end - 1 (the chosen range where the model's
// files keep to it, within the records every written series holds).
void dataFileRows(const RecordSet &set, int &first, int &end);

// Each record a data file of the set holds, in file order, with its values as the row writes
// them (the model's values, then the selected derived quantities; decimal points, no blanks, a
// comma between two values): "21.5,55.6".
using DataFileRowVisitor = std::function<void(int record, std::string_view values)>;
void forEachDataFileRow(const RecordSet &set, const DataFileRowVisitor &visit);

// One value column of a data file: the series it holds, its title on the first line, the
// series' language-independent key (devices/SeriesKey.h), and how its values are written:
// value × scale with `decimals` digits after the point.
struct DataFileColumn {
    int series = 0;
    std::string title;
    std::string key;
    int decimals = -1;
    double scale = 1.0;
    // A value of the series as the column shows it, in the series' own scale
    // (measure/ShownValue.h).
    double shown(double value) const;
};
// The value columns a data file of the set's model and selection holds, in file order: the
// model's values (series 1, 2, …), then the selected derived quantities.
std::vector<DataFileColumn> dataFileColumns(const RecordSet &set);

// The "Date" information text is today's date (dateStr); tests pin it with a source of their
// own. Null restores today's date.
using DataFileDateSource = const char *(*)();
void setDataFileDateSource(DataFileDateSource source);

// ---- Reading -------------------------------------------------------------------------------

// Characters of a line the reader looks at; the rest of a longer line is skipped.
inline constexpr int kDataFileLineChars = 78;

// Model and selection mask from a first line of `length` bytes. The mask is taken only from
// the mask forms (the model digits followed by anything but a comma); the other forms give 0.
// Returns false when the first field does not begin with '#' followed by the number of a
// model (1 .. 38).
bool parseDataFileHeader(const char *line, std::size_t length, int &deviceType, int &mask);

// Records per series a file of this model and selection can place: 16,200 when the reader fills
// any of series 3 to 6, else 32,400.
int dataFileRecordCapacity(const LoggerInfo &logger);

// Reads a data file from `file` into a record set (the file's first line is read first; `name`
// is shown as the file name). When the first line is not a data file's, returns
// DataFileNotDataFile and leaves the set as it was. Otherwise replaces the records and their
// model, channel mask and selection by the file's and returns DataFileOk. Rows whose row number
// lies outside the capacity are skipped.
// `identity` (when given) is what the file's information texts name; the records take it as
// theirs (no identifier when none is given).
struct DataFileIdentity {
    std::string identifier;
    char unit = 0;  // 'M', 'I'; 0: the set's unit stays
};
// How the dates of the rows were read. They are read in the settings' Date Format when every
// row passes the date check in it; otherwise in the one other order that reads every row (a
// file from a PC with another Date Format; when two do, the one whose times never go back).
// When no order reads every row (or two still do), the rows keep the settings' order, a row
// that fails keeps time 0, and the reader returns DataFileBadDates.
// Besides the dates: rows that filled no record (beyond the memory, or row numbers below 1),
// positions below the highest row that no row filled (gaps: no-value records), and the column
// titles of the first line (dataFileTitles).
struct DataFileNotes {
    long long rowsNotRead = 0;
    int missingRows = 0;
    std::vector<std::string> titles;
    std::string kind;          // DataFileNotRegular: what the path is ("a directory", ...)
    int order = -1;            // the DateOrderCode the dates were read in
    bool otherOrder = false;   // not the settings' order
    bool ambiguous = false;    // DataFileBadDates: two other orders read every row ...
    std::vector<int> fitting;  // ... these (DateOrderCodes)
    // DataFileBadDates: the first row (its number) no order reads (when every row fits some
    // order, or two orders fit: the first the settings' order does not read) ...
    long long firstBadRow = 0;
    std::string firstBadText;  // ... and its date and time texts ("" when two orders fit)
};
// The Date Format name of a DateOrderCode ("Y-M-D", "M-D-Y", "D-M-Y").
const char *dateOrderName(int order);
// `dateOrder` (a DateOrderCode) is the order the dates are read in first in place of the
// settings' Date Format (-1: the settings').
int readDataFileStream(RecordSet &set, std::FILE *file, const char *name,
                       const DataFileIdentity *identity = nullptr, DataFileNotes *dates = nullptr,
                       int dateOrder = -1);
// Opens `path` once and reads it: DataFileCannotOpen when it cannot be opened (errno says why),
// DataFileNotRegular when it is no regular file, DataFileTooLarge beyond kDataFileMaxBytes (the
// record set is untouched in these cases). The identity of the records also takes the
// identifier and the unit system the file's information texts name.
int readDataFile(RecordSet &set, const char *path, DataFileNotes *dates = nullptr,
                 int dateOrder = -1);
// What a file's mode makes it, for messages: "a directory", "a FIFO", "a character device", ...
const char *fileKindName(unsigned mode);

// Whose records a data file holds, from the information texts of rows 1 .. 5: the identifier
// "ID1=" names ("" when none) and the unit system "Unit=" names ('I' imperial, 'M' metric, 0 when
// there is none or the file cannot be read).
DataFileIdentity dataFileIdentity(const char *path);
// The column titles of the file's first line after the model, date and time fields, blanks
// around them removed, empty ones left out (none when the file cannot be read).
std::vector<std::string> dataFileTitles(const char *path);
