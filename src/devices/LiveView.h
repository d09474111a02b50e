// How each model shows real-time readings: the invisible range points at a page start, the
// value displays, the live plot and the data table row. One row per model, keyed like the model
// table (row k-1 is DeviceType k); a DeviceType outside 1 .. kModelCount gets kOtherLiveView.
#pragma once

#include <array>
#include <cstdint>

#include "devices/ModelTable.h"

// A gate on ChannelMask or DataSelection.
struct LiveGate {
    enum Kind : uint8_t {
        Never,  // unused slot
        Always,
        Channel,    // ChannelMask has any of `bit`
        Selection,  // DataSelection has any of `bit`
    };
    Kind kind = Never;
    int32_t bit = 0;
    int32_t unlessChannel = 0;  // and ChannelMask has none of these
};

// A value display: the format of CurrentValues n (n = display). "%d" prints the value truncated
// toward zero.
struct LiveDisplay {
    const char *format = "";
    LiveGate gate;
};

// A point of the live plot: series n (CurrentValues n) on the bottom/left or the top/right axes.
struct LivePlotPoint {
    uint8_t series = 0;  // 0 ends the list
    bool right = false;
    LiveGate gate;
};

// A value column of the data table row.
struct LiveColumn {
    enum Source : uint8_t {
        Value,              // CurrentValues `series`
        DewPoint,           // computed afresh in °C; replaces CurrentValues `series`
        WetBulb,            // likewise
        Wbgt,               // likewise
        HeatIndex,          // likewise
        MassConcentration,  // value 3 × 1.340625 × 273 ÷ (t + 273), t channel 1 in °C
    };
    int8_t column = 0;  // 0 ends the list
    Source source = Value;
    uint8_t series = 0;
    LiveGate gate;
};

struct LiveView {
    // Range points at a page start (see liveRangePoints).
    enum LeftRange : uint8_t {
        AroundC1,        // (0, C1 - 9) and (P, C1 + 11)
        Above400ToC2,    // (0, 400) and (P, C2 + 100)
        Fixed1100,       // (0, 0) and (P, 1100)
        BelowC1,         // (0, C1 - 11) and (P, C1 + 9)
        Wide200,         // (0, C1 - 200) and (P, C1 + 200)
        Narrow2,         // (0, C1 - 2) and (P, C1 + 2)
        ChannelsAround,  // channel 1 and channel 2 (each when the model has it) around
    };
    enum RightRange : uint8_t {
        Percent,         // (0, 0) and (P, 100)
        Half,            // (0, 0) and (P, 0.5)
        C3FromZeroOrC2,  // channel 3: (0, 0), (P, C3 + 5); else (0, C2 - 11), (P, C2 + 9)
        Concentration,   // channel 3: (0, C3), (P, C3 + 0.1); selection 0x10: also C4
        C2OrC3Around,    // channel 2: around C2; else channel 3: around C3 (-9, +11)
        C2Around,        // channel 2: (0, C2 - 9), (P, C2 + 11)
        C2Below,         // channel 2: (0, C2 - 11), (P, C2 + 9)
        C2FromZero,      // channel 2: (0, 0), (P, C2 + 25)
        C3Above400OrC2,  // channel 3: (0, 400), (P, C3 + 100); else (0, C2 - 11), (P, C2 + 9)
        C3OrC2OrC1,      // channel 3 as above; else channel 2 below; else around C1
    };
    LeftRange left = AroundC1;
    RightRange right = C3OrC2OrC1;
    std::array<LiveDisplay, 6> displays = {};
    std::array<LivePlotPoint, 6> plot = {};
    std::array<LiveColumn, 6> columns = {};
    // Channels the reading counter lists: 4 (bits 0x01 .. 0x08) or 5 (0x01 .. 0x10).
    int8_t counterChannels = 4;
};

