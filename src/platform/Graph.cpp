/*
 * Drives a QCustomPlot widget as a graph control with two x and two y axes: callers add curves,
 * points, lines, bands and texts, and set or read attributes by code. New plots go on the active
 * axes and are kept in plots_ under an integer handle, which the query and delete calls take.
 * Setters write into AxisState or the plot objects and ask for an update; flush later works out
 * the axis ranges, aligns the texts, places the cursor and repaints once. Axis positions are
 * stored raw, and an axis' offset and gain come in when labels and time ticks are made.
 */
#include "platform/Graph.h"

#include "platform/UiInternal.h"

#include <qcustomplot.h>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QRubberBand>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vrxui {

namespace {

// 70 years of 365 days plus the 17 leap days from 1904 to 1968; 1900 itself was no leap year.
constexpr std::int64_t kDaysFrom1900To1970 = 25567;

// Calendar date of a day count since 1970-01-01 (proleptic Gregorian).
void civilFromDays(std::int64_t z, int &y, unsigned &m, unsigned &d) {
    // Moves day 0 to 1 March of year 0, so that a leap day is the last day of its year and the
    // month lengths follow one formula. Day 0 traced: z = 719468, era 4, doe 135080, yoe 369, doy
    // 306, mp 10, which gives day 1, month 1 and, with the January correction, year 1970.
    z += 719468;
    // Division truncates toward zero, so negative values are shifted first to round down: z = -1
    // gives era -1 and doe 146096, the last day of the era before.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February are the last months of a year that starts in March, so they belong to
    // the next calendar year.
    y = static_cast<int>(yy + (m <= 2));
}

QString two(int v) { return QString::asprintf("%02d", v); }

// Keeps a reference to the axis state, so a change of offset, gain, format or precision shows at
// the next replot without a new ticker. The state must therefore outlive the ticker and stay at
// its address.
class VrxTicker : public QCPAxisTicker {
public:
    explicit VrxTicker(const AxisState &s) : s_(s) {}

protected:
    // The gain must be positive because steps and ticks are divided by it; with a zero or negative
    // gain the standard ticks are used, though labels still come out as times.
    bool timeMode() const { return s_.format == VAL_ABSOLUTE_TIME_FORMAT && s_.gain > 0; }

    double getTickStep(const QCPRange &range) override {
        if (!timeMode()) return QCPAxisTicker::getTickStep(range);
        static constexpr double kSteps[] = {
            // clang-format off
            1,     2,     5,     10,     15,     30,     60,     120,     300,     600,
            900,   1800,  3600,  7200,   10800,  21600,  43200,  86400,   172800,  604800,
            1209600, 2592000, 7776000, 15552000, 31536000};
        // clang-format on
        const double span = range.size() * s_.gain;
        // The smallest table step that keeps to the wanted number of ticks wins. With a tick count
        // of 5, one day gives 86400 / 5 = 17280, so ticks stand 21600 seconds (six hours) apart. A
        // span too wide for the table starts from its last entry, which is doubled until it
        // suffices.
        const double wanted = span / std::max(1, tickCount());
        double step = kSteps[std::size(kSteps) - 1];
        for (double s : kSteps)
            if (s >= wanted) {
                step = s;
                break;
            }
        while (step < wanted) step *= 2;
        // The plot library works in axis units, so the step goes back from seconds;
        // createTickVector multiplies by the gain again.
        return step / s_.gain;
    }

    int getSubTickCount(double tickStep) override {
        return timeMode() ? 0 : QCPAxisTicker::getSubTickCount(tickStep);
    }

    QVector<double> createTickVector(double tickStep, const QCPRange &range) override {
        if (!timeMode()) return QCPAxisTicker::createTickVector(tickStep, range);
        QVector<double> ticks;
        const double stepSec = tickStep * s_.gain;
        const double t0 = s_.offset + s_.gain * range.lower;
        const double t1 = s_.offset + s_.gain * range.upper;
        // Ticks sit on multiples of the step counted from 1900-01-01 and not from the left edge,
        // so they fall on round times and stay put while scrolling. With t0 = 100000 and a step of
        // 21600 the first tick is 86400, a midnight. Weekly steps fall on Mondays, as that first
        // day was one; 30-day steps do not follow the calendar months.
        double t = std::floor(t0 / stepSec) * stepSec;
        // The guard limits the vector to 1000 ticks, which also ends the loop when the step is too
        // small to change t.
        for (int guard = 0; t <= t1 + stepSec && guard < 1000; ++guard, t += stepSec)
            ticks.append((t - s_.offset) / s_.gain);
        return ticks;
    }

