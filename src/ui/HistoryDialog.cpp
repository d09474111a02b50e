/*
 * Lists the downloads an archive holds and loads a chosen one into the main window. Each action
 * opens the archive anew through openArchive and lets it go when the callback returns, so no
 * connection is held while the dialog waits. The ring's values index loggerIds and the table's
 * rows index rowDownloads, so each list must be rebuilt together with its control. A chosen row
 * leads through openRow to openArchivedDownload, which also works without the dialog, and the
 * dialog closes only once the download is shown.
 */
#include "ui/HistoryDialog.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "archive/Archive.h"
#include "core/DomainEvents.h"
#include "core/Vrx.h"
#include "locale/Catalogue.h"
#include "platform/Ui.h"
#include "time/Clock.h"
#include "ui/DataTable.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

int dialog = 0;                      // the open dialog (0: none)
// Table row r is entry r - 1, because table rows count from 1.
std::vector<int64_t> rowDownloads;   // the download each row of the table shows
std::vector<std::string> loggerIds;  // the logger ring's identifiers (value k: loggerIds[k - 1])

// The archive local.ini names (this PC's file, or the central server), opened for reading (a
// missing file is not made). False with a pop-up that says why when there is none or it
// cannot be read.
bool openArchive(archive::Archive &db) {
    // A location that could not be worked out is reported before its other fields are used.
    const archive::Location where = archive::configuredLocation(ProjectDir());
    if (!where.error.empty()) {
        MessagePopup(Txt("HIST1"), fillIn(Txt("HIST21"), {where.error}));
        return false;
    }
    std::error_code ec;
    // Only a local archive has a file to look for. The error_code form of exists does not throw
    // for a file system error, and such an error counts as a missing file here.
    if (where.central.empty() && !std::filesystem::exists(where.path, ec)) {
        MessagePopup(Txt("HIST1"), fillIn(Txt("HIST22"), {where.path}));
        return false;
    }
    if (!db.open(where, false)) {
        MessagePopup(Txt("HIST1"), fillIn(Txt("HIST21"), {db.error()}));
        return false;
    }
    return true;
}

// A UTC time as the wall clock the records were read in, in the window's date format.
std::string wallTime(int64_t utc, int utcOffset) {
    // The offset is added first and the sum is split as if it were UTC, so this PC's own time zone
    // plays no part. With an offset of 3600, 11:30 UTC is shown as 12:30.
    const time_t t = static_cast<time_t>(utc + utcOffset);
    struct tm f {};
    if (!gmtime_r(&t, &f)) return {};
    // Seconds from the start of day 1 of bRtc2Days, hence the - 1: day 1 at 00:01:05 gives 65. The
    // sum is made in 64 bits so that the range check below sees the true value.
    const int64_t code =
        static_cast<int64_t>(bRtc2Days(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday) - 1) * 86400 +
        f.tm_hour * 3600 + f.tm_min * 60 + f.tm_sec;
    // cRtc2Rtc takes a 32-bit code. A time outside that range gives an empty cell instead of a
    // wrapped, wrong date.
    if (code < 0 || code > UINT32_MAX) return {};
    char date[kDateTextCap];
    char time[kTimeTextCap];
    cRtc2Rtc(static_cast<uint32_t>(code), date, time);
    return std::string(date) + " " + time;
}

// Any source other than the two named here gets the HIST13 text.
const char *sourceText(const std::string &source) {
    if (source == "realtime") return Txt("HIST14");
    if (source == "file") return Txt("HIST15");
    return Txt("HIST13");
}

