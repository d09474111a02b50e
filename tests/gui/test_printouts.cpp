// The graph, window and table printouts, printed into PDF files and read back with pdfinfo:
// page counts and orientation, the rows each table page starts at, the prompt and the print
// dialog, cancels, and the pop-ups of printing errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TestEnv.h"

#include "core/Commands.h"
#include "core/Vrx.h"
#include "devices/meter.h"
#include "locale/Local.h"
#include "measure/RecordStore.h"
#include "platform/Ui.h"
#include "ui/PrintCommands.h"
#include "ui/panels/Panels.h"

namespace {

namespace fs = std::filesystem;
constexpr int kTable = TABLEWINDOW_DATATABLE;

// What pdfinfo tells of a PDF file: its page count and the size of its first page.
struct PdfInfo {
    // The zeros remain when the file cannot be read, so a missing printout fails the page count
    // checks instead of passing unnoticed.
    int pages = 0;
    double width = 0, height = 0;  // points
};

PdfInfo pdfInfo(const std::string &path) {
    PdfInfo info;
    const std::string command = "pdfinfo '" + path + "' 2>/dev/null";
    FILE *out = popen(command.c_str(), "r");
    if (!out) return info;
    char line[512];
    while (std::fgets(line, sizeof line, out)) {
        // Both patterns are tried on each line. They cannot take each other's line: "Pages:" and
        // "Page size:" part before any number is reached, and a failed match leaves the fields as
        // they are.
        std::sscanf(line, "Pages: %d", &info.pages);
        std::sscanf(line, "Page size: %lf x %lf", &info.width, &info.height);
    }
    pclose(out);
    return info;
}

class Printouts : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A fatal failure in a helper ends only the helper; this wrapper makes it end the set-up
        // as well.
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | WithTableWindow | TimerOff));
    }
    void TearDown() override {
        // The print file is a setting outside the fixture, so it is cleared lest a later test
        // print into this one's file.
        SetPrintAttribute(ATTR_PRINT_FILE, "");
        UiTest::TearDown();
    }

    // n records of a two-channel model, a minute apart.
    static void records(int n) {
        LoggerInfo &logger = windowRecords().logger;
        logger.DeviceType = 2;
        getDeviceAttributes(logger, false);
        // Two bits for the two series filled below.
        logger.DataSelection = 0x03;
        RecordStoreT &rs = windowRecords().RecordStore;
        for (int i = 0; i < n; ++i) {
            // Time codes count seconds, so record i lies 60 * i after the first.
            rs.TimeCodes[i] = 60u * static_cast<uint32_t>(i);
            rs.series(1)[i] = 20 + 0.1 * i;
            rs.series(2)[i] = 50 - 0.1 * i;
        }
        // Makes the records count: the table and the prompt go by this number, 250 in most of the
        // tests.
        rs.RecordCount = n;
    }
    // Every printout goes to this file from now on.
    std::string printToFile(const std::string &name) {
        // The commands take no file name, so the target is passed through the print attribute. The
        // path is returned for reading the file back.
        std::string pdf = home().file(name);
        SetPrintAttribute(ATTR_PRINT_FILE, pdf);
        return pdf;
    }
    // Calls the command as a click would, with a commit event; prompt and dialog answers must be
    // queued before.
    static void printTable() { cTablePrintCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0); }
    static int tableAttribute(CtrlAttr attr) {
        int value = 0;
        GetCtrlAttribute(AppState.TableWindow, kTable, attr, value);
        return value;
    }
};

TEST_F(Printouts, RowsOfTheAnswer) {
    struct Case {
        const char *answer;
        int records;
        // First may exceed last, as for "300-400" or an empty store, so code that uses the pair
        // must not assume an ordered range.
        int first, last;
    };
    // "1-1", "1" and answers without a number mean all rows. Otherwise a single number is a range
    // of one row. Last is cut to the record count, 300 to 250, but first is not; it is only raised
    // to 1. A last row below the first is moved up to it in " 5 -9", and a number too large for an
    // int becomes 2147483647.
    const Case cases[] = {
        {"1-1", 250, 1, 250},     {"", 250, 1, 250},
        {"1", 250, 1, 250},       {"20-300", 250, 20, 250},
        {"20-100", 250, 20, 100}, {"7", 250, 7, 7},
        {"7,40", 250, 7, 7},      {"300-400", 250, 300, 250},
        {"0-5", 250, 1, 5},       {"-3", 250, 1, -3},
        {"x", 250, 1, 250},       {" 5 -9", 250, 5, 5},
        {"1-1", 0, 1, 0},         {"99999999999-1", 250, 2147483647, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("answer \"") + c.answer + "\", " + std::to_string(c.records));
        const TablePrintRows rows = tablePrintRows(c.answer, c.records);
        EXPECT_EQ(rows.first, c.first);
        EXPECT_EQ(rows.last, c.last);
    }
}

