/*
 * Turns the two cursors of the main graph into text. updateCursorLocation converts cursor 1 to a
 * record index, keeps it in AppState.CursorIndex and writes that record to the main window, then
 * has cursor 2's label built relative to it and refreshes the data table. Series are numbered from
 * 1, while their readout formats in the record view sit at k - 1.
 */
#include "ui/CursorReadout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Vrx.h"
#include "devices/RecordView.h"
#include "locale/Catalogue.h"
#include "measure/Statistics.h"
#include "platform/Ui.h"
#include "time/Clock.h"
#include "ui/DataTable.h"
#include "ui/GraphAccess.h"
#include "ui/panels/Panels.h"

namespace {

// The record under cursor 1 of the main graph: its X truncated toward zero.
int cursorRecord() {
    double x = 0.0;
    double y = 0.0;
    if (GetGraphCursor(AppState.MainWindow, MAINWINDOW_MAINGRAPH, 1, x, y) != 0) return 0;
    if (!std::isfinite(x)) return 0;
    // The bounds are tested before the cast, since converting a double outside int's range is
    // undefined. 12.9 gives 12, -0.5 gives 0 and -3 gives -1; the caller clamps the result to the
    // records it has.
    if (x >= kMaxRecords) return kMaxRecords;
    if (x <= -1.0) return -1;
    return static_cast<int>(x);
}

// The format of series k (1 .. 6) for a value of the current model.
const char *formatOf(const RecordView &view, int k, double value) {
    const char *format = view.cursor[k - 1].format;
    // Large values lose their decimals: 1234.6 reads 1235, while 999.9 keeps the model's format.
    // This test comes before the air velocity one, so it wins for series 3.
    if (view.cursorWholeForLargeValues && k <= 3 && (value >= 1000.0 || value <= -100.0))
        return k <= 2 ? "%04.0f" : "%03.0f";
    // Bits 0x3F00 select the air velocity unit; 0x1000 is shown without decimals, as
    // updateTableTitle does for column 6 of the table.
    if (k == 3 && modelProfile(windowRecords().logger.DeviceType).airVelocity &&
        (windowRecords().logger.DataSelection & 0x3F00) == 0x1000)
        return "%0.0f";
    return format;
}

bool shown(const CursorField &field) {
    switch (field.gate) {
        case CursorField::Channel:
            return (windowRecords().logger.ChannelMask & field.bit) != 0;
        case CursorField::Selection:
            return (windowRecords().logger.DataSelection & field.bit) != 0;
        case CursorField::Always:
            return true;
        case CursorField::Hidden:
            return false;
    }
    return false;
}

// A value of series k in its readout format; "---" for a gap.
std::string valueText(const RecordView &view, int k, double value) {
    if (isStatisticsGap(value)) return "---";
    // The range test on k comes first because the lookup uses k - 1. A series outside 1 to 6, or
    // one with an empty format, gets two decimals.
    const char *format =
        k >= 1 && k <= 6 && view.cursor[k - 1].format[0] ? formatOf(view, k, value) : "%.2f";
    char text[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The formats come from the constant record view table.
    std::snprintf(text, sizeof text, format, value);
#pragma GCC diagnostic pop
    return text;
}

// Seconds as "[-][d ]hh:mm:ss".
std::string durationText(long long seconds) {
    // The sign is split off first so that the divisions work on a non-negative number. The day
    // part appears from 86400 seconds on: 90061 gives "+1 01:01:01", 3725 gives "+01:02:05" and
    // -60 gives "-00:01:00".
    const char *sign = seconds < 0 ? "-" : "+";
    seconds = std::llabs(seconds);
    char text[48];
    if (seconds >= 86400)
        std::snprintf(text, sizeof text, "%s%lld %02lld:%02lld:%02lld", sign, seconds / 86400,
                      seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%s%02lld:%02lld:%02lld", sign, seconds / 3600,
                      seconds / 60 % 60, seconds % 60);
    return text;
}

// Cursor B's readout in the graph: the time from A to B, then per series the difference B - A
// and the minimum, maximum and mean of the records between the cursors (both included).
void updateCursorBReadout(int a, int records) {
    // When records is above 0, a must already lie within them, as updateCursorLocation ensures,
    // because it is used as an index directly. Without records or a readable cursor 2 the label is
    // emptied, so no earlier readout stays.
    const int panel = AppState.MainWindow;
    double bx = 0.0, by = 0.0;
    if (records <= 0 || GetGraphCursor(panel, MAINWINDOW_MAINGRAPH, 2, bx, by) != 0 ||
        !std::isfinite(bx)) {
        SetCtrlAttribute(panel, MAINWINDOW_MAINGRAPH, ATTR_CURSOR2_LABEL, "");
        return;
    }
    const int b = std::clamp(static_cast<int>(bx), 0, records - 1);
    const RecordStoreT &rs = windowRecords().RecordStore;
    const long long dt =
        static_cast<long long>(rs.TimeCodes[b]) - static_cast<long long>(rs.TimeCodes[a]);
    std::string text = std::string(Txt("STAT19")) + ": " + durationText(dt) + "  (" +
                       std::to_string(std::abs(b - a) + 1) + " " + Txt("STAT20") + ")";

    const RecordView &view = recordView(windowRecords().logger.DeviceType);
    const bool thousandths = modelProfile(windowRecords().logger.DeviceType).series5Thousandths;
    std::vector<StatisticsColumn> columns = statisticsColumns(windowRecords());
    // The end passed is one past the later cursor: with A at 10 and B at 14 the range is 10 to 15,
    // five records, matching the count in the first line. min and max let B lie before A.
    computeStatistics(windowRecords(), columns, std::min(a, b), std::max(a, b) + 1,
                      GeneralSettings.ActivationEnergy);
    for (const StatisticsColumn &c : columns) {
        // A series too short to have a value at the later cursor gets no line, and the store is
        // not indexed past its capacity.
        if (std::max(a, b) >= RecordStoreT::capacity(c.series)) continue;
        const double scale = thousandths && c.series == 5 ? 1000.0 : 1.0;
        const double va = rs.series(c.series)[a], vb = rs.series(c.series)[b];
        const double diff =
            isStatisticsGap(va) || isStatisticsGap(vb) ? kNoValue : (vb - va) * scale;
        const SeriesStatistics &s = c.stats;
        text += "\n" + c.title + ": Δ " +
                (isStatisticsGap(diff) ? "---" : valueText(view, c.series, diff));
        if (s.count > 0) {
            text += "  " + std::string(Txt("STAT7")) + " " + valueText(view, c.series, s.min);
            text += "  " + std::string(Txt("STAT8")) + " " + valueText(view, c.series, s.max);
            text += "  " + std::string(Txt("STAT9")) + " " + valueText(view, c.series, s.mean);
        }
        if (!c.unit.empty()) text += " " + c.unit;
    }
    SetCtrlAttribute(panel, MAINWINDOW_MAINGRAPH, ATTR_CURSOR2_LABEL, text);
}

}  // namespace

void clrCursorLocation() {
    for (int k = 1; k <= 6; ++k) SetCtrlVal(AppState.MainWindow, MAINWINDOW_CHANNELVALUE[k], " ");
}

void updateCursorLocation() {
    if (windowLink().LinkFlags & RealTimeActive) return;
    const int panel = AppState.MainWindow;
    if (panel <= 0) return;
    const RecordStoreT &rs = windowRecords().RecordStore;
    const int records = rs.placed() ? std::min(rs.RecordCount, kMaxRecords) : 0;
    // With no records the index keeps this raw value, which can be -1 or kMaxRecords;
    // updateCursorBReadout then returns before using it.
    AppState.CursorIndex = cursorRecord();
    if (records > 0) {
        // A cursor left beyond the records (a page end after monitoring) reads the last one.
        const int i = std::clamp(AppState.CursorIndex, 0, records - 1);
        AppState.CursorIndex = i;
        char date[kDateTextCap];
        char time[kTimeTextCap];
        cRtc2Rtc(rs.TimeCodes[i], date, time);
        SetCtrlVal(panel, MAINWINDOW_READINGDATE, date);
        SetCtrlVal(panel, MAINWINDOW_READINGTIME, time);

        const RecordView &view = recordView(windowRecords().logger.DeviceType);
        const bool thousandths = modelProfile(windowRecords().logger.DeviceType).series5Thousandths;
        for (int k = 1; k <= 6; ++k) {
            if (!shown(view.cursor[k - 1]) || i >= RecordStoreT::capacity(k)) continue;
            double value = rs.series(k)[i];
            // Models with series5Thousandths store this series divided by 1000: a stored 0.85 is
            // shown as 850.
            if (k == 5 && thousandths) value *= 1000.0;
            char text[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            // The formats come from the constant record view table.
            std::snprintf(text, sizeof text, formatOf(view, k, value), value);
#pragma GCC diagnostic pop
            SetCtrlVal(panel, MAINWINDOW_CHANNELVALUE[k], text);
        }
        speakCursorRecord(i, records);
    }
    updateCursorBReadout(AppState.CursorIndex, records);
    updateTableEntry();
}
