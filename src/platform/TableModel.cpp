/*
 * Holds a table's cells in typed column buffers and shows them through a Qt table view. A caller's
 * row and column numbers count from 1 and are turned into Qt's zero-based indexes at the edge of
 * each operation, after range checks that return UIE_BAD_VALUE. Writes go into the buffers and
 * then signal the view, which asks the model for formatted text when it paints. Rows must exist
 * before cells can be written, and each column's buffer has to stay as long as the shared row
 * count. The control class adds selection, column attributes and the context menu on top of the
 * model.
 */
#include "platform/TableModel.h"

#include "platform/UiInternal.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QRegularExpression>
#include <QTableView>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vrxui {

namespace {
// NaN marks an empty numeric cell. It compares unequal even to itself, so emptiness has to be
// tested with std::isnan, as formatCellNumber does.
constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();
}

// Formats the magnitude first and adds the sign last, so zero padding counts integer digits only:
// -7.5 with precision 1 and padding 3 gives "-007.5". NaN gives an empty string.
QString formatCellNumber(double v, int precision, int zeroPadding) {
    if (std::isnan(v)) return {};
    precision = std::clamp(precision, 0, 15);
    // The C library's rounding, as in the program's files and reports.
    char buf[400];
    // The largest double has 309 integer digits; with the point and at most 15 decimals it still
    // fits in buf.
    std::snprintf(buf, sizeof buf, "%.*f", precision, std::fabs(v));
    QString s = QString::fromLatin1(buf);
    // The sign is kept only if a nonzero digit survived rounding: -0.04 at precision 1 shows as
    // "0.0", not "-0.0".
    const bool negative = v < 0 && s.contains(QRegularExpression(QStringLiteral("[1-9]")));
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    const qsizetype intDigits = dot < 0 ? s.size() : dot;
    if (zeroPadding > intDigits) s.prepend(QString(zeroPadding - intDigits, QLatin1Char('0')));
    if (negative) s.prepend(QLatin1Char('-'));
    return s;
}

TableModel::TableModel(const std::vector<TableColumnOptions> &columns, QObject *parent)
    : QAbstractTableModel(parent) {
    for (auto &s : columns) {
        Column c;
        c.label = QString::fromStdString(s.label);
        c.kind = s.kind;
        // Integer columns start without decimals whatever the options say, though
        // ATTR_COLUMN_PRECISION can still change that later.
        c.precision = s.kind == TableCellKind::Integer ? 0 : s.precision;
        c.width = s.width;
        cols_.push_back(std::move(c));
    }
}

// In a flat table a valid parent is a cell, and cells have no children, so both counts are 0 for
// it.
int TableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }
int TableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(cols_.size());
}

// Takes zero-based positions and checks neither; callers must have validated them. Painting,
// cellText and the clipboard copy all come through here, so they agree on precision and padding.
QString TableModel::cellString(int r, int c) const {
    const Column &col = cols_[static_cast<size_t>(c)];
    if (col.kind == TableCellKind::Text)
        return QString::fromStdString(col.text[static_cast<size_t>(r)]);
    return formatCellNumber(col.num[static_cast<size_t>(r)], col.precision, col.padding);
}

QVariant TableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columnCount()) return {};
    if (role == Qt::DisplayRole) return cellString(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
        const bool text = cols_[static_cast<size_t>(index.column())].kind == TableCellKind::Text;
        return QVariant::fromValue(Qt::AlignVCenter | (text ? Qt::AlignHCenter : Qt::AlignRight));
    }
    return {};
}

QVariant TableModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Qt's zero-based section becomes the 1-based row number that callers use.
    if (o == Qt::Vertical) return section + 1;
    if (section < 0 || section >= columnCount()) return {};
    return cols_[static_cast<size_t>(section)].label;
}

// The pointer goes straight into cols_, so it holds only while that vector is not resized.
TableModel::Column *TableModel::column(int col1) {
    if (col1 < 1 || col1 > static_cast<int>(cols_.size())) return nullptr;
    return &cols_[static_cast<size_t>(col1 - 1)];
}

