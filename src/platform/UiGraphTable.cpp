// The graph and table controls' functions: each finds the control, checks its kind and hands
// the call on to GraphCtl or TableCtl.
#include "platform/Graph.h"
#include "platform/TableModel.h"
#include "platform/UiInternal.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vrxui;

// ---- Graph ------------------------------------------------------------------------------

namespace {
// The control when it is of the given kind; otherwise null with err set.
Ctrl *ctrlOfKind(int panel, int control, Kind kind, int &err) {
    Ctrl *c = findCtrl(panel, control, err);
    if (c && c->kind != kind) {
        err = UIE_BAD_CONTROL;
        return nullptr;
    }
    return c;
}
}  // namespace

namespace vrxui {
GraphCtl *graphOf(int panel, int control, int &err) {
    Ctrl *c = ctrlOfKind(panel, control, Kind::Graph, err);
    return c ? c->graph : nullptr;
}
}  // namespace vrxui

#define VRX_GRAPH_OR_RETURN(g)                   \
    int err_ = 0;                                \
    GraphCtl *g = graphOf(panel, control, err_); \
    if (!g) return err_

int PlotY(int panel, int control, const double *y, int count, PlotStyle style,
          PlotLineStyle lineStyle, int colour) {
    VRX_GRAPH_OR_RETURN(g);
    return g->plotY(y, count, style, lineStyle, colour);
}
int PlotPoint(int panel, int control, double x, double y, int colour) {
    VRX_GRAPH_OR_RETURN(g);
    return g->plotPoint(x, y, colour);
}
int PlotLine(int panel, int control, double x1, double y1, double x2, double y2,
             PlotLineStyle lineStyle, int colour) {
    VRX_GRAPH_OR_RETURN(g);
    return g->plotLine(x1, y1, x2, y2, lineStyle, colour);
}
int PlotBand(int panel, int control, double x1, double x2, int colour) {
    VRX_GRAPH_OR_RETURN(g);
    return g->plotBand(x1, x2, colour);
}
int PlotText(int panel, int control, double x, double y, std::string_view text, int colour) {
    VRX_GRAPH_OR_RETURN(g);
    return g->plotText(x, y, text, colour);
}
int DeleteGraphPlot(int panel, int control, int plotHandle) {
    VRX_GRAPH_OR_RETURN(g);
    return g->deletePlot(plotHandle);
}
int SetAxisScalingMode(int panel, int control, int axis, bool yAxis, AxisScaling mode, double min,
                       double max) {
    VRX_GRAPH_OR_RETURN(g);
    return g->setScaling(axis, yAxis, mode, min, max);
}
int GetAxisScalingMode(int panel, int control, int axis, bool yAxis, AxisScaling &mode, double &min,
                       double &max) {
    VRX_GRAPH_OR_RETURN(g);
    return g->getScaling(axis, yAxis, mode, min, max);
}
int SetAxisTimeFormat(int panel, int control, std::string_view format) {
    VRX_GRAPH_OR_RETURN(g);
    return g->setTimeFormat(format);
}
int SetGraphCursor(int panel, int control, int cursor, double x, double y) {
    VRX_GRAPH_OR_RETURN(g);
    return g->setCursor(cursor, x, y);
}
int GetGraphCursor(int panel, int control, int cursor, double &x, double &y) {
    VRX_GRAPH_OR_RETURN(g);
    return g->getCursor(cursor, x, y);
}
int GetNumGraphPlots(int panel, int control, int &count) {
    VRX_GRAPH_OR_RETURN(g);
    count = g->numPlots();
    return 0;
}
int GetGraphPlotHandles(int panel, int control, std::vector<int> &handles) {
    VRX_GRAPH_OR_RETURN(g);
    return g->handles(handles);
}
int GetGraphPlotInfo(int panel, int control, int plotHandle, GraphPlotInfo &info) {
    VRX_GRAPH_OR_RETURN(g);
    return g->info(plotHandle, info);
}
int GetGraphPlotData(int panel, int control, int plotHandle, std::vector<double> &x,
                     std::vector<double> &y) {
    VRX_GRAPH_OR_RETURN(g);
    return g->data(plotHandle, x, y);
}
int GetAxisValueText(int panel, int control, int axis, bool yAxis, double value,
                     std::string &text) {
    VRX_GRAPH_OR_RETURN(g);
    return g->valueText(axis, yAxis, value, text);
}

// ---- Table ------------------------------------------------------------------------------

namespace {
TableCtl *tableOf(int panel, int control, int &err) {
    Ctrl *c = ctrlOfKind(panel, control, Kind::Table, err);
    return c ? c->table : nullptr;
}
}  // namespace

#define VRX_TABLE_OR_RETURN(t)                   \
    int err_ = 0;                                \
    TableCtl *t = tableOf(panel, control, err_); \
    if (!t) return err_