// The logger ring: every logger (value 0), then each identifier the archive knows once.
void fillLoggers(archive::Archive &db) {
    // When the loggers cannot be read, loggerIds stays empty and the ring offers only the entry
    // for every logger.
    std::vector<archive::LoggerRow> rows;
    loggerIds.clear();
    if (db.loggers(rows))
        for (const archive::LoggerRow &r : rows)
            if (!r.identifier.empty() &&
                std::find(loggerIds.begin(), loggerIds.end(), r.identifier) == loggerIds.end())
                loggerIds.push_back(r.identifier);
    // The count -1 removes every item from index 0 on, so a second filling does not append to the
    // first.
    DeleteListItem(dialog, HISTWINDOW_LOGGER, 0, -1);
    InsertListItem(dialog, HISTWINDOW_LOGGER, -1, Txt("HIST4"), 0);
    // Ring values start at 1 because 0 stands for every logger: the first identifier,
    // loggerIds[0], gets value 1.
    for (std::size_t k = 0; k < loggerIds.size(); ++k)
        InsertListItem(dialog, HISTWINDOW_LOGGER, -1, loggerIds[k], static_cast<int>(k + 1));
    // Back to every logger. fillDownloads reads the ring, so it has to run after this when both
    // are refilled.
    SetCtrlIndex(dialog, HISTWINDOW_LOGGER, 0);
}

// The table: the downloads of the logger the ring shows, oldest first.
void fillDownloads(archive::Archive &db) {
    archive::ListFilter filter;
    // Value 0, or one beyond the list, leaves the filter as constructed, for every logger. Value 2
    // picks loggerIds[1].
    int chosen = 0;
    GetCtrlVal(dialog, HISTWINDOW_LOGGER, chosen);
    if (chosen >= 1 && chosen <= static_cast<int>(loggerIds.size()))
        filter.logger = loggerIds[static_cast<std::size_t>(chosen - 1)];
    std::vector<archive::DownloadRow> rows;
    const bool listed = db.list(filter, rows);
    // The rows and their ids go even when the listing failed; otherwise an old row could still be
    // opened under an error message.
    DeleteTableRows(dialog, HISTWINDOW_DOWNLOADS, 1, -1);
    rowDownloads.clear();
    if (!listed) {
        SetCtrlVal(dialog, HISTWINDOW_STATUS, fillIn(Txt("HIST21"), {db.error()}));
        return;
    }
    const int n = static_cast<int>(rows.size());
    if (n > 0) InsertTableRows(dialog, HISTWINDOW_DOWNLOADS, -1, n);
    // One vector per column, all filled in the same loop, so entry i of each belongs to table row
    // i + 1 and to rowDownloads[i]. Adding a column means a vector here, a range below and a
    // heading in labelDialog.
    std::vector<double> number, records;
    std::vector<std::string> logger, model, first, last, source, state;
    for (const archive::DownloadRow &r : rows) {
        rowDownloads.push_back(r.id);
        number.push_back(static_cast<double>(r.id));
        records.push_back(static_cast<double>(r.records));
        logger.push_back(r.identifier);
        model.push_back(r.model);
        // Each download brings its own offset, so rows read under different offsets each show
        // their own wall clock.
        first.push_back(wallTime(r.firstTime, r.utcOffset));
        last.push_back(wallTime(r.lastTime, r.utcOffset));
        source.push_back(sourceText(r.source));
        state.push_back(Txt(r.complete ? "HIST16" : "HIST17"));
    }
    const int t = HISTWINDOW_DOWNLOADS;
    SetTableCellRangeVals(dialog, t, 1, HISTWINDOW_COLUMN_NUMBER, number.data(), n);
    SetTableCellRangeVals(dialog, t, 1, HISTWINDOW_COLUMN_LOGGER, logger.data(), n);
    SetTableCellRangeVals(dialog, t, 1, HISTWINDOW_COLUMN_MODEL, model.data(), n);
    SetTableCellRangeVals(dialog, t, 1, HISTWINDOW_COLUMN_FIRST, first.data(), n);
    SetTableCellRangeVals(dialog, t, 1, HISTWINDOW_COLUMN_LAST, last.data(), n);
    SetTableCellRangeVals(dialog, t, 1, HISTWINDOW_COLUMN_RECORDS, records.data(), n);
    SetTableCellRangeVals(dialog, t, 1, HISTWINDOW_COLUMN_SOURCE, source.data(), n);
    SetTableCellRangeVals(dialog, t, 1, HISTWINDOW_COLUMN_STATE, state.data(), n);
    // The newest is the one most often wanted.
    if (n > 0) SetActiveTableRow(dialog, t, n);
    SetCtrlVal(dialog, HISTWINDOW_STATUS, fillIn(Txt("HIST20"), {std::to_string(n)}));
}

