// The table control: a QTableView over a model that keeps one buffer per column.
// Range writes fill a column buffer and raise one change notification; rows are added and
// removed in blocks. No per-cell items exist.
#pragma once

#include "platform/Ui.h"
#include "platform/UiBuild.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QString>

#include <set>
#include <string>
#include <vector>

class QTableView;
class QMenu;

namespace vrxui {

struct Ctrl;

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString label;
        TableCellKind kind = TableCellKind::Number;
        int precision = 1;
        int padding = 0;
        bool visible = true;
        int width = 90;
        std::vector<double> num;        // Integer and Number cells; NaN = empty
        std::vector<std::string> text;  // Text cells
    };

    explicit TableModel(const std::vector<TableColumnOptions> &columns, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    int rows() const { return rows_; }
    std::vector<Column> &columns() { return cols_; }
    const std::vector<Column> &columns() const { return cols_; }
    Column *column(int col1);  // 1-based; null when out of range

    int insertRowsAt(int row1, int count);
    int deleteRowsAt(int row1, int count);
    int setCell(int row1, int col1, double value);
    int setCell(int row1, int col1, std::string_view text);
    int cellText(int row1, int col1, std::string &text) const;
    QString cellString(int row0, int col0) const;
    // Range writes: check the range, fill the buffer, notify once.
    template <typename Get>
    int setRange(int row1, int col1, int count, Get get);
    void columnChanged(int col0, int row0, int count);
    void headerChanged(int col0);

private:
    std::vector<Column> cols_;
    int rows_ = 0;
};

class TableCtl : public QObject {
    Q_OBJECT
public:
    TableCtl(Ctrl &c, const std::vector<TableColumnOptions> &columns, QWidget *parent);
    QTableView *view() const { return view_; }
    TableModel *model() const { return model_; }

    int setColumnAttribute(int col1, TableColAttr attr, int value);
    int setColumnAttribute(int col1, TableColAttr attr, std::string_view value);
    int getColumnAttribute(int col1, TableColAttr attr, int &value) const;
    int getColumnAttribute(int col1, TableColAttr attr, std::string &value) const;
    int hideMenuItem(int item);
    int firstVisibleRow() const { return firstVisibleRow_; }
    int setFirstVisibleRow(int row1);
    int visibleRows() const { return visibleRows_; }
    int setVisibleRows(int n);
    // The selected row (1-based; 0: none) and choosing one.
    int activeRow() const;
    int setActiveRow(int row1);

private:
    void contextMenu(const QPoint &pos);

    Ctrl &ctrl_;
    QTableView *view_ = nullptr;
    TableModel *model_ = nullptr;
    std::set<int> hiddenItems_;
    int firstVisibleRow_ = 1;
    int visibleRows_ = 25;
};

// Formats a number with a precision and a minimum count of integer digits.
QString formatCellNumber(double v, int precision, int zeroPadding);

template <typename Get>
int TableModel::setRange(int row1, int col1, int count, Get get) {
    Column *c = column(col1);
    if (!c) return UIE_BAD_VALUE;
    if (count < 0 || row1 < 1 || static_cast<long long>(row1) - 1 + count > rows_)
        return UIE_BAD_VALUE;
    for (int i = 0; i < count; ++i) {
        const int r = row1 - 1 + i;
        const int rc = get(i, *c, r);
        if (rc < 0) {
            columnChanged(col1 - 1, row1 - 1, i);
            return rc;
        }
    }
    columnChanged(col1 - 1, row1 - 1, count);
    return 0;
}

}  // namespace vrxui
