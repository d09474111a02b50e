// The graph control on QCustomPlot: bottom and top X axes, left and right Y axes, plots made
// against an active axis pair, absolute-time labels with offset and gain, text labels,
// single points pooled per colour, and one vertical cursor that snaps to whole record numbers.
#pragma once

#include "platform/Ui.h"

#include <QObject>
#include <QPointF>
#include <QString>

#include <map>
#include <string>
#include <tuple>
#include <vector>

class QCustomPlot;
class QCPAxis;
class QCPGraph;
class QCPItemText;
class QCPItemRect;
class QCPItemStraightLine;
class QCPTextElement;
class QMenu;
class QMouseEvent;
class QRubberBand;
class QWheelEvent;

namespace vrxui {

struct Ctrl;

struct AxisState {
    QCPAxis *axis = nullptr;
    double offset = 0;
    double gain = 1;
    int format = VAL_DECIMAL_FORMAT;
    QString timeFormat = QStringLiteral("%H:%M:%S\n%m-%d-%Y");
    int precision = 1;
    bool labelsVisible = true;
    AxisScaling mode = VAL_AUTOSCALE;
    double min = 0;
    double max = 10;
    int colour = 0;
    std::string name;

    QString valueText(double x) const;
};

// Formats seconds since 1900-01-01 00:00 (calendar time, no zone) with %Y %y %m %d %H %M %S
// %I %p %j %b %%.
QString formatAbsoluteTime(double seconds, const QString &format);

class GraphCtl : public QObject {
    Q_OBJECT
public:
    GraphCtl(Ctrl &c, QWidget *parent);
    QCustomPlot *widget() const { return plot_; }

    int setAttribute(CtrlAttr attr, double value);
    int setAttribute(CtrlAttr attr, std::string_view value);
    int getAttribute(CtrlAttr attr, double &value) const;
    int getAttribute(CtrlAttr attr, std::string &value) const;

    int plotY(const double *y, int count, PlotStyle style, PlotLineStyle line, int colour);
    int plotPoint(double x, double y, int colour);
    int plotText(double x, double y, std::string_view text, int colour);
    int plotLine(double x1, double y1, double x2, double y2, PlotLineStyle line, int colour);
    int plotBand(double x1, double x2, int colour);
    int deletePlot(int handle);
    int numPlots() const { return static_cast<int>(plots_.size()); }
    int setScaling(int axis, bool yAxis, AxisScaling mode, double min, double max);
    int getScaling(int axis, bool yAxis, AxisScaling &mode, double &min, double &max);
    int setTimeFormat(std::string_view format);
    int setCursor(int cursor, double x, double y);
    int getCursor(int cursor, double &x, double &y);
    int handles(std::vector<int> &out) const;
    int info(int handle, GraphPlotInfo &out) const;
    int data(int handle, std::vector<double> &x, std::vector<double> &y) const;
    int valueText(int axis, bool yAxis, double value, std::string &text) const;

    // Brings scaling and drawing up to date now (before reading back or grabbing).
    void flush();
    // Moves the cursor as a mouse drag would and reports the commit.
    void userMoveCursor(double x);
    // Returns the axes to their own scaling (whole plots or the ranges set).
    void resetView();
    bool zoomed() const { return zoomedX_ || zoomedY_[0] || zoomedY_[1]; }

protected:
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    struct Plot {
        GraphPlotKind kind = VAL_PLOT_CURVE;
        int xAxis = 0, yAxis = 0, colour = 0;
        PlotStyle style = VAL_THIN_LINE;
        PlotLineStyle line = VAL_SOLID;
        QCPGraph *graph = nullptr;  // curve, or the pool a point lives in
        QCPItemText *text = nullptr;
        QCPItemRect *band = nullptr;
        double x = 0, y = 0;    // point or text position, a band's left edge
        double x2 = 0, y2 = 0;  // a band's right edge
        std::string label;
    };
    // Records a new plot on the active axis pair and returns its handle.
    int addPlot(Plot p, GraphPlotKind kind, int colour);
    struct PoolKey {
        int xAxis, yAxis, colour;
        bool operator<(const PoolKey &o) const {
            return std::tie(xAxis, yAxis, colour) < std::tie(o.xAxis, o.yAxis, o.colour);
        }
    };

    AxisState &x(int i) { return axes_[i]; }
    AxisState &y(int i) { return axes_[2 + i]; }
    QCPAxis *keyAxis(int i) const;
    QCPAxis *valueAxis(int i) const;
    void applyAxisLook(AxisState &a);
    void scheduleUpdate();
    double snap(double x) const;
    void placeCursor(double x);
    void mouseCursor(QMouseEvent *e, bool release);
    void placeCursorB(double x);
    void showCursorB(bool shown);
    void mousePress(QMouseEvent *e);
    void mouseMove(QMouseEvent *e);
    void mouseRelease(QMouseEvent *e);
    void wheel(QWheelEvent *e);
    void showMenu(const QPoint &pos);
    bool inPlotArea(const QPointF &pos) const;

    Ctrl &ctrl_;
    QCustomPlot *plot_ = nullptr;
    QCPTextElement *title_ = nullptr;
    QCPItemStraightLine *cursorLine_ = nullptr;
    AxisState axes_[4];  // bottom, top, left, right
    int activeX_ = VAL_BOTTOM_XAXIS;
    int activeY_ = VAL_LEFT_YAXIS;
    std::map<int, Plot> plots_;
    std::map<PoolKey, QCPGraph *> pools_;
    int nextHandle_ = 1;
    int numCursors_ = 1;
    int cursorColour_ = 0xC06000;
    double cursorX_ = 0, cursorY_ = 0;
    bool dragging_ = false;
    bool updatePending_ = false;

    // Zoom and pan: axes the user has moved keep their range until the view is reset.
    bool zoomedX_ = false;
    bool zoomedY_[2] = {false, false};
    enum class Drag { None, Pan, Rect };
    Drag drag_ = Drag::None;
    QPointF dragFrom_;
    double fromX_[2][2] = {}, fromY_[2][2] = {};  // [axis][lower, upper] at the drag's start
    QRubberBand *band_ = nullptr;
    QMenu *menu_ = nullptr;
    QString menuText_[3];  // reset view, place cursor B, remove cursor B

    // Cursor B.
    QCPItemStraightLine *cursorLineB_ = nullptr;
    QCPItemText *cursorBLabel_ = nullptr;
    bool cursorBShown_ = false;
    double cursorBX_ = 0;
};

}  // namespace vrxui