    QString getTickLabel(double tick, const QLocale &, QChar, int) override {
        return s_.valueText(tick);
    }

private:
    const AxisState &s_;
};

Qt::PenStyle penStyle(PlotLineStyle s) {
    switch (s) {
        case VAL_DASH:
            return Qt::DashLine;
        case VAL_DOT:
            return Qt::DotLine;
        default:
            return Qt::SolidLine;
    }
}

QColor plotColour(int rgb) {
    // Tested before the conversion because this value is a marker and not an RGB colour; alpha 0
    // makes the pen draw nothing.
    if (rgb == VAL_TRANSPARENT) return QColor(0, 0, 0, 0);
    return toQColor(rgb);
}

}  // namespace

// Takes seconds since 1900-01-01 00:00 and applies no time zone. A percent sign and a letter are
// replaced by a date or time part; other text is copied. A value that is not finite gives an empty
// string.
QString formatAbsoluteTime(double seconds, const QString &format) {
    if (!std::isfinite(seconds)) return {};
    // A time computed as offset + gain × x can fall a hair short of the full second; the small
    // addition makes 59.9999999 show as 60 and not 59.
    const double whole = std::floor(seconds + 1e-6);
    const auto total =
        static_cast<std::int64_t>(std::clamp(whole, -1e15, 1e15));  // far beyond any calendar use
    std::int64_t days = total / 86400;
    std::int64_t rest = total % 86400;
    // The remainder of a negative number is negative, so a day is borrowed: -1 second becomes day
    // -1 with 86399 seconds, that is 23:59:59 on 31 December 1899.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int year;
    unsigned month, day;
    civilFromDays(days - kDaysFrom1900To1970, year, month, day);
    const int hour = static_cast<int>(rest / 3600);
    const int minute = static_cast<int>(rest / 60 % 60);
    const int second = static_cast<int>(rest % 60);
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A percent sign that ends the format has no letter after it and is copied as it stands.
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const char f = format[++i].toLatin1();
        switch (f) {
            case 'Y':
                out += QString::number(year);
                break;
            case 'y':
                // Adding 100 keeps the two digits positive for years below zero, where the
                // remainder is negative.
                out += two(((year % 100) + 100) % 100);
                break;
            case 'm':
                out += two(static_cast<int>(month));
                break;
            case 'd':
                out += two(static_cast<int>(day));
                break;
            case 'H':
                out += two(hour);
                break;
            case 'I':
                // Both midnight and noon are hour 12 on this clock: 0 gives 12, 12 gives 12 and 13
                // gives 01.
                out += two(hour % 12 == 0 ? 12 : hour % 12);
                break;
            case 'p':
                out += hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
                break;
            case 'M':
                out += two(minute);
                break;
            case 'S':
                out += two(second);
                break;
            case 'b':
                out += QLatin1String(kMonths[month - 1]);
                break;
            case 'j': {
                // Steps back a day at a time, at most 365 times, counting as it goes, so leap
                // years need no rule of their own: 1 March gives 060, in a leap year 061.
                std::int64_t jan1 = days;
                int y2;
                unsigned m2, d2;
                // Count back to January 1st of the same year.
                civilFromDays(jan1 - kDaysFrom1900To1970, y2, m2, d2);
                int doy = 1;
                while (!(m2 == 1 && d2 == 1)) {
                    --jan1;
                    ++doy;
                    civilFromDays(jan1 - kDaysFrom1900To1970, y2, m2, d2);
                }
                out += QString::asprintf("%03d", doy);
                break;
            }
            case '%':
                out += QLatin1Char('%');
                break;
            default:
                // An unknown letter is written out together with its percent sign, so a mistyped
                // format shows up in the label.
                out += QLatin1Char('%');
                out += QLatin1Char(f);
        }
    }
    return out;
}

// Turns an axis position into the text shown for it, for tick labels and for GraphCtl::valueText
// alike. With offset 1000 and gain 60, position 3 reads 1180.
QString AxisState::valueText(double x) const {
    const double v = offset + gain * x;
    if (format == VAL_ABSOLUTE_TIME_FORMAT) return formatAbsoluteTime(v, timeFormat);
    // Large enough for any double: the longest has 309 digits before the point, plus a sign, the
    // point and at most 15 decimals. The clamp on the precision is part of that bound.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(precision, 0, 15), v);
    QString s = QString::fromLatin1(buf);
    // The text is a negative zero when all characters but the sign and the point are zeros.
    // "-0.00" has 3 zeros and 5 - 1 - 1 = 3, so the sign goes; "-0.01" has only 2 and keeps it.
    if (s.startsWith(QLatin1Char('-')) &&
        s.count(QLatin1Char('0')) == s.size() - 1 - s.count(QLatin1Char('.')))
        s.remove(0, 1);  // no "-0.0"
    return s;
}