TEST_F(Printouts, TablePagesOfSeventyRowsInOnePrintout) {
    struct Case {
        const char *answer;
        int pages;
        std::vector<std::string> pageRows;  // of each page, as the printout names them
    };
    // A page always starts 70 rows after the one before, and another follows while its first row
    // is not past the last row asked for: 1, 71, 141, 211, but not 281. The last row does not
    // shorten a page, so "7" prints 7-76 and "0-5" prints 1-70; only the end of the table does.
    const Case cases[] = {
        {"1-1", 4, {"1-70", "71-140", "141-210", "211-250"}},
        {"20-300", 4, {"20-89", "90-159", "160-229", "230-250"}},
        {"7", 1, {"7-76"}},
        {"0-5", 1, {"1-70"}},
        // The first page is printed before its row is compared with the last.
        {"300-400", 1, {"300-250"}},
    };
    records(250);
    int file = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("answer ") + c.answer);
        // Empties the record of the case before, so the counts below belong to one printout.
        user().clear();
        // A new name each time, so a file left by an earlier case cannot stand in for a printout
        // that failed.
        const std::string pdf = printToFile("table" + std::to_string(++file) + ".pdf");
        user().reply(c.answer).print();
        printTable();

        const vrxtest::Popup *prompt = user().last("prompt");
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->title, Txt("MSG12"));
        // The prompt ends with the number of records, which tells the user the highest row to ask
        // for.
        EXPECT_EQ(prompt->text, std::string(Txt("MSG14")) + "250");
        EXPECT_EQ(user().count("print"), 1u);  // the dialog before the first page only
        ASSERT_EQ(user().count("printed"), 1u);
        std::string expected;
        // Builds the job's title, such as "Records rows 1-70; Records rows 71-140": the pages
        // joined in order.
        for (const std::string &rows : c.pageRows)
            expected += (expected.empty() ? "" : "; ") + std::string("Records rows ") + rows;
        EXPECT_EQ(user().last("printed")->title, expected);
        EXPECT_EQ(user().last("printed")->text, pdf);

        const PdfInfo info = pdfInfo(pdf);
        EXPECT_EQ(info.pages, c.pages);
        EXPECT_GT(info.height, info.width);  // portrait
        // Printing shows 70 rows at a time; afterwards the window must be back at its usual 25.
        EXPECT_EQ(tableAttribute(ATTR_NUM_VISIBLE_ROWS), 25);
        EXPECT_EQ(user().count("message"), 0u);
    }
}

TEST_F(Printouts, TablePrintoutOpensTheTableWindowAndLeavesItOpen) {
    records(30);
    // The window starts closed, so the open state found below is the print command's doing.
    ASSERT_FALSE(AppState.TableWindowOpen);
    const std::string pdf = printToFile("table.pdf");
    user().reply("1-1").print();
    printTable();
    EXPECT_TRUE(AppState.TableWindowOpen);
    int visible = 0;
    GetPanelAttribute(AppState.TableWindow, ATTR_PANEL_VISIBLE, visible);
    EXPECT_EQ(visible, 1);
    int rows = 0;
    GetNumTableRows(AppState.TableWindow, kTable, rows);
    // The table was filled by the command too: 30 rows, fewer than a page of 70, hence the single
    // page.
    EXPECT_EQ(rows, 30);
    std::string title;
    GetPanelAttribute(AppState.TableWindow, ATTR_TITLE, title);
    EXPECT_EQ(title, "Data Table");  // the window's texts from the language file
    EXPECT_EQ(pdfInfo(pdf).pages, 1);
}

