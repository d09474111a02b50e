// The logger's line protocol: command texts, the tokenizer and its readers, and every reply the
// parser understands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "ScriptedUser.h"
#include "TestEnv.h"

#include "core/Vrx.h"
#include "link/Command.h"
#include "link/Link.h"
#include "link/ReplyParser.h"
#include "link/Trace.h"
#include "locale/Local.h"
#include "platform/Ui.h"
#include "time/Clock.h"

namespace {

// What went to the wire.
std::vector<std::string> sent;
int recordSent(const char *command) {
    sent.emplace_back(command);
    return static_cast<int>(std::strlen(command));
}

// Each handler call, with the fields it finds stored at that moment.
struct Call {
    std::string handler;
    AppStateRecord state;
};
std::vector<Call> calls;
void onIdentified() { calls.push_back({"updateId", AppState}); }
void onDeviceNamed() { calls.push_back({"updateDeviceName", AppState}); }
void onStatus() { calls.push_back({"updateSchedule", AppState}); }
void onRecord() { calls.push_back({"updatePoint", AppState}); }
void onReading() { calls.push_back({"updateRealTimePoint", AppState}); }

class ProtocolTest : public vrxtest::LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        user_.setStrict(false);
        sent.clear();
        calls.clear();
        setCommandSink(recordSent);
        ReplyHandlers h;
        h.identified = onIdentified;
        h.deviceNamed = onDeviceNamed;
        h.statusArrived = onStatus;
        h.recordArrived = onRecord;
        h.readingArrived = onReading;
        setReplyHandlers(h);
    }

    // Puts a line into the receive buffer (cut to 127 characters, as the transport delivers).
    static void setLine(const std::string &line) {
        std::memset(AppState.ReceiveLine, 0, sizeof AppState.ReceiveLine);
        std::memcpy(AppState.ReceiveLine, line.data(),
                    std::min(line.size(), sizeof AppState.ReceiveLine - 1));
    }
    static void parse(const std::string &line) { eiPaser(line); }
    static std::vector<std::string> handlerNames() {
        std::vector<std::string> names;
        names.reserve(calls.size());
        for (const auto &c : calls) names.push_back(c.handler);
        return names;
    }
    // Every pop-up so far as "title|text".
    std::vector<std::string> popups() const {
        std::vector<std::string> out;
        for (const auto &p : user_.popups) out.push_back(p.title + "|" + p.text);
        return out;
    }

    vrxtest::ScriptedUser user_;  // answers every question with no, cancel or no file
};

using Strings = std::vector<std::string>;

// ---- Commands ---------------------------------------------------------------------------------

TEST_F(ProtocolTest, EachLetterSendsItsCommandText) {
    AppState.SetupInterval = 60;
    AppState.RequestedUnit = 'I';
    AppState.SetupStart = 1;
    AppState.SetupPoints = 2500;
    AppState.SetupSelection = 0xF3;
    AppState.AlarmEnable = 5;
    AppState.AlarmLimit1 = 250;
    AppState.AlarmLimit2 = -100;
    AppState.AlarmLimit3 = 800;
    AppState.AlarmLimit4 = 0;
    std::snprintf(AppState.NewIdentifier, sizeof AppState.NewIdentifier, "LAB-7");
    AppState.SleepSelection = 1;
    GeneralSettings.DateOrder = DateOrderMonthFirst;
    std::snprintf(AppState.ClockDateText, sizeof AppState.ClockDateText, "03-07-2024");
    std::snprintf(AppState.ClockTimeText, sizeof AppState.ClockTimeText, "12:00:00");
    uint32_t code = 0;
    ASSERT_EQ(rtc2CRtcWCheck("03-07-2024", "12:00:00", code), ClockOk);

    const struct {
        char letter;
        std::string text;
    } cases[] = {
        {'I', "I\r"},
        {'M', "M\r"},
        {'D', "D\r"},
        {'Q', "Q\r"},
        {'J', "J LAB-7 1\r"},
        {'C', "C " + std::to_string(code) + "\r"},
        {'S', "S 60 I 1 3 243\r"},
        {'A', "A 5 250 -100 800 0\r"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.letter);
        sent.clear();
        sendCommand(c.letter);
        EXPECT_EQ(sent, Strings{c.text});
    }
    EXPECT_EQ(AppState.WorkTimeCode, code);
    EXPECT_EQ(AppState.SetupKiloPoints, 3);
    EXPECT_TRUE(popups().empty());

    sent.clear();
    for (char other : {'X', 'i', '\0', 'q'}) sendCommand(other);
    EXPECT_TRUE(sent.empty());
}