GraphCtl::GraphCtl(Ctrl &c, QWidget *parent) : QObject(parent), ctrl_(c) {
    plot_ = new QCustomPlot(parent);
    plot_->setFocusPolicy(Qt::StrongFocus);
    plot_->setMinimumSize(200, 150);
    plot_->setBackground(QBrush(QColor(250, 250, 250)));
    plot_->axisRect()->setBackground(QBrush(Qt::white));
    plot_->setNoAntialiasingOnDrag(true);
    plot_->setPlottingHint(QCP::phCacheLabels, true);

    title_ = new QCPTextElement(plot_, QString(), QFont(plot_->font().family(), 10, QFont::Bold));
    // The new row pushes the axis rectangle down to row 1 and leaves cell (0, 0) free for the
    // title.
    plot_->plotLayout()->insertRow(0);
    plot_->plotLayout()->addElement(0, 0, title_);

    // The order is fixed: bottom, top, left, right. Elsewhere axes_ is indexed by the x axis
    // number directly and by 2 plus the y axis number.
    QCPAxis *list[4] = {plot_->xAxis, plot_->xAxis2, plot_->yAxis, plot_->yAxis2};
    for (int i = 0; i < 4; ++i) {
        AxisState &a = axes_[i];
        a.axis = list[i];
        a.axis->setVisible(true);
        a.axis->setTicker(QSharedPointer<QCPAxisTicker>(new VrxTicker(a)));
        a.axis->setRange(0, 10);
        // Whole numbers on the x axes, one decimal on the y axes, until the precision attributes
        // change it.
        a.precision = i < 2 ? 0 : 1;
        applyAxisLook(a);
    }
    plot_->xAxis->grid()->setPen(QPen(QColor(200, 200, 200), 1, Qt::DotLine));
    plot_->yAxis->grid()->setPen(QPen(QColor(200, 200, 200), 1, Qt::DotLine));
    plot_->xAxis2->grid()->setVisible(false);
    plot_->yAxis2->grid()->setVisible(false);

    cursorLine_ = new QCPItemStraightLine(plot_);
    cursorLine_->point1->setAxes(plot_->xAxis, plot_->yAxis);
    cursorLine_->point2->setAxes(plot_->xAxis, plot_->yAxis);
    cursorLine_->setPen(QPen(toQColor(cursorColour_), 1, Qt::DashDotLine));
    cursorLine_->setSelectable(false);
    placeCursor(0);

    cursorLineB_ = new QCPItemStraightLine(plot_);
    cursorLineB_->point1->setAxes(plot_->xAxis, plot_->yAxis);
    cursorLineB_->point2->setAxes(plot_->xAxis, plot_->yAxis);
    cursorLineB_->setPen(QPen(QColor(0x20, 0x60, 0xC0), 1, Qt::DotLine));
    cursorLineB_->setSelectable(false);
    cursorLineB_->setVisible(false);
    cursorBLabel_ = new QCPItemText(plot_);
    // A position given as a share of the axis rectangle keeps the label in the upper left corner
    // however the axes are scaled or zoomed.
    cursorBLabel_->position->setType(QCPItemPosition::ptAxisRectRatio);
    cursorBLabel_->position->setCoords(0.01, 0.02);
    cursorBLabel_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    cursorBLabel_->setTextAlignment(Qt::AlignLeft);
    cursorBLabel_->setBrush(QBrush(Qt::white));
    cursorBLabel_->setLayer(QStringLiteral("overlay"));  // above the curves
    cursorBLabel_->setPen(QPen(QColor(0x20, 0x60, 0xC0)));
    cursorBLabel_->setPadding(QMargins(4, 2, 4, 2));
    cursorBLabel_->setClipToAxisRect(true);
    cursorBLabel_->setSelectable(false);
    cursorBLabel_->setVisible(false);

    // The order must match the three consecutive ATTR_MENU_ codes, which are turned into an index
    // by subtraction.
    menuText_[0] = QStringLiteral("Whole record set");
    menuText_[1] = QStringLiteral("Cursor B here");
    menuText_[2] = QStringLiteral("Remove cursor B");

    plot_->installEventFilter(this);
    connect(plot_, &QCustomPlot::mousePress, this, [this](QMouseEvent *e) { mousePress(e); });
    connect(plot_, &QCustomPlot::mouseMove, this, [this](QMouseEvent *e) { mouseMove(e); });
    connect(plot_, &QCustomPlot::mouseRelease, this, [this](QMouseEvent *e) { mouseRelease(e); });
    connect(plot_, &QCustomPlot::mouseWheel, this, [this](QWheelEvent *e) { wheel(e); });
    connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent *e) {
        if (e->button() == Qt::LeftButton && inPlotArea(e->position())) resetView();
    });
}

// Copies the stored look to the axis and asks for a repaint. It is also called when only offset,
// gain, format or precision changed: those are read by the ticker, so the repaint is what makes
// them visible. a.axis must be set already.
void GraphCtl::applyAxisLook(AxisState &a) {
    const QColor c = toQColor(a.colour);
    a.axis->setBasePen(QPen(c, 1));
    a.axis->setTickPen(QPen(c, 1));
    a.axis->setSubTickPen(QPen(c, 1));
    a.axis->setTickLabelColor(c);
    a.axis->setLabelColor(c);
    a.axis->setLabel(QString::fromStdString(a.name));
    a.axis->setTickLabels(a.labelsVisible);
    scheduleUpdate();
}

