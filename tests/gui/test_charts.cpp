// The main graph redrawn from the record store, read back from the offscreen main window: which
// curves go on which axes, line style, colour and label per model; invisible points; the time
// axis; the axis colours; colour changes; the graph, offset and gain events; the Y-axis dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestEnv.h"

#include "core/Vrx.h"
#include "devices/meter.h"
#include "locale/Local.h"
#include "measure/RecordStore.h"
#include "platform/Ui.h"
#include "platform/UiInput.h"
#include "ui/Charts.h"
#include "ui/panels/Panels.h"

namespace {

// Short name for the main graph's control id, used wherever a test addresses the graph in the main
// window.
constexpr int G = MAINWINDOW_MAINGRAPH;
// Entry k-1 belongs to series k. The six values must stay distinct, because colourName() turns a
// plot's colour back into a series number and takes the first match.
constexpr int kColours[6] = {0xC00000, 0x008000, 0x0000C0, 0x808000, 0x800080, 0x008080};
// Matches none of the six series colours, so an axis that still has it after a redraw was not
// recoloured.
constexpr int kUntouchedColour = 0x123456;

// Value of series k (1..6) at record i: every series and record distinct, none exact in float.
double value(int k, int i) { return 10.0 * k + 0.37 * i + 0.0123; }

// Base fixture. records() fills the store, a redraw follows, and plots() turns the graph into text
// lines that are compared with those expected() builds from a short layout string.
class Charts : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A fatal assertion in a helper returns only from that helper. The wrapper ends SetUp too,
        // so nothing below runs without a main window.
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | WithTableWindow));
        // Labels are checked against the same Txt() lookup. Were the texts missing, both sides
        // could be empty and agree, so their presence is established first.
        ASSERT_STRNE(Txt("Feature-1"), "");
        // The control array is indexed from 1, the colour table from 0.
        for (int k = 1; k <= 6; ++k)
            SetCtrlVal(AppState.MainWindow, MAINWINDOW_SERIESCOLOUR[k], kColours[k - 1]);
    }

    // A record set of n records for a model; the first record at time code t0.
    static void records(int type, int selection, int n, uint32_t t0 = 1000, int interval = 60) {
        LoggerInfo &logger = windowRecords().logger;
        logger.DeviceType = static_cast<int8_t>(type);
        // Needs DeviceType set first. The selection and interval are written after the call so
        // that the test's own values stand.
        getDeviceAttributes(logger, false);
        logger.DataSelection = selection;
        logger.SampleInterval = interval;
        RecordStoreT &rs = windowRecords().RecordStore;
        // With the defaults the time codes run 1000, 1060, 1120. With n = 0 nothing is written
        // here, and samples from an earlier call stay in the arrays beyond the record count.
        for (int i = 0; i < n; ++i) {
            rs.TimeCodes[i] = t0 + static_cast<uint32_t>(interval * i);
            // All six series are filled whatever the selection, so a curve drawn from the wrong
            // series is reported under that series' name.
            for (int k = 1; k <= 6; ++k) rs.series(k)[i] = value(k, i);
        }
        rs.RecordCount = n;
    }

    static void graph(CtrlAttr attr, int v) { SetCtrlAttribute(AppState.MainWindow, G, attr, v); }
    static int graphInt(CtrlAttr attr) {
        int v = -1;
        GetCtrlAttribute(AppState.MainWindow, G, attr, v);
        return v;
    }
    // An axis colour is read through the active Y axis, so the call leaves that axis active. Tests
    // that check which axis a redraw left active must read it before calling this.
    static int axisColour(bool right) {
        graph(ATTR_ACTIVE_YAXIS, right ? VAL_RIGHT_YAXIS : VAL_LEFT_YAXIS);
        return graphInt(ATTR_YAXIS_COLOR);
    }
    static std::string axisText(int axis, double x) {
        std::string t;
        GetAxisValueText(AppState.MainWindow, G, axis, false, x, t);
        return t;
    }
    static std::string message() {
        std::string t;
        GetCtrlVal(AppState.MainWindow, MAINWINDOW_MESSAGELINE, t);
        return t;
    }

    // Two letters, X axis first: "TR" is top and right. Anything other than the top axis reads as
    // B, anything other than the right axis as L.
    static std::string axes(int x, int y) {
        return std::string(x == VAL_TOP_XAXIS ? "T" : "B") + (y == VAL_RIGHT_YAXIS ? "R" : "L");
    }
    // Names a colour by the series that has it in AppState at this moment, not by kColours. After
    // a colour change, a plot left in the old colour therefore prints as hex, for example
    // "#008000", and fails the comparison.
    static std::string colourName(int c) {
        if (c == VAL_TRANSPARENT) return "clear";
        for (int k = 1; k <= 6; ++k)
            if (AppState.SeriesColour[k - 1] == c) return "c" + std::to_string(k);
        char hex[16];
        std::snprintf(hex, sizeof hex, "#%06X", c);
        return hex;
    }
    // Series whose value at record i is y (as double, or rounded to float for labels).
    static std::string seriesAt(int i, double y, bool asFloat) {
        // The comparison is exact. At record 0 series 1 is 10.0123 and series 2 is 20.0123. A
        // label's position is matched after rounding to float, since the double value would not
        // equal it.
        for (int k = 1; k <= 6; ++k) {
            const double v = asFloat ? static_cast<float>(value(k, i)) : value(k, i);
            if (v == y) return "s" + std::to_string(k);
        }
        // No series matches: the number itself goes into the line, so a failed comparison shows
        // what was drawn.
        std::ostringstream o;
        o << y;
        return o.str();
    }

    // Every plot on the graph, in the order it was made, as a line of text.
    static std::vector<std::string> plots() {
        std::vector<int> handles;
        GetGraphPlotHandles(AppState.MainWindow, G, handles);
        std::vector<std::string> out;
        for (int h : handles) {
            GraphPlotInfo p;
            GetGraphPlotInfo(AppState.MainWindow, G, h, p);
            std::ostringstream o;
            // A kind without a case gives an empty line. It still counts as a plot, and expected()
            // produces no such line, so the lists differ.
            switch (p.kind) {
                case VAL_PLOT_CURVE:
                    // The curve is recognised by its first sample alone, in full double precision.
                    // The axes, dash, colour and point count complete the line.
                    o << "curve " << seriesAt(0, p.firstY, false) << ' ' << axes(p.xAxis, p.yAxis)
                      << (p.lineStyle == VAL_DASH ? " dash " : " solid ") << colourName(p.colour)
                      << " n=" << p.count;
                    // Style and start position are not part of the text, so they are checked here.
                    // A failure is recorded against the calling test while the listing goes on.
                    EXPECT_EQ(p.style, VAL_CONNECTED_POINTS);
                    EXPECT_EQ(p.firstX, 0);
                    break;
                case VAL_PLOT_POINT:
                    o << "point " << axes(p.xAxis, p.yAxis) << " (" << p.firstX << ',' << p.firstY
                      << ") " << colourName(p.colour);
                    break;
                case VAL_PLOT_TEXT:
                    // The label's own x tells which record it stands at: 0 for labels at the left
                    // end, n-1 for those at the right. The series is then looked up at that
                    // record.
                    o << "text '" << p.text << "' " << axes(p.xAxis, p.yAxis) << " x=" << p.firstX
                      << ' ' << seriesAt(static_cast<int>(p.firstX), p.firstY, true) << ' '
                      << colourName(p.colour);
                    break;
                // No layout token yields a line or a band, so a plot of either kind makes a
                // comparison with expected() fail.
                case VAL_PLOT_LINE:
                    o << "line " << axes(p.xAxis, p.yAxis) << " y=" << p.firstY << ' '
                      << colourName(p.colour);
                    break;
                case VAL_PLOT_BAND:
                    o << "band " << p.firstX << ".." << p.lastX;
                    break;
            }
            out.push_back(o.str());
        }
        return out;
    }

    // The plots a composition calls for, n records. Tokens: P the two invisible points; Lk
    // series k on the left axis (":pattern" for its label, {m} = name of channel m); Rk series
    // k on the right axis; Fk:q derived quantity q in series k; Xk the Feature-12 curve of
    // series k on the right axis; C the second copy of series 1 against the top axis.
    static std::vector<std::string> expected(const std::string &layout, int n) {
        // Names come from the live logger data, so records() has to run for the model before
        // expected() is called. Channel m is stored at index m-1.
        auto name = [](int k) { return std::string(windowRecords().logger.ChannelName[k - 1]); };
        // Replaces each {m} and copies the rest: "{1}1" becomes the name of channel 1 followed by
        // the digit 1. A brace not closed two characters later is copied as it is.
        auto pattern = [&](const std::string &p) {
            std::string out;
            for (size_t i = 0; i < p.size(); ++i) {
                if (p[i] == '{' && i + 2 < p.size() && p[i + 2] == '}') {
                    out += name(p[i + 1] - '0');
                    i += 2;
                } else {
                    out += p[i];
                }
            }
            return out;
        };
        // For n = 5 the last record is at x = 4. For n = 0 this would be -1, whereas the graph
        // puts both points at 0, so the test without records spells out its lists by hand.
        const std::string last = std::to_string(n - 1);
        const std::string count = " n=" + std::to_string(n);
        std::vector<std::string> out;
        std::istringstream in(layout);
        // Tokens are split at white space, so a label pattern cannot contain a blank. "L3:Ext.{3}"
        // gives kind L, series 3 and pattern "Ext.{3}"; "F4:2" gives kind F, series 4 and quantity
        // 2.
        for (std::string t; in >> t;) {
            const char what = t[0];
            const std::string k = t.size() > 1 ? t.substr(1, 1) : "";
            const std::string s = "s" + k, c = "c" + k;
            const std::string arg = t.size() > 3 ? t.substr(3) : "";
            switch (what) {
                case 'P':
                    out.emplace_back("point BL (0,2.5) clear");
                    out.push_back("point BL (" + last + ",2.5) clear");
                    break;
                // The curve comes before its label, as the order of plots is compared too. L, R, F
                // and X each add two lines.
                case 'L':
                    out.push_back("curve " + s + " BL solid " + c + count);
                    out.push_back("text '" + (arg.empty() ? name(k[0] - '0') : pattern(arg)) +
                                  "' BL x=0 " + s + ' ' + c);
                    break;
                case 'R':
                    out.push_back("curve " + s + " TR dash " + c + count);
                    out.push_back("text '" + name(k[0] - '0') + "' TR x=" + last + ' ' + s + ' ' +
                                  c);
                    break;
                // Dashed like a right-axis curve but placed on the bottom and left axes, with its
                // label at the first record.
                case 'F':
                    out.push_back("curve " + s + " BL dash " + c + count);
                    out.push_back("text '" + std::string(Txt("Feature-" + arg)) + "' BL x=0 " + s +
                                  ' ' + c);
                    break;
                case 'X':
                    out.push_back("curve " + s + " TR dash " + c + count);
                    out.push_back("text '" + std::string(Txt("Feature-12")) + "' TR x=" + last +
                                  ' ' + s + ' ' + c);
                    break;
                case 'C':
                    // The copy has no label, so it adds a single line.
                    out.push_back("curve s1 TL solid c1" + count);
                    break;
                // Records a failure for a mistyped layout and carries on with the next token.
                default:
                    ADD_FAILURE() << "bad token " << t;
            }
        }
        return out;
    }
};