void labelDialog() {
    SetPanelAttribute(dialog, ATTR_TITLE, Txt("HIST1"));
    SetCtrlAttribute(dialog, HISTWINDOW_LOGGER, ATTR_LABEL_TEXT, Txt("HIST3"));
    SetCtrlAttribute(dialog, HISTWINDOW_DOWNLOADS, ATTR_LABEL_TEXT, Txt("HIST5"));
    static constexpr struct {
        int column;
        const char *key;
    } kColumns[] = {
        {HISTWINDOW_COLUMN_NUMBER, "HIST6"},  {HISTWINDOW_COLUMN_LOGGER, "HIST3"},
        {HISTWINDOW_COLUMN_MODEL, "HIST7"},   {HISTWINDOW_COLUMN_FIRST, "HIST8"},
        {HISTWINDOW_COLUMN_LAST, "HIST9"},    {HISTWINDOW_COLUMN_RECORDS, "HIST10"},
        {HISTWINDOW_COLUMN_SOURCE, "HIST11"}, {HISTWINDOW_COLUMN_STATE, "HIST12"},
    };
    // The headings are set by column number, so the order of the entries above does not matter.
    for (const auto &c : kColumns)
        SetTableColumnAttribute(dialog, HISTWINDOW_DOWNLOADS, c.column, ATTR_COLUMN_LABEL,
                                Txt(c.key));
    SetCtrlAttribute(dialog, HISTWINDOW_OPENBUTTON, ATTR_LABEL_TEXT, Txt("HIST18"));
    SetCtrlAttribute(dialog, HISTWINDOW_CLOSEBUTTON, ATTR_LABEL_TEXT, Txt("HIST19"));
}

// The lists are cleared only for the current dialog's panel. With dialog at 0, the next menu
// command loads a new panel.
void closeDialog(int panel) {
    DiscardPanel(panel);
    if (panel == dialog) {
        dialog = 0;
        rowDownloads.clear();
        loggerIds.clear();
    }
}

// Opens the download of table row `row` (from 1) and closes the dialog once it is shown.
void openRow(int row) {
    // Row 0 arrives here when the table has no active row, and a heading or an emptied table can
    // give no valid row either. The status line then says so and the dialog stays.
    if (row < 1 || row > static_cast<int>(rowDownloads.size())) {
        SetCtrlVal(dialog, HISTWINDOW_STATUS, Txt("HIST26"));
        return;
    }
    // The handle is remembered because opening shows pop-ups and redraws windows, during which the
    // dialog may be closed or replaced. Only the same panel, still open, is closed afterwards. The
    // id is passed by value, so clearing rowDownloads meanwhile does not affect it.
    const int panel = dialog;
    if (openArchivedDownload(rowDownloads[static_cast<std::size_t>(row - 1)]) && panel == dialog &&
        dialog > 0)
        closeDialog(panel);
}

// The window's records become `from`'s, as an opened data file's.
void showAsOpenedFile(const RecordSet &from) {
    // Emptied before copying, so nothing of the former records remains beyond the new count.
    RecordSet &to = windowRecords();
    to.clear();
    // Shown as an opened file: the logger on the port does not take the records over.
    to.identify(from.logger, RecordSource::DataFile, from.origin);
    const RecordStoreT &a = from.RecordStore;
    RecordStoreT &b = to.RecordStore;
    // The count is held within 0 to kMaxRecords, which bounds the loop whatever the restored set
    // says.
    const int n = std::clamp(a.RecordCount, 0, kMaxRecords);
    for (int i = 0; i < n; ++i) {
        b.TimeCodes[i] = a.TimeCodes[i];
        for (int k = 1; k <= 6; ++k) {
            const double *series = a.series(k);
            double *slot = b.at(k, i);
            // A series without data, or a record beyond the room of a series, is passed over; the
            // other series of that record are still copied.
            if (series && slot) *slot = series[i];  // at() keeps i within the series' room
        }
    }
    b.RecordCount = n;
    b.ValueCount = a.ValueCount;
    to.resetRange();
}

}  // namespace

