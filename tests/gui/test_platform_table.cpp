// The table control: column buffers filled by range, rows in blocks, number formats, the
// context menu, and printing in pages of visible rows.
#include "TestEnv.h"

#include "platform/Ui.h"
#include "platform/UiBuild.h"
#include "platform/UiInput.h"

#include <QAbstractItemModel>
#include <QTableView>

#include <array>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

constexpr int T = 2;
// At one row a minute this is 22.5 days, so the day in the fill loop runs from 1 to 23 and its "%
// 28" does not wrap.
constexpr int kRows = 32400;

void buildTable(PanelBuilder &b) {
    std::vector<TableColumnOptions> cols = {{"No.", TableCellKind::Integer, 0, 60},
                                            {"Date", TableCellKind::Text, 0, 90},
                                            {"Time", TableCellKind::Text, 0, 80}};
    // S1 to S6 become columns 4 to 9 after the three fixed ones; the tests address columns by
    // these numbers, counted from 1.
    for (int s = 1; s <= 6; ++s)
        cols.push_back({"S" + std::to_string(s), TableCellKind::Number, 1, 80});
    b.table(T, "Records", std::move(cols));
}

class TableTest : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterPanelResource("TableTest.uir", 1, buildTable);
        panel = LoadPanel(0, "TableTest.uir", 1);
        ASSERT_GT(panel, 0);
    }
    // Returns the text the table gives for the cell, so rounding and padding are part of what is
    // compared. A failed read is reported here and the test goes on.
    std::string cell(int row, int col) {
        std::string s;
        EXPECT_EQ(GetTableCellVal(panel, T, row, col, s), 0);
        return s;
    }
    int rows() {
        // Starts at -1 so that a failed call cannot pass for an empty table.
        int n = -1;
        GetNumTableRows(panel, T, n);
        return n;
    }
    int panel = 0;
};

TEST_F(TableTest, AFullRecordSetFillsFromColumnBuffersWithOneNotificationPerColumn) {
    // Static because of their size: each text buffer alone takes 32400 * 12 = 388800 bytes, a lot
    // for a stack frame.
    static std::array<int, kRows> index;
    static char dates[kRows][12];
    static char times[kRows][12];
    static std::array<float, kRows> values;
    // Row i + 1 gets minute i. For example i = 1440 gives day 2 in row 1441, i = 61 gives 01:01:00
    // in row 62, and the last, i = 32399, gives 20 + 99 / 10 = 29.9.
    for (int i = 0; i < kRows; ++i) {
        index[static_cast<size_t>(i)] = i + 1;
        std::snprintf(dates[i], sizeof dates[i], "01-%02d-2024", 1 + i / 1440 % 28);
        std::snprintf(times[i], sizeof times[i], "%02d:%02d:00", i / 60 % 24, i % 60);
        values[static_cast<size_t>(i)] = 20.0f + static_cast<float>(i % 100) / 10.0f;
    }
    auto *view = qobject_cast<QTableView *>(PanelWidget(panel)->findChild<QTableView *>());
    ASSERT_NE(view, nullptr);
    int changed = 0, inserted = 0;
    // Counts the model's own signals: a fill that wrote cell by cell would raise dataChanged
    // thousands of times instead of once per column.
    QObject::connect(view->model(), &QAbstractItemModel::dataChanged, [&changed] { ++changed; });
    QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, [&inserted] { ++inserted; });

    // The rows must exist before the columns are filled, since a range reaching past the last row
    // is refused.
    ASSERT_EQ(InsertTableRows(panel, T, -1, kRows), 0);
    ASSERT_EQ(SetTableCellRangeVals(panel, T, 1, 1, index.data(), kRows), 0);
    // Texts lie in one block, 12 bytes apart, so entry i starts at byte 12 * i; ten characters and
    // the terminator fit into each slot.
    ASSERT_EQ(SetTableCellRangeVals(panel, T, 1, 2, &dates[0][0], 12, kRows), 0);
    ASSERT_EQ(SetTableCellRangeVals(panel, T, 1, 3, &times[0][0], 12, kRows), 0);
    for (int col = 4; col <= 9; ++col)
        ASSERT_EQ(SetTableCellRangeVals(panel, T, 1, col, values.data(), kRows), 0);

    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(changed, 9);
    EXPECT_EQ(rows(), kRows);
    EXPECT_EQ(cell(1, 1), "1");
    EXPECT_EQ(cell(kRows, 1), "32400");
    EXPECT_EQ(cell(1441, 2), "01-02-2024");
    EXPECT_EQ(cell(62, 3), "01:01:00");
    EXPECT_EQ(cell(kRows, 9), "29.9");

    // Refilling after deleting everything keeps exactly the rows asked for.
    ASSERT_EQ(DeleteTableRows(panel, T, 1, -1), 0);
    EXPECT_EQ(rows(), 0);
    ASSERT_EQ(InsertTableRows(panel, T, -1, 10), 0);
    EXPECT_EQ(rows(), 10);
    // Column 4 held values from 20.0 to 29.9 before the delete, so an empty text also shows that
    // new rows do not take over old contents.
    EXPECT_EQ(cell(10, 4), "") << "unwritten number cells are empty";
}