// One row of the model table: the input for records() and the result expected of the redraw.
struct Composition {
    int type;
    // Bit mask. The low bits pick series: 0x06 leaves out series 1, 0x05 leaves out series 2. What
    // bits from 0x10 up add depends on the model: derived curves for type 2, series 5 for type 19,
    // the Feature-12 curve for type 17.
    int selection;
    const char *plots;  // see Charts::expected
    // Not always a drawn series: type 8 with selection 0x01 draws series 1 alone, yet the right
    // axis takes the colour of series 2.
    int rightColour;    // series whose colour the right axis takes; 0: left as it was
};

TEST_F(Charts, CompositionPerModel) {
    // Several models appear more than once to show the effect of the selection. In the row for
    // type 23, 0xB3 lacks bit 0x40, so quantity 3 is absent and quantity 4 moves up into series 5.
    const Composition cases[] = {
        {0, 0x03, "L1 C", 2},
        {1, 0x01, "L1 C", 0},
        {2, 0xF3, "L1 R2 F3:1 F4:2 F5:3 F6:4", 2},
        {3, 0x33, "L1 R2 F3:1 F4:2", 2},
        {4, 0x07, "L1 L2 R3", 3},
        {4, 0x06, "P L2 R3", 3},
        {5, 0x07, "L1 R2 R3", 3},
        {6, 0x01, "L1 C", 0},
        {7, 0x1F, "L1 L5 R2 R3 R4", 2},
        {8, 0x77, "L1 L3:Ext.{3} R2 F4:1 F5:2 F6:3", 2},
        {8, 0x05, "L1 L3:Ext.{3}", 2},
        {8, 0x01, "L1", 2},
        {9, 0x03, "L1:{1}1 R2", 2},
        {10, 0x1F, "L1 L5 R2 R3 R4", 2},
        {11, 0x03, "L1 R2", 2},
        {12, 0x07, "L1 L2 R3", 3},
        {13, 0x07, "L1 R2 R3", 3},
        {14, 0xF3, "L1 R2", 2},
        {15, 0x07, "L1 R2 R3", 3},
        {16, 0x03, "L1 R2", 0},
        {17, 0x17, "L1 L2 R3 X4", 3},
        {17, 0x1B, "L1 L2 R4 X4", 0},
        {18, 0x0F, "L1 L2 R3 R4", 3},
        {19, 0x1F, "L1 L2 L3 L5 R4", 4},
        {19, 0x07, "L1 L2 L3", 4},
        {20, 0x07, "L1 L3 R2", 2},
        {20, 0x05, "L1 L3", 2},
        {21, 0x07, "L1 L2 R3", 3},
        {21, 0x03, "L1 L2", 3},
        {22, 0x07, "L1 L2 R3", 3},
        {23, 0xB3, "L1 R2 F3:1 F4:2 F5:4", 2},
        {24, 0x07, "L1 L2 R3", 3},
        {25, 0x07, "L1 L2 R3", 3},
        {26, 0x17, "L1 L2 R3 X4", 3},
        {27, 0x07, "L1 L2 R3", 3},
        {28, 0x03, "L1:{1}1 R2", 2},
        {29, 0x07, "L1 R2 R3", 3},
        {30, 0x0F, "L1 L2 R3 R4", 3},
        {31, 0x03, "L1 R2", 2},
        {32, 0x1F, "L1 L2 L3 L5 R4", 4},
        {33, 0x07, "L1 L2 R3", 3},
        {34, 0x0F, "L1 L2 R3 R4", 3},
        {35, 0x1F, "L1 L2 R3 R4 R5", 3},
        {36, 0x07, "L1 L2 R3", 3},
        {37, 0x07, "L1 L2 R3", 3},
        {38, 0x0F, "L1 L2 R3 R4", 3},
        {39, 0x03, "L1 R2", 2},
    };
    constexpr int n = 5;
    // All rows share one window, so each redraw must also remove the plots of the row before it.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "DeviceType " << c.type << " selection 0x" << std::hex << c.selection);
        records(c.type, c.selection, n);
        // For types 0 and 39 the test supplies the channel mask itself, after records() so that
        // getDeviceAttributes() cannot replace it.
        if (c.type == 0 || c.type > 38) windowRecords().logger.ChannelMask = 0x03;
        // Both Y axes get the marker colour before the redraw. Otherwise a colour left by the
        // previous row could pass for a result of this one.
        for (bool right : {false, true}) {
            graph(ATTR_ACTIVE_YAXIS, right ? VAL_RIGHT_YAXIS : VAL_LEFT_YAXIS);
            graph(ATTR_YAXIS_COLOR, kUntouchedColour);
        }
        updateMonitorCharts();
        EXPECT_EQ(plots(), expected(c.plots, n));
        EXPECT_EQ(axisColour(false), kColours[0]);
        // A rightColour of 0 demands that the marker colour is still there.
        EXPECT_EQ(axisColour(true), c.rightColour ? kColours[c.rightColour - 1] : kUntouchedColour);
    }
}

