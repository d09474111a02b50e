// How each model's records are read out: the columns and titles of the data table, and the
// formats of the cursor readout. One row per model, keyed like the model table (row k-1 is
// DeviceType k); a DeviceType outside 1 .. kModelCount gets kOtherRecordView.
#pragma once

#include <array>
#include <cstdint>

#include "devices/ModelTable.h"

// One value display of the cursor readout: the printf format of its series and the gate that
// decides whether it is shown.
struct CursorField {
    enum Gate : uint8_t {
        Hidden,     // the model has no such series: the display keeps its text
        Channel,    // shown when ChannelMask has `bit`
        Selection,  // shown when DataSelection has `bit` (a derived quantity)
        Always,
    };
    const char *format = "";
    Gate gate = Hidden;
    int32_t bit = 0;
};

struct RecordView {
    // ---- Data table ----
    // Channel columns 4, 5, … hold series 1, 2, … (bit 0x01 << k each); 2 to 5 of them.
    int8_t channelColumns = 3;
    // Derived quantities packed after the channel columns, in ascending bit order (0: none).
    int32_t packedDerived = 0;
    // Series 4 in column 7 under selection bit 0x10 (the models with a dew-point-like quantity
    // of their own).
    bool series4InColumn7 = false;
    enum Titles : uint8_t {
        ChannelsByMask,    // columns 4 .. by ChannelMask, titled with the channel names
        FourColumns,       // four columns, no titles set
        DerivedFromSix,    // 5 + derived count columns, derived titles from column 6
        DerivedFromSeven,  // 6 + derived count columns, derived titles from column 7
        BySelection,       // columns by DataSelection, fixed titles and formats of their own
    };
    Titles titles = ChannelsByMask;
    // Column formats set with the titles (ChannelsByMask only), applied in order; -1 leaves
    // the column's own precision or zero padding.
    struct ColumnFormat {
        int8_t column = 0;  // 0 ends the list
        int8_t precision = -1;
        int8_t zeroPadding = -1;
    };
    ColumnFormat formats[4] = {};

    // ---- Cursor readout ----
    std::array<CursorField, 6> cursor = {};
    // Series 1 to 3 switch to formats without decimals for values of 1000 or more or of -100
    // or less (series 1 and 2 "%04.0f", series 3 "%03.0f").
    bool cursorWholeForLargeValues = false;
};