QCPAxis *GraphCtl::keyAxis(int i) const {
    return i == VAL_TOP_XAXIS ? plot_->xAxis2 : plot_->xAxis;
}
QCPAxis *GraphCtl::valueAxis(int i) const {
    return i == VAL_RIGHT_YAXIS ? plot_->yAxis2 : plot_->yAxis;
}

// Gathers a burst of changes into one repaint: the first call starts a zero timer, later ones
// return at once until flush has run.
void GraphCtl::scheduleUpdate() {
    if (updatePending_) return;
    updatePending_ = true;
    QTimer::singleShot(0, this, [this] {
        // A direct flush, as in getScaling, may have done the work before the timer fires; then
        // there is nothing left to do.
        if (updatePending_) flush();
    });
}

void GraphCtl::flush() {
    updatePending_ = false;
    for (AxisState &a : axes_) {
        const int i = static_cast<int>(&a - axes_);
        // Both x axes share one zoom flag, while each y axis has its own. A zoomed axis takes
        // neither automatic nor manual limits until its flag is cleared.
        if (i < 2 ? zoomedX_ : zoomedY_[i - 2]) continue;  // the user's view stays
        if (a.mode == VAL_AUTOSCALE) {
            // With no data on the axis its present range is kept. Bands and texts are items and
            // not plottables, so they do not count here and do not stretch the range.
            bool any = false;
            for (QCPAbstractPlottable *pl : a.axis->plottables())
                if (pl->interface1D() && pl->interface1D()->dataCount() > 0) any = true;
            if (any) {
                a.axis->rescale(false);
                // A little room above and below so curves do not run along the frame.
                if (&a == &axes_[2] || &a == &axes_[3]) {
                    const QCPRange r = a.axis->range();
                    // Four percent of the span on each side: 0 to 100 becomes -4 to 104. The x
                    // axes get no margin, so curves reach the left and right frame.
                    const double m = r.size() * 0.04;
                    if (m > 0) a.axis->setRange(r.lower - m, r.upper + m);
                }
            }
            // A range without width cannot be drawn, so it becomes one unit around its centre: 3
            // to 3 turns into 2.5 to 3.5.
            if (a.axis->range().size() <= 0) {
                const double c = a.axis->range().center();
                a.axis->setRange(c - 0.5, c + 0.5);
            }
        } else {
            a.axis->setRange(a.min, a.max);
        }
    }
    // Labels near the right end are drawn to the left of their anchor so they stay inside.
    for (auto &[h, p] : plots_) {
        if (!p.text) continue;
        // Depends on the ranges settled above, so this loop has to stay after them: the same text
        // can change sides when the range moves.
        const QCPRange r = keyAxis(p.xAxis)->range();
        const bool right = p.x > r.center();
        p.text->setPositionAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignBottom);
    }
    placeCursor(cursorX_);
    // Paints before returning, so the widget shows the new state as soon as flush is done.
    plot_->replot(QCustomPlot::rpImmediateRefresh);
}