// Inserts blank rows before row1; -1 or rows_ + 1 appends. With 5 rows, (-1, 3) turns row1 into 6
// and announces zero-based rows 5 to 7.
int TableModel::insertRowsAt(int row1, int count) {
    if (count < 0) return UIE_BAD_VALUE;
    if (row1 == -1) row1 = rows_ + 1;
    if (row1 < 1 || row1 > rows_ + 1) return UIE_BAD_VALUE;
    // An empty insert must stop before beginInsertRows, which would otherwise get a last row
    // smaller than its first.
    if (count == 0) return 0;
    const int at = row1 - 1;
    beginInsertRows({}, at, at + count - 1);
    // Every column grows by the same count, whatever its kind, and rows_ follows before
    // endInsertRows, because views read the new size as soon as that call signals them.
    for (Column &c : cols_) {
        if (c.kind == TableCellKind::Text)
            c.text.insert(c.text.begin() + at, static_cast<size_t>(count), std::string());
        else
            c.num.insert(c.num.begin() + at, static_cast<size_t>(count), kEmpty);
    }
    rows_ += count;
    endInsertRows();
    return 0;
}

int TableModel::deleteRowsAt(int row1, int count) {
    // The row just past the end is accepted only with count -1. Clearing an already empty table
    // with (1, -1) thus gives count 0 and succeeds.
    if (row1 < 1 || (row1 > rows_ && !(row1 == rows_ + 1 && count == -1))) return UIE_BAD_VALUE;
    if (count == -1) count = rows_ - (row1 - 1);
    if (count < 0 || row1 - 1 + count > rows_) return UIE_BAD_VALUE;
    if (count == 0) return 0;
    const int at = row1 - 1;
    // Removing every row is announced as a model reset, which also makes the view drop its
    // selection and current index. The begin and end calls must be of the same kind, so the choice
    // is stored before rows_ changes.
    const bool all = at == 0 && count == rows_;
    if (all)
        beginResetModel();
    else
        beginRemoveRows({}, at, at + count - 1);
    for (Column &c : cols_) {
        if (c.kind == TableCellKind::Text)
            c.text.erase(c.text.begin() + at, c.text.begin() + at + count);
        else
            c.num.erase(c.num.begin() + at, c.num.begin() + at + count);
    }
    rows_ -= count;
    if (all)
        endResetModel();
    else
        endRemoveRows();
    return 0;
}

// Goes through setRange with a count of 1 for the checks and the notification. A text column
// stores the number with up to 15 significant digits; the column's precision is not applied to it.
int TableModel::setCell(int row1, int col1, double value) {
    return setRange(row1, col1, 1, [value](int, Column &c, int r) {
        if (c.kind == TableCellKind::Text)
            c.text[static_cast<size_t>(r)] = QString::number(value, 'g', 15).toStdString();
        else
            c.num[static_cast<size_t>(r)] = value;
        return 0;
    });
}

// A numeric column accepts the text only if strtod consumes all of it, so "12.5" is stored and
// "12x" is refused with the old value kept. An empty text empties the cell.
int TableModel::setCell(int row1, int col1, std::string_view text) {
    // strtod needs a terminated string, which a string_view does not promise.
    std::string t(text);
    return setRange(row1, col1, 1, [&t](int, Column &c, int r) {
        if (c.kind == TableCellKind::Text) {
            c.text[static_cast<size_t>(r)] = t;
            return 0;
        }
        if (t.empty()) {
            c.num[static_cast<size_t>(r)] = kEmpty;
            return 0;
        }
        char *end = nullptr;
        // strtod follows LC_NUMERIC; InitUserInterface sets it to "C", so the decimal separator is
        // a point.
        const double v = std::strtod(t.c_str(), &end);
        // The cast keeps all returns of the lambda at type int, as its deduced return type
        // requires.
        if (end == t.c_str() || *end != '\0') return static_cast<int>(UIE_BAD_VALUE);
        c.num[static_cast<size_t>(r)] = v;
        return 0;
    });
}

