#include "ui/FileCommands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/DomainEvents.h"
#include "core/Vrx.h"
#include "files/DataFile.h"
#include "locale/Local.h"
#include "platform/Ui.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

// The save command: asks for the file, saves atomically and marks the record set saved.
int cSaveFileCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // The time-range dialog closes before the file is asked for.
    if (AppState.CutWindow > 0 && PanelExists(AppState.CutWindow)) {
        int visible = 0;
        if (GetPanelAttribute(AppState.CutWindow, ATTR_PANEL_VISIBLE, visible) == 0 && visible)
            DiscardPanel(AppState.CutWindow);
    }
    const std::string directory = ProjectDir() + "/SaveFile";
    mkdir(directory.c_str(), 0777);  // the dialog opens there; it may not exist yet
    char path[PATH_MAX] = {};
    const int chosen =
        FileSelectPopup(directory, "*.csv", "ASCII files(*.csv)", Txt("Menu12"), VAL_SAVE_BUTTON,
                        false, false, true, true, path, static_cast<int>(sizeof path));
    if (chosen == VAL_NO_FILE_SELECTED || !path[0]) return 0;
    const int result = saveDataFile(windowRecords(), path);
    if (result != DataFileOk) {
        // The previous file is untouched and the record set stays unsaved. A failure after
        // the file was opened (disk full, I/O error) also names its cause.
        const int error = errno;
        if (result == DataFileWriteError && error) {
            std::string text = std::string(path) + "\n" + std::strerror(error);
            MessagePopup(Txt("WARN6"), text);
        } else {
            MessagePopup(Txt("WARN6"), path);
        }
        return 0;
    }
    windowLink().LinkFlags &= static_cast<uint8_t>(~(DownloadUnsaved | RealTimeUnsaved));
    sendUserMessage(Txt("MSG5"));
    return 0;
}

// The open command: asks for the file and reads it.
int cOpenFileCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    char path[PATH_MAX] = {};
    const int chosen = FileSelectPopup(GeneralSettings.OpenDirectory, "*.csv", "*.csv;*.txt",
                                       Txt("Menu11"), VAL_LOAD_BUTTON, false, false, true, false,
                                       path, static_cast<int>(sizeof path));
    if (chosen == VAL_NO_FILE_SELECTED || !path[0]) return 0;
    openDataFile(path);
    return 0;
}

namespace {

// The records the window showed before a file was read, kept for as long as the user has not
// said in which order the file's dates are.
RecordSet &keptRecords() {
    static RecordSet kept;
    return kept;
}

// Every record and what is known of them, from one set into another (both placed).
void copyRecordSet(const RecordSet &from, RecordSet &to) {
    const RecordStoreT &a = from.RecordStore;
    RecordStoreT &b = to.RecordStore;
    std::copy_n(a.TimeCodes, RecordStoreT::capacity(0), b.TimeCodes);
    for (int k = 1; k <= 6; ++k) std::copy_n(a.series(k), RecordStoreT::capacity(k), b.series(k));
    b.RecordCount = a.RecordCount;
    b.ValueCount = a.ValueCount;
    to.identify(from.logger, from.source, from.origin);
    to.RangeFirst = from.RangeFirst;
    to.RangeEnd = from.RangeEnd;
    to.RangeChosen = from.RangeChosen;
    to.RefusedRecords = from.RefusedRecords;
    to.climate = from.climate;
    to.wetBulbSearch = from.wetBulbSearch;
}

std::string mainWindowText(int control) {
    std::string text;
    if (AppState.MainWindow > 0) GetCtrlVal(AppState.MainWindow, control, text);
    return text;
}

}  // namespace

int openDataFile(const char *path) {
    // A file whose dates fit more than one order is shown only once the user has chosen one;
    // until then what the window showed is kept, to be put back when the choice is cancelled.
    RecordSet &shown = windowRecords();
    const bool keep = shown.placed() && keptRecords().placed();
    if (keep) copyRecordSet(shown, keptRecords());
    const std::string message = mainWindowText(MAINWINDOW_MESSAGELINE);
    const std::string schedule = mainWindowText(MAINWINDOW_SCHEDULETEXT);

    // A file that cannot be opened or is not a data file leaves the record set as it was.
    DataFileNotes dates;
    int result = readDataFile(shown, path, &dates);
    if (result == DataFileBadDates && dates.ambiguous && keep) {
        // Records at made-up times are never shown: the window goes back to what it showed
        // while the user is asked, and stays so when the question is cancelled.
        copyRecordSet(keptRecords(), shown);
        domainEvents().refreshPanelLayout();
        domainEvents().redrawRecords();
        domainEvents().showScheduleText(schedule.c_str());
        sendUserMessage(message.c_str());
        std::vector<std::string> orders;
        for (const int order : dates.fitting) orders.emplace_back(dateOrderName(order));
        const int chosen =
            ChoicePopup(Txt("Menu11"), fillIn(Txt("WARN17"), {path}), orders, Txt("CMDCancel"));
        if (chosen < 0) return result;
        const int order = dates.fitting[static_cast<std::size_t>(chosen)];
        dates = DataFileNotes{};
        result = readDataFile(shown, path, &dates, order);
    }
    if (result != DataFileOk && result != DataFileBadDates) {
        MessagePopup(Txt("WARN6"), path);
        return result;
    }
    // The record set on screen is now the file's: nothing of it is unsaved.
    windowLink().LinkFlags &= static_cast<uint8_t>(~(DownloadUnsaved | RealTimeUnsaved));
    const char *settings = dateOrderName(GeneralSettings.DateOrder);
    if (result == DataFileBadDates) {
        // The records are shown, but their times are not to be trusted: say which row fails.
        const std::string row = std::to_string(dates.firstBadRow);
        const std::string text =
            dates.ambiguous ? fillIn(Txt("WARN16"), {path, settings})
                            : fillIn(Txt("WARN15"), {path, row, dates.firstBadText, settings});
        MessagePopup(Txt("WARN6"), text.c_str());
    }
    // What the message line says after the reading: the date order, gaps and rows not read.
    std::string said;
    auto add = [&](const std::string &text) { said += said.empty() ? text : " " + text; };
    if (result == DataFileOk && dates.order != GeneralSettings.DateOrder)
        add(fillIn(Txt("MSG22"), {dateOrderName(dates.order), settings}));
    if (dates.missingRows > 0) add(fillIn(Txt("MSG23"), {std::to_string(dates.missingRows)}));
    if (dates.rowsNotRead > 0) add(fillIn(Txt("MSG24"), {std::to_string(dates.rowsNotRead)}));
    if (!said.empty()) sendUserMessage(said.c_str());
    return result;
}