namespace live_view_detail {

using L = LiveView;
using C = LiveColumn;
constexpr LiveGate always{LiveGate::Always, 0, 0};
constexpr LiveGate ch(int32_t bit, int32_t unless = 0) { return {LiveGate::Channel, bit, unless}; }
constexpr LiveGate sel(int32_t bit) { return {LiveGate::Selection, bit, 0}; }
constexpr LiveDisplay A(const char *format) { return {format, always}; }
constexpr LiveDisplay S(int32_t bit, const char *format) { return {format, sel(bit)}; }
constexpr LivePlotPoint l(uint8_t series, LiveGate gate = always) { return {series, false, gate}; }
constexpr LivePlotPoint r(uint8_t series, LiveGate gate = always) { return {series, true, gate}; }
constexpr LiveColumn v(int8_t column, uint8_t series, LiveGate gate) {
    return {column, C::Value, series, gate};
}
constexpr LiveColumn d(int8_t column, C::Source source, uint8_t series, int32_t bit) {
    return {column, source, series, sel(bit)};
}

// Shared rows of the tables.
inline constexpr std::array<LiveDisplay, 6> kDerivedDisplays = {
    S(0x01, "%04.1f"), S(0x02, "%03.1f"), S(0x10, "%04.1f"),
    S(0x20, "%04.1f"), S(0x40, "%04.1f"), S(0x80, "%04.1f")};
inline constexpr std::array<LiveDisplay, 6> kPlainDisplays = {S(0x01, "%04.1f"), S(0x02, "%03.1f"),
                                                              S(0x04, "%04.0f")};
inline constexpr std::array<LivePlotPoint, 6> kDerivedPlot = {l(1), r(2, ch(0x02)), l(3, sel(0x10)),
                                                              l(4, sel(0x20)), l(5, sel(0x40))};
inline constexpr std::array<LivePlotPoint, 6> kPlainPlot = {l(1), r(3, ch(0x04)),
                                                            r(2, ch(0x02, 0x04))};
inline constexpr std::array<LiveColumn, 6> kDerivedColumns = {
    v(4, 1, sel(0x01)),        v(5, 2, sel(0x02)),     d(6, C::DewPoint, 3, 0x10),
    d(7, C::WetBulb, 4, 0x20), d(8, C::Wbgt, 5, 0x40), d(9, C::HeatIndex, 6, 0x80)};
inline constexpr std::array<LiveColumn, 6> kThreeColumns = {v(4, 1, sel(0x01)), v(5, 2, sel(0x02)),
                                                            v(6, 3, sel(0x04))};
inline constexpr std::array<LiveColumn, 6> kFourColumns = {v(4, 1, sel(0x01)), v(5, 2, sel(0x02)),
                                                           v(6, 3, sel(0x04)), v(7, 4, sel(0x08))};
inline constexpr std::array<LiveColumn, 6> kFiveColumns = {v(4, 1, sel(0x01)), v(5, 2, sel(0x02)),
                                                           v(6, 3, sel(0x04)), v(7, 4, sel(0x08)),
                                                           v(8, 5, sel(0x10))};
inline constexpr std::array<LiveColumn, 6> kTwoColumns = {v(4, 1, always), v(5, 2, sel(0x02))};
inline constexpr std::array<LiveColumn, 6> kOneColumn = {v(4, 1, always)};
inline constexpr std::array<LivePlotPoint, 6> kPlotC2 = {l(1), r(2, ch(0x02))};
inline constexpr std::array<LivePlotPoint, 6> kPlot123 = {l(1), l(2), r(3)};
inline constexpr std::array<LivePlotPoint, 6> kPlotWide = {l(1), r(2), r(3, ch(0x06))};
inline constexpr std::array<LivePlotPoint, 6> kPlotC2C3 = {l(1), r(2, ch(0x02)), r(3, ch(0x04))};

// clang-format off
inline constexpr LiveView kOther = {L::AroundC1, L::C3OrC2OrC1, kPlainDisplays, kPlainPlot,
                                    kDerivedColumns};

inline constexpr LiveView kRows[kModelCount] = {
    // 1
    {L::AroundC1, L::C3OrC2OrC1, kPlainDisplays, kPlainPlot, kDerivedColumns},
    // 2
    {L::AroundC1, L::C3OrC2OrC1, kDerivedDisplays, kDerivedPlot, kDerivedColumns},
    // 3
    {L::AroundC1, L::C3OrC2OrC1, kDerivedDisplays, kDerivedPlot, kDerivedColumns},
    // 4
    {L::AroundC1, L::C3Above400OrC2,
     {S(0x01, "%04.1f"), S(0x02, "%03.1f"), S(0x04, "%5.0f")},
     {l(1), l(2), r(3, ch(0x04))}, kThreeColumns},
    // 5
    {L::Wide200, L::C2OrC3Around, {A("%05.0f"), A("%04.1f"), A("%03.1f")}, kPlotWide,
     kThreeColumns},
    // 6
    {L::Wide200, L::C2OrC3Around, {A("%05.0f"), A("%04.1f"), A("%03.1f")}, kPlotWide, kOneColumn},
    // 7
    {L::Above400ToC2, L::Percent,
     {A("%03.2f"), A("%03.1f"), A("%04.1f"), A("%03.1f"), A("%04.0f")},
     {l(1), l(5), r(2), r(3), r(4)}, kFiveColumns, 5},
    // 8
    {L::AroundC1, L::C2Below,
     {S(0x01, "%04.1f"), S(0x02, "%03.1f"), S(0x04, "%04.1f"), S(0x10, "%04.1f"),
      S(0x20, "%04.1f"), S(0x40, "%04.1f")},
     {l(1), l(3), r(2, ch(0x02)), l(4, sel(0x10)), l(5, sel(0x20)), l(6, sel(0x40))},
     {v(4, 1, always), v(5, 2, sel(0x02)), v(6, 3, sel(0x04)), d(7, C::DewPoint, 4, 0x10),
      d(8, C::WetBulb, 5, 0x20), d(9, C::Wbgt, 6, 0x40)}},
    // 9
    {L::AroundC1, L::C2Below, {A("%04.1f"), A("%04.1f")}, kPlotC2, kTwoColumns},
    // 10
    {L::Above400ToC2, L::Percent,
     {A("%05.0f"), A("%03.1f"), A("%04.1f"), A("%03.1f"), A("%04.0f")},
     {l(1), l(5), r(2), r(3), r(4)}, kFiveColumns, 5},
    // 11
    {L::BelowC1, L::C2FromZero, kPlainDisplays, kPlotC2, kTwoColumns},
    // 12
    {L::AroundC1, L::C3FromZeroOrC2, {A("%0.1f"), A("%0.1f"), A("%d")}, kPlot123, kThreeColumns},
    // 13
    {L::AroundC1, L::C2OrC3Around, {A("%03.1f"), A("%04.1f"), A("%03.1f")}, kPlotC2C3,
     kThreeColumns},
    // 14
    {L::AroundC1, L::C3OrC2OrC1, kDerivedDisplays, kDerivedPlot, kDerivedColumns},
    // 15
    {L::Narrow2, L::C2OrC3Around, {A("%05.3f"), A("%04.1f"), A("%03.1f")}, kPlotWide,
     kThreeColumns},
    // 16
    {L::Narrow2, L::C2OrC3Around, {A("%05.3f"), A("%04.1f"), A("%03.1f")}, kPlotWide, kOneColumn},
    // 17
    {L::ChannelsAround, L::Concentration,
     {A("%04.1f"), A("%03.1f"), A("%04.2f"), S(0x10, "%04.2f")},
     {l(1), l(2), r(3, sel(0x04)), r(4, sel(0x10))},
     {v(4, 1, sel(0x01)), v(5, 2, sel(0x02)), v(6, 3, sel(0x04)),
      d(7, C::MassConcentration, 4, 0x10)}},
    // 18
    {L::AroundC1, L::Half, {A("%04.1f"), A("%04.1f"), A("%04.0f"), A("%04.0f")},
     {l(1), l(2), r(3), r(4)}, kFourColumns, 5},
    // 19
    {L::Fixed1100, L::Half,
     {A("%04.1f"), A("%03.1f"), A("%05.0f"), A("%03.2f"), A("%04.0f")},
     {l(1), l(2), l(3), l(5), r(4)}, kFiveColumns, 5},
    // 20
    {L::Fixed1100, L::Half, {A("%0.0f"), A("%0.0f"), A("%0.0f")}, {l(1), l(3), r(2)},
     kThreeColumns},
    // 21 (channel 3 without decimals for the whole-number unit: ModelProfile::airVelocity)
    {L::AroundC1, L::C3FromZeroOrC2, {A("%0.1f"), A("%0.1f"), A("%0.1f")}, kPlot123,
     kThreeColumns},
    // 22
    {L::AroundC1, L::C3Above400OrC2,
     {S(0x01, "%04.1f"), S(0x02, "%03.1f"), S(0x04, "%5.0f")},
     {l(1), l(2), r(3, ch(0x04))}, kThreeColumns},
    // 23
    {L::AroundC1, L::C3OrC2OrC1,
     {S(0x01, "%04.1f"), S(0x02, "%03.1f"), S(0x10, "%04.1f"), S(0x20, "%04.1f"),
      S(0x80, "%04.1f")},
     {l(1), r(2, ch(0x02)), l(3, sel(0x10)), l(4, sel(0x20)), l(5, sel(0x80))},
     {v(4, 1, sel(0x01)), v(5, 2, sel(0x02)), d(6, C::DewPoint, 3, 0x10),
      d(7, C::WetBulb, 4, 0x20), d(8, C::HeatIndex, 5, 0x80)}},
    // 24
    {L::AroundC1, L::C3FromZeroOrC2, {A("%04.1f"), A("%03.1f"), A("%04.1f")}, kPlot123,
     kThreeColumns},
    // 25
    {L::AroundC1, L::C3FromZeroOrC2, {A("%0.1f"), A("%0.1f"), A("%d")}, kPlot123, kThreeColumns},
    // 26
    {L::ChannelsAround, L::Concentration,
     {A("%04.1f"), A("%03.1f"), A("%04.2f"), S(0x10, "%04.2f")},
     {l(1), l(2), r(3, sel(0x04)), r(4, sel(0x10))},
     {v(4, 1, sel(0x01)), v(5, 2, sel(0x02)), v(6, 3, sel(0x04)),
      d(7, C::MassConcentration, 4, 0x10)}},
    // 27
    {L::AroundC1, L::C3FromZeroOrC2, {A("%0.1f"), A("%0.1f"), A("%0.2f")}, kPlot123,
     kThreeColumns},
    // 28
    {L::AroundC1, L::C2Below, {A("%04.1f"), A("%04.1f")}, kPlotC2, kTwoColumns},
    // 29
    {L::AroundC1, L::C2Below, {A("%04.1f"), A("%04.1f"), A("%03.1f")}, kPlotC2C3,
     kThreeColumns},
    // 30
    {L::AroundC1, L::Half, {A("%0.1f"), A("%0.1f"), A("%0.0f"), A("%0.0f")},
     {l(1), l(2), r(3), r(4)}, kFourColumns, 5},
    // 31
    {L::AroundC1, L::C2Around, {A("%05.1f"), A("%04.1f")}, kPlotC2, kTwoColumns},
    // 32
    {L::Fixed1100, L::Half,
     {A("%04.1f"), A("%03.1f"), A("%0.0f"), A("%03.2f"), A("%0.0f")},
     {l(1), l(2), l(3), l(5), r(4)}, kFiveColumns, 5},
    // 33
    {L::AroundC1, L::C3FromZeroOrC2, {A("%04.1f"), A("%03.1f"), A("%04.1f")}, kPlot123,
     kThreeColumns},
    // 34
    {L::AroundC1, L::Half, {A("%0.1f"), A("%0.1f"), A("%0.1f"), A("%0.1f")},
     {l(1), l(2), r(3), r(4)}, kFourColumns, 5},
    // 35
    {L::AroundC1, L::Half,
     {A("%0.1f"), A("%0.1f"), A("%0.0f"), A("%0.1f"), A("%0.1f")},
     {l(1), l(2), r(3), r(4), r(5)}, kFiveColumns, 5},
    // 36
    {L::AroundC1, L::C3FromZeroOrC2, {A("%0.1f"), A("%0.1f"), A("%0.2f")}, kPlot123,
     kThreeColumns},
    // 37
    {L::AroundC1, L::C3FromZeroOrC2, {A("%0.1f"), A("%0.1f"), A("%d")}, kPlot123, kThreeColumns},
    // 38
    {L::AroundC1, L::Half, {A("%04.1f"), A("%04.1f"), A("%04.0f"), A("%04.2f")},
     {l(1), l(2), r(3), r(4)}, kFourColumns, 5},
};
// clang-format on

// The reading counter lists as many channels as the schedule line.
constexpr bool countersAgree() {
    for (int type = 1; type <= kModelCount; ++type)
        if ((kRows[type - 1].counterChannels == 5) != (kModelTable[type - 1].scheduleChannels == 5))
            return false;
    return true;
}
static_assert(countersAgree(), "the reading counter and the schedule line list the same channels");

}  // namespace live_view_detail

