#include "ui/StatisticsDialog.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/Vrx.h"
#include "locale/Catalogue.h"
#include "measure/Limits.h"
#include "measure/Statistics.h"
#include "platform/Ui.h"
#include "time/Clock.h"
#include "ui/Charts.h"
#include "ui/panels/Panels.h"

namespace {

int dialog = 0;  // the open dialog (0: none)

// The column of a series of the window's records (an empty title when it has none).
StatisticsColumn columnOf(int series) {
    for (StatisticsColumn &c : statisticsColumns(windowRecords()))
        if (c.series == series) return std::move(c);
    return {};
}

// The identifier of the logger of the window's records.
std::string_view windowIdentifier() {
    const LoggerInfo &logger = windowRecords().logger;
    return std::string_view(logger.LoggerIdentifier,
                            strnlen(logger.LoggerIdentifier, sizeof logger.LoggerIdentifier));
}

// The limits of the logger of the window's records ([Limits GLOB] over [Limits]).
LoggerLimitSettings windowLimitSettings() {
    return readLoggerLimitSettings(GeneralSettings.SettingsPath, windowIdentifier());
}

std::string number(double v, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string timeOf(int record) {
    char date[kDateTextCap];
    char time[kTimeTextCap];
    cRtc2Rtc(windowRecords().RecordStore.TimeCodes[record], date, time);
    return std::string(date) + " " + time;
}

std::string padded(std::string text, std::size_t width) {
    // Columns line up by characters, not bytes ("°" takes two).
    std::size_t chars = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++chars;
    if (chars < width) text.append(width - chars, ' ');
    return text;
}

// The records the dialog covers: all, or those between the cursors (both included) when asked
// and cursor B is placed.
void range(int &first, int &end) {
    const RecordStoreT &rs = windowRecords().RecordStore;
    first = 0;
    end = rs.placed() ? std::max(0, std::min(rs.RecordCount, kMaxRecords)) : 0;
    int between = 0;
    if (dialog > 0) GetCtrlVal(dialog, STATWINDOW_BETWEENCURSORS, between);
    double a = 0, b = 0, y = 0;
    if (!between || end == 0 ||
        GetGraphCursor(AppState.MainWindow, MAINWINDOW_MAINGRAPH, 1, a, y) != 0 ||
        GetGraphCursor(AppState.MainWindow, MAINWINDOW_MAINGRAPH, 2, b, y) != 0)
        return;
    const int ra = std::clamp(static_cast<int>(a), 0, end - 1);
    const int rb = std::clamp(static_cast<int>(b), 0, end - 1);
    first = std::min(ra, rb);
    end = std::max(ra, rb) + 1;
}

void refresh() {
    if (dialog <= 0) return;
    int first = 0, end = 0;
    range(first, end);
    SetCtrlVal(dialog, STATWINDOW_TEXT, statisticsText(first, end));
}

// The limits of the series the ring shows, into the text boxes, and the section of local.ini
// they are kept in (a logger's own, or every logger's).
void showLimits() {
    int series = 0;
    if (GetCtrlVal(dialog, STATWINDOW_SERIES, series) != 0) return;
    const StatisticsColumn column = columnOf(series);
    const LimitPlace place = column.title.empty() ? LimitPlace{kLimitsSection, {}, {}}
                                                  : limitPlaceOf(GeneralSettings.SettingsPath,
                                                                 windowIdentifier(), column);
    const StatisticsLimits &l = place.limits;
    SetCtrlVal(dialog, STATWINDOW_HIGHLIMIT, l.high ? number(*l.high, 2) : std::string());
    SetCtrlVal(dialog, STATWINDOW_LOWLIMIT, l.low ? number(*l.low, 2) : std::string());
    SetCtrlVal(dialog, STATWINDOW_SECTION, fillIn(Txt("STAT22"), {place.section}));
}

// A limit as typed: a number, or nothing for an empty text. False for anything else.
bool readLimit(int control, std::optional<double> &limit) {
    std::string text;
    GetCtrlVal(dialog, control, text);
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    if (text.empty()) {
        limit.reset();
        return true;
    }
    errno = 0;
    char *stop = nullptr;
    const double v = std::strtod(text.c_str(), &stop);
    if (errno || !stop || *stop || !std::isfinite(v)) return false;
    limit = v;
    return true;
}

}  // namespace

std::string statisticsText(int first, int end) {
    std::vector<StatisticsColumn> columns = statisticsColumns(windowRecords());
    const LoggerLimitSettings limits = windowLimitSettings();
    for (StatisticsColumn &c : columns) c.limits = limitsOf(limits, c);
    computeStatistics(windowRecords(), columns, first, end, GeneralSettings.ActivationEnergy);

    std::string text = std::string(Txt("STAT20")) + ": " + std::to_string(std::max(0, end - first));
    if (end > first) text += "   " + timeOf(first) + " - " + timeOf(end - 1);
    text += "\n\n";
    const std::vector<std::string> heads = {Txt("STAT5"),  Txt("STAT6"),  Txt("STAT7"),
                                            Txt("STAT8"),  Txt("STAT9"),  Txt("STAT10"),
                                            Txt("STAT11"), Txt("STAT12"), Txt("STAT13")};
    std::vector<std::vector<std::string>> rows = {heads};
    for (const StatisticsColumn &c : columns) {
        const SeriesStatistics &s = c.stats;
        const bool any = s.count > 0;
        std::vector<std::string> row;
        row.push_back(c.title + (c.unit.empty() ? "" : " (" + c.unit + ")"));
        row.push_back(std::to_string(s.count));
        row.push_back(any ? number(s.min, 2) : "---");
        row.push_back(any ? number(s.max, 2) : "---");
        row.push_back(any ? number(s.mean, 2) : "---");
        row.push_back(any ? number(s.stddev, 3) : "---");
        row.push_back(s.mkt ? number(*s.mkt, 2) : "");
        row.push_back(s.above ? durationText(*s.above) : "");
        row.push_back(s.below ? durationText(*s.below) : "");
        rows.push_back(row);
    }
    std::vector<std::size_t> width(heads.size(), 0);
    for (const auto &row : rows)
        for (std::size_t k = 0; k < row.size(); ++k)
            width[k] = std::max(width[k], padded(row[k], 0).size());
    for (const auto &row : rows) {
        std::string line;
        for (std::size_t k = 0; k < row.size(); ++k)
            line += padded(row[k], k + 1 < row.size() ? width[k] + 2 : 0);
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    // Where the extremes are.
    text += "\n";
    for (const StatisticsColumn &c : columns)
        if (c.stats.count > 0)
            text += c.title + ": " + Txt("STAT7") + " " + Txt("STAT21") + " " +
                    timeOf(c.stats.minRecord) + ", " + Txt("STAT8") + " " + Txt("STAT21") + " " +
                    timeOf(c.stats.maxRecord) + "\n";
    return text;
}

int statisticsWindow() { return dialog; }

void MMenuStatisticsCallBack(int, int, void *, int) {
    if (dialog > 0 && PanelExists(dialog)) {
        refresh();
        DisplayPanel(dialog);
        return;
    }
    dialog = LoadPanel(0, VRX_UIR, STATWINDOW);
    if (dialog < 0) {
        dialog = 0;
        return;
    }
    SetPanelAttribute(dialog, ATTR_TITLE, Txt("STAT1"));
    SetCtrlAttribute(dialog, STATWINDOW_BETWEENCURSORS, ATTR_LABEL_TEXT, Txt("STAT16"));
    SetCtrlAttribute(dialog, STATWINDOW_SERIES, ATTR_LABEL_TEXT, Txt("STAT5"));
    SetCtrlAttribute(dialog, STATWINDOW_HIGHLIMIT, ATTR_LABEL_TEXT, Txt("STAT14"));
    SetCtrlAttribute(dialog, STATWINDOW_LOWLIMIT, ATTR_LABEL_TEXT, Txt("STAT15"));
    SetCtrlAttribute(dialog, STATWINDOW_COPYBUTTON, ATTR_LABEL_TEXT, Txt("STAT17"));
    SetCtrlAttribute(dialog, STATWINDOW_CLOSEBUTTON, ATTR_LABEL_TEXT, Txt("STAT18"));
    for (const StatisticsColumn &c : statisticsColumns(windowRecords()))
        InsertListItem(dialog, STATWINDOW_SERIES, -1, c.title, c.series);
    showLimits();
    refresh();
    DisplayPanel(dialog);
}

int pStatisticsCallBack(int panel, int event, void *, int, int) {
    if (event == EVENT_CLOSE) {
        DiscardPanel(panel);
        if (panel == dialog) dialog = 0;
    }
    return 0;
}

int StatisticsRangeCallBack(int, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT) refresh();
    return 0;
}

int StatisticsSeriesCallBack(int, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT) showLimits();
    return 0;
}