TEST_F(Charts, TheFeatureCurveOfTheFormaldehydeModelsLeavesTheRightAxesActive) {
    // Selection 0x13 gives series 1 and 2 plus the Feature-12 curve, which is drawn last, on the
    // top and right axes. The attributes are read straight after the redraw because other helpers
    // change the active axis.
    for (int type : {17, 26}) {
        records(type, 0x13, 4);
        updateMonitorCharts();
        EXPECT_EQ(graphInt(ATTR_ACTIVE_XAXIS), VAL_TOP_XAXIS);
        EXPECT_EQ(graphInt(ATTR_ACTIVE_YAXIS), VAL_RIGHT_YAXIS);
    }
    // The contrast: type 2 draws its derived curves last, on the bottom and left axes, so those
    // are the active ones afterwards.
    records(2, 0x33, 4);
    updateMonitorCharts();
    EXPECT_EQ(graphInt(ATTR_ACTIVE_XAXIS), VAL_BOTTOM_XAXIS);
    EXPECT_EQ(graphInt(ATTR_ACTIVE_YAXIS), VAL_LEFT_YAXIS);
}

TEST_F(Charts, WithoutSeries1TheTimeAxisStillSpansTheRecordSet) {
    // The first record at 2010-01-01 00:00:00, one a minute.
    records(4, 0x06, 7, 0, 60);
    updateMonitorCharts();
    const auto p = plots();
    // Guards the two element accesses below.
    ASSERT_GE(p.size(), 2u);
    EXPECT_EQ(p[0], "point BL (0,2.5) clear");
    EXPECT_EQ(p[1], "point BL (6,2.5) clear");
    // The invisible points at x = 0 and x = 6 stand in for the missing series 1 in spanning all
    // seven records.
    AxisScaling mode;
    double lo = 0, hi = 0;
    GetAxisScalingMode(AppState.MainWindow, G, VAL_BOTTOM_XAXIS, false, mode, lo, hi);
    EXPECT_LE(lo, 0);
    EXPECT_GE(hi, 6);
    // Time code 0 is shown as the start of 2010-01-01. Record 6 lies 6 * 60 seconds later, at
    // 00:06:00.
    EXPECT_EQ(axisText(VAL_BOTTOM_XAXIS, 0), "00:00:00\n2010-01-01");
    EXPECT_EQ(axisText(VAL_BOTTOM_XAXIS, 6), "00:06:00\n2010-01-01");

    // No records: no curve and no label, only the two points.
    records(4, 0x06, 0);
    updateMonitorCharts();
    // With an empty record set both points fall on x = 0.
    EXPECT_EQ(plots(),
              (std::vector<std::string>{"point BL (0,2.5) clear", "point BL (0,2.5) clear"}));
    records(4, 0x07, 0);
    updateMonitorCharts();
    // When series 1 is selected no invisible points are called for, so the graph stays empty.
    EXPECT_TRUE(plots().empty());
}

