// The simulated logger without its line: model table, values, reply texts, commands.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "LoggerState.h"
#include "ModelTable.h"
#include "SimClient.h"
#include "Values.h"

using namespace loggersim;
using loggersim::client::tokens;

namespace {

// Points are counted in values, so setRecords runs after the selection is in place: 12 records at
// selection 0x07 on type 17 make 36 points. The seed is left at its default.
LoggerState makeLogger(int deviceType, int selection, long records = 10) {
    LoggerSettings s;
    s.deviceType = deviceType;
    s.selection = selection;
    LoggerState l(s);
    l.setRecords(records);
    return l;
}

}  // namespace

// A text may be a model code, matched whole and without regard to case, or a plain number from 1
// to 38. 0 means no match, which is why "0", "39" and the partial code "KT10" all give it.
TEST(ModelTable, CodesAndNumbersGiveTheDeviceType) {
    EXPECT_EQ(deviceTypeFromText("KT101"), 1);
    EXPECT_EQ(deviceTypeFromText("KT114"), 14);
    EXPECT_EQ(deviceTypeFromText("KT114H"), 23);
    EXPECT_EQ(deviceTypeFromText("KT125GT"), 27);
    EXPECT_EQ(deviceTypeFromText("KT134pP"), 34);
    EXPECT_EQ(deviceTypeFromText("KT134VpP"), 35);
    EXPECT_EQ(deviceTypeFromText("KT134DH"), 38);
    EXPECT_EQ(deviceTypeFromText("kt134ppp"), 0);
    EXPECT_EQ(deviceTypeFromText("kt134pp"), 34);
    EXPECT_EQ(deviceTypeFromText("1"), 1);
    EXPECT_EQ(deviceTypeFromText("38"), 38);
    EXPECT_EQ(deviceTypeFromText("0"), 0);
    EXPECT_EQ(deviceTypeFromText("39"), 0);
    EXPECT_EQ(deviceTypeFromText(""), 0);
    EXPECT_EQ(deviceTypeFromText("KT10"), 0);
}

TEST(ModelTable, EveryModelHasItsChannelsAndOnlyThose) {
    std::set<std::string_view> codes;
    for (int dt = 1; dt <= kModelCount; ++dt) {
        const ModelRow &row = modelRow(dt);
        codes.insert(row.code);
        for (int ch = 1; ch <= 5; ++ch) {
            // Channel n sits in bit n-1 of the mask, so channel 3 is 0x04. Mask and channel table
            // state the same fact twice and must be changed together.
            const bool has = row.channelMask & (1 << (ch - 1));
            EXPECT_EQ(has, row.channels[ch - 1].quantity != Quantity::None)
                << row.code << " ch" << ch;
        }
        // Channels are contiguous from channel 1.
        EXPECT_EQ(std::popcount(static_cast<unsigned>(row.channelMask + 1)), 1) << row.code;
    }
    // The set drops duplicates, so a code used by two rows would leave fewer than 38 entries.
    EXPECT_EQ(codes.size(), 38u);
}

TEST(Values, AreDeterministicAndDependOnTheSeed) {
    EXPECT_EQ(rawValue(2, 1, 17, 7), rawValue(2, 1, 17, 7));
    int differ = 0;
    for (long i = 0; i < 50; ++i) differ += rawValue(2, 1, i, 7) != rawValue(2, 1, i, 8);
    // Two seeds may give the same value at some indexes, so only more than half of the 50 have to
    // differ.
    EXPECT_GT(differ, 25);
    EXPECT_EQ(rawValue(2, 3, 0, 7), 0);  // KT102 has no channel 3
}

TEST(Values, StayInTheQuantityRangeAndMoveSmoothly) {
    for (int dt = 1; dt <= kModelCount; ++dt) {
        for (int ch = 1; ch <= 5; ++ch) {
            const ChannelCell cell = modelRow(dt).channels[ch - 1];
            if (cell.quantity == Quantity::None) continue;
            const QuantityRange r = quantityRange(cell.quantity);
            // Range limits are in physical units and raw values are scaled by the divisor. The
            // extra half code leaves room for rounding to an integer.
            const double lo = r.low * cell.divisor - 0.5, hi = r.high * cell.divisor + 0.5;
            const double span = (r.high - r.low) * cell.divisor;
            int previous = rawValue(dt, ch, 0, 3);
            for (long i = 0; i < 3000; ++i) {
                const int v = rawValue(dt, ch, i, 3);
                ASSERT_GE(v, lo) << modelRow(dt).code << " ch" << ch << " i" << i;
                ASSERT_LE(v, hi) << modelRow(dt).code << " ch" << ch << " i" << i;
                // One step may cover at most a tenth of the range, plus one code for rounding: a
                // span of 150 codes allows a step of 16.
                ASSERT_LE(std::abs(v - previous), span * 0.1 + 1)
                    << modelRow(dt).code << " ch" << ch;
                previous = v;
            }
        }
    }
}