int StatisticsLimitCallBack(int, int control, int event, void *, int, int) {
    if (event != EVENT_COMMIT && event != EVENT_LOST_FOCUS) return 0;
    int series = 0;
    if (GetCtrlVal(dialog, STATWINDOW_SERIES, series) != 0) return 0;
    const StatisticsColumn column = columnOf(series);
    if (column.title.empty()) return 0;
    // The logger's own section when one matches its identifier, else [Limits]; the limits in
    // force there (a logger's section without an entry for the series starts from the
    // default's).
    const LimitPlace place = limitPlaceOf(GeneralSettings.SettingsPath, windowIdentifier(), column);
    StatisticsLimits l = place.limits;
    std::optional<double> value;
    if (!readLimit(control, value)) {
        // Not a number: the entry goes back to the limit in force.
        showLimits();
        return 0;
    }
    std::optional<double> &changed = control == STATWINDOW_HIGHLIMIT ? l.high : l.low;
    if (changed == value) return 0;
    changed = value;
    // A low limit above the high one is no range: the entry goes back.
    if (l.low && l.high && *l.low > *l.high) {
        showLimits();
        return 0;
    }
    // Set once, used everywhere: local.ini, the report, the graph. The entry that names the
    // series already (by its key or a title in another language) is the one changed; a new one
    // is named as [Limits] names the series, else by the column title.
    if (!saveLimitSetting(GeneralSettings.SettingsPath, place.section, place.entry, l))
        MessagePopup(Txt("STAT1"),
                     std::string("The limits cannot be saved to ") + GeneralSettings.SettingsPath);
    showLimits();  // as saved; a logger's entry removed shows the default in force again
    refresh();
    updateMonitorCharts();
    return 0;
}

int StatisticsCopyCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    std::string text;
    GetCtrlVal(dialog, STATWINDOW_TEXT, text);
    CopyTextToClipboard(text);
    return 0;
}

int StatisticsCloseCallBack(int panel, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    DiscardPanel(panel);
    if (panel == dialog) dialog = 0;
    return 0;
}