int InsertTableRows(int panel, int control, int row, int count) {
    VRX_TABLE_OR_RETURN(t);
    return t->model()->insertRowsAt(row, count);
}
int DeleteTableRows(int panel, int control, int row, int count) {
    VRX_TABLE_OR_RETURN(t);
    return t->model()->deleteRowsAt(row, count);
}
int GetNumTableRows(int panel, int control, int &count) {
    VRX_TABLE_OR_RETURN(t);
    count = t->model()->rows();
    return 0;
}
int SetTableCellVal(int panel, int control, int row, int column, double value) {
    VRX_TABLE_OR_RETURN(t);
    return t->model()->setCell(row, column, value);
}
int SetTableCellVal(int panel, int control, int row, int column, std::string_view text) {
    VRX_TABLE_OR_RETURN(t);
    return t->model()->setCell(row, column, text);
}
int GetTableCellVal(int panel, int control, int row, int column, std::string &text) {
    VRX_TABLE_OR_RETURN(t);
    return t->model()->cellText(row, column, text);
}

int GetActiveTableRow(int panel, int control, int &row) {
    VRX_TABLE_OR_RETURN(t);
    row = t->activeRow();
    return 0;
}
int SetActiveTableRow(int panel, int control, int row) {
    VRX_TABLE_OR_RETURN(t);
    return t->setActiveRow(row);
}

namespace {
template <typename V>
int fillNumbers(TableCtl *t, int row, int column, const V *values, int count) {
    if (count > 0 && !values) return UIE_BAD_VALUE;
    TableModel::Column *c = t->model()->column(column);
    if (!c) return UIE_BAD_VALUE;
    return t->model()->setRange(
        row, column, count, [values](int i, TableModel::Column &col, int r) {
            const double v = static_cast<double>(values[i]);
            if (col.kind == TableCellKind::Text)
                col.text[static_cast<size_t>(r)] = QString::number(v, 'g', 15).toStdString();
            else
                col.num[static_cast<size_t>(r)] = v;
            return 0;
        });
}
}  // namespace

int SetTableCellRangeVals(int panel, int control, int row, int column, const double *values,
                          int count) {
    VRX_TABLE_OR_RETURN(t);
    return fillNumbers(t, row, column, values, count);
}
int SetTableCellRangeVals(int panel, int control, int row, int column, const int *values,
                          int count) {
    VRX_TABLE_OR_RETURN(t);
    return fillNumbers(t, row, column, values, count);
}
int SetTableCellRangeVals(int panel, int control, int row, int column, const float *values,
                          int count) {
    VRX_TABLE_OR_RETURN(t);
    return fillNumbers(t, row, column, values, count);
}

int SetTableCellRangeVals(int panel, int control, int row, int column, const std::string *texts,
                          int count) {
    VRX_TABLE_OR_RETURN(t);
    if (count > 0 && !texts) return UIE_BAD_VALUE;
    TableModel::Column *c = t->model()->column(column);
    if (!c) return UIE_BAD_VALUE;
    if (c->kind != TableCellKind::Text) {
        // Numbers given as text: every one must read as a number.
        for (int i = 0; i < count; ++i) {
            char *end = nullptr;
            std::strtod(texts[i].c_str(), &end);
            if (!texts[i].empty() && *end != '\0') return UIE_BAD_VALUE;
        }
    }
    return t->model()->setRange(row, column, count, [texts](int i, TableModel::Column &col, int r) {
        if (col.kind == TableCellKind::Text)
            col.text[static_cast<size_t>(r)] = texts[i];
        else
            col.num[static_cast<size_t>(r)] =
                texts[i].empty() ? std::nan("") : std::strtod(texts[i].c_str(), nullptr);
        return 0;
    });
}

int SetTableCellRangeVals(int panel, int control, int row, int column, const char *texts,
                          int stride, int count) {
    VRX_TABLE_OR_RETURN(t);
    if ((count > 0 && !texts) || stride < 1) return UIE_BAD_VALUE;
    TableModel::Column *c = t->model()->column(column);
    if (!c || c->kind != TableCellKind::Text) return UIE_BAD_VALUE;
    return t->model()->setRange(row, column, count,
                                [texts, stride](int i, TableModel::Column &col, int r) {
                                    const char *s = texts + static_cast<std::ptrdiff_t>(i) * stride;
                                    col.text[static_cast<size_t>(r)] =
                                        std::string(s, strnlen(s, static_cast<size_t>(stride)));
                                    return 0;
                                });
}

int SetTableColumnAttribute(int panel, int control, int column, TableColAttr attr, int value) {
    VRX_TABLE_OR_RETURN(t);
    return t->setColumnAttribute(column, attr, value);
}
int SetTableColumnAttribute(int panel, int control, int column, TableColAttr attr,
                            std::string_view value) {
    VRX_TABLE_OR_RETURN(t);
    return t->setColumnAttribute(column, attr, value);
}
int GetTableColumnAttribute(int panel, int control, int column, TableColAttr attr, int &value) {
    VRX_TABLE_OR_RETURN(t);
    return t->getColumnAttribute(column, attr, value);
}
int GetTableColumnAttribute(int panel, int control, int column, TableColAttr attr,
                            std::string &value) {
    VRX_TABLE_OR_RETURN(t);
    return t->getColumnAttribute(column, attr, value);
}
int HideBuiltInCtrlMenuItem(int panel, int control, int item) {
    VRX_TABLE_OR_RETURN(t);
    return t->hideMenuItem(item);
}
