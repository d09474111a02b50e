/*
 * Fills the record table, one row per record, with number, date and time in columns 1 to 3 and
 * values from column 4 on. updateTableTitle takes headings, number formats and the count of
 * visible columns from the model's record view; updateTableEntry converts the record store into
 * static row buffers and copies them to the control column by column. Both depend on the logger's
 * selection and masks, so a change there needs both calls to keep headings and values together.
 * tableDateText and tableTimeText read the same buffers and so show the last refresh.
 */
#include "ui/DataTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/Vrx.h"
#include "devices/RecordView.h"
#include "devices/meter.h"
#include "locale/Catalogue.h"
#include "platform/Ui.h"
#include "time/Clock.h"
#include "ui/PrintCommands.h"
#include "ui/panels/Panels.h"

namespace {

constexpr int kTable = TABLEWINDOW_DATATABLE;
constexpr int kFirstValueColumn = 4;
constexpr int kLastValueColumn = TABLEWINDOW_COLUMNS;
constexpr int kValueBuffers = 6;
constexpr std::size_t kTextSlot = 12;  // date and time texts, terminator included
constexpr float kEmpty = std::numeric_limits<float>::quiet_NaN();

// The row buffers: one entry per record, allocated once for the largest record set, so a
// refresh allocates nothing. The date and time texts stay valid for the cut dialog.
struct RowBuffers {
    int number[kMaxRecords];
    char date[kMaxRecords][kTextSlot];
    char time[kMaxRecords][kTextSlot];
    float value[kValueBuffers][kMaxRecords];
    float empty[kMaxRecords];
    int rows = 0;  // records of the last refresh
};

// Built on first use and kept for the rest of the run. The initialiser runs once, so the empty
// column is filled with NaN a single time and only read afterwards.
RowBuffers &buffers() {
    static auto *b = [] {
        auto *fresh = new RowBuffers();
        for (float &v : fresh->empty) v = kEmpty;
        return fresh;
    }();
    return *b;
}

int gTablePointer = 3;  // value buffer of the next packed derived quantity
// The column count last applied; updateTableTitle falls back on it when a channel mask has no
// count of its own.
int gVisibleColumns = kLastValueColumn;

int panel() { return AppState.TableWindow; }

void setTitle(int column, const char *text) {
    SetTableColumnAttribute(panel(), kTable, column, ATTR_COLUMN_LABEL, text ? text : "");
}

// A negative argument leaves that attribute of the column as it is.
void setFormat(int column, int precision, int zeroPadding) {
    if (precision >= 0)
        SetTableColumnAttribute(panel(), kTable, column, ATTR_COLUMN_PRECISION, precision);
    if (zeroPadding >= 0)
        SetTableColumnAttribute(panel(), kTable, column, ATTR_COLUMN_ZERO_PADDING, zeroPadding);
}

const char *channelName(int k) {  // k = 0 .. 4
    return windowRecords().logger.ChannelName[k] ? windowRecords().logger.ChannelName[k] : "";
}

// The air velocity unit of channel 3 (DataSelection bits 0x3F00): its catalogue key, or null.
const char *airVelocityUnitKey(int selection) {
    // Exactly one unit bit must be set: 0x0300 matches no case and yields null, and
    // updateTableTitle then adds no unit to the heading.
    switch (selection & 0x3F00) {
        case 0x0100:
            return "Feature-6";
        case 0x0200:
            return "Feature-7";
        case 0x0400:
            return "Feature-8";
        case 0x0800:
            return "Feature-9";
        case 0x1000:
            return "Feature-10";
        case 0x2000:
            return "Feature-11";
        default:
            return nullptr;
    }
}

// Only masks without holes have a count: 0x07 gives 6, the three fixed columns plus three
// channels. A mask such as 0x05 keeps the current count.
int columnsByMask(int mask, int current) {
    switch (mask) {
        case 0x01:
            return 4;
        case 0x03:
            return 5;
        case 0x07:
            return 6;
        case 0x0F:
            return 7;
        case 0x1F:
            return 8;
        default:
            return current;
    }
}

// The columns a selection fills for the models with series 4 in column 7: the last of them.
int columnsBySelection(int selection) {
    // Later tests override earlier ones, so the highest of these bits decides: 0x05 gives 6, and
    // column 5 is counted in although its bit is clear.
    int columns = 3;
    if (selection & 0x01) columns = 4;
    if (selection & 0x02) columns = 5;
    if (selection & 0x04) columns = 6;
    if (selection & 0x10) columns = 7;
    return columns;
}

void titleDerived(int firstColumn) {
    for (int i = 0; i < windowRecords().logger.FeatureCount && i < 4; ++i)
        if (firstColumn + i <= kLastValueColumn)
            setTitle(firstColumn + i, windowRecords().logger.FeatureName[i]);
}

// Copies series `k` of the record store into value buffer k for `rows` records; records
// beyond the series' capacity are empty. Series 5 of the models that store it / 1000 is shown
// as the value itself.
void fillBuffer(RowBuffers &b, int k, int rows) {
    const RecordStoreT &rs = windowRecords().RecordStore;
    const double *series = rs.series(k);
    float *out = b.value[k - 1];
    // With 100 rows and a capacity of 60, entries 0 to 59 are copied and 60 to 99 become NaN; a
    // null series makes them all NaN. k must be 1 to 6, since it also picks the buffer.
    const int stored = series ? std::min(rows, RecordStoreT::capacity(k)) : 0;
    const double scale =
        k == 5 && modelProfile(windowRecords().logger.DeviceType).series5Thousandths ? 1000.0 : 1.0;
    for (int i = 0; i < stored; ++i) out[i] = static_cast<float>(series[i] * scale);
    for (int i = stored; i < rows; ++i) out[i] = kEmpty;
}

}  // namespace