// Per-axis attributes act on the active axis, so the caller selects it with ATTR_ACTIVE_XAXIS or
// ATTR_ACTIVE_YAXIS first. Returns 0, or a UIE code for a refused value or an attribute not
// handled here.
int GraphCtl::setAttribute(CtrlAttr attr, double value) {
    // The rounded value serves the integer attributes; offset and gain take the unrounded one, as
    // fractions matter there.
    const int iv = static_cast<int>(std::lround(value));
    AxisState &ax = x(activeX_);
    AxisState &ay = y(activeY_);
    switch (attr) {
        case ATTR_ACTIVE_XAXIS:
            if (iv != VAL_BOTTOM_XAXIS && iv != VAL_TOP_XAXIS) return UIE_BAD_VALUE;
            activeX_ = iv;
            return 0;
        case ATTR_ACTIVE_YAXIS:
            if (iv != VAL_LEFT_YAXIS && iv != VAL_RIGHT_YAXIS) return UIE_BAD_VALUE;
            activeY_ = iv;
            return 0;
        case ATTR_XLABEL_VISIBLE:
            ax.labelsVisible = iv != 0;
            applyAxisLook(ax);
            return 0;
        case ATTR_YLABEL_VISIBLE:
            ay.labelsVisible = iv != 0;
            applyAxisLook(ay);
            return 0;
        case ATTR_XPRECISION:
            if (iv < 0 || iv > 15) return UIE_BAD_VALUE;
            ax.precision = iv;
            applyAxisLook(ax);
            return 0;
        case ATTR_YPRECISION:
            if (iv < 0 || iv > 15) return UIE_BAD_VALUE;
            ay.precision = iv;
            applyAxisLook(ay);
            return 0;
        case ATTR_XAXIS_COLOR:
            ax.colour = iv;
            applyAxisLook(ax);
            return 0;
        case ATTR_YAXIS_COLOR:
            ay.colour = iv;
            applyAxisLook(ay);
            return 0;
        case ATTR_XAXIS_OFFSET:
            ax.offset = value;
            applyAxisLook(ax);
            return 0;
        case ATTR_XAXIS_GAIN:
            ax.gain = value;
            applyAxisLook(ax);
            return 0;
        case ATTR_XFORMAT:
            if (iv != VAL_DECIMAL_FORMAT && iv != VAL_ABSOLUTE_TIME_FORMAT) return UIE_BAD_VALUE;
            ax.format = iv;
            applyAxisLook(ax);
            return 0;
        case ATTR_NUM_CURSORS:
            if (iv < 0 || iv > 1) return UIE_BAD_VALUE;
            numCursors_ = iv;
            cursorLine_->setVisible(iv > 0);
            // The second cursor's own state is handed in again so that showCursorB runs with the
            // new cursor count in place.
            showCursorB(cursorBShown_);
            scheduleUpdate();
            return 0;
        case ATTR_CURSOR_COLOR:
            cursorColour_ = iv;
            cursorLine_->setPen(QPen(toQColor(iv), 1, Qt::DashDotLine));
            scheduleUpdate();
            return 0;
        case ATTR_VIEW_ZOOMED:
            if (iv != 0) return UIE_BAD_VALUE;  // only the user zooms
            resetView();
            return 0;
        case ATTR_CURSOR2_VISIBLE:
            if (iv != 0) return UIE_BAD_VALUE;  // SetGraphCursor places it
            showCursorB(false);
            scheduleUpdate();
            return 0;
        default:
            return UIE_BAD_ATTRIBUTE;
    }
}

int GraphCtl::setAttribute(CtrlAttr attr, std::string_view value) {
    switch (attr) {
        case ATTR_XNAME:
            x(activeX_).name = value;
            applyAxisLook(x(activeX_));
            return 0;
        case ATTR_YNAME:
            y(activeY_).name = value;
            applyAxisLook(y(activeY_));
            return 0;
        case ATTR_XFORMAT_TEXT:
            x(activeX_).timeFormat =
                QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
            applyAxisLook(x(activeX_));
            return 0;
        case ATTR_LABEL_TEXT:
            title_->setText(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
            scheduleUpdate();
            return 0;
        case ATTR_MENU_RESET_VIEW_TEXT:
        case ATTR_MENU_PLACE_CURSOR2_TEXT:
        case ATTR_MENU_REMOVE_CURSOR2_TEXT:
            // The three codes must be consecutive and in the order of menuText_, since their
            // distance from the first one is the index.
            menuText_[attr - ATTR_MENU_RESET_VIEW_TEXT] =
                QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
            return 0;
        case ATTR_CURSOR2_LABEL:
            cursorBLabel_->setText(
                QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
            showCursorB(cursorBShown_);
            scheduleUpdate();
            return 0;
        default:
            return UIE_BAD_ATTRIBUTE;
    }
}

int GraphCtl::getAttribute(CtrlAttr attr, double &value) const {
    const AxisState &ax = axes_[activeX_];
    // The y axes follow the two x axes in axes_, hence the 2.
    const AxisState &ay = axes_[2 + activeY_];
    switch (attr) {
        case ATTR_ACTIVE_XAXIS:
            value = activeX_;
            return 0;
        case ATTR_ACTIVE_YAXIS:
            value = activeY_;
            return 0;
        case ATTR_XLABEL_VISIBLE:
            value = ax.labelsVisible;
            return 0;
        case ATTR_YLABEL_VISIBLE:
            value = ay.labelsVisible;
            return 0;
        case ATTR_XPRECISION:
            value = ax.precision;
            return 0;
        case ATTR_YPRECISION:
            value = ay.precision;
            return 0;
        case ATTR_XAXIS_COLOR:
            value = ax.colour;
            return 0;
        case ATTR_YAXIS_COLOR:
            value = ay.colour;
            return 0;
        case ATTR_XAXIS_OFFSET:
            value = ax.offset;
            return 0;
        case ATTR_XAXIS_GAIN:
            value = ax.gain;
            return 0;
        case ATTR_XFORMAT:
            value = ax.format;
            return 0;
        case ATTR_NUM_CURSORS:
            value = numCursors_;
            return 0;
        case ATTR_CURSOR_COLOR:
            value = cursorColour_;
            return 0;
        case ATTR_VIEW_ZOOMED:
            value = zoomed() ? 1 : 0;
            return 0;
        case ATTR_CURSOR2_VISIBLE:
            value = cursorBShown_ ? 1 : 0;
            return 0;
        default:
            return UIE_BAD_ATTRIBUTE;
    }
}

int GraphCtl::getAttribute(CtrlAttr attr, std::string &value) const {
    switch (attr) {
        case ATTR_XNAME:
            value = axes_[activeX_].name;
            return 0;
        case ATTR_YNAME:
            value = axes_[2 + activeY_].name;
            return 0;
        case ATTR_XFORMAT_TEXT:
            value = axes_[activeX_].timeFormat.toStdString();
            return 0;
        case ATTR_LABEL_TEXT:
            value = title_->text().toStdString();
            return 0;
        case ATTR_MENU_RESET_VIEW_TEXT:
        case ATTR_MENU_PLACE_CURSOR2_TEXT:
        case ATTR_MENU_REMOVE_CURSOR2_TEXT:
            value = menuText_[attr - ATTR_MENU_RESET_VIEW_TEXT].toStdString();
            return 0;
        case ATTR_CURSOR2_LABEL:
            value = cursorBLabel_->text().toStdString();
            return 0;
        default:
            return UIE_BAD_ATTRIBUTE;
    }
}

// Draws the values against their index 0 to count - 1; the offset and gain of the x axis turn the
// index into the number or time shown. Returns the new handle, or UIE_BAD_VALUE for a negative
// count or a null pointer with a count above zero. A count of zero is accepted and gives an empty
// curve with a handle.
int GraphCtl::plotY(const double *yv, int count, PlotStyle style, PlotLineStyle line, int colour) {
    if (count < 0 || (count > 0 && !yv)) return UIE_BAD_VALUE;
    QCPGraph *g = plot_->addGraph(keyAxis(activeX_), valueAxis(activeY_));
    QVector<double> keys(count), values(count);
    for (int i = 0; i < count; ++i) {
        keys[i] = i;
        values[i] = yv[i];
    }
    // The last argument promises keys in ascending order, which the index is, and saves a sort.
    g->setData(keys, values, true);
    const QColor c = plotColour(colour);
    g->setPen(QPen(c, 1, penStyle(line)));
    g->setLineStyle(style == VAL_SCATTER ? QCPGraph::lsNone : QCPGraph::lsLine);
    // Connected points mark each sample with a dot; scatter plots with a small disc.
    if (style == VAL_CONNECTED_POINTS)
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDot, c, c, 1));
    else if (style == VAL_SCATTER)
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, c, c, 3));
    // Long curves are thinned out while drawing where several samples share a pixel column; the
    // stored data stay complete.
    g->setAdaptiveSampling(true);
    Plot p;
    p.style = style;
    p.line = line;
    p.graph = g;
    return addPlot(std::move(p), VAL_PLOT_CURVE, colour);
}