int TableModel::cellText(int row1, int col1, std::string &text) const {
    if (row1 < 1 || row1 > rows_ || col1 < 1 || col1 > columnCount()) return UIE_BAD_VALUE;
    text = cellString(row1 - 1, col1 - 1).toStdString();
    return 0;
}

void TableModel::columnChanged(int col0, int row0, int count) {
    // setRange passes the number of cells written before a failure, which can be 0; there is then
    // no last row to build an index from.
    if (count <= 0) return;
    // Only the display role is named because a new value never alters the alignment, which depends
    // on the column kind.
    emit dataChanged(index(row0, col0), index(row0 + count - 1, col0), {Qt::DisplayRole});
}

void TableModel::headerChanged(int col0) { emit headerDataChanged(Qt::Horizontal, col0, col0); }

// The view belongs to the parent widget, while the model is a child of this object.
TableCtl::TableCtl(Ctrl &c, const std::vector<TableColumnOptions> &columns, QWidget *parent)
    : QObject(parent), ctrl_(c) {
    view_ = new QTableView(parent);
    model_ = new TableModel(columns, this);
    view_->setModel(model_);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setAlternatingRowColors(true);
    view_->setWordWrap(false);
    view_->verticalHeader()->setVisible(false);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view_->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < model_->columnCount(); ++i)
        view_->setColumnWidth(i, model_->columns()[static_cast<size_t>(i)].width);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, &TableCtl::contextMenu);
    // A double click chooses the row: the table's callback gets a commit with its number.
    connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            sendCtrlEvent(ctrl_, EVENT_COMMIT, index.row() + 1, index.column() + 1);
    });
}

// Being current is not enough: Qt can keep a current index after the selection is cleared, so the
// row must also be selected to count.
int TableCtl::activeRow() const {
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid() || !view_->selectionModel()->isRowSelected(current.row(), {})) return 0;
    return current.row() + 1;
}

int TableCtl::setActiveRow(int row1) {
    if (row1 < 0 || row1 > model_->rows()) return UIE_BAD_VALUE;
    if (row1 == 0) {
        // clearSelection leaves the current index in place, so it is reset separately.
        view_->clearSelection();
        view_->setCurrentIndex({});
        return 0;
    }
    const QModelIndex index = model_->index(row1 - 1, 0);
    view_->setCurrentIndex(index);
    view_->selectRow(row1 - 1);
    view_->scrollTo(index);
    return 0;
}

// Precision and padding change the cell texts, so they fall through to a repaint of the whole
// column. Visibility and width are passed to the view directly and return early.
int TableCtl::setColumnAttribute(int col1, TableColAttr attr, int value) {
    TableModel::Column *c = model_->column(col1);
    if (!c) return UIE_BAD_VALUE;
    switch (attr) {
        case ATTR_COLUMN_PRECISION:
            if (value < 0 || value > 15) return UIE_BAD_VALUE;
            c->precision = value;
            break;
        case ATTR_COLUMN_ZERO_PADDING:
            if (value < 0 || value > 20) return UIE_BAD_VALUE;
            c->padding = value;
            break;
        case ATTR_COLUMN_VISIBLE:
            c->visible = value != 0;
            view_->setColumnHidden(col1 - 1, !c->visible);
            return 0;
        case ATTR_COLUMN_WIDTH:
            if (value < 1) return UIE_BAD_VALUE;
            c->width = value;
            view_->setColumnWidth(col1 - 1, value);
            return 0;
        default:
            return UIE_BAD_ATTRIBUTE;
    }
    model_->columnChanged(col1 - 1, 0, model_->rows());
    return 0;
}

int TableCtl::setColumnAttribute(int col1, TableColAttr attr, std::string_view value) {
    TableModel::Column *c = model_->column(col1);
    if (!c) return UIE_BAD_VALUE;
    if (attr != ATTR_COLUMN_LABEL) return UIE_BAD_ATTRIBUTE;
    c->label = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    model_->headerChanged(col1 - 1);
    return 0;
}

