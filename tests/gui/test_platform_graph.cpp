// The graph control: plots against the active axis pair, time labels from offset and gain,
// autoscale including invisible points, fixed ranges, text labels, the snapping cursor.
#include "TestEnv.h"

#include "platform/Ui.h"
#include "platform/UiBuild.h"
#include "platform/UiInput.h"

#include <Qt>

#include <cmath>
#include <vector>

namespace {

// Control number of the graph, the only control on the test panel.
constexpr int G = 2;
// Filled by recordGraph, which keeps nothing but the event numbers, and emptied in SetUp once the
// panel is loaded.
std::vector<int> graphEvents;
int recordGraph(int, int, int event, void *, int, int) {
    graphEvents.push_back(event);
    return 0;
}
void buildGraph(PanelBuilder &b) { b.graph(G, "Graph", recordGraph); }

// Loads a new panel with one graph for each test, so plots, axis settings and the active axis pair
// start out fresh. The helpers check the return codes of the calls they wrap.
class GraphTest : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterPanelResource("GraphTest.uir", 1, buildGraph);
        panel = LoadPanel(0, "GraphTest.uir", 1);
        ASSERT_GT(panel, 0);
        graphEvents.clear();
    }
    // Selects the axis pair for the calls that follow: new plots attach to it, and attributes such
    // as ATTR_YNAME act on it. Plots drawn earlier stay with the pair that was active when they
    // were made.
    void active(int x, int y) {
        SetCtrlAttribute(panel, G, ATTR_ACTIVE_XAXIS, x);
        SetCtrlAttribute(panel, G, ATTR_ACTIVE_YAXIS, y);
    }
    // Uses EXPECT because GoogleTest's ASSERT macros return without a value and so do not compile
    // in a function that returns one.
    GraphPlotInfo info(int handle) {
        GraphPlotInfo i;
        EXPECT_EQ(GetGraphPlotInfo(panel, G, handle, i), 0);
        return i;
    }
    // The flag y says whether axis is a Y axis or an X axis. The scaling mode is read but dropped;
    // tests that need it call GetAxisScalingMode themselves.
    void range(int axis, bool y, double &lo, double &hi) {
        AxisScaling m;
        EXPECT_EQ(GetAxisScalingMode(panel, G, axis, y, m, lo, hi), 0);
    }
    int panel = 0;
};

