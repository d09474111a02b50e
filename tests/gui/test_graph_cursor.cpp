// The graph cursor as the user moves it: dragged with the mouse or stepped with the arrow keys,
// always on a whole record number within the plotted records, each move reported as a commit.
// The view as the user zooms and pans it (read back from the axis ranges), and cursor B.
#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include <vector>

#include "TestEnv.h"

#include "platform/Ui.h"
#include "platform/UiBuild.h"
#include "platform/UiInput.h"

namespace {

constexpr int G = 2;
std::vector<int> commits;
int recordGraph(int, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT) commits.push_back(event);
    return 0;
}
void buildGraph(PanelBuilder &b) { b.graph(G, "Graph", recordGraph); }

int key(int qtKey) { return VAL_OTHER_KEY_BASE + (qtKey & 0xFFFF); }

class GraphCursor : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterPanelResource("CursorTest.uir", 1, buildGraph);
        panel_ = LoadPanel(0, "CursorTest.uir", 1);
        ASSERT_GT(panel_, 0);
        std::vector<double> y(50);
        for (size_t i = 0; i < y.size(); ++i) y[i] = static_cast<double>(i) * 2;
        ASSERT_GT(PlotY(panel_, G, y.data(), 50, VAL_CONNECTED_POINTS, VAL_SOLID, 0xFF0000), 0);
        SetGraphCursor(panel_, G, 1, 10, 0);
        commits.clear();
    }
    double cursor() const {
        double x = -1, y = -1;
        GetGraphCursor(panel_, G, 1, x, y);
        return x;
    }
    int panel_ = 0;
};

TEST_F(GraphCursor, ArrowKeysStopAtTheFirstAndLastRecord) {
    struct {
        double from;
        int qtKey;
        double at;
    } steps[] = {{10, Qt::Key_Left, 9},
                 {48, Qt::Key_Right, 49},
                 {49, Qt::Key_Right, 49},
                 {0, Qt::Key_Left, 0},
                 {1, Qt::Key_Left, 0}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.from);
        SetGraphCursor(panel_, G, 1, s.from, 0);
        ASSERT_EQ(UserKey(panel_, G, key(s.qtKey)), 0);
        EXPECT_EQ(cursor(), s.at);
    }
    EXPECT_EQ(commits.size(), std::size(steps));

    // Other keys leave the cursor where it is.
    UserKey(panel_, G, 'a');
    UserKey(panel_, G, key(Qt::Key_Up));
    EXPECT_EQ(cursor(), 0);
    EXPECT_EQ(commits.size(), std::size(steps));
}