// Records the axes active now, so the caller must have put its graph or item on the same ones
// without a change in between. Handles count upward and deletePlot does not wind the counter back,
// so a stale handle does not hit a newer plot.
int GraphCtl::addPlot(Plot p, GraphPlotKind kind, int colour) {
    p.kind = kind;
    p.xAxis = activeX_;
    p.yAxis = activeY_;
    p.colour = colour;
    const int h = nextHandle_++;
    plots_.emplace(h, std::move(p));
    scheduleUpdate();
    return h;
}

int GraphCtl::plotPoint(double px, double py, int colour) {
    // Points with the same axes and colour share one graph, so a drawing with thousands of points
    // does not need a graph for each.
    const PoolKey key{activeX_, activeY_, colour};
    // A reference to the map entry: it is null for a new key, and the graph made below is stored
    // through it.
    QCPGraph *&pool = pools_[key];
    if (!pool) {
        pool = plot_->addGraph(keyAxis(activeX_), valueAxis(activeY_));
        const QColor c = plotColour(colour);
        pool->setLineStyle(QCPGraph::lsNone);
        pool->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, c, c, 4));
        pool->setPen(QPen(c));
    }
    pool->addData(px, py);
    // The pool cannot tell which point belongs to which handle, so each plot keeps its own
    // coordinates for info, data and deletePlot.
    Plot p;
    p.style = VAL_SCATTER;
    p.graph = pool;
    p.x = px;
    p.y = py;
    return addPlot(std::move(p), VAL_PLOT_POINT, colour);
}

int GraphCtl::plotLine(double x1, double y1, double x2, double y2, PlotLineStyle line, int colour) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return UIE_BAD_VALUE;
    // The graph is told that its keys are sorted, so the left end has to come first: a line from
    // (5, 1) to (2, 9) is stored as (2, 9) to (5, 1). The y values are swapped along to keep the
    // same line.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    QCPGraph *g = plot_->addGraph(keyAxis(activeX_), valueAxis(activeY_));
    g->setData(QVector<double>{x1, x2}, QVector<double>{y1, y2}, true);
    g->setPen(QPen(plotColour(colour), 1, penStyle(line)));
    g->setLineStyle(QCPGraph::lsLine);
    Plot p;
    p.line = line;
    p.graph = g;
    return addPlot(std::move(p), VAL_PLOT_LINE, colour);
}