TEST_F(GraphTest, PlotsGoToTheActiveAxisPairWithTheirStyle) {
    const std::vector<double> y = {1, 2, 3, 4};
    // Drawn before any call of active, so this plot shows which pair a new graph starts with:
    // bottom and left.
    const int left = PlotY(panel, G, y.data(), 4, VAL_CONNECTED_POINTS, VAL_SOLID, 0xFF0000);
    active(VAL_TOP_XAXIS, VAL_RIGHT_YAXIS);
    const int right = PlotY(panel, G, y.data(), 4, VAL_CONNECTED_POINTS, VAL_DASH, 0x0000FF);
    const int label = PlotText(panel, G, 3, 4, "Humidity", 0x0000FF);
    active(VAL_TOP_XAXIS, VAL_LEFT_YAXIS);
    const int copy = PlotY(panel, G, y.data(), 4, VAL_CONNECTED_POINTS, VAL_SOLID, 0xFF0000);
    ASSERT_GT(left, 0);
    ASSERT_GT(right, 0);
    ASSERT_GT(label, 0);

    // All four are read after the active pair has changed twice, so each plot must have stored its
    // own axes. PlotY takes no x values and uses the index, so the last of four points lies at x =
    // 3, y = 4.
    const GraphPlotInfo l = info(left), r = info(right), t = info(label), c = info(copy);
    EXPECT_EQ(l.xAxis, VAL_BOTTOM_XAXIS);
    EXPECT_EQ(l.yAxis, VAL_LEFT_YAXIS);
    EXPECT_EQ(l.lineStyle, VAL_SOLID);
    EXPECT_EQ(l.count, 4);
    EXPECT_EQ(l.lastX, 3);
    EXPECT_EQ(l.lastY, 4);
    EXPECT_EQ(r.xAxis, VAL_TOP_XAXIS);
    EXPECT_EQ(r.yAxis, VAL_RIGHT_YAXIS);
    EXPECT_EQ(r.lineStyle, VAL_DASH);
    EXPECT_EQ(r.colour, 0x0000FF);
    EXPECT_EQ(t.kind, VAL_PLOT_TEXT);
    EXPECT_EQ(t.text, "Humidity");
    EXPECT_EQ(t.yAxis, VAL_RIGHT_YAXIS);
    EXPECT_EQ(c.xAxis, VAL_TOP_XAXIS);
    EXPECT_EQ(c.yAxis, VAL_LEFT_YAXIS);

    std::vector<int> handles;
    GetGraphPlotHandles(panel, G, handles);
    // Handles are listed in the order of plotting, whatever axes the plots belong to.
    EXPECT_EQ(handles, (std::vector<int>{left, right, label, copy}));
    // Deleting one plot leaves three, and its handle is refused from then on. The handle -1 stands
    // for all plots that are left.
    EXPECT_EQ(DeleteGraphPlot(panel, G, right), 0);
    int n = 0;
    GetNumGraphPlots(panel, G, n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(DeleteGraphPlot(panel, G, right), UIE_BAD_VALUE);
    EXPECT_EQ(DeleteGraphPlot(panel, G, -1), 0);
    GetNumGraphPlots(panel, G, n);
    EXPECT_EQ(n, 0);
}

TEST_F(GraphTest, AxisAttributesActOnTheActiveAxis) {
    // The right axis is set up first and the left one after it, so a runtime that kept only one
    // set of Y attributes would show the left values when the right ones are read below.
    active(VAL_TOP_XAXIS, VAL_RIGHT_YAXIS);
    SetCtrlAttribute(panel, G, ATTR_YNAME, "Humidity (%)");
    SetCtrlAttribute(panel, G, ATTR_YLABEL_VISIBLE, 0);
    SetCtrlAttribute(panel, G, ATTR_YPRECISION, 0);
    SetCtrlAttribute(panel, G, ATTR_YAXIS_COLOR, 0x0000FF);
    active(VAL_BOTTOM_XAXIS, VAL_LEFT_YAXIS);
    SetCtrlAttribute(panel, G, ATTR_YNAME, "Temperature");
    SetCtrlAttribute(panel, G, ATTR_YPRECISION, 2);

    std::string name;
    int v = -1;
    GetCtrlAttribute(panel, G, ATTR_YNAME, name);
    EXPECT_EQ(name, "Temperature");
    // The label was hidden on the right axis only, so the left one still reports 1.
    GetCtrlAttribute(panel, G, ATTR_YLABEL_VISIBLE, v);
    EXPECT_EQ(v, 1);
    active(VAL_BOTTOM_XAXIS, VAL_RIGHT_YAXIS);
    GetCtrlAttribute(panel, G, ATTR_YNAME, name);
    EXPECT_EQ(name, "Humidity (%)");
    GetCtrlAttribute(panel, G, ATTR_YLABEL_VISIBLE, v);
    EXPECT_EQ(v, 0);
    GetCtrlAttribute(panel, G, ATTR_YAXIS_COLOR, v);
    EXPECT_EQ(v, 0x0000FF);

    // This call names its axis directly, so the left axis can be asked while the right one is
    // active. Each uses its own precision: 21.456 becomes "21.46" with two decimals, and 55.4
    // becomes "55" with none.
    std::string text;
    GetAxisValueText(panel, G, VAL_LEFT_YAXIS, true, 21.456, text);
    EXPECT_EQ(text, "21.46");
    GetAxisValueText(panel, G, VAL_RIGHT_YAXIS, true, 55.4, text);
    EXPECT_EQ(text, "55");
    EXPECT_EQ(SetCtrlAttribute(panel, G, ATTR_ACTIVE_YAXIS, 2), UIE_BAD_VALUE);
}

TEST_F(GraphTest, BottomAxisShowsEachRecordsTimeFromOffsetAndGain) {
    // Seconds from 1900-01-01 to 2010-01-01, and a 60 s interval.
    SetAxisTimeFormat(panel, G, "%H:%M:%S\n%m-%d-%Y");
    active(VAL_BOTTOM_XAXIS, VAL_LEFT_YAXIS);
    // The time shown is the offset plus the record number times the gain. Record 1441 gives 1441 *
    // 60 = 86460 s, a day and 60 s after the offset.
    SetCtrlAttribute(panel, G, ATTR_XAXIS_OFFSET, 3471292800.0);
    SetCtrlAttribute(panel, G, ATTR_XAXIS_GAIN, 60.0);
    std::string text;
    GetAxisValueText(panel, G, VAL_BOTTOM_XAXIS, false, 0, text);
    EXPECT_EQ(text, "00:00:00\n01-01-2010");
    GetAxisValueText(panel, G, VAL_BOTTOM_XAXIS, false, 1441, text);  // a day and a minute on
    EXPECT_EQ(text, "00:01:00\n01-02-2010");

    SetAxisTimeFormat(panel, G, "%H:%M:%S\n%Y-%m-%d");
    SetCtrlAttribute(panel, G, ATTR_XAXIS_OFFSET, 3471292800.0 + 59 * 86400.0);  // 2010-03-01
    // January and February 2010 have 59 days, so the offset is midnight on March 1. Record -1 lies
    // 60 s before it, which also tests the step back over a month's end.
    GetAxisValueText(panel, G, VAL_BOTTOM_XAXIS, false, -1, text);
    EXPECT_EQ(text, "23:59:00\n2010-02-28");

    // The top axis keeps plain record numbers.
    GetAxisValueText(panel, G, VAL_TOP_XAXIS, false, 41, text);
    EXPECT_EQ(text, "41");
}

TEST_F(GraphTest, AutoscaleIncludesInvisiblePointsAndFixedRangesHold) {
    const std::vector<double> y = {20, 22, 21};
    // The two transparent points are not drawn, but they stretch the X axis from 0 to 999 and pull
    // the left axis down to 2.5, well below the curve's 20 to 22.
    PlotPoint(panel, G, 0, 2.5, VAL_TRANSPARENT);
    PlotPoint(panel, G, 999, 2.5, VAL_TRANSPARENT);
    PlotY(panel, G, y.data(), 3, VAL_CONNECTED_POINTS, VAL_SOLID, 0xFF0000);
    double lo, hi;
    range(VAL_BOTTOM_XAXIS, false, lo, hi);
    // Compared as bounds and not for equality, which leaves the autoscale free to add a margin.
    EXPECT_LE(lo, 0);
    EXPECT_GE(hi, 999);
    range(VAL_LEFT_YAXIS, true, lo, hi);
    EXPECT_LE(lo, 2.5);
    EXPECT_GE(hi, 22);

    // Once the range is fixed, the next plot must not move it, even though the points at 2.5 now
    // lie outside 10 to 30.
    EXPECT_EQ(SetAxisScalingMode(panel, G, VAL_LEFT_YAXIS, true, VAL_MANUAL, 10, 30), 0);
    PlotY(panel, G, y.data(), 3, VAL_CONNECTED_POINTS, VAL_SOLID, 0x00FF00);
    AxisScaling mode;
    GetAxisScalingMode(panel, G, VAL_LEFT_YAXIS, true, mode, lo, hi);
    EXPECT_EQ(mode, VAL_MANUAL);
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 30);

    // A reversed range is put in order, an empty one widened: the graph stays drawable.
    SetAxisScalingMode(panel, G, VAL_RIGHT_YAXIS, true, VAL_MANUAL, 50, 5);
    range(VAL_RIGHT_YAXIS, true, lo, hi);
    EXPECT_EQ(lo, 5);
    EXPECT_EQ(hi, 50);
    // An axis of zero length could not be scaled, so the runtime widens it on both sides of 7.
    SetAxisScalingMode(panel, G, VAL_RIGHT_YAXIS, true, VAL_MANUAL, 7, 7);
    range(VAL_RIGHT_YAXIS, true, lo, hi);
    EXPECT_LT(lo, 7);
    EXPECT_GT(hi, 7);

    // With autoscale on again the lower end drops from 10 to 2.5 or less, as the transparent
    // points count once more.
    SetAxisScalingMode(panel, G, VAL_LEFT_YAXIS, true, VAL_AUTOSCALE, 0, 0);
    GetAxisScalingMode(panel, G, VAL_LEFT_YAXIS, true, mode, lo, hi);
    EXPECT_EQ(mode, VAL_AUTOSCALE);
    EXPECT_LE(lo, 2.5);
}

