// The graph control's mouse, wheel and keyboard: zoom and pan, the context menu, cursor A
// following the pointer and the keys, cursor B.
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

// Rounds the position to whole pixels and tests it against the axis rectangle, so the tick labels
// and margins around the plot count as outside.
bool GraphCtl::inPlotArea(const QPointF &pos) const {
    return plot_->axisRect()->rect().contains(pos.toPoint());
}

// Picks one gesture per press, testing the cases in order: Shift with the left button inside the
// plot area must come first, or the plain left-button case would take it as a cursor drag. The
// choice is kept in drag_ or dragging_, which mouseMove and mouseRelease then follow.
void GraphCtl::mousePress(QMouseEvent *e) {
    const QPointF pos = e->position();
    const bool area = inPlotArea(pos);
    if (e->button() == Qt::LeftButton && area && (e->modifiers() & Qt::ShiftModifier)) {
        drag_ = Drag::Rect;
        dragFrom_ = pos;
        if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, plot_);
        band_->setGeometry(QRect(pos.toPoint(), QSize()));
        band_->show();
    } else if (e->button() == Qt::LeftButton && (area || !plot_->rect().contains(pos.toPoint()))) {
        dragging_ = true;
        mouseCursor(e, false);
    } else if (e->button() == Qt::MiddleButton || e->button() == Qt::LeftButton) {
        // The middle button anywhere, the left one on the axes around the plot area: pan.
        drag_ = Drag::Pan;
        dragFrom_ = pos;
        // The ranges at the start are kept so that each move is worked out from them and not from
        // the previous move, which keeps rounding errors from adding up.
        for (int i = 0; i < 2; ++i) {
            fromX_[i][0] = x(i).axis->range().lower;
            fromX_[i][1] = x(i).axis->range().upper;
            fromY_[i][0] = y(i).axis->range().lower;
            fromY_[i][1] = y(i).axis->range().upper;
        }
    } else if (e->button() == Qt::RightButton && area && !(e->modifiers() & Qt::ControlModifier) &&
               numCursors_ > 0) {
        // Cursor B is placed and committed on the press itself. With Ctrl held this branch is
        // skipped, since eventFilter opens the menu for that click.
        placeCursorB(snap(plot_->xAxis->pixelToCoord(pos.x())));
        scheduleUpdate();
        sendCtrlEvent(ctrl_, EVENT_COMMIT);
    }
}

void GraphCtl::mouseMove(QMouseEvent *e) {
    const QPointF pos = e->position();
    if (dragging_) {
        mouseCursor(e, false);
    } else if (drag_ == Drag::Rect && band_) {
        // normalized() swaps the corners when the pointer goes up or left of the start, which
        // would otherwise give a negative size.
        band_->setGeometry(QRectF(dragFrom_, pos).normalized().toRect());
    } else if (drag_ == Drag::Pan) {
        const QRect r = plot_->axisRect()->rect();
        // Both sizes are divisors below.
        if (r.width() <= 0 || r.height() <= 0) return;
        const double dx = (pos.x() - dragFrom_.x()) / r.width();
        const double dy = (pos.y() - dragFrom_.y()) / r.height();
        // The ranges move against the pointer in X so that the data follows it: on a plot 400
        // pixels wide showing 0 to 100, a drag of 40 pixels to the right gives dx = 0.1 and a
        // range of -10 to 90. In Y the sign is reversed because pixel rows count downwards.
        for (int i = 0; i < 2; ++i) {
            const double size = fromX_[i][1] - fromX_[i][0];
            x(i).axis->setRange(fromX_[i][0] - dx * size, fromX_[i][1] - dx * size);
            // The Y axes follow only once they are zoomed: otherwise they keep their scaling.
            if (zoomedY_[i]) {
                const double ys = fromY_[i][1] - fromY_[i][0];
                y(i).axis->setRange(fromY_[i][0] + dy * ys, fromY_[i][1] + dy * ys);
            }
        }
        zoomedX_ = true;
        plot_->replot(QCustomPlot::rpQueuedReplot);
    }
}