TEST_F(ProtocolTest, IdentifierCommandKeepsItsFieldBounds) {
    // A full buffer without terminator still sends at most 20 characters.
    std::memset(AppState.NewIdentifier, 'Z', sizeof AppState.NewIdentifier);
    AppState.SleepSelection = 255;
    sendCommand('J');
    EXPECT_EQ(sent, Strings{"J " + std::string(20, 'Z') + " 255\r"});
}

TEST_F(ProtocolTest, SetupAnnouncesThousandsOfPointsRoundedUp) {
    const struct {
        int32_t points, start, kilo;
    } cases[] = {
        {2500, 1, 3}, {3000, 1, 3},           {1, 1, 1},      {0, 1, 0},      {1000, 0, 1},
        {1001, 0, 2}, {32000, 2, 33},         {32000, 1, 32}, {32000, 0, 32}, {0, 2, 1},
        {2500, 2, 4}, {32000, 446860800, 32},  // a scheduled start time
    };
    AppState.SetupInterval = 2;
    AppState.RequestedUnit = 'M';
    AppState.SetupSelection = 3;
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.points << " points, start " << c.start);
        EXPECT_EQ(setupKiloPoints(c.points, c.start), c.kilo);
        AppState.SetupPoints = c.points;
        AppState.SetupStart = c.start;
        sent.clear();
        sendCommand('S');
        EXPECT_EQ(sent, Strings{"S 2 M " + std::to_string(c.start) + " " + std::to_string(c.kilo) +
                                " 3\r"});
        EXPECT_EQ(AppState.SetupKiloPoints, c.kilo);
    }
}

TEST_F(ProtocolTest, InvalidClockIsRefusedWithAPopupAndNothingSent) {
    const struct {
        int order;
        const char *date, *time;
    } cases[] = {
        {DateOrderMonthFirst, "02-30-2020", "10:00:00"},  // February 2020 has 29 days
        {DateOrderMonthFirst, "12-31-2024", "24:00:00"},
        {DateOrderDayFirst, "31-02-2024", "10:00:00"},
        {DateOrderYearFirst, "2024-13-01", "10:00:00"},
        {DateOrderMonthFirst, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date);
        GeneralSettings.DateOrder = c.order;
        std::snprintf(AppState.ClockDateText, sizeof AppState.ClockDateText, "%s", c.date);
        std::snprintf(AppState.ClockTimeText, sizeof AppState.ClockTimeText, "%s", c.time);
        AppState.WorkTimeCode = 77;
        user_.clear();
        sendCommand('C');
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(popups(), Strings{std::string(Txt("MSG16")) + "|" + std::string(Txt("WARN9"))});
        EXPECT_EQ(AppState.WorkTimeCode, 77u);
    }
}

// ---- Tokenizer --------------------------------------------------------------------------------

// Every token request until the line has ended and one more: "<none>" for no token.
Strings tokensOf(const std::string &line) {
    ReplyTokens tokens(line);
    Strings out;
    for (int guard = 0; guard < 200; ++guard) {
        const bool ended = tokens.tokensEnded();
        const std::string_view t = tokens.nextToken();
        out.push_back(!t.empty() ? std::string(t) : "<none>");
        if (ended) break;
    }
    return out;
}

