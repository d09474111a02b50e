// Status display: the logger's identifier and the summary of its logging schedule.
#include "ui/Status.h"

#include <cstdarg>
#include <cstdio>

#include "core/Vrx.h"
#include "devices/meter.h"
#include "locale/Local.h"
#include "platform/Ui.h"
#include "ui/Charts.h"
#include "ui/DataTable.h"
#include "ui/Monitor.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

// Appends formatted text at *used, never past cap - 1; the text stays terminated.
__attribute__((format(printf, 4, 5))) void append(char *buf, int cap, int &used, const char *format,
                                                  ...) {
    // Once used reaches cap - 1 only the terminator's place is left, so later pieces are dropped
    // without an error.
    if (used >= cap - 1) return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf + used, static_cast<std::size_t>(cap - used), format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, not what fitted. With cap 10 and
    // used 7 there are 3 bytes left: n = 2 moves used to 9, and n = 5 is held at 9 too, where the
    // terminator stands. A negative n leaves used alone.
    if (n > 0) used = n < cap - used ? used + n : cap - 1;
}

// A null name is replaced here because the result goes straight to "%s".
const char *channelName(int k) {
    return windowLink().info().ChannelName[k] ? windowLink().info().ChannelName[k] : kNoChannelName;
}

}  // namespace

// Bit k of the selection lists channel k. With bits 0 and 1 set and the names A and B the result
// is "(A B ) ": each name brings its own blank.
void buildChannelList(char *buf, int cap) {
    if (!buf || cap <= 0) return;
    buf[0] = '\0';
    const ModelProfile &profile = modelProfile(windowLink().info().DeviceType);
    const int sel = windowLink().info().DataSelection;
    int used = 0;
    // The fixed text already holds both brackets and the closing blank, so the common ending must
    // not be added.
    if (profile.scheduleChannels == 0) {
        append(buf, cap, used, "%s", "(,,,) ");
        return;
    }
    append(buf, cap, used, "%s", "(");
    if (profile.airVelocity) {
        if (sel & 0x01) append(buf, cap, used, "%s ", channelName(0));
        if (sel & 0x02) append(buf, cap, used, "%s ", channelName(1));
        if (sel & 0x04) {
            // No blank after this name: a qualifier, when there is one, follows it directly, as in
            // "name(q)".
            append(buf, cap, used, "%s", channelName(2));
            if (const char *q = airVelocityQualifier(sel)) append(buf, cap, used, "(%s)", q);
        }
    } else {
        for (int k = 0; k < profile.scheduleChannels; ++k)
            if (sel & (1 << k)) append(buf, cap, used, "%s ", channelName(k));
    }
    append(buf, cap, used, "%s", ") ");
}

void updateId() {
    char line[64];
    std::snprintf(line, sizeof line, "ID1=%s", windowLink().info().LoggerIdentifier);
    SetCtrlVal(AppState.MainWindow, MAINWINDOW_IDENTIFIERTEXT, line);
    sendUserMessage(Txt("MSG1"));
}

void updateDeviceName() { updatePanelMonitor(); }

void updateSchedule() {
    updateUnit(windowLink().info().LoggerUnit);
    xLabelString();
    updatePanelMonitor();

    char channels[kChannelListCap];
    buildChannelList(channels, sizeof channels);
    // The 128 bytes beyond the list are for the two numbers and the two catalogue texts; anything
    // longer is cut by snprintf.
    char schedule[kChannelListCap + 128];
    std::snprintf(schedule, sizeof schedule, "%d %s %s, %s = %d sec.",
                  windowLink().info().AnnouncedPoints, Txt("Points"), channels, Txt("Rate"),
                  windowLink().info().SampleInterval);

    SetCtrlVal(AppState.MainWindow, MAINWINDOW_SCHEDULETEXT, schedule);
    sendUserMessage(channels);
}