inline constexpr const LiveView &kOtherLiveView = live_view_detail::kOther;

// The live view of a DeviceType: its row for 1 .. kModelCount, else kOtherLiveView.
constexpr const LiveView &liveView(int deviceType) {
    if (deviceType >= 1 && deviceType <= kModelCount)
        return live_view_detail::kRows[deviceType - 1];
    return kOtherLiveView;
}

constexpr bool liveGateHolds(const LiveGate &gate, int channelMask, int selection) {
    switch (gate.kind) {
        case LiveGate::Never:
            return false;
        case LiveGate::Always:
            return true;
        case LiveGate::Channel:
            return (channelMask & gate.bit) != 0 && (channelMask & gate.unlessChannel) == 0;
        case LiveGate::Selection:
            return (selection & gate.bit) != 0;
    }
    return false;
}

// An invisible range point at a page start.
struct LiveRangePoint {
    bool right = false;  // top X and right Y axes
    double x = 0.0;
    double y = 0.0;
};
struct LiveRangePoints {
    std::array<LiveRangePoint, 8> points = {};
    int count = 0;
    constexpr void pair(bool right, double pageEnd, double low, double high) {
        points[count++] = {right, 0.0, low};
        points[count++] = {right, pageEnd, high};
    }
};

// The range points of a page that ends at `pageEnd`, around the reading's CurrentValues c[0..5]:
// first those of the bottom X / left Y pair, then those of the top X / right Y pair.
constexpr LiveRangePoints liveRangePoints(const LiveView &view, const double (&c)[6],
                                          double pageEnd, int channelMask, int selection) {
    LiveRangePoints out;
    const double c1 = c[0], c2 = c[1], c3 = c[2], c4 = c[3];
    switch (view.left) {
        case LiveView::AroundC1:
            out.pair(false, pageEnd, c1 - 9, c1 + 11);
            break;
        case LiveView::Above400ToC2:
            out.pair(false, pageEnd, 400.0, c2 + 100);
            break;
        case LiveView::Fixed1100:
            out.pair(false, pageEnd, 0.0, 1100.0);
            break;
        case LiveView::BelowC1:
            out.pair(false, pageEnd, c1 - 11, c1 + 9);
            break;
        case LiveView::Wide200:
            out.pair(false, pageEnd, c1 - 200, c1 + 200);
            break;
        case LiveView::Narrow2:
            out.pair(false, pageEnd, c1 - 2, c1 + 2);
            break;
        case LiveView::ChannelsAround:
            if (channelMask & 0x01) out.pair(false, pageEnd, c1 - 9, c1 + 11);
            if (channelMask & 0x02) out.pair(false, pageEnd, c2 - 9, c2 + 11);
            break;
    }
    const bool has2 = channelMask & 0x02, has3 = channelMask & 0x04;
    switch (view.right) {
        case LiveView::Percent:
            out.pair(true, pageEnd, 0.0, 100.0);
            break;
        case LiveView::Half:
            out.pair(true, pageEnd, 0.0, 0.5);
            break;
        case LiveView::C3FromZeroOrC2:
            if (has3)
                out.pair(true, pageEnd, 0.0, c3 + 5);
            else
                out.pair(true, pageEnd, c2 - 11, c2 + 9);
            break;
        case LiveView::Concentration:
            if (has3) out.pair(true, pageEnd, c3, c3 + 0.1);
            if (selection & 0x10) out.pair(true, pageEnd, c4, c4 + 0.1);
            break;
        case LiveView::C2OrC3Around:
            if (has2)
                out.pair(true, pageEnd, c2 - 9, c2 + 11);
            else if (has3)
                out.pair(true, pageEnd, c3 - 9, c3 + 11);
            break;
        case LiveView::C2Around:
            if (has2) out.pair(true, pageEnd, c2 - 9, c2 + 11);
            break;
        case LiveView::C2Below:
            if (has2) out.pair(true, pageEnd, c2 - 11, c2 + 9);
            break;
        case LiveView::C2FromZero:
            if (has2) out.pair(true, pageEnd, 0.0, c2 + 25);
            break;
        case LiveView::C3Above400OrC2:
            if (has3)
                out.pair(true, pageEnd, 400.0, c3 + 100);
            else
                out.pair(true, pageEnd, c2 - 11, c2 + 9);
            break;
        case LiveView::C3OrC2OrC1:
            if (has3)
                out.pair(true, pageEnd, 400.0, c3 + 100);
            else if (has2)
                out.pair(true, pageEnd, c2 - 11, c2 + 9);
            else
                out.pair(true, pageEnd, c1 - 9, c1 + 11);
            break;
    }
    return out;
}