void updateUnit(char unit) {
    const char *headings[3];
    unitHeadings(windowRecords().logger.DeviceType, unit, headings);
    // A null heading leaves that column's title alone.
    for (int k = 0; k < 3; ++k)
        if (headings[k])
            SetTableColumnAttribute(AppState.TableWindow, TABLEWINDOW_DATATABLE, 4 + k,
                                    ATTR_COLUMN_LABEL, headings[k]);
}

int getNextTablePointer(int next) {
    // Zero restarts at the buffer after the last logged channel, so mask 0x03 gives 3; a mask not
    // listed keeps the pointer where the previous call left it. Any other argument steps on by one
    // and stops at 6, the last buffer.
    if (next == 0) {
        switch (windowRecords().logger.ChannelMask) {
            case 0x01:
                gTablePointer = 2;
                break;
            case 0x03:
                gTablePointer = 3;
                break;
            case 0x07:
                gTablePointer = 4;
                break;
            default:
                break;
        }
    } else if (gTablePointer < kValueBuffers) {
        ++gTablePointer;
    }
    return gTablePointer;
}

void updateTableTitle() {
    if (panel() <= 0) return;
    getFeatureNames(
        windowRecords().logger);  // the derived quantities of the selection as it is now
    const RecordView &view = recordView(windowRecords().logger.DeviceType);
    const int mask = windowRecords().logger.ChannelMask;
    const int selection = windowRecords().logger.DataSelection;
    int columns = gVisibleColumns;
    // Each kind sets the column count and its own headings. For derived quantities the count is
    // the columns before them plus FeatureCount: starting from six, two quantities give 5 + 2 = 7
    // and occupy columns 6 and 7.
    switch (view.titles) {
        case RecordView::FourColumns:
            columns = 4;
            break;
        case RecordView::DerivedFromSix:
            columns = 5 + windowRecords().logger.FeatureCount;
            titleDerived(6);
            break;
        case RecordView::DerivedFromSeven:
            columns = 6 + windowRecords().logger.FeatureCount;
            titleDerived(7);
            break;
        case RecordView::BySelection:
            columns = columnsBySelection(selection);
            if (mask & 0x01) setTitle(4, channelName(0));
            if (mask & 0x02) setTitle(5, channelName(1));
            if (mask & 0x04) {
                setTitle(6, Txt("Sensor-11-M"));
                setFormat(6, 2, 4);
            }
            if (selection & 0x10) {
                setTitle(7, Txt("Feature-12"));
                setFormat(7, 2, 4);
            }
            break;
        case RecordView::ChannelsByMask: {
            columns = columnsByMask(mask, columns);
            for (int k = 0; k < 5; ++k)
                if (mask & (1 << k)) setTitle(kFirstValueColumn + k, channelName(k));
            const bool airVelocity = modelProfile(windowRecords().logger.DeviceType).airVelocity;
            if (airVelocity) {
                if (const char *unitKey = airVelocityUnitKey(selection)) {
                    char title[96];
                    std::snprintf(title, sizeof title, "%s(%s)", channelName(2), Txt(unitKey));
                    setTitle(6, title);
                }
            }
            for (const RecordView::ColumnFormat &f : view.formats) {
                if (f.column == 0) break;
                setFormat(f.column, f.precision, f.zeroPadding);
            }
            // Set after the model's formats so that it overrides their precision for column 6; -1
            // keeps their zero padding.
            if (airVelocity) setFormat(6, (selection & 0x3F00) == 0x1000 ? 0 : 1, -1);
            break;
        }
    }
    gVisibleColumns = std::clamp(columns, 1, kLastValueColumn);
    // The flag is set on shown and hidden columns alike, so one hidden for an earlier model comes
    // back when needed.
    for (int c = 1; c <= kLastValueColumn; ++c)
        SetTableColumnAttribute(panel(), kTable, c, ATTR_COLUMN_VISIBLE, c <= gVisibleColumns);
}

