#include "ui/CursorReadout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Vrx.h"
#include "devices/RecordView.h"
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
    if (x >= kMaxRecords) return kMaxRecords;
    if (x <= -1.0) return -1;
    return static_cast<int>(x);
}

// The format of series k (1 .. 6) for a value of the current model.
const char *formatOf(const RecordView &view, int k, double value) {
    const char *format = view.cursor[k - 1].format;
    if (view.cursorWholeForLargeValues && k <= 3 && (value >= 1000.0 || value <= -100.0))
        return k <= 2 ? "%04.0f" : "%03.0f";
    if (k == 3 && modelProfile(AppState.DeviceType).airVelocity &&
        (AppState.DataSelection & 0x3F00) == 0x1000)
        return "%0.0f";
    return format;
}

bool shown(const CursorField &field) {
    switch (field.gate) {
        case CursorField::Channel:
            return (AppState.ChannelMask & field.bit) != 0;
        case CursorField::Selection:
            return (AppState.DataSelection & field.bit) != 0;
        case CursorField::Always:
            return true;
        case CursorField::Hidden:
            return false;
    }
    return false;
}

}  // namespace

void clrCursorLocation() {
    for (int k = 1; k <= 6; ++k) SetCtrlVal(AppState.MainWindow, MAINWINDOW_CHANNELVALUE[k], " ");
}

void updateCursorLocation() {
    if (AppState.LinkFlags & RealTimeActive) return;
    const int panel = AppState.MainWindow;
    if (panel <= 0) return;
    const RecordStoreT &rs = AppState.RecordStore;
    const int records = rs.placed() ? std::min(rs.RecordCount, kMaxRecords) : 0;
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

        const RecordView &view = recordView(AppState.DeviceType);
        const bool thousandths = modelProfile(AppState.DeviceType).series5Thousandths;
        for (int k = 1; k <= 6; ++k) {
            if (!shown(view.cursor[k - 1]) || i >= RecordStoreT::capacity(k)) continue;
            double value = rs.series(k)[i];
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
    updateTableEntry();
}