TEST_F(TableTest, RangesThatDoNotFitAreRefusedWhole) {
    InsertTableRows(panel, T, -1, 5);
    // Six values for five rows: the range is one too long, while its first five would have fitted.
    const double v[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(SetTableCellRangeVals(panel, T, 1, 4, v, 6), UIE_BAD_VALUE);
    EXPECT_EQ(cell(1, 4), "") << "nothing of a refused range is written";
    // The remaining refusals each break one limit: column 10 of 9, row 0 where counting starts at
    // 1, row 6 of 5, and a text in a number column.
    EXPECT_EQ(SetTableCellRangeVals(panel, T, 1, 10, v, 5), UIE_BAD_VALUE);
    EXPECT_EQ(SetTableCellRangeVals(panel, T, 0, 4, v, 1), UIE_BAD_VALUE);
    EXPECT_EQ(SetTableCellVal(panel, T, 6, 4, 1.0), UIE_BAD_VALUE);
    EXPECT_EQ(SetTableCellVal(panel, T, 1, 4, "abc"), UIE_BAD_VALUE);
    EXPECT_EQ(DeleteTableRows(panel, T, 3, 9), UIE_BAD_VALUE);
    // -1 means up to the last row, so rows 3, 4 and 5 go and two are left.
    EXPECT_EQ(DeleteTableRows(panel, T, 3, -1), 0);
    EXPECT_EQ(rows(), 2);
}

TEST_F(TableTest, ColumnsFormatNumbersByPrecisionAndZeroPadding) {
    InsertTableRows(panel, T, -1, 1);
    // The padding counts digits before the decimal point, not the width of the whole text.
    struct Case {
        double value;
        int precision, padding;
        const char *shown;
    };
    // With padding 4, 12.345 becomes "0012.35". The sign stands before the zeros; -3.25 is an
    // exact tie and goes to the even digit, -003.2. A value rounding to zero loses its minus sign,
    // and 1234.5 is not cut to a padding of 2.
    const Case cases[] = {
        {12.345, 2, 4, "0012.35"}, {12.345, 0, 0, "12"}, {7.0, 1, 3, "007.0"},
        {-3.25, 1, 3, "-003.2"},   {-0.01, 1, 0, "0.0"}, {1234.5, 1, 2, "1234.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        // Both attributes are set in each round because all cases share one cell, and the previous
        // case's format would otherwise stay in force.
        SetTableColumnAttribute(panel, T, 5, ATTR_COLUMN_PRECISION, c.precision);
        SetTableColumnAttribute(panel, T, 5, ATTR_COLUMN_ZERO_PADDING, c.padding);
        SetTableCellVal(panel, T, 1, 5, c.value);
        EXPECT_EQ(cell(1, 5), c.shown);
    }
    // The literal is split after \xB0 because a hex escape takes in every hex digit that follows,
    // and the C of the unit is one.
    SetTableColumnAttribute(panel, T, 6, ATTR_COLUMN_LABEL,
                            "Dew point (\xC2\xB0"
                            "C)");
    std::string label;
    GetTableColumnAttribute(panel, T, 6, ATTR_COLUMN_LABEL, label);
    EXPECT_EQ(label,
              "Dew point (\xC2\xB0"
              "C)");
    SetTableColumnAttribute(panel, T, 9, ATTR_COLUMN_VISIBLE, 0);
    // Starts at the opposite of the expected value, so a call that writes nothing is noticed.
    int visible = 1;
    GetTableColumnAttribute(panel, T, 9, ATTR_COLUMN_VISIBLE, visible);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(HideBuiltInCtrlMenuItem(panel, T, -4), 0);
    EXPECT_EQ(HideBuiltInCtrlMenuItem(panel, T, -9), UIE_BAD_VALUE);
}

TEST_F(TableTest, PrintsTheVisibleRowsFromTheFirstVisibleRow) {
    InsertTableRows(panel, T, -1, 250);
    std::vector<int> idx(250);
    for (int i = 0; i < 250; ++i) idx[static_cast<size_t>(i)] = i + 1;
    SetTableCellRangeVals(panel, T, 1, 1, idx.data(), 250);
    const std::string pdf = home().file("table.pdf");
    SetCtrlAttribute(panel, T, ATTR_NUM_VISIBLE_ROWS, 70);
    // Steps of 70, the number of visible rows: pages 20-89, 90-159 and 160-229, then 230-250, cut
    // short at the last row.
    for (int first : {20, 90, 160, 230}) {
        SetCtrlAttribute(panel, T, ATTR_FIRST_VISIBLE_ROW, first);
        // Only the first call asks, through its last argument, so one scripted answer serves all
        // four pages.
        if (first == 20) user().print();
        EXPECT_EQ(PrintCtrl(panel, T, pdf, 1, first == 20), 0);
    }
    ASSERT_EQ(user().count("printed"), 4u);
    // Entry 0 is the print dialog, so the first finished page is entry 1.
    EXPECT_EQ(user().popups[1].title, "Records rows 20-89");
    EXPECT_EQ(user().last("printed")->title, "Records rows 230-250");
    EXPECT_GT(std::filesystem::file_size(pdf), 500u);

    user().cancelPrint();
    // A cancel has its own status and adds no "printed" entry; the count stays at the four pages
    // above.
    EXPECT_EQ(PrintCtrl(panel, T, pdf, 1, 1), VAL_PRINT_CANCELLED);
    EXPECT_EQ(user().count("printed"), 4u);
}

}  // namespace