void updateTableEntry() {
    if (!AppState.TableWindowOpen || panel() <= 0) return;
    RowBuffers &b = buffers();
    const RecordStoreT &rs = windowRecords().RecordStore;
    // An empty record set shows an empty table; its count stays as it is.
    const int n = rs.placed() ? std::clamp(rs.RecordCount, 0, kMaxRecords) : 0;

    int rows = 0;
    // The row count is matched before any cell is written, since the writes below cover rows 1 to
    // n. For 7 records, a table of 10 rows loses rows 8 onward and one of 5 rows gains two at the
    // end.
    GetNumTableRows(panel(), kTable, rows);
    if (rows > n) DeleteTableRows(panel(), kTable, n + 1, -1);
    if (rows < n) InsertTableRows(panel(), kTable, -1, n - rows);
    // Stored before the return for an empty set, so tableDateText and tableTimeText then give
    // empty text.
    b.rows = n;
    if (n == 0) return;

    const RecordView &view = recordView(windowRecords().logger.DeviceType);
    const int selection = windowRecords().logger.DataSelection;
    for (int i = 0; i < n; ++i) {
        b.number[i] = i + 1;
        cRtc2Rtc(rs.TimeCodes[i], b.date[i], kTextSlot, b.time[i], kTextSlot);
    }
    SetTableCellRangeVals(panel(), kTable, 1, 1, b.number, n);
    SetTableCellRangeVals(panel(), kTable, 1, 2, &b.date[0][0], static_cast<int>(kTextSlot), n);
    SetTableCellRangeVals(panel(), kTable, 1, 3, &b.time[0][0], static_cast<int>(kTextSlot), n);

    bool written[kLastValueColumn + 1] = {};
    auto write = [&](int column, int buffer) {
        // The range check lets the derived quantities count past the last column, and the first
        // write to a column wins.
        if (column < kFirstValueColumn || column > kLastValueColumn || written[column]) return;
        fillBuffer(b, buffer, n);
        SetTableCellRangeVals(panel(), kTable, 1, column, b.value[buffer - 1], n);
        written[column] = true;
    };
    // Bit c - 1 of the selection belongs to series c in column c + 3. An unselected channel leaves
    // its column in place, unlike the derived quantities below, which close up.
    for (int c = 1; c <= view.channelColumns; ++c)
        if (selection & (1 << (c - 1))) write(kFirstValueColumn + c - 1, c);
    if (view.series4InColumn7 && (selection & 0x10)) write(7, 4);
    if (view.packedDerived) {
        // The derived quantities follow the model's channels without gaps, each under its
        // title, whether or not channel 3 was logged.
        int column =
            (view.channelColumns >= 3 && (windowRecords().logger.ChannelMask & 0x04)) ? 7 : 6;
        int buffer = getNextTablePointer(0);
        // The buffer moves on for each quantity the model offers, the column only for selected
        // ones. Starting at column 7 and buffer 4 with all four offered, selection bits 0x10 and
        // 0x40 put series 4 in column 7 and series 6 in column 8.
        for (int bit = 0x10; bit <= 0x80; bit <<= 1) {
            if (!(view.packedDerived & bit)) continue;
            if (selection & bit) write(column++, buffer);
            buffer = getNextTablePointer(1);
        }
    }
    // A column this record set does not fill shows nothing of an earlier one.
    for (int c = kFirstValueColumn; c <= kLastValueColumn; ++c)
        if (!written[c]) SetTableCellRangeVals(panel(), kTable, 1, c, b.empty, n);
}

const char *tableDateText(int record) {
    // The pointer leads into the shared row buffers, so the next refresh overwrites the text.
    // Records count from 0, and one outside the last refresh gives an empty string.
    const RowBuffers &b = buffers();
    return record >= 0 && record < b.rows ? b.date[record] : "";
}

const char *tableTimeText(int record) {
    const RowBuffers &b = buffers();
    return record >= 0 && record < b.rows ? b.time[record] : "";
}

namespace {

// The panel is hidden, not discarded, so its handle stays valid and updateTableTitle can still set
// headings. With the flag cleared, updateTableEntry returns at once and the rows stay as they
// were.
void closeTable(int panelHandle) {
    AppState.TableWindowOpen = false;
    HidePanel(panelHandle);
}

}  // namespace

int pTableCallBack(int panelHandle, int event, void *, int eventData1, int) {
    if (event == EVENT_KEYPRESS && eventData1 == VAL_SAVE_IMAGE_KEY) pngSaveFile(panelHandle);
    if (event == EVENT_CLOSE) closeTable(panelHandle);
    return 0;
}

int cTableExitCallBack(int panelHandle, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT) closeTable(panelHandle);
    return 0;
}

int cTableProcessCallBack(int, int, int, void *, int, int) { return 0; }