namespace record_view_detail {

using F = RecordView::ColumnFormat;
using T = RecordView::Titles;
constexpr CursorField cm(int32_t bit, const char *format) {
    return {format, CursorField::Channel, bit};
}
constexpr CursorField ds(int32_t bit, const char *format) {
    return {format, CursorField::Selection, bit};
}
constexpr CursorField always(const char *format) { return {format, CursorField::Always, 0}; }
inline constexpr CursorField no{};

// The cursor formats of the models with four derived quantities.
inline constexpr std::array<CursorField, 6> kDerived4 = {cm(0x01, "%04.1f"), cm(0x02, "%03.1f"),
                                                         ds(0x10, "%04.1f"), ds(0x20, "%04.1f"),
                                                         ds(0x40, "%04.1f"), ds(0x80, "%04.1f")};
// Column 6 padded to three integer digits.
inline constexpr F kPad6 = {6, -1, 3};

// clang-format off

inline constexpr RecordView kOther = {3, 0xF0, false, T::ChannelsByMask, {kPad6},
                                      kDerived4};

inline constexpr RecordView kRows[kModelCount] = {
    // 1
    {3, 0xF0, false, T::FourColumns, {}, kDerived4},
    // 2
    {3, 0xF0, false, T::DerivedFromSix, {}, kDerived4},
    // 3
    {3, 0xF0, false, T::DerivedFromSix, {}, kDerived4},
    // 4
    {3, 0x70, false, T::ChannelsByMask, {kPad6},
     {cm(0x01, "%04.1f"), cm(0x02, "%03.1f"), cm(0x04, "%5.0f"), no, no, no}},
    // 5
    {3, 0, false, T::ChannelsByMask, {kPad6},
     {always("%05.0f"), cm(0x02, "%04.1f"), cm(0x04, "%03.1f"), no, no, no}},
    // 6
    {3, 0, false, T::FourColumns, {},
     {always("%05.0f"), cm(0x02, "%04.1f"), cm(0x04, "%03.1f"), no, no, no}},
    // 7 (series 5 is shown × 1000: ModelProfile::series5Thousandths)
    {5, 0, false, T::ChannelsByMask, {kPad6},
     {cm(0x01, "%03.2f"), cm(0x02, "%03.1f"), cm(0x04, "%04.1f"), cm(0x08, "%03.1f"),
      cm(0x10, "%04.0f"), no}},
    // 8
    {3, 0x70, false, T::DerivedFromSeven, {},
     {cm(0x01, "%04.1f"), cm(0x02, "%03.1f"), cm(0x04, "%04.1f"), ds(0x10, "%04.1f"),
      ds(0x20, "%04.1f"), ds(0x40, "%04.1f")}},
    // 9
    {3, 0x70, false, T::DerivedFromSix, {},
     {cm(0x01, "%04.1f"), cm(0x02, "%03.1f"), cm(0x04, "%04.1f"), ds(0x10, "%04.1f"),
      ds(0x20, "%04.1f"), ds(0x40, "%04.1f")}},
    // 10
    {5, 0, false, T::ChannelsByMask, {kPad6},
     {cm(0x01, "%05.0f"), cm(0x02, "%03.1f"), cm(0x04, "%04.1f"), cm(0x08, "%03.1f"),
      cm(0x10, "%04.0f"), no}},
    // 11
    {3, 0xF0, false, T::ChannelsByMask, {kPad6}, kDerived4},
    // 12
    {3, 0, false, T::ChannelsByMask, {{6, 0, 0}},
     {cm(0x01, "%03.1f"), cm(0x02, "%03.1f"), cm(0x04, "%.0f"), no, no, no}},
    // 13
    {3, 0, false, T::ChannelsByMask, {kPad6},
     {always("%03.1f"), cm(0x02, "%04.1f"), cm(0x04, "%03.1f"), no, no, no}, true},
    // 14
    {3, 0xF0, false, T::ChannelsByMask, {kPad6}, kDerived4},
    // 15
    {3, 0, false, T::ChannelsByMask, {kPad6, {4, 3, -1}},
     {always("%05.3f"), cm(0x02, "%04.1f"), cm(0x04, "%03.1f"), no, no, no}},
    // 16
    {3, 0xF0, false, T::ChannelsByMask, {kPad6, {4, 3, -1}},
     {always("%05.3f"), cm(0x02, "%04.1f"), cm(0x04, "%03.1f"), no, no, no}},
    // 17
    {3, 0, true, T::BySelection, {},
     {cm(0x01, "%03.1f"), cm(0x02, "%03.1f"), cm(0x04, "%04.2f"), ds(0x10, "%04.2f"), no, no}},
    // 18
    {4, 0, false, T::ChannelsByMask, {{6, 0, 3}, {7, 0, -1}},
     {cm(0x01, "%04.1f"), cm(0x02, "%03.1f"), cm(0x04, "%0.0f"), cm(0x08, "%0.0f"), no, no}},
    // 19
    {5, 0, false, T::ChannelsByMask, {kPad6, {7, 2, -1}},
     {cm(0x01, "%04.1f"), cm(0x02, "%03.1f"), cm(0x04, "%05.0f"), cm(0x08, "%03.2f"),
      cm(0x10, "%04.0f"), no}},
    // 20
    {3, 0, false, T::ChannelsByMask, {{4, 0, 0}, {5, 0, 0}, {6, 0, 0}},
     {cm(0x01, "%0.0f"), cm(0x02, "%0.0f"), cm(0x04, "%0.0f"), no, no, no}},
    // 21 (column 6 and series 3 follow the air velocity unit: ModelProfile::airVelocity)
    {3, 0, false, T::ChannelsByMask, {kPad6},
     {cm(0x01, "%0.1f"), cm(0x02, "%0.1f"), cm(0x04, "%0.1f"), no, no, no}},
    // 22
    {3, 0x70, false, T::ChannelsByMask, {kPad6},
     {cm(0x01, "%04.1f"), cm(0x02, "%03.1f"), cm(0x04, "%5.0f"), no, no, no}},
    // 23
    {2, 0xB0, false, T::DerivedFromSix, {},
     {cm(0x01, "%04.1f"), cm(0x02, "%03.1f"), ds(0x10, "%04.1f"), ds(0x20, "%04.1f"),
      ds(0x80, "%04.1f"), no}},
    // 24
    {3, 0, false, T::ChannelsByMask, {{6, 1, 0}},
     {cm(0x01, "%03.1f"), cm(0x02, "%03.1f"), cm(0x04, "%04.1f"), no, no, no}},
    // 25
    {3, 0, false, T::ChannelsByMask, {{6, 0, 0}},
     {cm(0x01, "%03.1f"), cm(0x02, "%03.1f"), cm(0x04, "%.0f"), no, no, no}},
    // 26
    {3, 0, true, T::BySelection, {},
     {cm(0x01, "%03.1f"), cm(0x02, "%03.1f"), cm(0x04, "%04.2f"), ds(0x10, "%04.2f"), no, no}},
    // 27
    {3, 0, false, T::ChannelsByMask, {{6, 2, 0}},
     {cm(0x01, "%03.1f"), cm(0x02, "%03.1f"), cm(0x04, "%.2f"), no, no, no}},
    // 28
    {3, 0x70, false, T::DerivedFromSix, {},
     {cm(0x01, "%04.1f"), cm(0x02, "%03.1f"), cm(0x04, "%04.1f"), ds(0x10, "%04.1f"),
      ds(0x20, "%04.1f"), ds(0x40, "%04.1f")}},
    // 29
    {3, 0, false, T::ChannelsByMask, {kPad6},
     {cm(0x01, "%04.1f"), cm(0x02, "%03.1f"), cm(0x04, "%04.1f"), ds(0x10, "%04.1f"),
      ds(0x20, "%04.1f"), ds(0x40, "%04.1f")}},
    // 30
    {4, 0, false, T::ChannelsByMask, {{6, 0, 3}, {7, 0, 0}},
     {cm(0x01, "%04.1f"), cm(0x02, "%03.1f"), cm(0x04, "%0.0f"), cm(0x08, "%0.0f"), no, no}},
    // 31
    {3, 0xF0, false, T::ChannelsByMask, {kPad6},
     {always("%05.1f"), cm(0x02, "%04.1f"), no, no, no, no}},
    // 32
    {5, 0, false, T::ChannelsByMask, {{6, 0, 3}, {7, 2, -1}, {8, 0, 0}},
     {cm(0x01, "%04.1f"), cm(0x02, "%03.1f"), cm(0x04, "%0.0f"), cm(0x08, "%03.2f"),
      cm(0x10, "%0.0f"), no}},
    // 33
    {3, 0, false, T::ChannelsByMask, {{6, 1, 0}},
     {cm(0x01, "%03.1f"), cm(0x02, "%03.1f"), cm(0x04, "%04.1f"), no, no, no}},
    // 34
    {4, 0, false, T::ChannelsByMask, {{6, 1, 3}, {7, 1, -1}},
     {cm(0x01, "%0.1f"), cm(0x02, "%0.1f"), cm(0x04, "%0.1f"), cm(0x08, "%0.1f"), no, no}},
    // 35
    {5, 0, false, T::ChannelsByMask, {{6, 0, 0}, {7, 1, -1}, {8, 1, -1}},
     {cm(0x01, "%0.1f"), cm(0x02, "%0.1f"), cm(0x04, "%0.0f"), cm(0x08, "%0.1f"),
      cm(0x10, "%0.1f"), no}},
    // 36
    {3, 0, false, T::ChannelsByMask, {{6, 2, 0}},
     {cm(0x01, "%03.1f"), cm(0x02, "%03.1f"), cm(0x04, "%03.2f"), no, no, no}},
    // 37
    {3, 0, false, T::ChannelsByMask, {{6, 0, 0}},
     {cm(0x01, "%03.1f"), cm(0x02, "%03.1f"), cm(0x04, "%.0f"), no, no, no}},
    // 38
    {4, 0, false, T::ChannelsByMask, {{6, 0, 3}, {7, 2, -1}},
     {cm(0x01, "%04.1f"), cm(0x02, "%03.1f"), cm(0x04, "%0.0f"), cm(0x08, "%3.2f"), no, no}},
};
// clang-format on

// Every row: as many channel columns as the model has channels, at most five, and a cursor
// format for every series it gates.
constexpr bool rowsAgree() {
    for (int type = 1; type <= kModelCount; ++type) {
        const RecordView &v = kRows[type - 1];
        if (v.channelColumns < 2 || v.channelColumns > 5) return false;
        if (v.channelColumns < kModelTable[type - 1].count) return false;
        for (const CursorField &f : v.cursor)
            if ((f.gate == CursorField::Hidden) != (f.format[0] == '\0')) return false;
    }
    return true;
}
static_assert(rowsAgree(), "every record view row needs its columns and cursor formats");

}  // namespace record_view_detail

inline constexpr const RecordView &kOtherRecordView = record_view_detail::kOther;

// The record view of a DeviceType: its row for 1 .. kModelCount, else kOtherRecordView.
constexpr const RecordView &recordView(int deviceType) {
    if (deviceType >= 1 && deviceType <= kModelCount)
        return record_view_detail::kRows[deviceType - 1];
    return kOtherRecordView;
}