TEST_F(GraphTest, ManyLivePointsShareOnePlotPerColourButKeepTheirHandles) {
    std::vector<int> handles;
    // Each pass adds a red and then a blue point, so record i has its red handle at index 2 * (i -
    // 1) and the blue one right after it.
    for (int i = 1; i <= 2000; ++i) {
        handles.push_back(PlotPoint(panel, G, i, 20 + i % 7, 0xFF0000));
        handles.push_back(PlotPoint(panel, G, i, 50 + i % 5, 0x0000FF));
    }
    int n = 0;
    GetNumGraphPlots(panel, G, n);
    // The count is by handle: however the points are stored, the caller sees 4000 plots.
    EXPECT_EQ(n, 4000);
    // Index 10 is the red point of record 6, with y = 20 + 6 % 7 = 26.
    const GraphPlotInfo p = info(handles[10]);
    EXPECT_EQ(p.kind, VAL_PLOT_POINT);
    EXPECT_EQ(p.firstX, 6);
    EXPECT_EQ(p.firstY, 26);
    // Taking one point out of the shared storage must not shift the others: handle 12 still leads
    // to record 7 and returns that single point, not the whole set.
    EXPECT_EQ(DeleteGraphPlot(panel, G, handles[10]), 0);
    std::vector<double> xs, ys;
    EXPECT_EQ(GetGraphPlotData(panel, G, handles[12], xs, ys), 0);
    EXPECT_EQ(xs, std::vector<double>{7});
    double lo, hi;
    range(VAL_BOTTOM_XAXIS, false, lo, hi);
    EXPECT_GE(hi, 2000);
}