bool openArchivedDownload(int64_t id) {
    archive::Archive db;
    if (!openArchive(db)) return false;
    // The download is restored into a set of its own. The window's records are touched only by
    // showAsOpenedFile, after the restore has succeeded, which is why a failure leaves them as
    // they were.
    auto restored = std::make_unique<RecordSet>();
    const std::string number = std::to_string(id);
    // Without its memory the set has nowhere to put the records, so this is checked before the
    // archive writes into it.
    if (!restored->placed()) {
        MessagePopup(Txt("HIST1"), fillIn(Txt("HIST23"), {number, "no memory for the records"}));
        return false;
    }
    if (!db.restore(id, *restored)) {
        MessagePopup(Txt("HIST1"), fillIn(Txt("HIST23"), {number, db.error()}));
        return false;
    }
    showAsOpenedFile(*restored);
    // Then as the Open command: the layout for the model, the charts, the lines, nothing unsaved.
    domainEvents().refreshPanelLayout();
    domainEvents().redrawRecords();
    // The table is a separate window and is refreshed only while open: first the columns for the
    // new model, then the rows.
    if (AppState.TableWindowOpen) {
        updateTableTitle();
        updateTableEntry();
    }
    windowLink().LinkFlags &= static_cast<uint8_t>(~(DownloadUnsaved | RealTimeUnsaved));
    sendUserMessage(fillIn(Txt("HIST24"), {number}).c_str());
    domainEvents().showScheduleText(fillIn(Txt("HIST25"), {number}).c_str());
    return true;
}

int historyWindow() { return dialog; }

// The archive is opened before the panel, so a missing archive ends in its pop-up and no empty
// dialog appears. A dialog already open is kept, refilled and brought up again.
void MMenuHistoryCallBack(int, int, void *, int) {
    archive::Archive db;
    if (!openArchive(db)) return;
    if (dialog <= 0 || !PanelExists(dialog)) {
        dialog = LoadPanel(0, VRX_UIR, HISTWINDOW);
        // A failed load returns a negative handle; it is put back to 0, the value that means no
        // dialog.
        if (dialog < 0) {
            dialog = 0;
            return;
        }
        labelDialog();
    }
    // The ring comes first, since the list is filtered by what it shows.
    fillLoggers(db);
    fillDownloads(db);
    DisplayPanel(dialog);
}

int pHistoryCallBack(int panel, int event, void *, int, int) {
    if (event == EVENT_CLOSE) closeDialog(panel);
    return 0;
}

int HistoryLoggerCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    archive::Archive db;
    if (openArchive(db)) {
        fillDownloads(db);
    } else {
        // The ring already shows another logger, so the former logger's rows are removed together
        // with their ids.
        DeleteTableRows(dialog, HISTWINDOW_DOWNLOADS, 1, -1);
        rowDownloads.clear();
    }
    return 0;
}

int HistoryTableCallBack(int, int, int event, void *, int e1, int) {
    // For this event e1 carries the table row, counted from 1 as openRow expects.
    if (event == EVENT_COMMIT) openRow(e1);
    return 0;
}

int HistoryOpenCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // Stays 0 if no row is active, which openRow answers with its message.
    int row = 0;
    GetActiveTableRow(dialog, HISTWINDOW_DOWNLOADS, row);
    openRow(row);
    return 0;
}

int HistoryCloseCallBack(int panel, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT) closeDialog(panel);
    return 0;
}