TEST_F(Charts, BottomAxisShowsEachRecordsTimeTopAxisItsNumber) {
    records(1, 0x01, 4, 0, 3600);
    updateMonitorCharts();
    double offset = 0, gain = 0;
    // Offset and gain are read for the active X axis, so it is selected first.
    graph(ATTR_ACTIVE_XAXIS, VAL_BOTTOM_XAXIS);
    GetCtrlAttribute(AppState.MainWindow, G, ATTR_XAXIS_OFFSET, offset);
    GetCtrlAttribute(AppState.MainWindow, G, ATTR_XAXIS_GAIN, gain);
    // The axis shows offset + gain * x. With one record an hour, x = 3 lies 10800 seconds after
    // the first record and reads 03:00:00.
    EXPECT_EQ(offset, 3471292800.0);
    EXPECT_EQ(gain, 3600.0);
    EXPECT_EQ(axisText(VAL_BOTTOM_XAXIS, 0), "00:00:00\n2010-01-01");
    EXPECT_EQ(axisText(VAL_BOTTOM_XAXIS, 3), "03:00:00\n2010-01-01");
    // The top axis of a one-series model numbers the records; its labels are shown.
    EXPECT_EQ(axisText(VAL_TOP_XAXIS, 3), "3");
    graph(ATTR_ACTIVE_XAXIS, VAL_TOP_XAXIS);
    EXPECT_EQ(graphInt(ATTR_XLABEL_VISIBLE), 1);

    // A later record set moves the labels with its first record.
    records(1, 0x01, 4, 86400 + 90, 30);
    updateMonitorCharts();
    // The first record is one day and 90 seconds after time code 0. Record 2 follows 60 seconds
    // later, hence 00:02:30 on the second day.
    EXPECT_EQ(axisText(VAL_BOTTOM_XAXIS, 2), "00:02:30\n2010-01-02");
}

