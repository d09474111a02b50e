/*
 * Gives the main graph its texts for a screen reader. The description is worked out from the
 * record store, while the cursor value is read back from the main window's displays, so those must
 * already show the record when speakCursorRecord is called. Both take a series and its label from
 * its value display, which keeps the spoken series the same as the visible ones, and both do
 * nothing without a main window.
 */
#include "ui/GraphAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/Vrx.h"
#include "devices/ModelTable.h"
#include "locale/Access.h"
#include "locale/Catalogue.h"
#include "platform/Ui.h"
#include "time/Clock.h"
#include "ui/panels/Panels.h"

namespace {

constexpr int kGraph = MAINWINDOW_MAINGRAPH;

// The English fallback is used when accessText returns null for the number.
std::string text(int n, const char *fallback) {
    const char *t = accessText(n);
    return t ? t : fallback;
}

std::string number(double v) {
    char buf[32];
    // Six significant digits at most: 21.5 stays "21.5" and 1234567 becomes "1.23457e+06".
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

std::string dateTime(uint32_t code) {
    char date[kDateTextCap];
    char time[kTimeTextCap];
    cRtc2Rtc(code, date, time);
    return std::string(date) + " " + time;
}

// A series is shown while its value display is: visible and not dimmed.
bool seriesShown(int panel, int k) {
    // The starting values mean hidden, so a display whose attributes are not filled in is left
    // out.
    int visible = 0;
    int dimmed = 1;
    GetCtrlAttribute(panel, MAINWINDOW_CHANNELVALUE[k], ATTR_VISIBLE, visible);
    GetCtrlAttribute(panel, MAINWINDOW_CHANNELVALUE[k], ATTR_DIMMED, dimmed);
    return visible && !dimmed;
}

std::string labelOf(int panel, int k) {
    std::string label;
    GetCtrlAttribute(panel, MAINWINDOW_CHANNELVALUE[k], ATTR_LABEL_TEXT, label);
    return label;
}

}  // namespace

void describeMainGraph() {
    const int panel = AppState.MainWindow;
    if (panel <= 0) return;
    const RecordStoreT &rs = windowRecords().RecordStore;
    const int n = rs.placed() ? std::min(rs.RecordCount, kMaxRecords) : 0;
    const std::string hint = text(14, "Arrow keys move the cursor by one record.");
    if (n <= 0) {
        SetCtrlAttribute(panel, kGraph, ATTR_ACCESSIBLE_DESCRIPTION,
                         text(12, "No records.") + " " + hint);
        SetCtrlAttribute(panel, kGraph, ATTR_ACCESSIBLE_VALUE, "");
        return;
    }
    std::string d = fillIn(text(10, "%1 records from %2 to %3."),
                           {std::to_string(n), dateTime(rs.TimeCodes[0]),
                            dateTime(rs.TimeCodes[std::min(n, RecordStoreT::capacity(0)) - 1])});
    // For such models series 5 is spoken a thousand times larger than stored: 0.012 becomes 12.
    const bool thousandths = modelProfile(windowRecords().logger.DeviceType).series5Thousandths;
    for (int k = 1; k <= 6; ++k) {
        const int count = std::min(n, rs.recordsIn(k));
        const double *y = rs.series(k);
        if (!y || count <= 0 || !seriesShown(panel, k)) continue;
        double lo = INFINITY;
        double hi = -INFINITY;
        for (int i = 0; i < count; ++i)
            if (std::isfinite(y[i])) {
                lo = std::min(lo, y[i]);
                hi = std::max(hi, y[i]);
            }
        // Still infinity above minus infinity: no finite value was found, so there is no range to
        // tell.
        if (lo > hi) continue;
        const double scale = k == 5 && thousandths ? 1000.0 : 1.0;
        d += " " + fillIn(text(11, "%1 from %2 to %3."),
                          {labelOf(panel, k), number(lo * scale), number(hi * scale)});
    }
    SetCtrlAttribute(panel, kGraph, ATTR_ACCESSIBLE_DESCRIPTION, d + " " + hint);
}

void speakCursorRecord(int i, int records) {
    const int panel = AppState.MainWindow;
    if (panel <= 0) return;
    // i counts from 0 and the spoken number from 1: i = 0 of 50 records is "Record 1 of 50".
    std::string date;
    std::string time;
    GetCtrlVal(panel, MAINWINDOW_READINGDATE, date);
    GetCtrlVal(panel, MAINWINDOW_READINGTIME, time);
    std::string v = fillIn(text(13, "Record %1 of %2, %3 %4"),
                           {std::to_string(i + 1), std::to_string(records), date, time});
    for (int k = 1; k <= 6; ++k) {
        if (!seriesShown(panel, k)) continue;
        std::string value;
        GetCtrlVal(panel, MAINWINDOW_CHANNELVALUE[k], value);
        // Leading blanks of the display are dropped, and a display of nothing but blanks is
        // skipped.
        const auto first = value.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        v += "; " + labelOf(panel, k) + " " + value.substr(first);
    }
    SetCtrlAttribute(panel, kGraph, ATTR_ACCESSIBLE_VALUE, v);
}