TEST_F(GraphCursor, MouseDragSnapsToRecordsAndCommitsOnRelease) {
    DisplayPanel(panel_);
    auto *plot = PanelWidget(panel_)->findChild<QCustomPlot *>();
    ASSERT_NE(plot, nullptr);
    plot->resize(600, 400);
    plot->replot();
    const double py = plot->yAxis->coordToPixel(50);
    auto at = [&](double record) { return QPointF(plot->xAxis->coordToPixel(record), py); };
    auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, pos, plot->mapToGlobal(pos), button, held, Qt::NoModifier);
        QApplication::sendEvent(plot, &e);
    };

    send(QEvent::MouseButtonPress, at(20.3), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(cursor(), 20);
    send(QEvent::MouseMove, at(31.6), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(cursor(), 32);
    EXPECT_TRUE(commits.empty());  // still dragging
    send(QEvent::MouseButtonRelease, at(35.2), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(cursor(), 35);
    EXPECT_EQ(commits.size(), 1u);

    // Dragged past the last record, it stops there.
    send(QEvent::MouseButtonPress, at(40), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at(75), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(cursor(), 49);
    EXPECT_EQ(commits.size(), 2u);

    // A move without a pressed button is no drag.
    send(QEvent::MouseMove, at(5), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(cursor(), 49);
}

class GraphView : public GraphCursor {
protected:
    void SetUp() override {
        GraphCursor::SetUp();
        // The same records against the top axis: both X axes show record numbers.
        std::vector<double> y(50);
        for (size_t i = 0; i < y.size(); ++i) y[i] = 5.0 + static_cast<double>(i % 7);
        SetCtrlAttribute(panel_, G, ATTR_ACTIVE_XAXIS, VAL_TOP_XAXIS);
        SetCtrlAttribute(panel_, G, ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
        ASSERT_GT(PlotY(panel_, G, y.data(), 50, VAL_THIN_LINE, VAL_DASH, 0x0000FF), 0);
        SetCtrlAttribute(panel_, G, ATTR_ACTIVE_XAXIS, VAL_BOTTOM_XAXIS);
        SetCtrlAttribute(panel_, G, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
        DisplayPanel(panel_);
        plot_ = PanelWidget(panel_)->findChild<QCustomPlot *>();
        ASSERT_NE(plot_, nullptr);
        plot_->resize(600, 400);
        range(VAL_BOTTOM_XAXIS, false);  // lays the plot out
        plot_->replot();
    }
    struct Range {
        double min = 0, max = 0;
    };
    Range range(int axis, bool yAxis) {
        AxisScaling mode;
        Range r;
        GetAxisScalingMode(panel_, G, axis, yAxis, mode, r.min, r.max);
        return r;
    }
    QPointF at(double record, double value = 50) const {
        return {plot_->xAxis->coordToPixel(record), plot_->yAxis->coordToPixel(value)};
    }
    void wheel(QPointF pos, int notches, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWheelEvent e(pos, plot_->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(plot_, &e);
    }
    void mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(type, pos, plot_->mapToGlobal(pos), button, held, mods);
        QApplication::sendEvent(plot_, &e);
    }
    void drag(QPointF from, QPointF to, Qt::MouseButton button,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        mouse(QEvent::MouseButtonPress, from, button, button, mods);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button, mods);
        mouse(QEvent::MouseMove, to, Qt::NoButton, button, mods);
        mouse(QEvent::MouseButtonRelease, to, button, Qt::NoButton, mods);
    }
    int zoomed() {
        int z = -1;
        GetCtrlAttribute(panel_, G, ATTR_VIEW_ZOOMED, z);
        return z;
    }
    QCustomPlot *plot_ = nullptr;
};

TEST_F(GraphView, WheelZoomsTheTimeAxesAroundThePointerAndCtrlTheYAxis) {
    const Range whole = range(VAL_BOTTOM_XAXIS, false);
    EXPECT_DOUBLE_EQ(whole.min, 0);
    EXPECT_DOUBLE_EQ(whole.max, 49);
    const Range left = range(VAL_LEFT_YAXIS, true);
    const Range right = range(VAL_RIGHT_YAXIS, true);

    // One notch in at record 10: 80 % of the span, record 10 stays under the pointer.
    wheel(at(10), 1);
    Range r = range(VAL_BOTTOM_XAXIS, false);
    EXPECT_NEAR(r.min, 10 - 10 * 0.8, 1e-6);
    EXPECT_NEAR(r.max, 10 + 39 * 0.8, 1e-6);
    const Range top = range(VAL_TOP_XAXIS, false);  // in step
    EXPECT_NEAR(top.min, r.min, 1e-6);
    EXPECT_NEAR(top.max, r.max, 1e-6);
    EXPECT_EQ(range(VAL_LEFT_YAXIS, true).max, left.max);  // Y untouched
    EXPECT_EQ(zoomed(), 1);

    // Ctrl: the Y axis on the pointer's side, around the value under it.
    wheel(at(12, 40), 2, Qt::ControlModifier);
    const Range y = range(VAL_LEFT_YAXIS, true);
    EXPECT_NEAR(y.max - y.min, (left.max - left.min) * 0.64, 1e-6);
    EXPECT_NEAR(plot_->yAxis->pixelToCoord(at(12, 40).y()), 40, 0.5);
    EXPECT_EQ(range(VAL_RIGHT_YAXIS, true).max, right.max);
    EXPECT_EQ(range(VAL_BOTTOM_XAXIS, false).max, r.max);

    // Zoomed in as far as it goes: two records across; zooming out again grows the span.
    wheel(at(20), 30);
    r = range(VAL_BOTTOM_XAXIS, false);
    EXPECT_NEAR(r.max - r.min, 2.0, 1e-6);
    wheel(at(20), -3);
    EXPECT_GT(range(VAL_BOTTOM_XAXIS, false).max - range(VAL_BOTTOM_XAXIS, false).min, 2.0);
}

TEST_F(GraphView, PanAndRectangleZoomThenEveryWayBack) {
    wheel(at(25), 2);  // 49 × 0.64 records across
    const Range zoomedIn = range(VAL_BOTTOM_XAXIS, false);
    const double span = zoomedIn.max - zoomedIn.min;
    const double perPixel = span / plot_->axisRect()->width();

    // A middle drag 100 pixels to the left shows later records; the Y axes keep their scaling.
    const Range left = range(VAL_LEFT_YAXIS, true);
    drag(QPointF(300, 200), QPointF(200, 200), Qt::MiddleButton);
    Range r = range(VAL_BOTTOM_XAXIS, false);
    EXPECT_NEAR(r.min, zoomedIn.min + 100 * perPixel, 1e-6);
    EXPECT_NEAR(r.max - r.min, span, 1e-6);
    EXPECT_NEAR(range(VAL_TOP_XAXIS, false).min, r.min, 1e-6);
    EXPECT_EQ(range(VAL_LEFT_YAXIS, true).min, left.min);
    const double cursorBefore = cursor();

    // A left drag below the plot area (on the time axis) pans too and leaves the cursor.
    const double below = plot_->axisRect()->bottom() + 10;
    drag(QPointF(200, below), QPointF(250, below), Qt::LeftButton);
    EXPECT_NEAR(range(VAL_BOTTOM_XAXIS, false).min, r.min - 50 * perPixel, 1e-6);
    EXPECT_EQ(cursor(), cursorBefore);
    EXPECT_TRUE(commits.empty());

    // Shift and a left drag: exactly the rectangle, on both pairs of axes.
    const QPointF a = at(20, 60), b = at(30, 30);
    drag(a, b, Qt::LeftButton, Qt::ShiftModifier);
    r = range(VAL_BOTTOM_XAXIS, false);
    EXPECT_NEAR(r.min, 20, 0.1);
    EXPECT_NEAR(r.max, 30, 0.1);
    const Range y = range(VAL_LEFT_YAXIS, true);
    EXPECT_NEAR(y.min, 30, 0.5);
    EXPECT_NEAR(y.max, 60, 0.5);
    EXPECT_EQ(cursor(), cursorBefore);

    // The cursor still snaps and commits while zoomed, and the view survives it.
    mouse(QEvent::MouseButtonPress, at(24.4), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at(26.6), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(cursor(), 27);
    ASSERT_EQ(UserKey(panel_, G, key(Qt::Key_Right)), 0);
    EXPECT_EQ(cursor(), 28);
    EXPECT_EQ(commits.size(), 2u);
    EXPECT_NEAR(range(VAL_BOTTOM_XAXIS, false).min, r.min, 1e-9);

    // Back to the whole record set: a double click, Escape, the attribute, a new drawing.
    auto expectWhole = [&](const char *how) {
        SCOPED_TRACE(how);
        EXPECT_EQ(zoomed(), 0);
        const Range x = range(VAL_BOTTOM_XAXIS, false);
        EXPECT_DOUBLE_EQ(x.min, 0);
        EXPECT_DOUBLE_EQ(x.max, 49);
        EXPECT_DOUBLE_EQ(range(VAL_LEFT_YAXIS, true).min, left.min);
    };
    mouse(QEvent::MouseButtonDblClick, at(25), Qt::LeftButton, Qt::LeftButton);
    expectWhole("double click");
    wheel(at(25), 1);
    ASSERT_EQ(UserKey(panel_, G, 0x1B), 0);
    expectWhole("Escape");
    wheel(at(25), 1);
    SetCtrlAttribute(panel_, G, ATTR_VIEW_ZOOMED, 0);
    expectWhole("attribute");
    wheel(at(25), 1);
    std::vector<double> values(50, 1.0);
    DeleteGraphPlot(panel_, G, -1);
    PlotY(panel_, G, values.data(), 50, VAL_THIN_LINE, VAL_SOLID, 0);
    EXPECT_EQ(zoomed(), 0);
    EXPECT_DOUBLE_EQ(range(VAL_BOTTOM_XAXIS, false).max, 49);
}

TEST_F(GraphView, CursorBByRightClickAndByTheContextMenu) {
    double x = 0, y = 0;
    EXPECT_EQ(GetGraphCursor(panel_, G, 2, x, y), UIE_NOT_FOUND);
    mouse(QEvent::MouseButtonPress, at(30.4), Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, at(30.4), Qt::RightButton, Qt::NoButton);
    ASSERT_EQ(GetGraphCursor(panel_, G, 2, x, y), 0);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(cursor(), 10);  // cursor A stays
    EXPECT_EQ(commits.size(), 1u);

    // The context menu (keyboard): reset the view, cursor B here, remove cursor B.
    SetCtrlAttribute(panel_, G, ATTR_MENU_PLACE_CURSOR2_TEXT, "B here");
    wheel(at(25), 1);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at(40.2).toPoint(), QPoint(),
                              Qt::NoModifier);
    QApplication::sendEvent(plot_, &menuKey);
    auto *menu = plot_->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[1]->text().toStdString(), "B here");
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    menu->actions()[1]->trigger();
    menu->hide();
    GetGraphCursor(panel_, G, 2, x, y);
    EXPECT_EQ(x, 40);
    menu->actions()[0]->trigger();
    EXPECT_EQ(zoomed(), 0);
    menu->actions()[2]->trigger();
    EXPECT_EQ(GetGraphCursor(panel_, G, 2, x, y), UIE_NOT_FOUND);
    EXPECT_EQ(commits.size(), 3u);

    // A plain right click opens no menu; one with Ctrl does.
    QContextMenuEvent plain(QContextMenuEvent::Mouse, at(20).toPoint(), QPoint(), Qt::NoModifier);
    QApplication::sendEvent(plot_, &plain);
    EXPECT_FALSE(menu->isVisible());
    QContextMenuEvent ctrl(QContextMenuEvent::Mouse, at(20).toPoint(), QPoint(),
                           Qt::ControlModifier);
    QApplication::sendEvent(plot_, &ctrl);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(menu->actions()[2]->isEnabled());  // no cursor B to remove
    menu->hide();
}

}  // namespace
