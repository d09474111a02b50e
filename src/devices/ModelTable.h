// The model table: one row per logger model, the index of every per-model fact.
//
// Every model is a DeviceType from 1 to kModelCount; row k-1 is DeviceType k. A row holds the
// model's code, its channels and their sensors, the data table's headings, the conversion of its
// raw readings, its data file (layout and storage), its monitor layout and graph, and the flags
// of its peculiarities. Adding a model is adding its row here; only a new kind of channel or
// quantity needs new code where it is converted or shown.
#pragma once

#include <bit>
#include <cstdint>

#include "devices/ModelProfile.h"

// Gives each logger model one constant row and turns a DeviceType into the matching profile. Small
// builder functions and short constants fill the cells at compile time, so a row can be read as a
// table. Three fallback profiles follow the rows and reuse parts of them, so they have to stand
// below the table. A static_assert runs firstIncompleteRow over the rows and stops the build when
// one lacks a checked fact. Callers go through modelProfile, which picks a row or a fallback by
// range and returns a reference to a constant. The count sizes the array and also bounds the model
// switches of the setup dialog, so a model added here falls into their default branches until it
// gets its own cases.
inline constexpr int kModelCount = 38;

namespace model_detail {

// Data table headings.
using H = ColumnHeading;
// Default construction leaves the kind at None, empty texts and precision -1. Headings are not
// tied to the channel mask: row 6 has one channel, yet it titles three columns and uses this value
// only for the last two.
inline constexpr H N{};  // not labelled
// Leaving precision out is not the same as passing 0: -1 keeps the digits the column already has,
// while C("Sensor-3", 0) in row 4 asks for none. The heading stores the pointer and not the text,
// so the key must be a string literal or other static text.
constexpr H C(const char *key, int8_t precision = -1) {
    return H{H::Catalogue, key, "", precision};
}
// Tells apart two channels that share a sensor. Row 9 has sensor 1 twice and passes the suffixes
// "1" and "2", so both columns take the same catalogue text and differ in the last character. The
// precision is fixed at -1, so the column keeps its own digits.
constexpr H CS(const char *key, const char *suffix) { return H{H::Catalogue, key, suffix, -1}; }
// The key is looked up in a different place from that of C, so the two builders can't be swapped
// without moving the text in the language file. Rows 11 and 21 and the fallback profiles use it
// with the keys Col4 to Col6.
constexpr H W(const char *key) { return H{H::WindowKey, key, "", -1}; }

// Conversion of the channels.
using R = ChannelRule;
using DQ = DerivedQuantities;
// In the rows, every channel of sensor 1 or 13 carries this flag, wherever the channel sits:
// channel 1 in row 4, channel 2 in row 5, channel 3 in row 7. The rule alone can't tell such a
// channel, since sensor 2 uses Div10 as well, so a new row has to set the flag itself.
inline constexpr uint8_t T = kTemperatureChannel;
// Combined with Div10, Div100 and Exact, so it is chosen apart from the scaling. It follows the
// model and not the sensor: sensor 14 has Div10 without the flag in row 33 and Div10 with it in
// row 34.
inline constexpr uint8_t S = kSentinelAware;
// Marks the pair of channels that feeds the climate quantities, so it appears on channels 1 and 2
// together. Row 8 has a second temperature on channel 3 and leaves the flag off there, which keeps
// that channel out of the pair. Rows 4 and 22 set the flag but name no derived quantities, so that
// member keeps its default.
inline constexpr uint8_t Cl = kClimateInput;
// Flags are joined with |, as in c(R::Div10, T | Cl). The join is computed as int and goes back to
// eight bits in the parameter, so a new flag must be a single free bit within one byte. Without a
// second argument the channel has a rule and no flags.
constexpr ChannelConversion c(R rule, uint8_t flags = 0) { return {rule, flags}; }
// Holds the place of a channel without a conversion, so that the position in the list stays the
// channel number. It takes the defaults of ChannelConversion. The list may be longer than the
// model's channel count: rows 6 and 16 have one channel but give three conversions.
inline constexpr ChannelConversion __ = {};
// Temperature and humidity with the four climate quantities.
inline constexpr ConversionRow kClimate = {{c(R::Div10, T | Cl), c(R::Div10, Cl), __, __, __},
                                           DQ::Climate};

// Storage of data file values.
inline constexpr SeriesStorage kThreeWithDerived{3, true, {{0x10, 4}, {0x20, 5}, {0x40, 6}, {}}};
// The empty last member means that no selection bit is mapped to a derived series. The 3 is a
// property of the storage and need not equal the model's channel count: rows 6 and 16 use it with
// a single channel, and the table check asks only for at least 1.
inline constexpr SeriesStorage kThree{3, true, {}};
// Used by rows 7 and 10, which both have the full mask 0x1F. It differs from kFiveByMask only in
// the second member, so choosing between the two decides how the reader treats the values and not
// how many there are.
inline constexpr SeriesStorage kFive{5, true, {}};
// Used by rows 9, 11, 28 and 31, all with mask 0x03 and no derived quantities. Its second member
// is false, unlike that of kTwoWithDerived, which also starts from two channels.
inline constexpr SeriesStorage kTwoByMask{2, false, {}};
// Each pair is a selection bit and the series that takes its quantity. Channels 1 and 2 fill
// series 1 and 2, so the derived ones start at 3, whereas kThreeWithDerived starts at 4. The
// charts of rows 2 and 3 list the same series {3, 4, 5, 6}, so a renumbering here must be made
// there too.
inline constexpr SeriesStorage kTwoWithDerived{
    2, true, {{0x10, 3}, {0x20, 4}, {0x40, 5}, {0x80, 6}}};
// There is no pair for bit 0x40, and the series close up over the gap: 0x80 goes to series 5 here
// but to series 6 in kTwoWithDerived. A selection of 0x90 therefore names series 3 and 5. The
// chart of row 23 matches this with {3, 4, 0, 5}, where the 0 stands in the place of the absent
// quantity.
inline constexpr SeriesStorage kTwoWithThreeDerived{2, true, {{0x10, 3}, {0x20, 4}, {0x80, 5}, {}}};
// The 5 is an upper bound, shared by rows with three channels (row 20), four (such as row 18) and
// five (such as row 19). The second member is false, which sets it apart from kFive.
inline constexpr SeriesStorage kFiveByMask{5, false, {}};

// Data file titles and rows.
constexpr DataFileTitle K(const char *key) { return {key, 0}; }
// A null key together with a channel number takes the title from that channel, while K gives a key
// and channel 0. Channels count from 1, because 0 with a null key is what No means. Rows such as
// 11 and 12 use it where the others name a fixed catalogue text.
constexpr DataFileTitle Ch(int8_t channel) { return {nullptr, channel}; }
// Fills the title slots behind the last channel, since the list has five places in every layout.
// Row 1 has one title and four of these. The header format must have string fields for the real
// titles only, so a title and its %s are added or removed together.
inline constexpr DataFileTitle No{nullptr, 0};
// Names the boolean inside a file layout, which would be hard to read as a bare true between the
// numbers. With it, the data file follows the range picked by the user and can be shorter than the
// recording.
inline constexpr bool kChosen = true;  // rows of the chosen range
// The choice can't be worked out from the channels: rows 12 and 37 have three each, but row 12
// writes everything and row 37 only the chosen range. Rows 4 and 22 differ in the same way. Set it
// for each model on its own and don't copy it from a similar row.
inline constexpr bool kAll = false;    // every record

// Screen.
using Axes = MonitorAxes;
using Labels = MonitorLabels;

// Row k-1 is DeviceType k. Headers and rows of the file layouts are the model's formats
// without the line break.
// clang-format off
inline constexpr ModelProfile kModelTable[kModelCount] = {
    // 1
    {.code = "KT101", .mask = 0x01, .count = 1, .sensor = {1, 0, 0, 0, 0},
     .unitHeading = {1, 0, 0}, .column = {C("Sensor-1"), C("Sensor-2"), N, N, N},
     .conversion = kClimate,
     .storage = kTwoWithDerived,
     .fileLayout = {"#%x %x,%s,%s,%s",
                    {K("Sensor-1"), No, No, No, No},
                    "%d,%s,%s,%5.1f,", 1, 1, kChosen, 1},
     .monitor = {"SDHHHH", Axes::Single, Labels::One, -1, -1},
     .chart = {{1}, {}, 0, 0, {}, false, true}},
    // 2
    {.code = "KT102", .mask = 0x03, .count = 2, .sensor = {1, 2, 0, 0, 0},
     .unitHeading = {1, 0, 0}, .column = {C("Sensor-1"), C("Sensor-2"), N, N, N},
     .conversion = kClimate,
     .storage = kTwoWithDerived,
     .fileLayout = {"#%x %x,%s,%s,%s,%s",
                    {K("Sensor-1"), K("Sensor-2"), No, No, No},
                    "%d,%s,%s,%5.1f,%5.1f,", 2, 1, kChosen, 1},
     .monitor = {"SSDDDH", Axes::TempHum, Labels::TempHum, -1, -1},
     .chart = {{1}, {2}, 0x0E, 2, {3, 4, 5, 6}, false, false},
     .derivedQuantities = true, .derivedNeedFirmware2 = true, .scheduleDropsSelection = 0xC0,
     .keepsSelectionInRealTime = true},
    // 3
    {.code = "KT103", .mask = 0x03, .count = 2, .sensor = {1, 2, 0, 0, 0},
     .unitHeading = {1, 0, 0}, .column = {C("Sensor-1"), C("Sensor-2"), N, N, N},
     .conversion = kClimate,
     .storage = kTwoWithDerived,
     .fileLayout = {"#%x %x,%s,%s,%s,%s",
                    {K("Sensor-1"), K("Sensor-2"), No, No, No},
                    "%d,%s,%s,%5.1f,%5.1f,", 2, 1, kChosen, 1},
     .monitor = {"SSDDDH", Axes::TempHum, Labels::TempHum, -1, -1},
     .chart = {{1}, {2}, 0x0E, 2, {3, 4, 5, 6}, false, false},
     .derivedQuantities = true, .derivedNeedFirmware2 = true, .scheduleDropsSelection = 0xC0,
     .keepsSelectionInRealTime = true, .pointsMaximum = 16000},
    // 4
    {.code = "KT104", .mask = 0x07, .count = 3, .sensor = {1, 2, 3, 0, 0},
     .unitHeading = {1, 0, 0}, .column = {C("Sensor-1"), C("Sensor-2"), C("Sensor-3", 0), N, N},
     .conversion = {{c(R::Div10, T | Cl), c(R::Div10, Cl), c(R::Plus0), __, __}},
     .storage = kThreeWithDerived,
     .fileLayout = {"#%x %x,%s,%s,%s,%s,%s",
                    {K("Sensor-1"), K("Sensor-2"), K("Sensor-3"), No, No},
                    "%d,%s,%s,%5.1f,%5.1f,%5.1f,", 3, 1, kChosen, 1},
     .monitor = {"SSSHHH", Axes::SplitCh3, Labels::Channels, -1, -1},
     .chart = {{1, 2}, {3}, 0x0E, 3, {}, false, false}},
    // 5
    {.code = "KT1050", .mask = 0x07, .count = 3, .sensor = {8, 1, 2, 0, 0},
     .unitHeading = {0, 1, 0}, .column = {C("Sensor-8"), C("Sensor-1"), C("Sensor-2"), N, N},
     .conversion = {{c(R::Plus0), c(R::Div10, T), c(R::Div10), __, __}},
     .storage = kThree,
     .fileLayout = {"  #%x,%s,%s,%s,%s,%s",
                    {K("Sensor-8"), K("Sensor-1"), K("Sensor-2"), No, No},
                    "%d,%s,%s,%5.0f,%5.1f,%5.1f,", 3, 0, kAll, 1},
     .monitor = {"SSSHHH", Axes::Counter, Labels::Channels, -1, -1},
     .chart = {{1}, {2, 3}, 0x0E, 3, {}, false, false}},
    // 6
    {.code = "KT1060", .mask = 0x01, .count = 1, .sensor = {8, 0, 0, 0, 0},
     .unitHeading = {0, 0, 0}, .column = {C("Sensor-8"), C("Sensor-1"), C("Sensor-2"), N, N},
     .conversion = {{c(R::Plus0), c(R::Div10, T), c(R::Div10), __, __}},
     .storage = kThree,
     .fileLayout = {"  #%x,%s,%s,%s",
                    {K("Sensor-8"), No, No, No, No},
                    "%d,%s,%s,%5.0f,", 1, 0, kAll, 1},
     .monitor = {"SHHHHH", Axes::CounterOnly, Labels::Channels, -1, -1},
     .chart = {{1}, {}, 0, 0, {}, false, true},
      .pointsMaximum = 16000},
    // 7
    {.code = "KT107", .mask = 0x1F, .count = 5, .sensor = {3, 5, 1, 2, 7},
     .unitHeading = {0, 0, 1},
     .column = {C("Sensor-3", 2), C("Sensor-5"), C("Sensor-1"), C("Sensor-2"), C("Sensor-7")},
     .conversion = {{c(R::Div100Exact), c(R::Div10), c(R::Div10, T), c(R::Div10), c(R::Counter7)}},
     .storage = kFive,
     .fileLayout = {"  #%x,%10s,%8s,%s,%s,%s,%s,%s,",
                    {K("Sensor-3"), K("Sensor-5"), K("Sensor-1"), K("Sensor-2"), K("Sensor-7")},
                    "%5d,%s,%s,%3.2f,%3.1f,%5.1f,%5.1f,%5.0f,", 5, 0, kAll, 1},
     .monitor = {"SSSDDH", Axes::Climate7, Labels::Channels, -1, -1},
     .chart = {{1, 5}, {2, 3, 4}, 0x0E, 2, {}, false, false},
     .series5Thousandths = true, .setupMenuDimmed = true, .scheduleChannels = 5},
    // 8
    {.code = "KT108", .mask = 0x07, .count = 3, .sensor = {1, 2, 1, 0, 0},
     .unitHeading = {1, 0, 1}, .column = {C("Sensor-1"), C("Sensor-2"), C("Sensor-1"), N, N},
     .conversion = {{c(R::Div10, T | Cl), c(R::Div10, Cl), c(R::Div10, T), __, __},
                   DQ::ClimateAfterCh3},
     .storage = kThreeWithDerived,
     .fileLayout = {"#%x %x,%s,%s,%s,%s,%s",
                    {K("Sensor-1"), K("Sensor-2"), K("Sensor-1"), No, No},
                    "%d,%s,%s,%5.1f,%5.1f,%5.1f,", 3, 2, kAll, 1},
     .monitor = {"SSSDDH", Axes::TempHum, Labels::External8, -1, -1},
     .chart = {{1, 3}, {2}, 0x0E, 2, {4, 5, 6}, false, false, "", "Ext."},
     .derivedQuantities = true, .scheduleDropsSelection = 0xC0},
    // 9
    {.code = "KT109", .mask = 0x03, .count = 2, .sensor = {1, 1, 0, 0, 0},
     .unitHeading = {1, 1, 0}, .column = {CS("Sensor-1", "1"), CS("Sensor-1", "2"), N, N, N},
     .conversion = {{c(R::Div10, T), c(R::Div10, T), __, __, __}},
     .storage = kTwoByMask,
     .fileLayout = {"  #%x,%s,%s,%s1,%s2",
                    {K("Sensor-1"), K("Sensor-1"), No, No, No},
                    "%d,%s,%s,%5.1f,%5.1f,", 2, 0, kAll, 1},
     .monitor = {"SSHHHH", Axes::TwoChannels, Labels::Twin9, -1, -1},
     .chart = {{1}, {2}, 0x0E, 2, {}, false, false, "1"}},
    // 10
    {.code = "KT110", .mask = 0x1F, .count = 5, .sensor = {3, 5, 1, 2, 7},
     .unitHeading = {0, 0, 1},
     .column = {C("Sensor-3", 2), C("Sensor-5"), C("Sensor-1"), C("Sensor-2"), C("Sensor-7")},
     .conversion = {{c(R::Exact), c(R::Div10), c(R::Div10, T), c(R::Div10), c(R::Plus0)}},
     .storage = kFive,
     .fileLayout = {"  #%x,%10s,%8s,%s,%s,%s,%s,%s,",
                    {K("Sensor-3"), K("Sensor-5"), K("Sensor-1"), K("Sensor-2"), K("Sensor-7")},
                    "%5d,%s,%s,%3.2f,%3.1f,%5.1f,%5.1f,%5.0f,", 5, 0, kAll, 1},
     .monitor = {"SSSSSH", Axes::Climate10, Labels::Channels, -1, -1},
     .chart = {{1, 5}, {2, 3, 4}, 0x0E, 2, {}, false, false},
     .scheduleChannels = 5},
    // 11
    {.code = "KT111", .mask = 0x03, .count = 2, .sensor = {1, 6, 0, 0, 0},
     .unitHeading = {1, 0, 0}, .column = {W("Col4"), W("Col5"), W("Col6"), N, N},
     .conversion = {{c(R::Div10, T), c(R::Plus0), __, __, __}},
     .storage = kTwoByMask,
     .fileLayout = {"  #%x,%s,%s,%s1,%s",
                    {Ch(1), Ch(2), No, No, No},
                    "%d,%s,%s,%4.1f,%3.0f,", 2, 0, kChosen, 1},
     .monitor = {"SSHHHH", Axes::TwoChannels, Labels::Channels, -1, -1},
     .chart = {{1}, {2}, 0x0E, 2, {}, false, false}},
    // 12
    {.code = "KT112", .mask = 0x07, .count = 3, .sensor = {1, 2, 10, 0, 0},
     .unitHeading = {1, 0, 0}, .column = {C("Sensor-1"), C("Sensor-2"), C("Sensor-10", 0), N, N},
     .conversion = {{c(R::Div10, T), c(R::Div10), c(R::Truncated), __, __}},
     .storage = kThree,
     .fileLayout = {"  #%x,%10s,%8s,%s,%s,%s,",
                    {Ch(1), Ch(2), Ch(3), No, No},
                    "%5d,%s,%s,%4.1f,%3.1f,%.0f,", 3, 0, kAll, 1},
     .monitor = {"SSSHHH", Axes::SplitQualified, Labels::Channels, 0, 1},
     .chart = {{1, 2}, {3}, 0x0E, 3, {}, false, false}},
    // 13
    {.code = "KT1130", .mask = 0x07, .count = 3, .sensor = {1, 1, 2, 0, 0},
     .unitHeading = {1, 1, 0}, .column = {C("Sensor-1"), C("Sensor-1"), C("Sensor-2"), N, N},
     .conversion = {{c(R::Div10, T), c(R::Div10, T), c(R::Div10), __, __}},
     .storage = kThree,
     .fileLayout = {"  #%x,%s,%s,%s,%s,%s",
                    {K("Sensor-1"), K("Sensor-1"), K("Sensor-2"), No, No},
                    "%d,%s,%s,%5.1f,%5.1f,%5.1f,", 3, 0, kChosen, 1},
     .monitor = {"SSSHHH", Axes::OneAndPair, Labels::Channels, -1, -1},
     .chart = {{1}, {2, 3}, 0x0E, 3, {}, false, false}},
    // 14
    {.code = "KT114", .mask = 0x03, .count = 2, .sensor = {1, 2, 0, 0, 0},
     .unitHeading = {1, 0, 0}, .column = {C("Sensor-1"), C("Sensor-2"), N, N, N},
     .conversion = kClimate,
     .storage = kTwoWithDerived,
     .fileLayout = {"#%x %x,%s,%s,%s,%s",
                    {K("Sensor-1"), K("Sensor-2"), No, No, No},
                    "%d,%s,%s,%5.1f,%5.1f,", 2, 1, kChosen, 1},
     .monitor = {"SSHHHH", Axes::TempHum, Labels::Channels, -1, -1},
     .chart = {{1}, {2}, 0x0E, 2, {}, false, false},
     .keepsSelectionInRealTime = true},
    // 15
    {.code = "KT1150", .mask = 0x07, .count = 3, .sensor = {9, 1, 2, 0, 0},
     .unitHeading = {0, 1, 0}, .column = {C("Sensor-9"), C("Sensor-1"), C("Sensor-2"), N, N},
     .conversion = {{c(R::Div1000), c(R::Div10, T), c(R::Div10), __, __}},
     .storage = kThree,
     .fileLayout = {"  #%x,%s,%s,%s,%s,%s",
                    {K("Sensor-9"), K("Sensor-1"), K("Sensor-2"), No, No},
                    "%d,%s,%s,%5.3f,%5.1f,%5.1f,", 3, 0, kAll, 2},
     .monitor = {"SSSHHH", Axes::Counter, Labels::Channels, -1, -1},
     .chart = {{1}, {2, 3}, 0x0E, 3, {}, false, false}},
    // 16
    {.code = "KT1160", .mask = 0x01, .count = 1, .sensor = {9, 0, 0, 0, 0},
     .unitHeading = {0, 0, 0}, .column = {C("Sensor-9"), C("Sensor-1"), C("Sensor-2"), N, N},
     .conversion = {{c(R::Div1000), c(R::Div10, T), c(R::Div10), __, __}},
     .storage = kThree,
     .fileLayout = {"  #%x,%s,%s,%s",
                    {K("Sensor-9"), No, No, No, No},
                    "%d,%s,%s,%5.3f,", 1, 0, kAll, 2},
     .monitor = {"SHHHHH", Axes::CounterOnly, Labels::Channels, -1, -1},
     .chart = {{1}, {2}, 0x0E, 0, {}, false, false},
      .pointsMaximum = 16000},
    // 17
    {.code = "KT117", .mask = 0x07, .count = 3, .sensor = {1, 2, 11, 0, 0},
     .unitHeading = {1, 0, 0}, .column = {C("Sensor-1"), C("Sensor-2"), C("Sensor-11-M", 2), N, N},
     .conversion = {{c(R::Div10, T), c(R::Div10), c(R::Div100, S), __, __}, DQ::MassConcentration},
     .storage = kThreeWithDerived,
     .fileLayout = {"  #%x %x,%s,%s,%s,%s,%s",
                    {K("Sensor-1"), K("Sensor-2"), K("Sensor-11-M"), No, No},
                    "%d,%s,%s,%4.1f,%3.1f,%4.2f,", 3, 3, kAll, 3},
     .monitor = {"SSSDHH", Axes::SplitQualified, Labels::Dust, -1, -1},
     .chart = {{1, 2}, {3, 4}, 0x0C, -1, {4}, true, false}},
    // 18
    {.code = "KT118", .mask = 0x0F, .count = 4, .sensor = {1, 2, 3, 7, 0},
     .unitHeading = {1, 0, 0},
     .column = {C("Sensor-1"), C("Sensor-2"), C("Sensor-3"), C("Sensor-7"), N},
     .conversion = {{c(R::Div10, T), c(R::Div10), c(R::Exact), c(R::Plus0), __}},
     .storage = kFiveByMask,
     .fileLayout = {"  #%x,%10s,%8s,%s,%s,%s,%s,",
                    {K("Sensor-1"), K("Sensor-2"), K("Sensor-3"), K("Sensor-7"), No},
                    "%5d,%s,%s,%4.1f,%3.1f,%5.0f,%5.0f,", 4, 0, kAll, 1},
     .monitor = {"SSSSHH", Axes::TwoAndTwo, Labels::Channels, 0, -1},
     .chart = {{1, 2}, {3, 4}, 0x0C, 3, {}, false, false},
     .scheduleChannels = 5},
    // 19
    {.code = "KT119", .mask = 0x1F, .count = 5, .sensor = {1, 2, 3, 10, 7},
     .unitHeading = {1, 0, 0},
     .column = {C("Sensor-1"), C("Sensor-2"), C("Sensor-3"), C("Sensor-10", 2), C("Sensor-7")},
     .conversion = {{c(R::Div10, T), c(R::Div10), c(R::Exact), c(R::Div100), c(R::Plus0)}},
     .storage = kFiveByMask,
     .fileLayout = {"  #%x,%10s,%8s,%s,%s,%s,%s,%s,",
                    {K("Sensor-1"), K("Sensor-2"), K("Sensor-3"), K("Sensor-10"), K("Sensor-7")},
                    "%5d,%s,%s,%4.1f,%3.1f,%5.0f,%3.2f,%5.0f,", 5, 0, kAll, 1},
     .monitor = {"SSSSSH", Axes::FourOnLeft, Labels::Channels, -1, -1},
     .chart = {{1, 2, 3, 5}, {4}, 0x08, 4, {}, false, false},
     .scheduleChannels = 5},
    // 20
    {.code = "KT120F", .mask = 0x07, .count = 3, .sensor = {3, 10, 7, 0, 0},
     .unitHeading = {0, 0, 0}, .column = {C("Sensor-3"), C("Sensor-10", 2), C("Sensor-7"), N, N},
     .conversion = {{c(R::Exact), c(R::Exact), c(R::Exact), __, __}},
     .storage = kFiveByMask,
     .fileLayout = {"  #%x,%10s,%8s,%s,%s,%s,",
                    {K("Sensor-3"), K("Sensor-10"), K("Sensor-7"), No, No},
                    "%5d,%s,%s,%0.0f,%0.0f,%0.0f,", 3, 0, kChosen, 1},
     .monitor = {"SSSHHH", Axes::Gas20, Labels::Channels, 0, 0},
     .chart = {{1, 3}, {2}, 0x02, 2, {}, false, false}},
    // 21
    {.code = "KT121", .mask = 0x07, .count = 3, .sensor = {1, 2, 12, 0, 0},
     .unitHeading = {1, 0, 0}, .column = {W("Col4"), W("Col5"), W("Col6"), N, N},
     .conversion = {{c(R::Div10, T), c(R::Div10), c(R::AirVelocity), __, __}},
     .storage = kThree,
     .fileLayout = {"  #%x,%10s,%8s,%s,%s,%s,",
                    {Ch(1), Ch(2), Ch(3), No, No},
                    "%5d,%s,%s,%4.1f,%3.1f,%4.2f,", 3, 0, kChosen, 1},
     .monitor = {"SSSHHH", Axes::SplitQualified, Labels::Air21, -1, -1},
     .chart = {{1, 2}, {3}, 0x04, 3, {}, false, false},
     .airVelocity = true},
    // 22
    {.code = "KT122X", .mask = 0x07, .count = 3, .sensor = {1, 2, 3, 0, 0},
     .unitHeading = {1, 0, 0}, .column = {C("Sensor-1"), C("Sensor-2"), C("Sensor-3", 0), N, N},
     .conversion = {{c(R::Div10, T | Cl), c(R::Div10, Cl), c(R::Plus0), __, __}},
     .storage = kThreeWithDerived,
     .fileLayout = {"#%x %x,%s,%s,%s,%s,%s",
                    {K("Sensor-1"), K("Sensor-2"), K("Sensor-3"), No, No},
                    "%d,%s,%s,%5.1f,%5.1f,%5.0f,", 3, 0, kAll, 1},
     .monitor = {"SSSHHH", Axes::SplitCh3, Labels::Channels, -1, -1},
     .chart = {{1, 2}, {3}, 0x0E, 3, {}, false, false}},
    // 23
    {.code = "KT114H", .mask = 0x03, .count = 2, .sensor = {1, 2, 0, 0, 0},
     .unitHeading = {1, 0, 0}, .column = {C("Sensor-1"), C("Sensor-2"), N, N, N},
     .conversion = {{c(R::Div10, T | Cl), c(R::Div10, Cl), __, __, __}, DQ::ClimateNoWbgt},
     .storage = kTwoWithThreeDerived,
     .fileLayout = {"#%x %x,%s,%s,%s,%s",
                    {K("Sensor-1"), K("Sensor-2"), No, No, No},
                    "%d,%s,%s,%5.1f,%5.1f,", 2, 4, kChosen, 1},
     .monitor = {"SSDDDH", Axes::TempHum, Labels::Heat23, -1, -1},
     .chart = {{1}, {2}, 0x0E, 2, {3, 4, 0, 5}, false, false},
     .derivedQuantities = true, .keepsSelectionInRealTime = true},
    // 24
    {.code = "KT124", .mask = 0x07, .count = 3, .sensor = {1, 2, 5, 0, 0},
     .unitHeading = {1, 0, 0}, .column = {C("Sensor-1"), C("Sensor-2"), C("Sensor-5", 1), N, N},
     .conversion = {{c(R::Div10, T), c(R::Div10), c(R::Div10), __, __}},
     .storage = kThree,
     .fileLayout = {"  #%x,%10s,%8s,%s,%s,%s,",
                    {Ch(1), Ch(2), Ch(3), No, No},
                    "%5d,%s,%s,%4.1f,%3.1f,%4.1f,", 3, 0, kAll, 1},
     .monitor = {"SSSHHH", Axes::SplitQualified, Labels::Channels, -1, -1},
     .chart = {{1, 2}, {3}, 0x0E, 3, {}, false, false}},
    // 25
    {.code = "KT125", .mask = 0x07, .count = 3, .sensor = {1, 2, 10, 0, 0},
     .unitHeading = {1, 0, 0}, .column = {C("Sensor-1"), C("Sensor-2"), C("Sensor-10", 0), N, N},
     .conversion = {{c(R::Div10, T), c(R::Div10), c(R::Truncated), __, __}},
     .storage = kThree,
     .fileLayout = {"  #%x,%10s,%8s,%s,%s,%s,",
                    {Ch(1), Ch(2), Ch(3), No, No},
                    "%5d,%s,%s,%4.1f,%3.1f,%.0f,", 3, 0, kAll, 1},
     .monitor = {"SSSHHH", Axes::SplitQualified, Labels::Channels, 0, 1},
     .chart = {{1, 2}, {3}, 0x0E, 3, {}, false, false}},
    // 26
    {.code = "KT126", .mask = 0x07, .count = 3, .sensor = {1, 2, 11, 0, 0},
     .unitHeading = {1, 0, 0}, .column = {C("Sensor-1"), C("Sensor-2"), C("Sensor-11-M", 2), N, N},
     .conversion = {{c(R::Div10, T), c(R::Div10), c(R::Div100, S), __, __}, DQ::MassConcentration},
     .storage = kThreeWithDerived,
     .fileLayout = {"  #%x %x,%s,%s,%s,%s,%s",
                    {K("Sensor-1"), K("Sensor-2"), K("Sensor-11-M"), No, No},
                    "%d,%s,%s,%4.1f,%3.1f,%4.2f,", 3, 3, kAll, 3},
     .monitor = {"SSSHHH", Axes::SplitQualified, Labels::Dust, -1, -1},
     .chart = {{1, 2}, {3, 4}, 0x0C, -1, {4}, true, false}},
    // 27
    {.code = "KT125GT", .mask = 0x07, .count = 3, .sensor = {1, 2, 10, 0, 0},
     .unitHeading = {1, 0, 0}, .column = {C("Sensor-1"), C("Sensor-2"), C("Sensor-10", 2), N, N},
     .conversion = {{c(R::Div10, T), c(R::Div10), c(R::Div100Exact), __, __}},
     .storage = kThree,
     .fileLayout = {"  #%x,%10s,%8s,%s,%s,%s,",
                    {Ch(1), Ch(2), Ch(3), No, No},
                    "%5d,%s,%s,%4.1f,%3.1f,%.2f,", 3, 0, kAll, 1},
     .monitor = {"SSSHHH", Axes::SplitQualified, Labels::Channels, 2, 1},
     .chart = {{1, 2}, {3}, 0x0E, 3, {}, false, false}},
    // 28
    {.code = "KT1280", .mask = 0x03, .count = 2, .sensor = {13, 1, 0, 0, 0},
     .unitHeading = {13, 1, 0}, .column = {C("Sensor-13"), C("Sensor-1"), N, N, N},
     .conversion = {{c(R::Div10, T), c(R::Div10, T), __, __, __}},
     .storage = kTwoByMask,
     .fileLayout = {"  #%x,%s,%s,%s,%s",
                    {K("Sensor-13"), K("Sensor-1"), No, No, No},
                    "%d,%s,%s,%5.1f,%5.1f,", 2, 0, kAll, 1},
     .monitor = {"SSHHHH", Axes::TwoChannels, Labels::Probe28, -1, -1},
     .chart = {{1}, {2}, 0x0E, 2, {}, false, false, "1"}},
    // 29
    {.code = "KT1290", .mask = 0x07, .count = 3, .sensor = {13, 1, 2, 0, 0},
     .unitHeading = {13, 1, 0}, .column = {C("Sensor-13"), C("Sensor-1"), C("Sensor-2"), N, N},
     .conversion = {{c(R::Div10, T), c(R::Div10, T), c(R::Div10), __, __}},
     .storage = kThree,
     .fileLayout = {"  #%x,%s,%s,%s,%s,%s",
                    {K("Sensor-13"), K("Sensor-1"), K("Sensor-2"), No, No},
                    "%d,%s,%s,%5.1f,%5.1f,%5.1f,", 3, 0, kAll, 1},
     .monitor = {"SSSHHH", Axes::OneAndPair, Labels::Channels, -1, -1},
     .chart = {{1}, {2, 3}, 0x0E, 3, {}, false, false}},
    // 30
    {.code = "KT130", .mask = 0x0F, .count = 4, .sensor = {1, 2, 3, 6, 0},
     .unitHeading = {1, 0, 0},
     .column = {C("Sensor-1"), C("Sensor-2"), C("Sensor-3"), C("Sensor-6"), N},
     .conversion = {{c(R::Div10, T), c(R::Div10), c(R::Exact), c(R::Plus0), __}},
     .storage = kFiveByMask,
     .fileLayout = {"  #%x,%10s,%8s,%s,%s,%s,%s,",
                    {K("Sensor-1"), K("Sensor-2"), K("Sensor-3"), K("Sensor-6"), No},
                    "%5d,%s,%s,%4.1f,%3.1f,%5.0f,%5.0f,", 4, 0, kAll, 1},
     .monitor = {"SSSSHH", Axes::TwoAndTwo, Labels::Channels, 0, -1},
     .chart = {{1, 2}, {3, 4}, 0x0C, 3, {}, false, false},
     .scheduleChannels = 5},
    // 31
    {.code = "KT1310", .mask = 0x03, .count = 2, .sensor = {1, 1, 0, 0, 0},
     .unitHeading = {1, 1, 0}, .column = {C("Sensor-1"), C("Sensor-1"), N, N, N},
     .conversion = {{c(R::Div10, T), c(R::Div10, T), __, __, __}},
     .storage = kTwoByMask,
     .fileLayout = {"  #%x,%s,%s,%s,%s",
                    {K("Sensor-1"), K("Sensor-1"), No, No, No},
                    "%d,%s,%s,%5.1f,%5.1f,", 2, 0, kAll, 1},
     .monitor = {"SSHHHH", Axes::TwoChannels, Labels::Channels, -1, -1},
     .chart = {{1}, {2}, 0x0E, 2, {}, false, false}},
    // 32
    {.code = "KT132", .mask = 0x1F, .count = 5, .sensor = {1, 2, 3, 11, 14},
     .unitHeading = {1, 0, 0},
     .column = {C("Sensor-1"), C("Sensor-2"), C("Sensor-3"), C("Sensor-11", 2), C("Sensor-14", 1)},
     .conversion = {{c(R::Div10, T), c(R::Div10), c(R::Exact), c(R::Div100), c(R::Div10)}},
     .storage = kFiveByMask,
     .fileLayout = {"  #%x,%10s,%8s,%s,%s,%s,%s,%s,",
                    {K("Sensor-1"), K("Sensor-2"), K("Sensor-3"), K("Sensor-11"), K("Sensor-14")},
                    "%5d,%s,%s,%4.1f,%3.1f,%5.0f,%3.2f,%5.0f,", 5, 0, kAll, 1},
     .monitor = {"SSSSSH", Axes::FourOnLeft, Labels::Channels, -1, -1},
     .chart = {{1, 2, 3, 5}, {4}, 0x08, 4, {}, false, false},
     .scheduleChannels = 5},
    // 33
    {.code = "KT133", .mask = 0x07, .count = 3, .sensor = {1, 2, 14, 0, 0},
     .unitHeading = {1, 0, 0}, .column = {C("Sensor-1"), C("Sensor-2"), C("Sensor-14", 1), N, N},
     .conversion = {{c(R::Div10, T), c(R::Div10), c(R::Div10), __, __}},
     .storage = kThree,
     .fileLayout = {"  #%x,%10s,%8s,%s,%s,%s,",
                    {Ch(1), Ch(2), Ch(3), No, No},
                    "%5d,%s,%s,%4.1f,%3.1f,%4.1f,", 3, 0, kAll, 1},
     .monitor = {"SSSHHH", Axes::SplitQualified, Labels::Channels, -1, -1},
     .chart = {{1, 2}, {3}, 0x0E, 3, {}, false, false}},
    // 34
    {.code = "KT134pP", .mask = 0x0F, .count = 4, .sensor = {1, 2, 14, 15, 0},
     .unitHeading = {1, 0, 0},
     .column = {C("Sensor-1"), C("Sensor-2"), C("Sensor-14"), C("Sensor-15"), N},
     .conversion = {{c(R::Div10, T), c(R::Div10), c(R::Div10, S), c(R::Div10, S), __}},
     .storage = kFiveByMask,
     .fileLayout = {"  #%x,%10s,%8s,%s,%s,%s,%s,",
                    {K("Sensor-1"), K("Sensor-2"), K("Sensor-14"), K("Sensor-15"), No},
                    "%5d,%s,%s,%4.1f,%3.1f,%4.1f,%4.1f,", 4, 0, kAll, 1},
     .monitor = {"SSSSHH", Axes::TwoAndTwo, Labels::Channels, 1, 1},
     .chart = {{1, 2}, {3, 4}, 0x0C, 3, {}, false, false},
     .scheduleChannels = 5},
    // 35
    {.code = "KT134VpP", .mask = 0x1F, .count = 5, .sensor = {1, 2, 10, 14, 15},
     .unitHeading = {1, 0, 0},
     .column = {C("Sensor-1"), C("Sensor-2"), C("Sensor-10"), C("Sensor-14"), C("Sensor-15")},
     .conversion = {{c(R::Div10, T), c(R::Div10), c(R::Exact, S), c(R::Div10, S), c(R::Div10, S)}},
     .storage = kFiveByMask,
     .fileLayout = {"  #%x,%10s,%8s,%s,%s,%s,%s,%s,",
                    {K("Sensor-1"), K("Sensor-2"), K("Sensor-10"), K("Sensor-14"), K("Sensor-15")},
                    "%5d,%s,%s,%4.1f,%3.1f,%3.0f,%4.1f,%4.1f,", 5, 0, kAll, 1},
     .monitor = {"SSSSSH", Axes::TwoAndThree, Labels::Channels, 1, 1},
     .chart = {{1, 2}, {3, 4, 5}, 0x1C, 3, {}, false, false},
     .scheduleChannels = 5},
    // 36
    {.code = "KT136", .mask = 0x07, .count = 3, .sensor = {1, 2, 16, 0, 0},
     .unitHeading = {1, 0, 0}, .column = {C("Sensor-1"), C("Sensor-2"), C("Sensor-16", 2), N, N},
     .conversion = {{c(R::Div10, T), c(R::Div10), c(R::Div100), __, __}},
     .storage = kThree,
     .fileLayout = {"  #%x,%10s,%8s,%s,%s,%s,",
                    {Ch(1), Ch(2), Ch(3), No, No},
                    "%5d,%s,%s,%4.1f,%3.1f,%3.2f,", 3, 0, kAll, 1},
     .monitor = {"SSSHHH", Axes::SplitQualified, Labels::Channels, 2, 1},
     .chart = {{1, 2}, {3}, 0x0E, 3, {}, false, false}},
    // 37
    {.code = "KT137", .mask = 0x07, .count = 3, .sensor = {1, 2, 6, 0, 0},
     .unitHeading = {1, 0, 0}, .column = {C("Sensor-1"), C("Sensor-2"), C("Sensor-6", 0), N, N},
     .conversion = {{c(R::Div10, T), c(R::Div10), c(R::Exact), __, __}},
     .storage = kThree,
     .fileLayout = {"  #%x,%10s,%8s,%s,%s,%s,",
                    {Ch(1), Ch(2), Ch(3), No, No},
                    "%5d,%s,%s,%4.1f,%3.1f,%3.0f,", 3, 0, kChosen, 1},
     .monitor = {"SSSHHH", Axes::SplitQualified, Labels::Channels, 0, 1},
     .chart = {{1, 2}, {3}, 0x0E, 3, {}, false, false}},
    // 38
    {.code = "KT134DH", .mask = 0x0F, .count = 4, .sensor = {1, 2, 3, 11, 0},
     .unitHeading = {1, 0, 0},
     .column = {C("Sensor-1"), C("Sensor-2"), C("Sensor-3"), C("Sensor-11"), N},
     .conversion = {{c(R::Div10, T), c(R::Div10), c(R::Exact), c(R::Div100), __}},
     .storage = kFiveByMask,
     .fileLayout = {"  #%x,%10s,%8s,%s,%s,%s,%s,",
                    {K("Sensor-1"), K("Sensor-2"), K("Sensor-3"), K("Sensor-11"), No},
                    "%5d,%s,%s,%4.1f,%3.1f,%5.0f,%3.2f,", 4, 0, kAll, 1},
     .monitor = {"SSSSHH", Axes::TwoAndTwo, Labels::Channels, 2, -1},
     .chart = {{1, 2}, {3, 4}, 0x0C, 3, {}, false, false},
     .scheduleChannels = 5},
};

// ---- DeviceTypes outside 1 .. kModelCount ----------------------------------------------------
//
// Identification never gives one, but a data file may name 0 or a number above kModelCount up
// to 255 (above 127 the DeviceType turns negative). Such a DeviceType gets one of three fallback profiles: 0 the
// no-model profile, a negative value the below-range profile, a value above kModelCount the
// beyond-range profile. What each fact falls back to:
//   channels, sensors, headings  all three: two channels, temperature and humidity; data table
//                                columns 4 .. 6 titled by the table window's own texts
//   conversion                   all three: the climate row of DeviceTypes 1 .. 3
//   data file storage            all three: two channels and four derived quantities
//   data file layout             all three: DeviceType 2's
//   flags                        all three: none set
//   monitor layout               0: DeviceType 1's; otherwise the two-channel
//                                temperature/humidity layout
//   graph                        0 and below: series 1 alone, drawn again against the top axis;
//                                beyond: series 1 left, series 2 right under selection 0x0E;
//                                the right axis colour follows the channel mask
//   schedule line                0: the first four channels; otherwise none, "(,,,) "
inline constexpr ModelProfile kBelowRangeProfile = {
    .code = "", .mask = 0x03, .count = 2, .sensor = {1, 2, 0, 0, 0},
    .unitHeading = {0, 0, 0}, .column = {W("Col4"), W("Col5"), W("Col6"), N, N},
    .conversion = kClimate,
    .storage = kTwoWithDerived,
    .fileLayout = kModelTable[2 - 1].fileLayout,
    .monitor = {"SSDDDH", Axes::TempHum, Labels::Channels, -1, -1},
    .chart = {{1}, {}, 0, kRightColourByChannelMask, {}, false, true},
    .scheduleChannels = 0};
// clang-format on

constexpr ModelProfile noModelProfile() {
    // Starts from a full copy, so the changes below touch only this object and later edits to the
    // below-range profile carry over to DeviceType 0 unless they are overridden here.
    ModelProfile p = kBelowRangeProfile;
    // Read from row 1 and not written out again, so a change to that row's panel also changes the
    // panel shown with no model. Only the panel is borrowed: the channels remain the two of mask
    // 0x03, although row 1 has one.
    p.monitor = kModelTable[1 - 1].monitor;
    // The copied profile has 0 here, which would print the empty list "(,,,) ". The value 4 brings
    // back the default of ModelProfile.
    p.scheduleChannels = 4;
    // Halves the default of 32000 that the other two fallbacks keep. Rows 3, 6 and 16 have the
    // same lower limit.
    p.pointsMaximum = 16000;
    return p;
}
// Computed once at compile time into an object with static storage, which is what lets
// modelProfile return a reference to it. The function has to be defined above this line for the
// constant to be evaluated.
inline constexpr ModelProfile kNoModelProfile = noModelProfile();

// Differs from the below-range profile in the graph alone. The schedule line still lists no
// channels and the points maximum stays at the default 32000.
constexpr ModelProfile beyondRangeProfile() {
    // Copies the constant by value, so replacing the chart below leaves the below-range profile as
    // it was.
    ModelProfile p = kBelowRangeProfile;
    // Assigns the whole chart, so nothing of the copied one survives and members not listed return
    // to their defaults. Series 2 gets the right axis under selection 0x0E, and the last flag
    // turns from true to false, which ends the second drawing of series 1 against the top axis
    // that the below-range chart asks for.
    p.chart = {{1}, {2}, 0x0E, kRightColourByChannelMask, {}, false, false};
    return p;
}
// A separate object and not an alias of the below-range profile, because the two charts differ. It
// costs nothing at start-up, since the function runs in the compiler.
inline constexpr ModelProfile kBeyondRangeProfile = beyondRangeProfile();

// DeviceType of the first row that lacks a fact every model needs, or 0 when all are complete:
// a code, channels that agree with the mask, a file layout of one value per channel, a storage,
// a monitor layout and a graph.
constexpr int firstIncompleteRow() {
    // Counts DeviceTypes from 1 and not array positions, so the number returned can be matched
    // directly with the number comments above the rows.
    for (int type = 1; type <= kModelCount; ++type) {
        // The same type - 1 step as in modelProfile. If the table has fewer rows than kModelCount,
        // the language fills up the rest with empty profiles whose code is null, and the test
        // below reports the first of them. Too many rows are already an error in the array itself.
        const ModelProfile &p = kModelTable[type - 1];
        // The order matters: code is tested for null before its first character is read, and &&
        // stops there for an empty row. The count must lie in 1 .. 5 because sensors and titles
        // have five slots, and it must equal the bits set in the mask, for example 0x0F with 4.
        // The cast is needed because std::popcount takes unsigned types only. Series are numbered
        // from 1, so a 0 in the first left slot means that the graph has no curve.
        bool complete = p.code && p.code[0] && p.count >= 1 && p.count <= 5 &&
                        std::popcount(static_cast<unsigned>(p.mask)) == p.count &&
                        p.fileLayout.header && p.fileLayout.row && p.fileLayout.values == p.count &&
                        p.fileLayout.infoSet >= 1 && p.storage.channels >= 1 &&
                        p.monitor.groups[0] != '\0' && p.chart.left[0] != 0;
        // Compares sensor and mask bit channel by channel, which the bit count above can't do.
        // Mask 0x05 with count 2 and sensors {1, 2, 0, 0, 0} passes the count, but at k = 1 the
        // sensor is 2 while bit 0x02 is clear, so the row is incomplete. A sensor without its bit
        // and a bit without its sensor both fail.
        for (int k = 0; k < 5; ++k)
            complete = complete && (p.sensor[k] != 0) == ((p.mask & (1 << k)) != 0);
        // Leaves at the first bad row, so with several incomplete rows the next one shows up only
        // after this one is filled in.
        if (!complete) return type;
    }
    // 0 can mean "all complete" because no row has DeviceType 0.
    return 0;
}
// Checked in every source that includes this header, at no cost when the program runs. The test
// does not look at the column headings, the unit headings, the conversion or the flags, so a row
// that leaves those out still builds with their defaults. Check them by hand when adding a model.
static_assert(firstIncompleteRow() == 0, "every model row needs all of its facts");

}  // namespace model_detail