// The corners mix two coordinate systems: x follows the axis, while y is a share of the axis
// rectangle, so the band covers the full height at any y scaling.
int GraphCtl::plotBand(double x1, double x2, int colour) {
    if (!std::isfinite(x1) || !std::isfinite(x2)) return UIE_BAD_VALUE;
    if (x2 < x1) std::swap(x1, x2);
    auto *r = new QCPItemRect(plot_);
    for (QCPItemPosition *at : {r->topLeft, r->bottomRight}) {
        at->setAxes(keyAxis(activeX_), valueAxis(activeY_));
        at->setTypeX(QCPItemPosition::ptPlotCoords);
        at->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    // In these ratios 0 is the top edge and 1 the bottom edge.
    r->topLeft->setCoords(x1, 0);
    r->bottomRight->setCoords(x2, 1);
    QColor c = plotColour(colour);
    c.setAlpha(48);
    r->setBrush(c);
    r->setPen(Qt::NoPen);
    r->setSelectable(false);
    // Behind the curves.
    if (plot_->layer(QStringLiteral("background"))) r->setLayer(QStringLiteral("background"));
    Plot p;
    p.band = r;
    // The y values kept here are the ratios 0 and 1 and not positions on the y axis; info and data
    // hand them out that way.
    p.x = x1;
    p.y = 0;
    p.x2 = x2;
    p.y2 = 1;
    return addPlot(std::move(p), VAL_PLOT_BAND, colour);
}

int GraphCtl::plotText(double px, double py, std::string_view text, int colour) {
    auto *t = new QCPItemText(plot_);
    t->position->setAxes(keyAxis(activeX_), valueAxis(activeY_));
    t->position->setType(QCPItemPosition::ptPlotCoords);
    t->position->setCoords(px, py);
    t->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    t->setColor(plotColour(colour));
    t->setBrush(Qt::NoBrush);
    t->setPen(Qt::NoPen);
    t->setFont(plot_->font());
    t->setSelectable(false);
    // Only the starting side: flush turns the text to the left of its anchor when that lies right
    // of the middle of the axis.
    t->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
    t->setPadding(QMargins(4, 0, 4, 2));
    Plot p;
    p.text = t;
    p.x = px;
    p.y = py;
    p.label = text;
    return addPlot(std::move(p), VAL_PLOT_TEXT, colour);
}

int GraphCtl::deletePlot(int handle) {
    // The handle -1 deletes everything and also ends the user's zoom; deleting a single plot
    // leaves the zoom alone.
    if (handle == -1) {
        // clearGraphs does not touch items, so texts and bands are removed one by one while plots_
        // still holds their pointers.
        for (auto &[h, p] : plots_) {
            if (p.text) plot_->removeItem(p.text);
            if (p.band) plot_->removeItem(p.band);
        }
        plot_->clearGraphs();
        plots_.clear();
        // The pooled graphs have just been deleted; an entry left here would make the next
        // plotPoint write through a dangling pointer.
        pools_.clear();
        // A new drawing shows the whole of it.
        zoomedX_ = false;
        zoomedY_[0] = zoomedY_[1] = false;
        scheduleUpdate();
        return 0;
    }
    auto it = plots_.find(handle);
    if (it == plots_.end()) return UIE_BAD_VALUE;
    // Copied because erase invalidates the iterator. Erasing first also keeps the point from being
    // found and put back by the loop below.
    Plot p = it->second;
    plots_.erase(it);
    if (p.kind == VAL_PLOT_TEXT) {
        plot_->removeItem(p.text);
    } else if (p.kind == VAL_PLOT_BAND) {
        plot_->removeItem(p.band);
    } else if (p.kind == VAL_PLOT_CURVE || p.kind == VAL_PLOT_LINE) {
        plot_->removeGraph(p.graph);
    } else {
        // Remove the point's key from its pool, then put back the others sharing that key.
        p.graph->data()->remove(p.x);
        // Points (2, 5) and (2, 7) in one pool share the key 2, so deleting either removes both
        // and the other is added again. An emptied pool stays for later points of that colour.
        for (const auto &[h, q] : plots_)
            if (q.kind == VAL_PLOT_POINT && q.graph == p.graph && q.x == p.x)
                p.graph->addData(q.x, q.y);
    }
    scheduleUpdate();
    return 0;
}

int GraphCtl::setScaling(int axis, bool yAxis, AxisScaling mode, double min, double max) {
    if (axis != 0 && axis != 1) return UIE_BAD_VALUE;
    if (mode != VAL_AUTOSCALE && mode != VAL_MANUAL) return UIE_BAD_VALUE;
    AxisState &a = yAxis ? y(axis) : x(axis);
    a.mode = mode;
    if (mode == VAL_MANUAL) {
        if (!std::isfinite(min) || !std::isfinite(max)) return UIE_BAD_VALUE;
        // A reversed range is put in order; an empty one is widened to show its value.
        if (min > max) std::swap(min, max);
        // One percent of the value to each side: 50 becomes 49.5 to 50.5. Zero has no percentage
        // and becomes -1 to 1.
        if (min == max) {
            const double d = min == 0 ? 1 : std::fabs(min) * 0.01;
            min -= d;
            max += d;
        }
        a.min = min;
        a.max = max;
    }
    // On a zoomed axis the new scaling is stored but shows only once the view is reset, because
    // flush skips that axis.
    scheduleUpdate();
    return 0;
}

int GraphCtl::getScaling(int axis, bool yAxis, AxisScaling &mode, double &min, double &max) {
    if (axis != 0 && axis != 1) return UIE_BAD_VALUE;
    // Pending changes are applied first, or the limits read below could be those from before the
    // latest plots. They come from the axis itself, so they are the automatic limits or the user's
    // zoomed view where those apply.
    flush();
    AxisState &a = yAxis ? y(axis) : x(axis);
    mode = a.mode;
    min = a.axis->range().lower;
    max = a.axis->range().upper;
    return 0;
}

int GraphCtl::setTimeFormat(std::string_view format) {
    // Works on the bottom axis whichever x axis is active. Labels turn into times at once, but
    // time-based tick steps also need a positive gain.
    AxisState &a = x(VAL_BOTTOM_XAXIS);
    a.timeFormat = QString::fromUtf8(format.data(), static_cast<qsizetype>(format.size()));
    a.format = VAL_ABSOLUTE_TIME_FORMAT;
    applyAxisLook(a);
    return 0;
}

int GraphCtl::handles(std::vector<int> &out) const {
    out.clear();
    for (const auto &[h, p] : plots_) out.push_back(h);
    return 0;
}

int GraphCtl::info(int handle, GraphPlotInfo &out) const {
    auto it = plots_.find(handle);
    if (it == plots_.end()) return UIE_BAD_VALUE;
    const Plot &p = it->second;
    // Starts from a blank record so that nothing from the caller's earlier query remains in fields
    // not set for this kind.
    out = GraphPlotInfo{};
    out.handle = handle;
    out.kind = p.kind;
    out.xAxis = p.xAxis;
    out.yAxis = p.yAxis;
    out.colour = p.colour;
    out.style = p.style;
    out.lineStyle = p.line;
    out.text = p.label;
    if (p.kind == VAL_PLOT_BAND) {
        out.count = 2;
        out.firstX = p.x;
        out.firstY = p.y;
        out.lastX = p.x2;
        out.lastY = p.y2;
    } else if (p.kind == VAL_PLOT_CURVE || p.kind == VAL_PLOT_LINE) {
        // Curves and lines are read back from their graph. An empty curve gives a count of 0 and
        // keeps the default coordinates, as there is no first or last sample to read.
        const auto &d = *p.graph->data();
        out.count = d.size();
        if (!d.isEmpty()) {
            out.firstX = d.constBegin()->key;
            out.firstY = d.constBegin()->value;
            out.lastX = (d.constEnd() - 1)->key;
            out.lastY = (d.constEnd() - 1)->value;
        }
    } else {
        // Points and texts report their own stored position; the graph of a point may hold others
        // as well.
        out.count = 1;
        out.firstX = out.lastX = p.x;
        out.firstY = out.lastY = p.y;
    }
    return 0;
}

int GraphCtl::data(int handle, std::vector<double> &xs, std::vector<double> &ys) const {
    auto it = plots_.find(handle);
    // Checked before the vectors are cleared, so an unknown handle leaves the caller's data
    // untouched.
    if (it == plots_.end()) return UIE_BAD_VALUE;
    xs.clear();
    ys.clear();
    const Plot &p = it->second;
    // A band gives its two corners, with 0 and 1 as the y ratios.
    if (p.kind == VAL_PLOT_BAND) {
        xs = {p.x, p.x2};
        ys = {p.y, p.y2};
        return 0;
    }
    if (p.kind != VAL_PLOT_CURVE && p.kind != VAL_PLOT_LINE) {
        xs.push_back(p.x);
        ys.push_back(p.y);
        return 0;
    }
    for (auto d = p.graph->data()->constBegin(); d != p.graph->data()->constEnd(); ++d) {
        xs.push_back(d->key);
        ys.push_back(d->value);
    }
    return 0;
}

int GraphCtl::valueText(int axis, bool yAxis, double value, std::string &text) const {
    if (axis != 0 && axis != 1) return UIE_BAD_VALUE;
    // The value is a raw axis position, and offset and gain are applied here. The second y axis,
    // for example, is index 2 + 1 = 3.
    text = axes_[(yAxis ? 2 : 0) + axis].valueText(value).toStdString();
    return 0;
}

}  // namespace vrxui