// Answers from the stored column record, not from the view's header.
int TableCtl::getColumnAttribute(int col1, TableColAttr attr, int &value) const {
    TableModel::Column *c = model_->column(col1);
    if (!c) return UIE_BAD_VALUE;
    switch (attr) {
        case ATTR_COLUMN_PRECISION:
            value = c->precision;
            return 0;
        case ATTR_COLUMN_ZERO_PADDING:
            value = c->padding;
            return 0;
        case ATTR_COLUMN_VISIBLE:
            value = c->visible;
            return 0;
        case ATTR_COLUMN_WIDTH:
            value = c->width;
            return 0;
        default:
            return UIE_BAD_ATTRIBUTE;
    }
}

int TableCtl::getColumnAttribute(int col1, TableColAttr attr, std::string &value) const {
    TableModel::Column *c = model_->column(col1);
    if (!c) return UIE_BAD_VALUE;
    if (attr != ATTR_COLUMN_LABEL) return UIE_BAD_ATTRIBUTE;
    value = c->label.toStdString();
    return 0;
}

int TableCtl::hideMenuItem(int item) {
    // The item numbers are negative, so VAL_MENU_COPY (-1) is the upper bound and
    // VAL_MENU_FIT_COLUMNS (-4) the lower.
    if (item > VAL_MENU_COPY || item < VAL_MENU_FIT_COLUMNS) return UIE_BAD_VALUE;
    hiddenItems_.insert(item);
    return 0;
}

int TableCtl::setFirstVisibleRow(int row1) {
    if (row1 < 1) return UIE_BAD_VALUE;
    // The row is stored even when the table does not have that many rows yet; only the scrolling
    // depends on the row existing.
    firstVisibleRow_ = row1;
    if (row1 <= model_->rows())
        view_->scrollTo(model_->index(row1 - 1, 0), QAbstractItemView::PositionAtTop);
    return 0;
}

int TableCtl::setVisibleRows(int n) {
    if (n < 1) return UIE_BAD_VALUE;
    visibleRows_ = n;
    return 0;
}

// Builds the menu afresh on each request, leaving out hidden items. The menu lives on the stack,
// which works because exec blocks until it closes, and the connections end with its actions.
void TableCtl::contextMenu(const QPoint &pos) {
    QMenu menu(view_);
    auto add = [&](int item, const QString &text, auto fn) {
        if (!hiddenItems_.count(item))
            QObject::connect(menu.addAction(text), &QAction::triggered, fn);
    };
    add(VAL_MENU_COPY, tr("Copy"), [this] {
        QString out;
        const auto rows = view_->selectionModel()->selectedRows();
        for (const QModelIndex &r : rows) {
            QStringList cells;
            // Hidden columns are skipped and cells are copied as displayed, so a row of 1 and 2.50
            // becomes "1", a tab, "2.50" and a newline.
            for (int c = 0; c < model_->columnCount(); ++c)
                if (!view_->isColumnHidden(c)) cells << model_->cellString(r.row(), c);
            out += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
        QApplication::clipboard()->setText(out);
    });
    add(VAL_MENU_SELECT_ALL, tr("Select All"), [this] { view_->selectAll(); });
    add(VAL_MENU_GOTO_ROW, tr("Go to Row..."), [this] {
        char reply[16] = "";
        if (PromptPopup("Go to Row", "Row number:", reply, sizeof reply) == 1) {
            // atoi gives 0 for text that does not start with a number, and the range check below
            // then ignores the reply.
            const int row = std::atoi(reply);
            if (row >= 1 && row <= model_->rows()) setFirstVisibleRow(row);
        }
    });
    add(VAL_MENU_FIT_COLUMNS, tr("Fit Columns"), [this] { view_->resizeColumnsToContents(); });
    // The position arrives in viewport coordinates, so the viewport, not the view with its
    // headers, maps it to the screen.
    if (!menu.actions().isEmpty()) menu.exec(view_->viewport()->mapToGlobal(pos));
}

}  // namespace vrxui