TEST(Values, TemperatureAndHumidityInTenths) {
    for (long i = 0; i < 1000; ++i) {
        const int t = rawValue(2, 1, i, 1), h = rawValue(2, 2, i, 1);
        // In tenths, 150 to 300 reads as 15.0 to 30.0, and the humidity limits as 30.0 to 80.0.
        ASSERT_TRUE(t >= 150 && t <= 300) << t;
        ASSERT_TRUE(h >= 300 && h <= 800) << h;
    }
}

// The sentinel is -49 times the divisor, but it stops growing at 100: a divisor of 1000 still
// gives -4900, not -49000.
TEST(Values, SentinelCodeFollowsTheScaling) {
    EXPECT_EQ(sentinelCode(1), -49);
    EXPECT_EQ(sentinelCode(10), -490);
    EXPECT_EQ(sentinelCode(100), -4900);
    EXPECT_EQ(sentinelCode(1000), -4900);
}

struct LayoutCase {
    int deviceType;
    int selection;
    int values;
};

class RecordLayout : public ::testing::TestWithParam<LayoutCase> {};

// The expected count is the number of selection bits that the model has channels for. Type 17 with
// 0x17 sets bits 0, 1, 2 and 4 but yields 3 values, and high bits as in 0xF3 or 0x407 add nothing.
// Selection 0 counts as 3, hence 2 values.
TEST_P(RecordLayout, CarriesOneValuePerSelectedChannel) {
    const LayoutCase c = GetParam();
    LoggerState l = makeLogger(c.deviceType, c.selection);
    EXPECT_EQ(l.valuesPerRecord(), c.values);
    const std::string line = l.recordLine(0);
    ASSERT_EQ(line.back(), '\r');
    auto t = tokens(line.substr(0, line.size() - 1));
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0], "d");
    EXPECT_EQ(static_cast<int>(t.size()) - 1, c.values) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Selections, RecordLayout,
    ::testing::Values(LayoutCase{14, 0xF3, 2}, LayoutCase{17, 0x17, 3}, LayoutCase{7, 0x1F, 5},
                      LayoutCase{10, 0x1F, 5}, LayoutCase{2, 0x03, 2}, LayoutCase{2, 0x00, 2},
                      LayoutCase{2, 0x01, 1}, LayoutCase{2, 0x33, 2}, LayoutCase{8, 0x37, 3},
                      LayoutCase{23, 0xB3, 2}, LayoutCase{21, 0x407, 3}, LayoutCase{18, 0x1F, 4},
                      LayoutCase{19, 0x15, 3}, LayoutCase{1, 0x01, 1}, LayoutCase{35, 0x10, 1}),
    [](const auto &row) {
        // GoogleTest wants unique parameter names made of letters, digits and underscores. Type
        // and selection together give that, for example KT102_sel33.
        char name[48];
        std::snprintf(name, sizeof name, "%s_sel%X",
                      std::string(modelRow(row.param.deviceType).code).c_str(),
                      row.param.selection);
        return std::string(name);
    });

TEST(RecordLayout, ChannelsInBitOrder) {
    LoggerState l = makeLogger(17, 0x05);  // channels 1 and 3
    auto t = tokens(l.recordLine(4));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(std::atoi(t[1].c_str()), rawValue(17, 1, 4, 1));
    // Channel 2 is not selected and leaves no gap, so channel 3 moves up to the second value. The
    // last argument, 1, matches the default seed.
    EXPECT_EQ(std::atoi(t[2].c_str()), rawValue(17, 3, 4, 1));
}