TEST_F(ProtocolTest, TokensFollowTheDelimiterAndLengthRules) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";  // 30 characters
    const std::string t23 = alphabet.substr(0, 23);
    const struct {
        std::string line;
        Strings tokens;
    } cases[] = {
        {"m 1200", {"m", "1200", "<none>"}},
        {"", {"<none>", "<none>"}},
        // A delimiter where a token should start is an empty token.
        {"a  b", {"a", "<none>", "b", "<none>"}},
        {" a", {"<none>", "a", "<none>"}},
        {"a ", {"a", "<none>", "<none>"}},
        {"\tx\r\ny", {"<none>", "x", "<none>", "y", "<none>"}},
        // 30 characters: 23, the 24th lost, then 6.
        {alphabet, {t23, "YZabcd", "<none>"}},
        {alphabet + " z", {t23, "YZabcd", "z", "<none>"}},
        {t23, {t23, "<none>"}},
        {t23 + " z", {t23, "z", "<none>"}},
        {t23 + "X", {t23, "<none>", "<none>"}},
        // Nothing after the line's NUL is ever read.
        {std::string("ab\0cd", 5), {"ab", "<none>"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("line \"" + c.line + "\"");
        EXPECT_EQ(tokensOf(c.line), c.tokens);
    }
}

TEST_F(ProtocolTest, TokensNeverRunPastTheLongestLine) {
    // 128 characters and no terminator: the line is taken as its first 127.
    const Strings tokens = tokensOf(std::string(128, 'q'));
    // 5 × (23 + 1 lost) + 7 = 127.
    const Strings expected = {std::string(23, 'q'),
                              std::string(23, 'q'),
                              std::string(23, 'q'),
                              std::string(23, 'q'),
                              std::string(23, 'q'),
                              std::string(7, 'q'),
                              "<none>"};
    EXPECT_EQ(tokens, expected);
}

TEST_F(ProtocolTest, ReadersConvertTheirToken) {
    const struct {
        const char *token;
        int32_t number, hex;
        char character;
    } cases[] = {
        {"1200", 1200, 0x1200, '1'},
        {"123456", 99999, 0x1234, '1'},
        {"-123456", -99999, 0x0123, '-'},
        {"99999", 99999, 0x9999, '9'},
        {"-99999", -99999, 0x0999, '-'},
        {"99999999999999999999999", 99999, 0x9999, '9'},
        {"12a", 12, 0x12A, '1'},
        {"+42", 42, 0x0042, '+'},
        {"-0", 0, 0, '-'},
        {"-", 0, 0, '-'},
        {"abc", 0, 0xABC, 'a'},
        {"00E1", 0, 0xE1, '0'},
        {"2A3F", 2, 0x2A3F, '2'},
        {"E1", 0, 0xE1, 'E'},
        {"ffff", 0, 0xFFFF, 'f'},
        {"0G1Z", 0, 0x0010, '0'},  // non-hex characters count as 0
        {"C", 0, 0xC, 'C'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(ReplyTokens(c.token).isNumber(), c.number);
        EXPECT_EQ(ReplyTokens(c.token).isHexNumber(), c.hex);
        EXPECT_EQ(ReplyTokens(c.token).isCharacter(), c.character);
    }

    // No token: 0, 0, NUL and an empty text.
    EXPECT_EQ(ReplyTokens(" ").isNumber(), 0);
    char text[8] = "old";
    copyToken(text, ReplyTokens(" ").isString());
    EXPECT_STREQ(text, "");
    EXPECT_EQ(ReplyTokens(" ").isCharacter(), '\0');
    EXPECT_EQ(ReplyTokens(" ").isHexNumber(), 0);

    // A text is cut to its capacity.
    char small[5];
    copyToken(small, ReplyTokens("ABCDEFGHIJ").isString());
    EXPECT_STREQ(small, "ABCD");
}

TEST_F(ProtocolTest, KeywordsMatchExactly) {
    const struct {
        const char *token;
        int code;
    } cases[] = {
        {">", '>'}, {"i", 'i'}, {"m", 'm'}, {"d", 'd'}, {"'", 'd'}, {"v", 'v'}, {"D", 0},
        {"I", 0},   {"dd", 0},  {"'d", 0},  {"v1", 0},  {">>", 0},  {"x", 0},   {"", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(static_cast<int>(ReplyTokens(c.token).isCommand()), c.code);
    }
    EXPECT_TRUE(lookupCommand("m", "m"));
    EXPECT_FALSE(lookupCommand("m", "M"));
    EXPECT_FALSE(lookupCommand({}, "m"));  // no token
}

TEST_F(ProtocolTest, HexDigits) {
    for (int i = 0; i < 256; ++i) {
        const char c = static_cast<char>(i);
        int expected = 0;
        if (c >= '1' && c <= '9') expected = c - '0';
        if (c >= 'A' && c <= 'F') expected = c - 'A' + 10;
        if (c >= 'a' && c <= 'f') expected = c - 'a' + 10;
        EXPECT_EQ(hex2Dec(c), expected) << i;
        EXPECT_EQ(CheckHexNumber(c), c == '0' || expected != 0) << i;
    }
}

TEST_F(ProtocolTest, DelimitersAndTheEndOfLine) {
    ReplyTokens tokens("");
    for (char c : {' ', '\t', '\n', '\r'}) {
        EXPECT_TRUE(tokens.delimits(c));
        EXPECT_FALSE(tokens.tokensEnded());
    }
    for (char c : {'a', ',', ';', '\x7f', '\x01'}) EXPECT_FALSE(tokens.delimits(c));
    EXPECT_FALSE(tokens.tokensEnded());
    EXPECT_TRUE(tokens.delimits('\0'));
    EXPECT_TRUE(tokens.tokensEnded());
}

// ---- Replies ----------------------------------------------------------------------------------

TEST_F(ProtocolTest, StatusReplyIsStoredBeforeTheScheduleIsShown) {
    parse("m 1200 60 C 00E1 2A3F 0");
    ASSERT_EQ(handlerNames(), Strings{"updateSchedule"});
    const AppStateRecord &s = calls[0].state;
    EXPECT_EQ(s.LoggedPoints, 1200);
    EXPECT_EQ(s.SampleInterval, 60);
    EXPECT_EQ(s.LoggerUnit, 'C');
    EXPECT_EQ(s.StartTimeCode, 225u * 65536u + 10815u);
    EXPECT_EQ(s.StartTimeCode, 14756415u);
    EXPECT_EQ(s.DataSelection, 3);  // 0 means 3
    EXPECT_EQ(AppState.LastKeyword, 'm');

    parse("m 32000 1 I FFFF FFFF 243");
    EXPECT_EQ(AppState.StartTimeCode, 0xFFFFFFFFu);
    EXPECT_EQ(AppState.DataSelection, 243);
    EXPECT_EQ(AppState.LoggerUnit, 'I');

    // Missing trailing fields read as 0 (selection 3) and NUL; the schedule is still shown.
    calls.clear();
    parse("m 5");
    ASSERT_EQ(handlerNames(), Strings{"updateSchedule"});
    EXPECT_EQ(AppState.LoggedPoints, 5);
    EXPECT_EQ(AppState.SampleInterval, 0);
    EXPECT_EQ(AppState.LoggerUnit, '\0');
    EXPECT_EQ(AppState.StartTimeCode, 0u);
    EXPECT_EQ(AppState.DataSelection, 3);
}

TEST_F(ProtocolTest, IdentifyReplyIsStoredThenIdentifierAndModelUpdated) {
    parse("i LAB-7 KT101 V2.10");
    ASSERT_EQ(handlerNames(), (Strings{"updateId", "updateDeviceName"}));
    EXPECT_STREQ(calls[0].state.LoggerIdentifier, "LAB-7");
    EXPECT_STREQ(calls[0].state.ModelCode, "KT101");
    EXPECT_STREQ(calls[0].state.VersionText, "V2.10");

    // Texts are cut to their capacities: identifier 23, model code 22, version 8.
    calls.clear();
    parse("i ABCDEFGHIJKLMNOPQRSTUVW MODEL-ABCDEFGHIJKLMNOPQ V2.10.12345");
    EXPECT_STREQ(AppState.LoggerIdentifier, "ABCDEFGHIJKLMNOPQRSTUVW");
    EXPECT_STREQ(AppState.ModelCode, "MODEL-ABCDEFGHIJKLMNOP");
    EXPECT_STREQ(AppState.VersionText, "V2.10.12");

    // Missing fields read as empty texts.
    calls.clear();
    parse("i LAB");
    EXPECT_EQ(handlerNames(), (Strings{"updateId", "updateDeviceName"}));
    EXPECT_STREQ(AppState.LoggerIdentifier, "LAB");
    EXPECT_STREQ(AppState.ModelCode, "");
    EXPECT_STREQ(AppState.VersionText, "");
}

TEST_F(ProtocolTest, RecordValuesGoToTheSlotsOfTheSelectedChannels) {
    constexpr int32_t K = 7777;  // untouched slot
    const struct {
        int32_t selection, mask;
        const char *line;
        int32_t raw[5];
    } cases[] = {
        {3, 3, "d 251 650", {251, 650, K, K, K}},
        {3, 3, "' 251 650", {251, 650, K, K, K}},
        {3, 3, "d 251", {251, 0, K, K, K}},  // a missing value reads as 0
        {1, 3, "d 251 650", {251, K, K, K, K}},
        {0x0D, 0x0F, "d 1 2 3", {1, K, 2, 3, K}},
        {0x1F, 0x1F, "d 1 2 3 4 5", {1, 2, 3, 4, 5}},
        // Bit 0x10 only reads a fifth channel the model has.
        {0x1F, 0x0F, "d 1 2 3 4 5", {1, 2, 3, 4, K}},
        {0xF3, 0x03, "d 251 650 9", {251, 650, K, K, K}},
        {0x12, 0x13, "d 8 9", {K, 8, K, K, 9}},
        {3, 3, "d -123456 123456", {-99999, 99999, K, K, K}},
        {3, 3, "d 12a 3x4", {12, 3, K, K, K}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        AppState.DataSelection = c.selection;
        AppState.ChannelMask = c.mask;
        for (int32_t &v : AppState.RawChannelValues) v = K;
        calls.clear();
        parse(c.line);
        ASSERT_EQ(handlerNames(), Strings{"updatePoint"});
        for (int i = 0; i < 5; ++i) EXPECT_EQ(calls[0].state.RawChannelValues[i], c.raw[i]) << i;
    }
    EXPECT_TRUE(sent.empty());
}

TEST_F(ProtocolTest, ReadingsAreReadByTheChannelMaskWhileMonitoring) {
    constexpr int32_t K = 7777;
    AppState.LinkFlags = RealTimeActive;
    const struct {
        int32_t mask;
        const char *line;
        int32_t raw[5];
    } cases[] = {
        {0x03, "v 251 650", {251, 650, K, K, K}},
        {0x1D, "v 10 20 30 40", {10, K, 20, 30, 40}},
        {0x01, "v 10 20", {10, K, K, K, K}},
        {0x00, "v 10", {10, K, K, K, K}},  // value 1 is always there
        {0x1F, "v 1 2", {1, 2, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        AppState.ChannelMask = c.mask;
        AppState.DataSelection = 0;
        for (int32_t &v : AppState.RawChannelValues) v = K;
        calls.clear();
        parse(c.line);
        ASSERT_EQ(handlerNames(), Strings{"updateRealTimePoint"});
        for (int i = 0; i < 5; ++i) EXPECT_EQ(calls[0].state.RawChannelValues[i], c.raw[i]) << i;
    }
    EXPECT_TRUE(sent.empty());
}

TEST_F(ProtocolTest, UnexpectedReadingIsAnsweredWithStopAtOnce) {
    AppState.LinkFlags = Identified | StatusKnown | DownloadUnsaved;
    AppState.ChannelMask = 3;
    for (int32_t &v : AppState.RawChannelValues) v = 5;
    parse("v 251 650");
    EXPECT_EQ(sent, Strings{"Q\r"});
    EXPECT_TRUE(calls.empty());
    for (int32_t v : AppState.RawChannelValues) EXPECT_EQ(v, 5);
}

TEST_F(ProtocolTest, LastKeywordIsTheLastTokenClassified) {
    AppState.ChannelMask = 3;
    AppState.DataSelection = 3;
    const struct {
        const char *line;
        int keyword;
    } cases[] = {
        {"d 1 2", 'd'},     {"i a b c", 'i'},
        {"v", 'v'},         {"d 1 2 3", 0},  // the surplus value is classified last
        {"d 1 2 ", 0},                       // so is the empty token before the end
        {"i a b c >", '>'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        parse(c.line);
        EXPECT_EQ(AppState.LastKeyword, c.keyword);
    }
}

TEST_F(ProtocolTest, SeveralKeywordGroupsOnOneLine) {
    AppState.ChannelMask = 3;
    parse("m 2 60 M 0 0 3 d 1 2 ' 3 4");
    ASSERT_EQ(handlerNames(), (Strings{"updateSchedule", "updatePoint", "updatePoint"}));
    EXPECT_EQ(calls[1].state.RawChannelValues[0], 1);
    EXPECT_EQ(calls[1].state.RawChannelValues[1], 2);
    EXPECT_EQ(calls[2].state.RawChannelValues[0], 3);
    EXPECT_EQ(calls[2].state.RawChannelValues[1], 4);
    EXPECT_EQ(AppState.LastKeyword, 'd');

    // Tokens before the first keyword and between groups are skipped; the prompt does nothing.
    calls.clear();
    parse("junk 12 > i LAB-7 KT101 V2.10 > m 1 1 M 0 1 1");
    EXPECT_EQ(handlerNames(), (Strings{"updateId", "updateDeviceName", "updateSchedule"}));
    EXPECT_STREQ(AppState.LoggerIdentifier, "LAB-7");
    EXPECT_EQ(AppState.DataSelection, 1);
}

TEST_F(ProtocolTest, StatusDecidesTheRecordsLaterOnItsLine) {
    // The record is read with the selection the status reply has just stored, not the one
    // the line started with.
    constexpr int32_t K = 7777;
    AppState.ChannelMask = 3;
    AppState.DataSelection = 3;
    for (int32_t &v : AppState.RawChannelValues) v = K;
    parse("m 2 60 M 0 0 1 d 5 6");
    ASSERT_EQ(handlerNames(), (Strings{"updateSchedule", "updatePoint"}));
    EXPECT_EQ(calls[1].state.RawChannelValues[0], 5);
    EXPECT_EQ(calls[1].state.RawChannelValues[1], K);
    EXPECT_EQ(AppState.LastKeyword, 0);  // the 6 was skipped
}

TEST_F(ProtocolTest, LineWithoutKeywordChangesNothing) {
    AppState.DataSelection = 3;
    AppState.LoggedPoints = 9;
    for (const char *line : {"hello world 12", ">", "", "   ", "D 1 2", "\x01\x02\xff"}) {
        SCOPED_TRACE(line);
        parse(line);
        EXPECT_TRUE(calls.empty());
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(AppState.LoggedPoints, 9);
        EXPECT_EQ(AppState.LastKeyword, std::string(line) == ">" ? '>' : 0);
    }
}

// ---- Session transcript -----------------------------------------------------------------------

int refuseSend(const char *) { return -1; }

TEST_F(ProtocolTest, TranscriptRecordsEveryLineSentAndReceivedWhenAsked) {
    namespace fs = std::filesystem;
    const fs::path file =
        fs::temp_directory_path() / ("vrx-transcript-" + std::to_string(::getpid()) + ".log");
    fs::remove(file);
    ::setenv("VRX_TRACE", file.c_str(), 1);
    traceRestart();
    ASSERT_TRUE(traceActive());

    sendCommand('I');
    setCommandSink(refuseSend);  // the line is down: the command is dropped
    sendCommand('M');
    setCommandSink(recordSent);
    setLine("i LAB\t7 \x01\\");
    analysisComPortData();
    AppState.LinkFlags = 0;
    setLine("v 1 2");
    analysisComPortData();  // answered with Q at once

    ::unsetenv("VRX_TRACE");
    traceRestart();
    EXPECT_FALSE(traceActive());
    sendCommand('D');  // not recorded any more

    std::ifstream in(file);
    Strings lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    fs::remove(file);
    const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )";
    const std::string expected[] = {
        R"(sent I\\r)",  R"(drop M\\r)", R"(recv i LAB\\t7 \\x01\\\\)",
        R"(recv v 1 2)", R"(sent Q\\r)",
    };
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(stamp + expected[i]))) << lines[i];

    // A transcript that cannot be opened leaves the program running without one.
    ::setenv("VRX_TRACE", "/nonexistent-dir/x/trace.log", 1);
    traceRestart();
    EXPECT_FALSE(traceActive());
    ::unsetenv("VRX_TRACE");
    traceRestart();
}

}  // namespace