// Binds a reference to the array, so there is no second copy and the bound of kModelCount stays
// part of the type. Short names such as N, T and S remain inside model_detail and don't spill into
// the files that include this header. Position 0 is DeviceType 1, so prefer modelProfile to direct
// indexing.
inline constexpr const auto &kModelTable = model_detail::kModelTable;
// Refers to the very object modelProfile(0) returns, so comparing addresses is enough to tell
// whether a profile is the fallback for no model.
inline constexpr const ModelProfile &kNoModelProfile = model_detail::kNoModelProfile;
// Chosen for negative DeviceTypes. It is also the base from which the other two fallbacks are
// built, so a change to it reaches all three except where they override it.
inline constexpr const ModelProfile &kBelowRangeProfile = model_detail::kBelowRangeProfile;
// Chosen for DeviceTypes above kModelCount. When a model is added, the lowest of these numbers
// stops using this profile and gets its own row.
inline constexpr const ModelProfile &kBeyondRangeProfile = model_detail::kBeyondRangeProfile;

// The profile of a DeviceType: its row for 1 .. kModelCount, else the fallback profile above.
constexpr const ModelProfile &modelProfile(int deviceType) {
    // Both bounds are tested before the subtraction, so the index stays within 0 .. 37: DeviceType
    // 1 reads position 0 and DeviceType 38 reads position 37.
    if (deviceType >= 1 && deviceType <= kModelCount) return kModelTable[deviceType - 1];
    // Only values outside the table get here, so after 0 and the negatives the rest must be above
    // kModelCount. A data file that names 200 arrives as 200 - 256 = -56 and gets the below-range
    // profile, while 39 .. 127 get the beyond-range one. The setup dialog's model() folds all of
    // these to 0, so the three are told apart here but not there. Each result is a constant with
    // static storage, so the caller can keep the reference and needs no null check.
    return deviceType == 0  ? kNoModelProfile
           : deviceType < 0 ? kBelowRangeProfile
                            : kBeyondRangeProfile;
}