TEST(RecordLayout, SentinelEveryKthRecord) {
    LoggerSettings s;
    s.deviceType = 34;  // KT134pP: tenths everywhere
    s.selection = 0x0F;
    s.sentinelEvery = 3;
    LoggerState l(s);
    for (long i = 0; i < 9; ++i) {
        auto t = tokens(l.recordLine(i));
        ASSERT_EQ(t.size(), 5u);
        // Counting is from one, so with a period of 3 the records at index 2, 5 and 8 carry the
        // sentinel, and they carry it on every channel.
        const bool sentinel = (i + 1) % 3 == 0;
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(t[k] == "-490", sentinel) << i << " " << t[k];
    }
    s.deviceType = 17;  // hundredths on channel 3
    s.selection = 0x07;
    LoggerState l17(s);
    // The settings still hold the period of 3, so index 2 is again a sentinel record. Each channel
    // uses its own scaling, which gives two different sentinels in one line.
    auto t = tokens(l17.recordLine(2));
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[1], "-490");
    EXPECT_EQ(t[3], "-4900");
}

TEST(ReadingLine, ChannelOneThenEveryFurtherMaskBit) {
    for (int dt = 1; dt <= kModelCount; ++dt) {
        LoggerState l = makeLogger(dt, 0x01);  // the selection does not matter here
        auto t = tokens(l.readingLine(0));
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t[0], "v");
        const int mask = modelRow(dt).channelMask;
        // 0x1E masks out channel 1, which is already counted by the leading 1. A mask of 0x07
        // gives 1 + 2 = 3 values.
        EXPECT_EQ(static_cast<int>(t.size()) - 1,
                  1 + std::popcount(static_cast<unsigned>(mask & 0x1E)))
            << modelRow(dt).code;
    }
}

TEST(Replies, IdentifyAndStatus) {
    LoggerSettings s;
    s.deviceType = 1;
    s.identifier = "LAB-7";
    s.version = "V2.10";
    s.interval = 60;
    s.unit = 'C';
    s.selection = 0;
    // The status reply prints the start code as two 16-bit hex words, high word first: 225 is 00E1
    // and 10815 is 2A3F.
    s.startCode = 225 * 65536 + 10815;
    LoggerState l(s);
    l.setValues(1200);
    EXPECT_EQ(l.identifyReply(), "i LAB-7 KT101 V2.10\r");
    EXPECT_EQ(l.statusReply(), "m 1200 60 C 00E1 2A3F 0\r");
    // Selection 0 is laid out as 3: two values a record, even on a one-channel model.
    EXPECT_EQ(l.recordCount(), 600);
}

TEST(Replies, ValuesRoundDownToWholeRecords) {
    LoggerState l = makeLogger(17, 0x07);
    l.setValues(1000);
    // At three values a record, 1000 values hold 333 whole records, so the stored count drops to
    // 999.
    EXPECT_EQ(l.settings().points, 999);
    EXPECT_EQ(l.recordCount(), 333);
    l.setRecords(12);
    EXPECT_EQ(l.settings().points, 36);
}

TEST(Commands, UnknownAndEmptyLinesGetThePrompt) {
    LoggerState l = makeLogger(2, 3);
    // Commands are matched exactly: lower case, blanks and a run of letters such as "IM" are
    // answered with the bare prompt and cause no effect.
    for (std::string_view line : {"", "X", "i", "HELLO", "  ", "IM"}) {
        Response r = l.handleCommand(line);
        EXPECT_EQ(r.reply, ">\r") << line;
        EXPECT_EQ(r.effect, Effect::None) << line;
    }
}

TEST(Commands, DownloadAndStop) {
    LoggerState l = makeLogger(2, 3);
    // The handler returns no text for a download, not even the prompt; the effect alone tells the
    // caller what to do.
    Response d = l.handleCommand("D");
    EXPECT_TRUE(d.reply.empty());
    EXPECT_EQ(d.effect, Effect::Download);
    Response q = l.handleCommand("Q");
    EXPECT_EQ(q.reply, ">\r");
    EXPECT_EQ(q.effect, Effect::Stop);
}

