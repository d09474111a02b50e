// Model identification, the model table and the model profiles.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DomainTest.h"

#include "devices/meter.h"
#include "locale/Catalogue.h"
#include "measure/RecordSet.h"

namespace {

// ---- The model table itself -----------------------------------------------------------------

TEST(ModelTable, HasOneConsistentRowPerModel) {
    // The loop below indexes the table by type - 1, so the test stops here if the row count is not
    // 38.
    ASSERT_EQ(std::size(kModelTable), 38u);
    std::set<std::string> prefixes;
    // A row's position is its DeviceType minus one: DeviceType 38 is read from kModelTable[37]. A
    // row inserted in the middle would renumber the models after it, which the deviceTypeOf()
    // check further down would show.
    for (int type = 1; type <= kModelCount; ++type) {
        SCOPED_TRACE(type);
        const ModelProfile &row = kModelTable[type - 1];
        const std::size_t len = std::strlen(row.code);
        EXPECT_GE(len, 5u);
        EXPECT_LE(len, 8u);
        // Codes are compared in their first six positions (NUL included): no two may agree there.
        EXPECT_TRUE(prefixes.insert(std::string(row.code, len < 6 ? len + 1 : 6)).second)
            << row.code;
        // The mask names channels 1 .. count, no gaps.
        EXPECT_EQ(row.mask, (1 << row.count) - 1);
        // Together with the check above, this ties the mask to the count: three channels give (1
        // << 3) - 1 = 0x07, which has three bits set.
        EXPECT_EQ(std::popcount(static_cast<unsigned>(row.mask)), row.count);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(row.sensor[k] != 0, (row.mask & (1 << k)) != 0) << "channel " << k + 1;
        // A temperature heading names the sensor of its own channel, and every channel of
        // sensor 1 or 13 among columns 4 .. 6 has one.
        for (int k = 0; k < 3; ++k) {
            // Only the first three channels have a unit heading, for columns 4 .. 6. unitHeading
            // repeats the sensor number, or is 0 where the column does not change with the
            // temperature unit.
            const bool temperature = row.sensor[k] == 1 || row.sensor[k] == 13;
            EXPECT_EQ(row.unitHeading[k], temperature ? row.sensor[k] : 0) << "column " << k + 4;
        }
        // Each code identifies its own row.
        EXPECT_EQ(deviceTypeOf(row.code), type) << row.code;
        // Every model has a file layout and a storage for its channels, a monitor layout and
        // a graph of series 1 .. 6 that begins with series 1.
        EXPECT_EQ(row.fileLayout.values, row.count);
        // The storage may offer more channels than the model has, but not fewer; the file layout
        // above must match the count exactly.
        EXPECT_GE(row.storage.channels, row.count);
        // strspn counts the leading characters taken from S, D and H. Exactly 6 means that the
        // first six are such letters and that no seventh one follows.
        EXPECT_EQ(std::strspn(row.monitor.groups, "SDH"), 6u) << row.monitor.groups;
        EXPECT_EQ(row.chart.left[0], 1);
        // Only the upper limit is tested for these lists: 0 passes, and so does the same series on
        // both axes.
        for (int k = 0; k < 4; ++k) {
            EXPECT_LE(row.chart.left[k], 6);
            EXPECT_LE(row.chart.right[k], 6);
            EXPECT_LE(row.chart.derived[k], 6);
        }
        // The derived quantities a logger computes are converted into series.
        if (row.derivedQuantities) {
            EXPECT_NE(row.conversion.derived, DerivedQuantities::None);
        }
    }
}

// DeviceTypes outside the table: the three fallback profiles differ only in how the model is
// shown; the rest is the two-channel temperature/humidity profile.
TEST(ModelTable, FallbackProfilesOutsideTheTable) {
    // -128 and 127 are the ends of int8_t, the type the other tests cast a DeviceType to; -1 and
    // kModelCount + 1 are the nearest values outside the table. The profile beyond the range is
    // shown with the monitor layout of the one below it, so its monitor pointer names
    // kBelowRangeProfile too.
    struct {
        int type;
        const ModelProfile *profile;
        const MonitorLayout *monitor;  // the layout it is shown with
        int chartRightSeries;          // first right-axis series of the graph
        bool secondCopy;
        int scheduleChannels;
    } cases[] = {
        {0, &kNoModelProfile, &kModelTable[0].monitor, 0, true, 4},
        {-1, &kBelowRangeProfile, &kBelowRangeProfile.monitor, 0, true, 0},
        {-128, &kBelowRangeProfile, &kBelowRangeProfile.monitor, 0, true, 0},
        {kModelCount + 1, &kBeyondRangeProfile, &kBelowRangeProfile.monitor, 2, false, 0},
        {127, &kBeyondRangeProfile, &kBelowRangeProfile.monitor, 2, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const ModelProfile &p = modelProfile(c.type);
        // Addresses are compared, not contents: modelProfile() must hand out the shared constant
        // itself. Were it the wrong one, the field checks below would only repeat the failure, so
        // the test stops here.
        ASSERT_EQ(&p, c.profile);
        EXPECT_EQ(p.mask, 0x03);
        EXPECT_EQ(p.count, 2);
        EXPECT_EQ(p.sensor[0], 1);
        EXPECT_EQ(p.sensor[1], 2);
        EXPECT_EQ(p.conversion.derived, DerivedQuantities::Climate);
        // Conversion and storage are compared with the row of DeviceType 1, the file layout
        // further down with the row of DeviceType 2. A change to either row therefore has to be
        // carried over to the fallback profiles.
        EXPECT_EQ(p.conversion.ch[0].rule, kModelTable[0].conversion.ch[0].rule);
        EXPECT_EQ(p.storage.channels, kModelTable[0].storage.channels);
        EXPECT_EQ(p.storage.derived[3].bit, 0x80);
        EXPECT_EQ(p.fileLayout, kModelTable[1].fileLayout);
        EXPECT_STREQ(p.monitor.groups, c.monitor->groups);
        EXPECT_EQ(p.monitor.axes, c.monitor->axes);
        EXPECT_EQ(p.monitor.labels, c.monitor->labels);
        EXPECT_EQ(p.chart.rightColour, kRightColourByChannelMask);
        EXPECT_EQ(p.chart.right[0], c.chartRightSeries);
        EXPECT_EQ(p.chart.secondCopy, c.secondCopy);
        EXPECT_EQ(p.scheduleChannels, c.scheduleChannels);
        // One expectation covers all six flags, so a failure tells that at least one is set but
        // not which.
        EXPECT_FALSE(p.derivedQuantities || p.keepsSelectionInRealTime || p.airVelocity ||
                     p.series5Thousandths || p.setupMenuDimmed || p.scheduleDropsSelection);
    }
    // For negative types the loop compares kBelowRangeProfile.monitor with itself. This line pins
    // its axes to a fixed value, and with them those of the profile beyond the range.
    EXPECT_EQ(kBelowRangeProfile.monitor.axes, MonitorAxes::TempHum);
}

TEST(ModelTable, DataTableColumnTitlesNameKnownTexts) {
    // What the catalogue answers for a key it does not have serves as the marker: a column title
    // whose text is this same pointer names no known text.
    const char *unknown = Txt("no such key");
    auto check = [unknown](int type, const ModelProfile &row) {
        SCOPED_TRACE(type);
        // Labelled columns come first, at least as many as the model has channels.
        int labelled = 0;
        while (labelled < 5 && row.column[labelled].kind != ColumnHeading::None) ++labelled;
        // Counting stopped at the first column without a heading, so a heading after a gap, such
        // as columns 1 and 3 labelled but not 2, fails here.
        for (int k = labelled; k < 5; ++k) EXPECT_EQ(row.column[k].kind, ColumnHeading::None);
        EXPECT_GE(labelled, row.count);
        for (int k = 0; k < labelled; ++k) {
            const ColumnHeading &h = row.column[k];
            EXPECT_GE(h.precision, -1);
            EXPECT_LE(h.precision, 2);
            if (h.kind == ColumnHeading::Catalogue) {
                EXPECT_NE(Txt(h.key), unknown) << h.key;
            } else {
                // Only the models whose columns the table window's own section names.
                EXPECT_TRUE(type == 11 || type == 21 || type == 0) << h.key;
                // The first three columns of the table are not in this array, so index 0 is named
                // "Col4" and index 4 "Col8".
                EXPECT_EQ(std::string(h.key), "Col" + std::to_string(k + 4));
            }
        }
    };
    for (int type = 1; type <= kModelCount; ++type) check(type, kModelTable[type - 1]);
    // The fallback profiles are all checked as type 0, because the exception above for titles from
    // the window's own section admits 0 but no other number outside the table.
    for (const ModelProfile *fallback :
         {&kNoModelProfile, &kBelowRangeProfile, &kBeyondRangeProfile})
        check(0, *fallback);
    // The three edges of the lookup: 0 is no model, 39 is the first number after the last row, and
    // -1 the first one below.
    EXPECT_EQ(&modelProfile(0), &kNoModelProfile);
    EXPECT_EQ(&modelProfile(39), &kBeyondRangeProfile);
    EXPECT_EQ(&modelProfile(-1), &kBelowRangeProfile);
    // Both channels of DeviceType 9 measure Sensor-1; the suffix tells the second column from the
    // first.
    EXPECT_STREQ(modelProfile(9).column[1].suffix, "2");
}

// ---- Identification --------------------------------------------------------------------------

class Identification : public vrxtest::DomainTest {
protected:
    LoggerInfo info;
};

// A model text as received and the DeviceType it must give.
struct IdCase {
    const char *received;
    int type;
};

// A text that matches no code gives DeviceType 11, which is also what "KT111" itself gives. An
// expected 11 therefore does not show by itself whether a row was found. "KT125GX99" gives 27
// because its first six characters, "KT125G", agree with those of "KT125GT".
TEST_F(Identification, EveryModelCodeAndThePrefixRules) {
    const IdCase cases[] = {
        // clang-format off
        {"KT101", 1},     {"KT102", 2},     {"KT103", 3},     {"KT104", 4},
        {"KT1050", 5},    {"KT1060", 6},    {"KT107", 7},     {"KT108", 8},
        {"KT109", 9},     {"KT110", 10},    {"KT111", 11},    {"KT112", 12},
        {"KT1130", 13},   {"KT114", 14},    {"KT1150", 15},   {"KT1160", 16},
        {"KT117", 17},    {"KT118", 18},    {"KT119", 19},    {"KT120F", 20},
        {"KT121", 21},    {"KT122X", 22},   {"KT114H", 23},   {"KT124", 24},
        {"KT125", 25},    {"KT126", 26},    {"KT125GT", 27},  {"KT1280", 28},
        {"KT1290", 29},   {"KT130", 30},    {"KT1310", 31},   {"KT132", 32},
        {"KT133", 33},    {"KT134pP", 34},  {"KT134VpP", 35}, {"KT136", 36},
        {"KT137", 37},    {"KT134DH", 38},
        // A five-character code needs the text to end there.
        {"KT114X", 11},   {"KT1021", 11},   {"KT10", 11},     {"", 11},
        // A six-character code accepts any continuation.
        {"KT1050-EXT", 5}, {"KT120FX", 20},
        // Longer codes are told apart by their first six characters alone.
        {"KT125G", 27},   {"KT125GX99", 27}, {"KT134V", 35},   {"KT134D", 38},
        {"KT134p", 34},
        {"kt102", 11},    {"XKT102", 11},
        // clang-format on
    };
    for (const auto &c : cases) {
        // A fresh LoggerInfo for each text, so that a DeviceType left from the case before cannot
        // pass for a result.
        info = LoggerInfo{};
        getDeviceIDName(info, c.received);
        EXPECT_EQ(info.DeviceType, c.type) << '"' << c.received << '"';
    }
}

TEST_F(Identification, LookupStopsAtTheEndOfEitherText) {
    // Each text lives in a heap block of exactly its own size: an over-read shows under ASan.
    auto text = [](const char *s) { return std::vector<char>(s, s + std::strlen(s) + 1); };
    // The terminating NUL is part of each block: "K" takes two bytes and the empty text one.
    // Reading a single byte past the NUL already leaves the block.
    const auto k = text("K"), kt10 = text("KT10"), kt102 = text("KT102"), empty = text("");
    const auto longer = text("KT1050abc");
    EXPECT_TRUE(lookupDevice(kt102.data(), "KT102"));
    // The shorter text ends first, once as the received one and once as the code. Its NUL differs
    // from the other's '2', which must end the comparison with no match in either order.
    EXPECT_FALSE(lookupDevice(kt10.data(), "KT102"));
    EXPECT_FALSE(lookupDevice(kt102.data(), kt10.data()));
    // Six characters agree and the comparison ends there, so "abc" is not looked at.
    EXPECT_TRUE(lookupDevice(longer.data(), "KT1050"));
    // Two empty texts agree at their first NUL, which counts as a match.
    EXPECT_TRUE(lookupDevice(empty.data(), empty.data()));
    EXPECT_FALSE(lookupDevice(k.data(), "KT134VpP"));
    EXPECT_FALSE(lookupDevice("KT134VpP", k.data()));
    // A null received text is answered with no match.
    EXPECT_FALSE(lookupDevice(nullptr, "KT101"));
}

// The number counts only after a capital V at the start. Without that V the version is 1.0,
// whatever follows: "2.10" gives 1.0. With the V but no readable number it is 0.0, as for "V" or
// "Vx2". Reading stops at the first character that does not belong to the number, so "V2,5" gives
// 2.0 and "V3.5b" gives 3.5.
TEST_F(Identification, FirmwareVersion) {
    struct {
        const char *text;
        float version;
    } cases[] = {
        {"V2.10", 2.1f}, {"V2.0", 2.0f},  {"V1", 1.0f},   {"V", 0.0f},     {"Vx2", 0.0f},
        {"2.10", 1.0f},  {"", 1.0f},      {"v2.0", 1.0f}, {"V3.5b", 3.5f}, {"V-1.5", -1.5f},
        {"V+2.5", 2.5f}, {"V1e1", 10.0f}, {"V.5", 0.5f},  {"Vnan", 0.0f},  {"V2,5", 2.0f},
    };
    for (const auto &c : cases) EXPECT_FLOAT_EQ(firmwareVersionOf(c.text), c.version) << c.text;
    // A null text is treated like one without the V.
    EXPECT_FLOAT_EQ(firmwareVersionOf(nullptr), 1.0f);
}

TEST_F(Identification, ChkDeviceModeRunsTheWholeChain) {
    // The version text has to be in place before the call, as chkDeviceMode() takes
    // FirmwareVersion from it while the model text comes as an argument.
    std::snprintf(info.VersionText, sizeof info.VersionText, "%s", "V2.10");
    // A leftover selection that differs from the 0x1F of DeviceType 7, so the check below shows
    // that the call replaced it.
    info.DataSelection = 0x33;
    EXPECT_EQ(chkDeviceMode(info, "KT107", false), 7);
    EXPECT_EQ(info.DeviceType, 7);
    EXPECT_EQ(info.ChannelMask, 0x1F);
    EXPECT_EQ(info.DataSelection, 0x1F);
    EXPECT_FLOAT_EQ(info.FirmwareVersion, 2.1f);

    // Nothing is remembered from the earlier logger.
    std::snprintf(info.VersionText, sizeof info.VersionText, "%s", "1.7");
    // The same info is used again without a reset. DeviceType 7 had filled five channels; the
    // two-channel model must cut the mask back to 0x03 and return the third name to "---". "1.7"
    // has no leading V, hence firmware 1.0 and not 1.7.
    EXPECT_EQ(chkDeviceMode(info, "nonsense", false), 11);
    EXPECT_EQ(info.ChannelMask, 0x03);
    EXPECT_EQ(info.ChannelCount, 2);
    EXPECT_EQ(info.ChannelName[1], Txt("Sensor-6"));
    EXPECT_STREQ(info.ChannelName[2], "---");
    EXPECT_FLOAT_EQ(info.FirmwareVersion, 1.0f);
}

// ---- Profiles --------------------------------------------------------------------------------

class Profile : public vrxtest::DomainTest {
protected:
    LoggerInfo info;
    // Passed as the second argument of getDeviceAttributes(); when true, some models keep the
    // selection and mask already in info.
    bool realTimeStart = false;
};

// The channel mask, channel count and sensor names expected for one DeviceType.
struct ProfileCase {
    int type;
    int mask;
    int count;
    const char *sensors;  // keys of channels 1 .. 5, blank separated
};

// Splits at any run of white space; an empty text gives an empty list.
std::vector<std::string> words(const char *s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

TEST_F(Profile, EveryDeviceType) {
    const ProfileCase cases[] = {
        // clang-format off
        {0, 0x03, 2, "Sensor-1 Sensor-2"},
        {1, 0x01, 1, "Sensor-1"},
        {2, 0x03, 2, "Sensor-1 Sensor-2"},
        {3, 0x03, 2, "Sensor-1 Sensor-2"},
        {4, 0x07, 3, "Sensor-1 Sensor-2 Sensor-3"},
        {5, 0x07, 3, "Sensor-8 Sensor-1 Sensor-2"},
        {6, 0x01, 1, "Sensor-8"},
        {7, 0x1F, 5, "Sensor-3 Sensor-5 Sensor-1 Sensor-2 Sensor-7"},
        {8, 0x07, 3, "Sensor-1 Sensor-2 Sensor-1"},
        {9, 0x03, 2, "Sensor-1 Sensor-1"},
        {10, 0x1F, 5, "Sensor-3 Sensor-5 Sensor-1 Sensor-2 Sensor-7"},
        {11, 0x03, 2, "Sensor-1 Sensor-6"},
        {12, 0x07, 3, "Sensor-1 Sensor-2 Sensor-10"},
        {13, 0x07, 3, "Sensor-1 Sensor-1 Sensor-2"},
        {14, 0x03, 2, "Sensor-1 Sensor-2"},
        {15, 0x07, 3, "Sensor-9 Sensor-1 Sensor-2"},
        {16, 0x01, 1, "Sensor-9"},
        {17, 0x07, 3, "Sensor-1 Sensor-2 Sensor-11"},
        {18, 0x0F, 4, "Sensor-1 Sensor-2 Sensor-3 Sensor-7"},
        {19, 0x1F, 5, "Sensor-1 Sensor-2 Sensor-3 Sensor-10 Sensor-7"},
        {20, 0x07, 3, "Sensor-3 Sensor-10 Sensor-7"},
        {21, 0x07, 3, "Sensor-1 Sensor-2 Sensor-12"},
        {22, 0x07, 3, "Sensor-1 Sensor-2 Sensor-3"},
        {23, 0x03, 2, "Sensor-1 Sensor-2"},
        {24, 0x07, 3, "Sensor-1 Sensor-2 Sensor-5"},
        {25, 0x07, 3, "Sensor-1 Sensor-2 Sensor-10"},
        {26, 0x07, 3, "Sensor-1 Sensor-2 Sensor-11"},
        {27, 0x07, 3, "Sensor-1 Sensor-2 Sensor-10"},
        {28, 0x03, 2, "Sensor-13 Sensor-1"},
        {29, 0x07, 3, "Sensor-13 Sensor-1 Sensor-2"},
        {30, 0x0F, 4, "Sensor-1 Sensor-2 Sensor-3 Sensor-6"},
        {31, 0x03, 2, "Sensor-1 Sensor-1"},
        {32, 0x1F, 5, "Sensor-1 Sensor-2 Sensor-3 Sensor-11 Sensor-14"},
        {33, 0x07, 3, "Sensor-1 Sensor-2 Sensor-14"},
        {34, 0x0F, 4, "Sensor-1 Sensor-2 Sensor-14 Sensor-15"},
        {35, 0x1F, 5, "Sensor-1 Sensor-2 Sensor-10 Sensor-14 Sensor-15"},
        {36, 0x07, 3, "Sensor-1 Sensor-2 Sensor-16"},
        {37, 0x07, 3, "Sensor-1 Sensor-2 Sensor-6"},
        {38, 0x0F, 4, "Sensor-1 Sensor-2 Sensor-3 Sensor-11"},
        {39, 0x03, 2, "Sensor-1 Sensor-2"},
        {-5, 0x03, 2, "Sensor-1 Sensor-2"},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        info = LoggerInfo{};
        realTimeStart = false;
        info.DeviceType = static_cast<int8_t>(c.type);
        // Selection and mask start with fifteen bits set, more than any model has channels, so a
        // bit that getDeviceAttributes() failed to clear would show in the comparison with the
        // mask.
        info.DataSelection = 0x7FFF;
        info.ChannelMask = 0x7FFF;
        getDeviceAttributes(info, realTimeStart);
        EXPECT_EQ(info.ChannelMask, c.mask);
        EXPECT_EQ(info.DataSelection, c.mask);
        EXPECT_EQ(info.ChannelCount, c.count);
        const auto keys = words(c.sensors);
        // keys[k] is read for every k below the count, so a case with too few names must stop here
        // rather than index past the list.
        ASSERT_EQ(static_cast<int>(keys.size()), c.count);
        // There are six name slots but at most five channels, so the last slot is "---" for every
        // model; slots beyond the count must be filled as well, not left null.
        for (int k = 0; k < 6; ++k) {
            if (k < c.count) {
                // The names are compared as pointers: info refers to the catalogue's own text. The
                // metric and imperial names come from the same key with "-M" or "-I" added, such
                // as "Sensor-1-M".
                EXPECT_EQ(info.ChannelName[k], Txt(keys[k])) << "channel " << k + 1;
                EXPECT_EQ(info.ChannelNameMetric[k], Txt(keys[k] + "-M"));
                EXPECT_EQ(info.ChannelNameImperial[k], Txt(keys[k] + "-I"));
            } else {
                EXPECT_STREQ(info.ChannelName[k], "---") << "channel " << k + 1;
                EXPECT_STREQ(info.ChannelNameMetric[k], "---");
                EXPECT_STREQ(info.ChannelNameImperial[k], "---");
            }
        }
    }
}

TEST_F(Profile, RealTimeStartKeepsTheSelectionOfTheTemperatureHumidityModels) {
    for (int type = 0; type <= 39; ++type) {
        SCOPED_TRACE(type);
        info = LoggerInfo{};
        realTimeStart = false;
        info.DeviceType = static_cast<int8_t>(type);
        realTimeStart = true;
        // Neither 0x13 nor 0x33 is the mask of any model, since those are unbroken runs of low
        // bits. A kept value can therefore not be mistaken for one set from the profile.
        info.ChannelMask = 0x13;
        info.DataSelection = 0x33;
        getDeviceAttributes(info, realTimeStart);
        // Four models keep both selection and mask on a real-time start; for the others both are
        // reset to the profile's mask.
        const bool keeps = type == 2 || type == 3 || type == 14 || type == 23;
        EXPECT_EQ(info.DataSelection, keeps ? 0x33 : modelProfile(type).mask);
        EXPECT_EQ(info.ChannelMask, keeps ? 0x13 : modelProfile(type).mask);
        // The count comes from the profile even where the mask is kept: DeviceType 2 still has 2
        // channels with a mask of 0x13, which has three bits set.
        EXPECT_EQ(info.ChannelCount, modelProfile(type).count);
    }
    // None of these start modes is 2, so realTimeStart stays false and even DeviceType 2, which
    // would otherwise keep 0x33, falls back to 0x03.
    for (uint8_t mode : {0, 1, 3, 5, 21}) {
        info = LoggerInfo{};
        realTimeStart = false;
        info.DeviceType = 2;
        realTimeStart = mode == 2;
        info.DataSelection = 0x33;
        getDeviceAttributes(info, realTimeStart);
        EXPECT_EQ(info.DataSelection, 0x03) << int(mode);
    }
}

TEST_F(Profile, PlacesTheSeriesInTheRecordBlock) {
    RecordSet set;
    // The offsets below mean something only once the series have been placed in the block.
    ASSERT_TRUE(set.placed());
    const RecordStoreT &rs = set.RecordStore;
    // TimeCodes is the start of the block; viewing it as bytes makes the differences below byte
    // offsets, whatever the element type of a series.
    const auto *b = reinterpret_cast<const unsigned char *>(rs.TimeCodes);
    auto at = [b](const void *p) { return static_cast<const unsigned char *>(p) - b; };
    EXPECT_EQ(at(rs.TimeCodes), 0);
    EXPECT_EQ(at(rs.Series1), 129600);
    // Series1 and Series2 take 259200 bytes each (388800 - 129600), twice the 129600 of Series3,
    // Series4 and Series5. Moving one boundary shifts every series after it.
    EXPECT_EQ(at(rs.Series2), 388800);
    EXPECT_EQ(at(rs.Series3), 648000);
    EXPECT_EQ(at(rs.Series4), 777600);
    EXPECT_EQ(at(rs.Series5), 907200);
    EXPECT_EQ(at(rs.Series6), 1036800);
    // The position just past the last value of Series6 must be the end of the buffer: 1036800 plus
    // kMaxRecordsHalf values, with nothing left over and nothing beyond.
    EXPECT_EQ(at(rs.Series6 + kMaxRecordsHalf), static_cast<long>(kSampleBufferBytes));
}

// Bits 0x10, 0x20, 0x40 and 0x80 of the selection stand for Feature-1 to Feature-4. The names are
// packed from slot 0 in bit order: 0x50 gives Feature-1 and Feature-3 in slots 0 and 1. The low
// channel bits add nothing, and the same high bits name no feature for DeviceType 0, 4 or 17.
TEST_F(Profile, FeatureNames) {
    struct {
        int type;
        int selection;
        std::vector<const char *> names;
    } cases[] = {
        {23, 0x50, {"Feature-1", "Feature-3"}},
        {23, 0xF0, {"Feature-1", "Feature-2", "Feature-3", "Feature-4"}},
        {2, 0x33, {"Feature-1", "Feature-2"}},
        {3, 0x80, {"Feature-4"}},
        {8, 0x27, {"Feature-2"}},
        {2, 0x03, {}},
        {4, 0xF7, {}},
        {17, 0x17, {}},
        {0, 0xF0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        info = LoggerInfo{};
        realTimeStart = false;
        info.DeviceType = static_cast<int8_t>(c.type);
        info.DataSelection = c.selection;
        getFeatureNames(info);
        // The count alone tells how many names are valid, because the unused slots are not empty:
        // they hold the text of Sensor-1.
        ASSERT_EQ(info.FeatureCount, c.names.size());
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(info.FeatureName[k], k < c.names.size() ? Txt(c.names[k]) : Txt("Sensor-1"));
    }
}

// ---- Data table headings by unit -------------------------------------------------------------

TEST(UnitHeadings, ColumnsAndVariantPerModel) {
    // DeviceType 0 and 39 lie outside the table and change no heading, although their fallback
    // profiles do have a Sensor-1 channel.
    struct {
        int type;
        const char *columns[3];  // keys of columns 4, 5, 6 (null: unchanged)
    } cases[] = {
        {1, {"Sensor-1", nullptr, nullptr}},      {2, {"Sensor-1", nullptr, nullptr}},
        {5, {nullptr, "Sensor-1", nullptr}},      {15, {nullptr, "Sensor-1", nullptr}},
        {7, {nullptr, nullptr, "Sensor-1"}},      {10, {nullptr, nullptr, "Sensor-1"}},
        {8, {"Sensor-1", nullptr, "Sensor-1"}},   {9, {"Sensor-1", "Sensor-1", nullptr}},
        {13, {"Sensor-1", "Sensor-1", nullptr}},  {31, {"Sensor-1", "Sensor-1", nullptr}},
        {28, {"Sensor-13", "Sensor-1", nullptr}}, {29, {"Sensor-13", "Sensor-1", nullptr}},
        {21, {"Sensor-1", nullptr, nullptr}},     {38, {"Sensor-1", nullptr, nullptr}},
        {6, {nullptr, nullptr, nullptr}},         {16, {nullptr, nullptr, nullptr}},
        {20, {nullptr, nullptr, nullptr}},        {0, {nullptr, nullptr, nullptr}},
        {39, {nullptr, nullptr, nullptr}},
    };
    struct {
        char unit;
        const char *suffix;
    } units[] = {{'F', "-I"}, {'I', "-I"}, {'M', "-M"}, {'C', "-M"},
                 {'X', ""},   {'c', ""},   {'\0', ""}};
    for (const auto &c : cases)
        for (const auto &u : units) {
            SCOPED_TRACE(testing::Message() << c.type << " '" << u.unit << "'");
            // Left uninitialised on purpose of the check: unitHeadings() must write all three
            // entries, with null for a column whose heading stays as it is.
            const char *headings[3];
            unitHeadings(c.type, u.unit, headings);
            for (int k = 0; k < 3; ++k)
                if (c.columns[k])
                    EXPECT_EQ(headings[k], Txt(std::string(c.columns[k]) + u.suffix));
                else
                    EXPECT_EQ(headings[k], nullptr);
        }
}

}  // namespace

namespace {

// The unit is one bit out of 0x0100 .. 0x2000, in rising order Feature-6 to Feature-11; the low
// byte with the channels does not matter. No bit, two bits (0x0307) or all six (0x7F07 & ~0x4000 =
// 0x3F07) give no qualifier, and neither does 0x4000, which lies above the range.
TEST(AirVelocityQualifier, OneCodeOfTheUnitField) {
    struct {
        int selection;
        const char *key;  // null: no qualifier
    } cases[] = {
        {0x0107, "Feature-6"},       {0x0207, "Feature-7"},  {0x0407, "Feature-8"},
        {0x0807, "Feature-9"},       {0x1007, "Feature-10"}, {0x2007, "Feature-11"},
        {0x0007, nullptr},           {0x0307, nullptr},      {0x4007, nullptr},
        {0x7F07 & ~0x4000, nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(airVelocityQualifier(c.selection), c.key ? Txt(c.key) : nullptr)
            << std::hex << c.selection;
}

}  // namespace