TEST_F(Charts, ColourChangeRedrawsOnlyThatColour) {
    records(2, 0x03, 6);
    updateMonitorCharts();
    ASSERT_EQ(plots(), expected("L1 R2", 6));
    // Colours of the plots (curve and label of series 1, then of series 2) and of the axes.
    auto colours = [] {
        std::vector<int> handles, out;
        GetGraphPlotHandles(AppState.MainWindow, G, handles);
        for (int h : handles) {
            GraphPlotInfo p;
            GetGraphPlotInfo(AppState.MainWindow, G, h, p);
            out.push_back(p.colour);
        }
        // The axis colours follow the plot colours, left then right, which makes six entries for
        // two series.
        out.push_back(axisColour(false));
        out.push_back(axisColour(true));
        return out;
    };
    const int c1 = kColours[0], c2 = kColours[1];
    ASSERT_EQ(colours(), (std::vector<int>{c1, c1, c2, c2, c1, c2}));

    // Entered as a user would, so the control's event has to store the colour and repaint curve,
    // label and right axis together.
    EXPECT_EQ(UserSetValue(AppState.MainWindow, MAINWINDOW_SERIESCOLOUR2, 0xFF8800), 0);
    EXPECT_EQ(AppState.SeriesColour[1], 0xFF8800);
    EXPECT_EQ(colours(), (std::vector<int>{c1, c1, 0xFF8800, 0xFF8800, c1, 0xFF8800}));
    // The names still read c2 because colourName() looks in the updated AppState. This shows that
    // number, order, axes and line styles did not change.
    EXPECT_EQ(plots(), expected("L1 R2", 6));

    EXPECT_EQ(UserSetValue(AppState.MainWindow, MAINWINDOW_SERIESCOLOUR1, 0x101010), 0);
    // The second change must keep the first: series 2 and the right axis stay at 0xFF8800.
    EXPECT_EQ(colours(),
              (std::vector<int>{0x101010, 0x101010, 0xFF8800, 0xFF8800, 0x101010, 0xFF8800}));
}

