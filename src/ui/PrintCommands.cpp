#include "ui/PrintCommands.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <string>

#include "core/Vrx.h"
#include "locale/Local.h"
#include "platform/Png.h"
#include "platform/Ui.h"
#include "ui/DataTable.h"
#include "ui/panels/Panels.h"

namespace {

constexpr int kTable = TABLEWINDOW_DATATABLE;
constexpr int kShownRows = 25;     // the table window's own row count
constexpr int kAnswerLength = 20;  // characters of the rows answer
constexpr int kPathCapacity = 4096;

// Reads an optionally signed decimal number after optional blanks, as "%d" does; numbers too
// large for an int stop at its limits. False (nothing read) without a digit.
bool readNumber(const char *&p, int &value) {
    const char *q = p;
    while (std::isspace(static_cast<unsigned char>(*q))) ++q;
    const bool negative = *q == '-';
    if (*q == '-' || *q == '+') ++q;
    if (!std::isdigit(static_cast<unsigned char>(*q))) return false;
    long long n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*q)); ++q)
        if (n <= INT_MAX) n = n * 10 + (*q - '0');
    if (negative) n = -n;
    value = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
    p = q;
    return true;
}

// The pop-up of a printing error with the runtime's text for the status.
void reportPrintError(int status) { MessagePopup(Txt("WARN7"), GetUILErrorString(status)); }

}  // namespace

TablePrintRows tablePrintRows(const char *answer, int recordCount) {
    int first = 1;
    int last = 1;
    char separator = '\0';
    const char *p = answer ? answer : "";
    if (readNumber(p, first) && *p) {
        separator = *p++;
        readNumber(p, last);
    }
    const int records = recordCount > 0 ? recordCount : 0;
    if (first == 1 && last == 1)
        last = records;
    else if (separator != '-')
        last = first;
    if (last > records) last = records;
    // A table has no row 0: an answer from 0 (or below) starts at the first record.
    if (first < 1) first = 1;
    return {first, last};
}

int pngSaveFile(int panel) {
    char path[kPathCapacity] = {};
    const int chosen =
        FileSelectPopup(GeneralSettings.SaveDirectory, "*.png", "Png files(*.png)", Txt("Menu12"),
                        VAL_OK_BUTTON, false, false, true, true, path, kPathCapacity);
    if (chosen == VAL_NO_FILE_SELECTED) return 0;
    if (chosen < 0 || !path[0]) {
        MessagePopup(Txt("WARN6"), "The chosen path is too long.");
        return chosen < 0 ? chosen : PNG_ERR_WRITE;
    }
    Png_SetTextTitle(windowRecords().logger.LoggerIdentifier, 0);
    Png_SetTextCreationTime(DateStr(), 0);
    Png_SetParameters(1.0, 0, 96, 1, 0);
    std::string reason;
    const int result = Png_SavePanelControlToFile(panel, 0, path, &reason);
    // A refused bitmap has had the wrapper's own pop-up.
    if (result != PNG_OK && result != PNG_ERR_FORMAT)
        MessagePopup(Txt("WARN6"), std::string(path) + "\n" + reason);
    return result;
}

int cPrintGraphCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    SetPrintAttribute(ATTR_ORIENTATION, VAL_LANDSCAPE);
    const int status = PrintPanel(AppState.MainWindow, "", 1, 1, 1);
    if (status > 0 && status != VAL_PRINT_CANCELLED) reportPrintError(status);
    return 0;
}

int cPrintWindowCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    SetPrintAttribute(ATTR_ORIENTATION, VAL_LANDSCAPE);
    const int status = PrintPanel(AppState.MainWindow, "", 0, 0, 1);
    // A cancel is not an error.
    if (status > 0 && status != VAL_PRINT_CANCELLED) reportPrintError(status);
    return 0;
}

int cTablePrintCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int window = AppState.TableWindow;
    if (window <= 0 || !PanelExists(window)) return 0;
    if (!AppState.TableWindowOpen) {
        AppState.TableWindowOpen = true;
        DeleteTableRows(window, kTable, 1, -1);
        localTableWindow();
        updateTableTitle();
        updateTableEntry();
        DisplayPanel(window);
    }

    const int records =
        windowRecords().RecordStore.RecordCount > 0 ? windowRecords().RecordStore.RecordCount : 0;
    char question[128];
    std::snprintf(question, sizeof question, "%s%d", Txt("MSG14"), records);
    char answer[kAnswerLength + 1] = {};
    if (PromptPopup(Txt("MSG12"), question, answer, sizeof answer) != 1) return 0;
    const TablePrintRows rows = tablePrintRows(answer, records);

    SetPrintAttribute(ATTR_ORIENTATION, VAL_PORTRAIT);
    SetCtrlAttribute(window, kTable, ATTR_NUM_VISIBLE_ROWS, kTablePrintPageRows);
    // Every page goes into one printout; the print dialog comes before the first.
    BeginPrintJob();
    int status = 0;
    bool firstPage = true;
    long long pageRow = rows.first;
    do {
        SetCtrlAttribute(window, kTable, ATTR_FIRST_VISIBLE_ROW, static_cast<int>(pageRow));
        status = PrintCtrl(window, kTable, "", 1, firstPage ? 1 : 0);
        firstPage = false;
        pageRow += kTablePrintPageRows;
    } while (status == 0 && pageRow <= rows.last);
    const int finished = EndPrintJob();
    if (status == 0) status = finished;
    SetCtrlAttribute(window, kTable, ATTR_NUM_VISIBLE_ROWS, kShownRows);
    if (status != 0 && status != VAL_PRINT_CANCELLED) reportPrintError(status);
    return 0;
}