// Ends the gesture begun in mousePress. A cursor drag or a rectangle ends only with the left
// button, while a pan ends with whichever button is released.
void GraphCtl::mouseRelease(QMouseEvent *e) {
    if (dragging_ && e->button() == Qt::LeftButton) {
        dragging_ = false;
        mouseCursor(e, true);
        return;
    }
    if (drag_ == Drag::Rect && e->button() == Qt::LeftButton) {
        drag_ = Drag::None;
        if (band_) band_->hide();
        const QRectF r = QRectF(dragFrom_, e->position()).normalized();
        if (r.width() < 4 || r.height() < 4) return;  // a click, not a rectangle
        // Each axis converts the same pixel rectangle through its own range, so all four zoom to
        // the same area. The bottom edge gives the lower Y limit, as pixel rows grow downwards.
        for (int i = 0; i < 2; ++i) {
            QCPAxis *ax = x(i).axis;
            ax->setRange(ax->pixelToCoord(r.left()), ax->pixelToCoord(r.right()));
            QCPAxis *ay = y(i).axis;
            ay->setRange(ay->pixelToCoord(r.bottom()), ay->pixelToCoord(r.top()));
            zoomedY_[i] = true;
        }
        zoomedX_ = true;
        plot_->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    if (drag_ == Drag::Pan) drag_ = Drag::None;
}

// Zooms both X axes, or with Ctrl the one Y axis on whose side of the plot's centre the pointer
// stands. Two notches forward give a factor of 0.64, one notch back gives 1.25.
void GraphCtl::wheel(QWheelEvent *e) {
    const double steps = e->angleDelta().y() / 120.0;
    if (steps == 0) return;
    // One notch shows 80 % of the span (or 125 % outwards), around the value under the pointer.
    const double factor = std::pow(0.8, steps);
    const QPointF pos = e->position();
    if (e->modifiers() & Qt::ControlModifier) {
        const int i = pos.x() > plot_->axisRect()->center().x() ? VAL_RIGHT_YAXIS : VAL_LEFT_YAXIS;
        QCPAxis *a = y(i).axis;
        a->scaleRange(factor, a->pixelToCoord(pos.y()));
        zoomedY_[i] = true;
    } else {
        for (int i = 0; i < 2; ++i) {
            QCPAxis *a = x(i).axis;
            // Not closer than two records across the plot.
            const double f = a->range().size() * factor < 2.0 ? 2.0 / a->range().size() : factor;
            // The limit replaces the factor instead of refusing the step: a span of 2.2 would
            // shrink to 1.76, so f becomes 2.0 / 2.2 and the span ends at exactly 2.
            a->scaleRange(f, a->pixelToCoord(pos.x()));
        }
        zoomedX_ = true;
    }
    e->accept();
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void GraphCtl::resetView() {
    // Read before the flags are cleared, since zoomed() is computed from them. Without a zoom
    // there is nothing to restore and flush() is spared.
    const bool was = zoomed();
    zoomedX_ = false;
    zoomedY_[0] = zoomedY_[1] = false;
    // Dropping the gesture keeps a button that is still held from panning the view again on the
    // next move.
    drag_ = Drag::None;
    if (band_) band_->hide();
    if (was) flush();
}

// The menu object is made once and refilled on each opening, because the enabled entries and the
// captured position change.
void GraphCtl::showMenu(const QPoint &pos) {
    if (!menu_) menu_ = new QMenu(plot_);
    menu_->clear();
    // Converted to an axis value now and captured by value: the entry runs after this method has
    // returned, and the range may have changed by then.
    const double at = plot_->xAxis->pixelToCoord(pos.x());
    QAction *reset = menu_->addAction(menuText_[0], this, [this] { resetView(); });
    reset->setEnabled(zoomed());
    QAction *place = menu_->addAction(menuText_[1], this, [this, at] {
        placeCursorB(snap(at));
        scheduleUpdate();
        sendCtrlEvent(ctrl_, EVENT_COMMIT);
    });
    place->setEnabled(numCursors_ > 0);
    QAction *remove = menu_->addAction(menuText_[2], this, [this] {
        showCursorB(false);
        scheduleUpdate();
        sendCtrlEvent(ctrl_, EVENT_COMMIT);
    });
    remove->setEnabled(cursorBShown_);
    // Not modal: the event loop keeps running while the menu is open.
    menu_->popup(plot_->mapToGlobal(pos));
}

void GraphCtl::placeCursorB(double px) {
    cursorBX_ = px;
    // The line runs endlessly through its two points. Equal X values make it vertical, and the Y
    // values 0 and 1 only have to differ.
    cursorLineB_->point1->setCoords(px, 0);
    cursorLineB_->point2->setCoords(px, 1);
    showCursorB(true);
}

// cursorBShown_ records the wish and is kept even with no cursors enabled, when the line itself
// stays hidden. The label follows the line and also needs a text.
void GraphCtl::showCursorB(bool shown) {
    cursorBShown_ = shown;
    cursorLineB_->setVisible(shown && numCursors_ > 0);
    cursorBLabel_->setVisible(cursorLineB_->visible() && !cursorBLabel_->text().isEmpty());
}

// Turns an axis value into a whole record number within the data. With keys from 0.5 to 9.7 the
// limits are 1 and 9, so 4.4 gives 4 and 12.3 gives 9.
double GraphCtl::snap(double px) const {
    // A NaN would pass through the clamp and the rounding unchanged.
    if (!std::isfinite(px)) px = 0;
    double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
    for (const auto &[h, p] : plots_) {
        if (p.kind == VAL_PLOT_TEXT || p.kind == VAL_PLOT_BAND || !p.graph ||
            p.graph->data()->isEmpty())
            continue;
        // The data container is sorted by key, so its first and last entries give the extent
        // without a scan.
        lo = std::min(lo, p.graph->data()->constBegin()->key);
        hi = std::max(hi, (p.graph->data()->constEnd() - 1)->key);
    }
    // The starting values are still crossed when no plot had data; the visible range of the bottom
    // axis then sets the limits.
    if (lo > hi) {
        lo = plot_->xAxis->range().lower;
        hi = plot_->xAxis->range().upper;
    }
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow: keys from 3.2 to 3.8 give 4 and 3, and the result is 4.
    px = std::clamp(px, std::ceil(lo), std::max(std::ceil(lo), std::floor(hi)));
    return std::round(px);
}

void GraphCtl::placeCursor(double px) {
    cursorX_ = px;
    cursorLine_->point1->setCoords(px, 0);
    cursorLine_->point2->setCoords(px, 1);
    // The cursor reads the value of the first curve it crosses.
    cursorY_ = 0;
    for (const auto &[h, p] : plots_) {
        if (p.kind != VAL_PLOT_CURVE || !p.graph) continue;
        // findBegin without the extra point gives the first entry at or after px, so the key must
        // still be compared. A curve with no record there is passed over for the next handle, and
        // cursorY_ stays 0 if none matches.
        auto it = p.graph->data()->findBegin(px, false);
        if (it != p.graph->data()->constEnd() && it->key == px) {
            cursorY_ = it->value;
            break;
        }
    }
}

// Moves a cursor from the program: unlike userMoveCursor it sends no commit event. The Y argument
// is ignored, because cursor A takes its Y from a curve and cursor B has none.
int GraphCtl::setCursor(int cursor, double px, double py) {
    if ((cursor != 1 && cursor != 2) || numCursors_ < 1) return UIE_BAD_VALUE;
    (void)py;
    if (cursor == 2)
        placeCursorB(snap(px));
    else
        placeCursor(snap(px));
    scheduleUpdate();
    return 0;
}

// On an error, including cursor B while it is not shown, the output arguments are left untouched.
int GraphCtl::getCursor(int cursor, double &px, double &py) {
    if ((cursor != 1 && cursor != 2) || numCursors_ < 1) return UIE_BAD_VALUE;
    if (cursor == 2) {
        if (!cursorBShown_) return UIE_NOT_FOUND;
        px = cursorBX_;
        py = 0;
        return 0;
    }
    px = cursorX_;
    py = cursorY_;
    return 0;
}

// Redraws on each move but reports a commit only on release, so one drag yields one event.
void GraphCtl::mouseCursor(QMouseEvent *e, bool release) {
    if (numCursors_ < 1) return;
    const double px = plot_->xAxis->pixelToCoord(e->position().x());
    placeCursor(snap(px));
    plot_->replot(QCustomPlot::rpQueuedReplot);
    if (release) sendCtrlEvent(ctrl_, EVENT_COMMIT);
}

// Returning true consumes the event. Escape is taken only while zoomed and otherwise goes on to
// the base class.
bool GraphCtl::eventFilter(QObject *obj, QEvent *e) {
    if (obj == plot_ && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape && zoomed()) {
        resetView();
        return true;
    }
    // The context menu: from the keyboard, or a right click with Ctrl (a plain right click
    // places cursor B).
    if (obj == plot_ && e->type() == QEvent::ContextMenu) {
        auto *c = static_cast<QContextMenuEvent *>(e);
        if (c->reason() != QContextMenuEvent::Mouse || (c->modifiers() & Qt::ControlModifier))
            showMenu(c->pos());
        // Also consumed when no menu is shown, so a plain right click goes no further.
        return true;
    }
    // The arrow keys step the cursor from record to record, as a drag would.
    if (obj == plot_ && e->type() == QEvent::KeyPress && numCursors_ > 0) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            // At either end of the data snap() holds the cursor in place, yet the commit is still
            // sent.
            userMoveCursor(cursorX_ + (key == Qt::Key_Left ? -1 : 1));
            return true;
        }
    }
    return QObject::eventFilter(obj, e);
}

void GraphCtl::userMoveCursor(double px) {
    if (numCursors_ < 1) return;
    placeCursor(snap(px));
    scheduleUpdate();
    sendCtrlEvent(ctrl_, EVENT_COMMIT);
}

}  // namespace vrxui