TEST_F(Charts, FocusMessagesOfTheGraphAndTheChartControls) {
    const int w = AppState.MainWindow;
    // Reads the frame of the offset control whichever control has the focus.
    auto frame = [w] {
        int f = -1;
        GetCtrlAttribute(w, MAINWINDOW_CHARTOFFSET, ATTR_FRAME_COLOR, f);
        return f;
    };
    // A highlight of -1 means the focus must leave that frame alone. The gain control's row shows
    // that it too highlights the offset control.
    struct {
        int control;
        const char *key;
        int highlight;  // offset control's highlight while the control has the focus
    } cases[] = {{G, "MSG6", -1},
                 {MAINWINDOW_CHARTOFFSET, "MSG7", VAL_YELLOW},
                 {MAINWINDOW_CHARTGAIN, "MSG8", VAL_YELLOW}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        // A marker colour, set anew for each case so that an untouched frame can be told from a
        // repainted one.
        SetCtrlAttribute(w, MAINWINDOW_CHARTOFFSET, ATTR_FRAME_COLOR, 0x445566);
        ASSERT_EQ(UserFocus(w, c.control), 0);
        EXPECT_EQ(message(), Txt(c.key));
        EXPECT_EQ(frame(), c.highlight < 0 ? 0x445566 : c.highlight);
        // Focus moves on to a control that says nothing: the message line is cleared.
        ASSERT_EQ(UserFocus(w, MAINWINDOW_STARTBUTTON), 0);
        EXPECT_EQ(message(), "");
        // On losing the focus the frame turns black rather than going back to its earlier colour;
        // for the graph it keeps the marker.
        EXPECT_EQ(frame(), c.highlight < 0 ? 0x445566 : VAL_BLACK);
    }
}

TEST_F(Charts, OffsetAndGainChangesRedrawTheWholeRecordSet) {
    records(4, 0x07, 8);
    for (int control : {MAINWINDOW_CHARTOFFSET, MAINWINDOW_CHARTGAIN}) {
        SCOPED_TRACE(control);
        // Handle -1 removes every plot, so the curves found below can only come from the redraw
        // the value change sets off.
        DeleteGraphPlot(AppState.MainWindow, G, -1);
        double v = 0;
        GetCtrlVal(AppState.MainWindow, control, v);
        // Adding 1 to the current value makes sure that the control really changes.
        EXPECT_EQ(UserSetValue(AppState.MainWindow, control, v + 1), 0);
        EXPECT_EQ(plots(), expected("L1 L2 R3", 8));
    }
}

// ---- Y-axis dialog ------------------------------------------------------------------------

class YAxisDialog : public Charts {
protected:
    // Clicks the main window's button and takes the handle from AppState afresh at each opening,
    // since a handle from an earlier dialog is no use after it has closed.
    void open() {
        ASSERT_EQ(UserClick(AppState.MainWindow, MAINWINDOW_YAXISBUTTON), 0);
        dialog_ = AppState.YAxisWindow;
        ASSERT_GT(dialog_, 0);
        ASSERT_TRUE(PanelExists(dialog_));
    }
    int dimmed(int control) const {
        int d = -1;
        GetCtrlAttribute(dialog_, control, ATTR_DIMMED, d);
        return d;
    }
    // One character per number field: left minimum, left maximum, right minimum, right maximum.
    // "--DD" means the left pair can be edited and the right pair is dimmed.
    std::string dims() const {
        std::string s;
        for (int c : {YAXISWINDOW_LEFTYMIN, YAXISWINDOW_LEFTYMAX, YAXISWINDOW_RIGHTYMIN,
                      YAXISWINDOW_RIGHTYMAX})
            s += dimmed(c) ? 'D' : '-';
        return s;
    }
    static void scaling(int axis, AxisScaling &mode, double &lo, double &hi) {
        GetAxisScalingMode(AppState.MainWindow, G, axis, true, mode, lo, hi);
    }
    int dialog_ = 0;
};