TEST_F(GraphTest, CursorSnapsToRecordsWithinThePlotAndReportsMoves) {
    std::vector<double> y(100);
    // With y at half the record number, the cursor's y shows whether it was read from the right
    // record.
    for (int i = 0; i < 100; ++i) y[static_cast<size_t>(i)] = i * 0.5;
    PlotY(panel, G, y.data(), 100, VAL_CONNECTED_POINTS, VAL_SOLID, 0xFF0000);
    double x = -1, cy = -1;
    // 41.7 snaps to record 42, and the y of 0 passed in gives way to the curve's value, 42 * 0.5 =
    // 21.
    EXPECT_EQ(SetGraphCursor(panel, G, 1, 41.7, 0), 0);
    GetGraphCursor(panel, G, 1, x, cy);
    EXPECT_EQ(x, 42);
    EXPECT_EQ(cy, 21);
    // Positions outside the plot are held at its ends: 500 becomes the last record, 99, and -3
    // becomes 0.
    SetGraphCursor(panel, G, 1, 500, 0);
    GetGraphCursor(panel, G, 1, x, cy);
    EXPECT_EQ(x, 99);
    SetGraphCursor(panel, G, 1, -3, 0);
    GetGraphCursor(panel, G, 1, x, cy);
    EXPECT_EQ(x, 0);
    // Moves made by the program raise no event; the user's move below raises one EVENT_COMMIT.
    EXPECT_TRUE(graphEvents.empty());

    UserMoveGraphCursor(panel, G, 10.2);
    GetGraphCursor(panel, G, 1, x, cy);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(graphEvents, std::vector<int>{EVENT_COMMIT});
    // Cursor 2 (B) exists but is not placed; there is no third.
    EXPECT_EQ(GetGraphCursor(panel, G, 2, x, cy), UIE_NOT_FOUND);
    EXPECT_EQ(GetGraphCursor(panel, G, 3, x, cy), UIE_BAD_VALUE);

    // The arrow keys step record by record.
    graphEvents.clear();
    // Qt's codes for keys without a character lie above 16 bits, so the low 16 bits are added to
    // VAL_OTHER_KEY_BASE. The key press is reported first, then the cursor moves from 10 to 11 and
    // commits.
    UserKey(panel, G, VAL_OTHER_KEY_BASE + (Qt::Key_Right & 0xFFFF));
    GetGraphCursor(panel, G, 1, x, cy);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(graphEvents, (std::vector<int>{EVENT_KEYPRESS, EVENT_COMMIT}));
}

TEST_F(GraphTest, SaveImageKeyReachesTheGraph) {
    UserKey(panel, G, VAL_SAVE_IMAGE_KEY);
    EXPECT_EQ(graphEvents, std::vector<int>{EVENT_KEYPRESS});
}

TEST_F(GraphTest, DrawsLargeRecordSets) {
    // Six curves of a full record memory: plotted as arrays and drawn into a bitmap.
    std::vector<double> y(32400);
    // A slow sine between 15 and 25, so the curves have a shape to draw.
    for (size_t i = 0; i < y.size(); ++i) y[i] = 20 + 5 * std::sin(static_cast<double>(i) / 500);
    for (int s = 0; s < 6; ++s)
        ASSERT_GT(PlotY(panel, G, y.data(), 32400, VAL_CONNECTED_POINTS, VAL_SOLID, 0x200000 * s),
                  0);
    // Passing the control number takes the picture of the graph alone and not of the panel.
    PanelBitmap bmp;
    ASSERT_EQ(GetPanelDisplayBitmap(panel, G, bmp), 0);
    EXPECT_GT(bmp.width, 100);
    // Three bytes per pixel with no padding at the end of a row. Casting the width first makes the
    // whole product size_t.
    EXPECT_EQ(bmp.rgb.size(), static_cast<size_t>(bmp.width) * bmp.height * 3);
}

}  // namespace