TEST_F(Printouts, TableCancelsPrintNothing) {
    records(250);
    const std::string pdf = printToFile("table.pdf");
    // Cancelling the prompt ends the command before the print dialog, so no print answer is
    // queued.
    user().cancelPrompt();
    printTable();
    EXPECT_EQ(user().count("print"), 0u);

    user().reply("1-1").cancelPrint();
    printTable();
    EXPECT_EQ(user().count("print"), 1u);
    EXPECT_EQ(user().count("printed"), 0u);
    // A cancel is the user's own choice and brings up no error message, and the visible rows are
    // restored on this path as well.
    EXPECT_EQ(user().count("message"), 0u);
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_EQ(tableAttribute(ATTR_NUM_VISIBLE_ROWS), 25);
}

TEST_F(Printouts, TablePrintingErrorIsReportedOnce) {
    records(250);
    // The folder "missing" is never created, so the file cannot be opened and printing fails after
    // the dialog was accepted.
    const std::string pdf = printToFile("missing/table.pdf");
    user().reply("1-1").print();
    printTable();
    // The 250 records would fill four pages, yet the failure is shown once and not for each page.
    ASSERT_EQ(user().count("message"), 1u);
    EXPECT_EQ(user().last("message")->title, Txt("WARN7"));
    EXPECT_EQ(user().last("message")->text, GetUILErrorString(VAL_PRINT_FAILED));
    EXPECT_EQ(user().count("printed"), 0u);
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_EQ(tableAttribute(ATTR_NUM_VISIBLE_ROWS), 25);
}

TEST_F(Printouts, GraphAndWindowPrintInLandscape) {
    records(100);
    DisplayPanel(AppState.MainWindow);
    // After a portrait table printout, so that the orientation is each printout's own.
    printToFile("table.pdf");
    user().reply("1-1").print();
    printTable();

    const std::string graph = printToFile("graph.pdf");
    user().print();
    cPrintGraphCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0);
    const std::string window = printToFile("window.pdf");
    user().print();
    // Goes through the menu command, while the graph uses its button callback; both must set
    // landscape themselves.
    MMenuPrintWindowCallBack(AppState.MainMenuBar, 0, nullptr, AppState.MainWindow);

    for (const std::string &pdf : {graph, window}) {
        SCOPED_TRACE(pdf);
        const PdfInfo info = pdfInfo(pdf);
        EXPECT_EQ(info.pages, 1);
        EXPECT_GT(info.width, info.height);
    }
    // One dialog each for table, graph and window: these are three separate printouts, not pages
    // of one job.
    EXPECT_EQ(user().count("print"), 3u);
    EXPECT_EQ(user().count("message"), 0u);
}

TEST_F(Printouts, GraphAndWindowReportTheirStatuses) {
    struct Case {
        const char *name;
        CtrlCallbackPtr command;
        bool cancel;
        std::string file;
        const char *reported;  // error text of the WARN7 pop-up; null: none
    };
    // The cancelled cases get a path that could be written, so there the missing file is due to
    // the cancel and not to the folder.
    const std::string unwritable = home().file("missing/out.pdf");
    const Case cases[] = {
        {"graph cancelled", cPrintGraphCallBack, true, home().file("g.pdf"), nullptr},
        {"graph failed", cPrintGraphCallBack, false, unwritable,
         GetUILErrorString(VAL_PRINT_FAILED)},
        {"window cancelled", cPrintWindowCallBack, true, home().file("w.pdf"), nullptr},
        {"window failed", cPrintWindowCallBack, false, unwritable,
         GetUILErrorString(VAL_PRINT_FAILED)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        user().clear();
        SetPrintAttribute(ATTR_PRINT_FILE, c.file);
        if (c.cancel)
            user().cancelPrint();
        else
            user().print();
        c.command(0, 0, EVENT_COMMIT, nullptr, 0, 0);
        // The only queued answer is already used, so a command that reacted to this event would
        // ask again and raise the dialog count to 2.
        c.command(0, 0, EVENT_VAL_CHANGED, nullptr, 0, 0);  // commit only
        EXPECT_EQ(user().count("print"), 1u);
        if (c.reported) {
            ASSERT_EQ(user().count("message"), 1u);
            EXPECT_EQ(user().last("message")->title, Txt("WARN7"));
            EXPECT_EQ(user().last("message")->text, c.reported);
        } else {
            EXPECT_EQ(user().count("message"), 0u);
        }
        EXPECT_FALSE(fs::exists(c.file));
    }
}

}  // namespace