TEST_F(YAxisDialog, CheckBoxesDimTheirOwnPair) {
    open();
    EXPECT_EQ(dims(), "DDDD");
    ASSERT_EQ(UserClick(dialog_, YAXISWINDOW_LEFTYAUTO), 0);
    EXPECT_EQ(dims(), "--DD");
    // The tick is stored by the click itself, before OK. This is why Cancel later leaves the
    // toggled state in place for the next opening.
    EXPECT_EQ(YAxisSetting.LeftAuto, 0);
    EXPECT_EQ(YAxisSetting.RightAuto, 1);
    ASSERT_EQ(UserClick(dialog_, YAXISWINDOW_RIGHTYAUTO), 0);
    EXPECT_EQ(dims(), "----");

    // Cancel after the toggles: the graph keeps autoscale, the dialog reopens as toggled.
    ASSERT_EQ(UserClick(dialog_, YAXISWINDOW_CANCELBUTTON), 0);
    EXPECT_FALSE(PanelExists(dialog_));
    AxisScaling mode;
    double lo, hi;
    scaling(VAL_LEFT_YAXIS, mode, lo, hi);
    // Cancel does not apply the setting to the graph, even though the box is already unticked.
    EXPECT_EQ(mode, VAL_AUTOSCALE);
    open();
    EXPECT_EQ(dims(), "----");
    int flag = -1;
    GetCtrlVal(dialog_, YAXISWINDOW_LEFTYAUTO, flag);
    EXPECT_EQ(flag, 0);
}

TEST_F(YAxisDialog, OkFixesTheUntickedAxisAndRemembersItsRange) {
    records(4, 0x07, 10);
    updateMonitorCharts();
    open();
    // Unticking comes first; it is what makes the left pair count when OK is pressed.
    UserClick(dialog_, YAXISWINDOW_LEFTYAUTO);
    SetCtrlVal(dialog_, YAXISWINDOW_LEFTYMIN, -5.5);
    SetCtrlVal(dialog_, YAXISWINDOW_LEFTYMAX, 40.25);
    // The right box stays ticked: its numbers are ignored, however odd.
    SetCtrlVal(dialog_, YAXISWINDOW_RIGHTYMIN, 9.0);
    SetCtrlVal(dialog_, YAXISWINDOW_RIGHTYMAX, 1.0);
    ASSERT_EQ(UserClick(dialog_, YAXISWINDOW_OKBUTTON), 0);
    EXPECT_FALSE(PanelExists(dialog_));
    // The inverted right range 9..1 must raise no message while its box is ticked.
    EXPECT_TRUE(user().popups.empty());

    AxisScaling mode;
    double lo, hi;
    scaling(VAL_LEFT_YAXIS, mode, lo, hi);
    EXPECT_EQ(mode, VAL_MANUAL);
    EXPECT_DOUBLE_EQ(lo, -5.5);
    EXPECT_DOUBLE_EQ(hi, 40.25);
    scaling(VAL_RIGHT_YAXIS, mode, lo, hi);
    EXPECT_EQ(mode, VAL_AUTOSCALE);
    // Series 3 is the one on the right axis. Its ten values run from 30.0123 to 33.3423, and
    // autoscale must cover them.
    EXPECT_LE(lo, value(3, 0));
    EXPECT_GE(hi, value(3, 9));

    // The fixed range survives a redraw, and the dialog reopens with it.
    updateMonitorCharts();
    // A redraw replaces the plots but must not put the axis back to autoscale.
    scaling(VAL_LEFT_YAXIS, mode, lo, hi);
    EXPECT_EQ(mode, VAL_MANUAL);
    EXPECT_DOUBLE_EQ(hi, 40.25);
    open();
    double v = 0;
    GetCtrlVal(dialog_, YAXISWINDOW_LEFTYMAX, v);
    EXPECT_DOUBLE_EQ(v, 40.25);
    EXPECT_EQ(dims(), "--DD");

    // Ticking it again returns the left axis to autoscale.
    UserClick(dialog_, YAXISWINDOW_LEFTYAUTO);
    UserClick(dialog_, YAXISWINDOW_OKBUTTON);
    scaling(VAL_LEFT_YAXIS, mode, lo, hi);
    EXPECT_EQ(mode, VAL_AUTOSCALE);
}