// One logger runs through all the commands, so later checks build on earlier ones. The start code
// stays 0 in the status replies until an S command carries a time.
TEST(Commands, SettingsShowInLaterReplies) {
    LoggerState l = makeLogger(17, 0x07, 100);
    EXPECT_EQ(l.handleCommand("J NEW-ID 3").reply, ">\r");
    EXPECT_EQ(l.identifyReply(), "i NEW-ID KT117 V2.10\r");
    EXPECT_EQ(l.settings().sleepSelection, 3);

    // Identifiers are cut to 20 characters, here A to T, and the command still succeeds.
    EXPECT_EQ(l.handleCommand("J ABCDEFGHIJKLMNOPQRSTUVWXYZ 0").reply, ">\r");
    EXPECT_EQ(l.settings().identifier, "ABCDEFGHIJKLMNOPQRST");

    EXPECT_EQ(l.handleCommand("C 315576000").reply, ">\r");
    EXPECT_EQ(l.settings().clockCode, 315576000u);

    Response s = l.handleCommand("S 30 I 1 3 23");
    EXPECT_EQ(s.reply, ">\r");
    EXPECT_EQ(s.effect, Effect::Stop);
    // 3 kilo points, selection 0x17 = 23: three values a record.
    EXPECT_EQ(l.statusReply(), "m 3000 30 I 0000 0000 23\r");
    EXPECT_EQ(l.recordCount(), 1000);
    // One kilo point is 1000 values, rounded down to 999 because selection 23 stores three values
    // a record.
    l.handleCommand("S 30 I 1 1 23");
    EXPECT_EQ(l.statusReply(), "m 999 30 I 0000 0000 23\r");

    // The third field of S is the start mode when small. Mode 2 asks for streaming, where mode 1
    // above gave Stop.
    Response st = l.handleCommand("S 1 M 2 3 7");
    EXPECT_EQ(st.effect, Effect::Stream);
    EXPECT_EQ(l.settings().startMode, 2);

    // A large third field is taken as a time code instead: it goes into startCode, and startMode
    // becomes 21.
    l.handleCommand("S 60 M 315576000 1 3");
    EXPECT_EQ(l.settings().startCode, 315576000u);
    EXPECT_EQ(l.settings().startMode, 21);

    EXPECT_EQ(l.handleCommand("A 1 500 150 750 155").reply, ">\r");
    EXPECT_EQ(l.settings().alarms[0], 1);
    EXPECT_EQ(l.settings().alarms[4], 155);
}

TEST(TimeCode, FromText) {
    // Starting from 1 shows that the call really writes the 0 expected for the epoch.
    std::uint32_t c = 1;
    ASSERT_TRUE(timeCodeFromText("2010-01-01 00:00:00", c));
    EXPECT_EQ(c, 0u);
    ASSERT_TRUE(timeCodeFromText("2010-01-01 23:59:59", c));
    EXPECT_EQ(c, 86399u);
    ASSERT_TRUE(timeCodeFromText("2010-03-01 00:00:00", c));
    // Codes count seconds from 2010-01-01 00:00:00. January and February 2010 have 59 days, and 59
    // * 86400 = 5097600.
    EXPECT_EQ(c, 5097600u);
    ASSERT_TRUE(timeCodeFromText("2020-01-01T12:00:00", c));
    EXPECT_EQ(c, 315576000u);
    ASSERT_TRUE(timeCodeFromText("2100-12-31 23:59:59", c));
    // This exceeds the signed 32-bit maximum of 2147483647, so time codes must stay unsigned.
    EXPECT_EQ(c, 2871676799u);
    // Refused are times before the epoch, dates not in the calendar, a missing time, hour 24 and
    // trailing characters.
    EXPECT_FALSE(timeCodeFromText("2009-12-31 23:59:59", c));
    EXPECT_FALSE(timeCodeFromText("2023-02-29 00:00:00", c));
    EXPECT_TRUE(timeCodeFromText("2024-02-29 00:00:00", c));
    EXPECT_FALSE(timeCodeFromText("2024-01-01", c));
    EXPECT_FALSE(timeCodeFromText("2024-01-01 24:00:00", c));
    EXPECT_FALSE(timeCodeFromText("2024-01-01 12:00:00x", c));
}

TEST(Log, EscapesControlBytes) {
    EXPECT_EQ(escapeForLog("S 60 M 1 3 3"), "S 60 M 1 3 3");
    // Control bytes become \x and two hex digits, and a backslash is doubled so that it can't be
    // mistaken for the start of an escape. The length 6 counts the bytes after the compiler has
    // resolved the literal's own escapes.
    EXPECT_EQ(escapeForLog(std::string_view("a\tb\\c\x01", 6)), "a\\x09b\\\\c\\x01");
}