TEST_F(YAxisDialog, FineRangesForThousandthsAndTheCloseBoxDiscards) {
    // A model whose fifth series is kept in thousandths (ppm): a range of 0.00002 .. 0.00009.
    records(7, 0x1F, 10);
    updateMonitorCharts();
    open();
    UserClick(dialog_, YAXISWINDOW_RIGHTYAUTO);
    SetCtrlVal(dialog_, YAXISWINDOW_RIGHTYMIN, 0.00002);
    SetCtrlVal(dialog_, YAXISWINDOW_RIGHTYMAX, 0.00009);
    ASSERT_EQ(UserClick(dialog_, YAXISWINDOW_OKBUTTON), 0);
    EXPECT_TRUE(user().popups.empty());
    AxisScaling mode;
    double lo, hi;
    scaling(VAL_RIGHT_YAXIS, mode, lo, hi);
    EXPECT_EQ(mode, VAL_MANUAL);
    // The tolerance is far below the width of the range, 0.00007, so limits rounded to thousandths
    // would fail.
    EXPECT_NEAR(lo, 0.00002, 1e-9);
    EXPECT_NEAR(hi, 0.00009, 1e-9);

    open();
    // Keeps the handle so that the check after closing looks at this very panel.
    const int panel = dialog_;
    ASSERT_EQ(UserClosePanel(panel), 0);
    EXPECT_FALSE(PanelExists(panel));
}

TEST_F(YAxisDialog, EmptyOrInvertedRangeIsRefusedAndTheDialogStays) {
    records(4, 0x07, 10);
    updateMonitorCharts();
    // Two inverted ranges and one of zero width, as equal limits are refused too. Here side is the
    // word that the message must contain.
    struct {
        int autoBox, minCtrl, maxCtrl;
        double min, max;
        const char *side;
    } cases[] = {
        {YAXISWINDOW_LEFTYAUTO, YAXISWINDOW_LEFTYMIN, YAXISWINDOW_LEFTYMAX, 30, 10, "left"},
        {YAXISWINDOW_LEFTYAUTO, YAXISWINDOW_LEFTYMIN, YAXISWINDOW_LEFTYMAX, 7, 7, "left"},
        {YAXISWINDOW_RIGHTYAUTO, YAXISWINDOW_RIGHTYMIN, YAXISWINDOW_RIGHTYMAX, 2, -2, "right"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << ' ' << c.min << ".." << c.max);
        // Drops the popups of earlier cases, so the count below covers this case alone.
        user().clear();
        open();
        UserClick(dialog_, c.autoBox);
        SetCtrlVal(dialog_, c.minCtrl, c.min);
        SetCtrlVal(dialog_, c.maxCtrl, c.max);
        // The click itself succeeds even when the range is refused; the refusal shows in the open
        // dialog and the single message.
        ASSERT_EQ(UserClick(dialog_, YAXISWINDOW_OKBUTTON), 0);
        EXPECT_TRUE(PanelExists(dialog_));
        ASSERT_EQ(user().count("message"), 1u);
        EXPECT_NE(user().last("message")->text.find(c.side), std::string::npos);
        // A refused range must reach neither axis, so both are checked.
        for (int axis : {VAL_LEFT_YAXIS, VAL_RIGHT_YAXIS}) {
            AxisScaling mode;
            double lo, hi;
            scaling(axis, mode, lo, hi);
            EXPECT_EQ(mode, VAL_AUTOSCALE);
        }
        // Corrected, the same dialog is accepted.
        SetCtrlVal(dialog_, c.maxCtrl, c.min + 1);
        ASSERT_EQ(UserClick(dialog_, YAXISWINDOW_OKBUTTON), 0);
        EXPECT_FALSE(PanelExists(dialog_));
        AxisScaling mode;
        double lo, hi;
        // The corrected maximum is the minimum plus 1, so the first case ends with 30..31 on the
        // left axis.
        scaling(c.autoBox == YAXISWINDOW_LEFTYAUTO ? VAL_LEFT_YAXIS : VAL_RIGHT_YAXIS, mode, lo,
                hi);
        EXPECT_EQ(mode, VAL_MANUAL);
        EXPECT_DOUBLE_EQ(lo, c.min);
        EXPECT_DOUBLE_EQ(hi, c.min + 1);
        // Back to autoscale for the next case.
        open();
        // The dialog reopens with the box unticked, so one click ticks it again. Without this the
        // next case's first click on the same box would tick it rather than untick it, and its
        // range would be ignored.
        UserClick(dialog_, c.autoBox);
        UserClick(dialog_, YAXISWINDOW_OKBUTTON);
    }
}

}  // namespace
