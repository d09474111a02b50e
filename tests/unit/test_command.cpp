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

#include "DomainTest.h"
#include "FakeLine.h"

#include "devices/LoggerProgram.h"
#include "link/LoggerLink.h"
#include "link/ReplyParser.h"
#include "link/Trace.h"
#include "locale/Local.h"
#include "platform/Ui.h"
#include "time/Clock.h"

namespace {

// Each call of the link, with what the link holds at that moment.
struct Call {
    // The short name that Observer gives the callback, such as "status" or "record".
    std::string handler;
    LoggerInfo info;
    // One slot for each of the five channels the link can hold.
    int32_t raw[5] = {};
};

// Notes the link's callbacks in order of arrival, each with a snapshot of the link. Tests use it
// to check both which callbacks came and what had been stored by then.
class Observer : public LinkListener {
public:
    void identified(LoggerLink &l) override { note("identified", l); }
    void statusKnown(LoggerLink &l) override { note("status", l); }
    void recordStored(LoggerLink &l) override { note("record", l); }
    void readingArrived(LoggerLink &l) override { note("reading", l); }
    // Messages are dropped, so they never show up among the names a test compares.
    void message(LoggerLink &, const char *) override {}

    std::vector<Call> calls;

private:
    // The state is copied while the callback runs. Reading the link after the parse would show
    // only the last of several replies on a line, and could not tell whether a value was stored
    // before or after the listener was called.
    void note(const char *what, const LoggerLink &l) {
        Call c{what, l.info(), {}};
        for (int i = 0; i < 5; ++i) c.raw[i] = l.RawChannelValues[i];
        calls.push_back(c);
    }
};

// One logger's link over a fake line, its replies observed: no port, no window, no event loop.
class ProtocolTest : public vrxtest::DomainTest {
protected:
    // The base class is set up first; then the link gets the fake line, without which no test
    // could see what was sent.
    void SetUp() override {
        DomainTest::SetUp();
        link.setTransport(&wire);
    }

    // Feeds a line straight to the parser. The transcript test goes through analysisComPortData
    // instead, since that entry also records what is received.
    void parse(const std::string &text) { link.eiPaser(text); }
    // A download asked for and its command sent: from now on "d" lines are records.
    void downloadCommandSent() {
        // A queued download waits until the status is known, so without this flag the tick below
        // would send nothing.
        link.LinkFlags |= StatusKnown;
        link.info().LoggedPoints = 32400;
        link.startDownload();
        // startDownload only queues the command; this tick puts it on the line.
        link.linkEventHandler(LinkEventPending);
        // A failed ASSERT in a helper leaves the helper, not the test that called it, which would
        // then run on with the clearing below undone.
        ASSERT_EQ(sent(), std::vector<std::string>{"D\r"});
        // What the preparation itself caused is cleared, so a test sees its own commands,
        // callbacks and pop-ups alone.
        sent().clear();
        calls().clear();
        recorded().lines.clear();
    }
    std::vector<std::string> handlerNames() const {
        std::vector<std::string> names;
        for (const auto &c : observer.calls) names.push_back(c.handler);
        return names;
    }
    // Returned by reference, as is sent(), so a test can clear the list between its cases.
    std::vector<Call> &calls() { return observer.calls; }
    std::vector<std::string> &sent() { return wire.sent; }
    // Every pop-up so far as "title|text".
    std::vector<std::string> popups() {
        std::vector<std::string> out;
        for (const std::string &l : recorded().lines)
            if (l.rfind("popup: ", 0) == 0) {
                // Drops the seven characters of "popup: ". The separator " | " is then shortened,
                // so "popup: A | B" becomes "A|B".
                std::string text = l.substr(7);
                const std::size_t bar = text.find(" | ");
                if (bar != std::string::npos) text.replace(bar, 3, "|");
                out.push_back(text);
            }
        return out;
    }

    // Members are destroyed in reverse order of declaration. The link uses the observer, the
    // record set and the line, so it has to stay last in the class.
    Observer observer;
    RecordSet set;
    // The line outlives the link that reads it.
    vrxtest::FakeLine wire;
    LoggerLink link{set, &observer};
};

using Strings = std::vector<std::string>;

// ---- Commands ---------------------------------------------------------------------------------

TEST_F(ProtocolTest, EachCommandSendsItsText) {
    // Values are chosen so that the texts show their conversion: 2500 points go out as 3
    // thousands, and the selection 0xF3 goes out in decimal as 243.
    SetupCommand setup;
    setup.interval = 60;
    setup.unit = 'I';
    setup.start = 1;
    setup.points = 2500;
    setup.selection = 0xF3;
    AlarmCommand alarm;
    alarm.enable = 5;
    alarm.limits = {250, -100, 800, 0};
    IdentifierCommand identifier;
    copyCommandText(identifier.identifier, "LAB-7");
    identifier.sleep = 1;
    GeneralSettings.DateOrder = DateOrderMonthFirst;
    const ClockCommand clock = acceptClock("03-07-2024", "12:00:00");
    uint32_t code = 0;
    // The expected clock text is built from the same conversion, so this test checks the command's
    // form; the codes themselves are pinned in the clock tests.
    ASSERT_EQ(rtc2CRtcWCheck("03-07-2024", "12:00:00", code), ClockOk);

    // PendingCommand can hold any of the command types, so one table covers them and one
    // sendCommand call sends them.
    const struct {
        PendingCommand command;
        std::string text;
    } cases[] = {
        {DownloadCommand{}, "D\r"},  {StopCommand{}, "Q\r"},
        {identifier, "J LAB-7 1\r"}, {clock, "C " + std::to_string(code) + "\r"},
        {setup, "S 60 I 1 3 243\r"}, {alarm, "A 5 250 -100 800 0\r"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        sent().clear();
        link.sendCommand(c.command);
        EXPECT_EQ(sent(), Strings{c.text});
    }
    // The thousands announced by the setup are kept in the link, and the alarm command sent after
    // it leaves them alone.
    EXPECT_EQ(link.SetupKiloPoints, 3);
    EXPECT_TRUE(popups().empty());

    // These four letters need no fields and can be sent as a bare character.
    for (char letter : {'I', 'M', 'D', 'Q'}) {
        sent().clear();
        link.sendCommand(letter);
        EXPECT_EQ(sent(), Strings{std::string(1, letter) + "\r"});
    }
    sent().clear();
    // J and S exist as commands but carry fields, so their letters alone send nothing. Lower case
    // is not accepted either.
    for (char other : {'X', 'i', '\0', 'q', 'J', 'S'}) link.sendCommand(other);
    EXPECT_TRUE(sent().empty());
}

TEST_F(ProtocolTest, IdentifierCommandKeepsItsFieldBounds) {
    // A full buffer without terminator still sends at most 20 characters.
    IdentifierCommand identifier;
    // This overwrites the terminator too, so the sender has to stop by count and not by looking
    // for a NUL.
    std::memset(identifier.identifier, 'Z', sizeof identifier.identifier);
    identifier.sleep = 255;
    link.sendCommand(identifier);
    EXPECT_EQ(sent(), Strings{"J " + std::string(20, 'Z') + " 255\r"});
}

TEST_F(ProtocolTest, SetupAnnouncesThousandsOfPointsRoundedUp) {
    // Points are divided by 1000 and rounded up, and a start of 2 adds one more: 2500 gives 3,
    // with start 2 it gives 4, and 0 points with start 2 give 1. Other start values, a scheduled
    // time among them, add nothing.
    const struct {
        int32_t points, start, kilo;
    } cases[] = {
        {2500, 1, 3}, {3000, 1, 3},           {1, 1, 1},      {0, 1, 0},      {1000, 0, 1},
        {1001, 0, 2}, {32000, 2, 33},         {32000, 1, 32}, {32000, 0, 32}, {0, 2, 1},
        {2500, 2, 4}, {32000, 446860800, 32},  // a scheduled start time
    };
    SetupCommand setup;
    setup.interval = 2;
    setup.unit = 'M';
    setup.selection = 3;
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.points << " points, start " << c.start);
        // The helper and the command that is sent have to agree on the number, so both are checked
        // against the same column.
        EXPECT_EQ(setupKiloPoints(c.points, c.start), c.kilo);
        setup.points = c.points;
        setup.start = c.start;
        sent().clear();
        link.sendCommand(setup);
        EXPECT_EQ(sent(), Strings{"S 2 M " + std::to_string(c.start) + " " +
                                  std::to_string(c.kilo) + " 3\r"});
        // The link must remember the number it announced, not the exact points.
        EXPECT_EQ(link.SetupKiloPoints, c.kilo);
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
        // Whether a text is a valid date depends on this order: "31-02-2024" is meant day first
        // here.
        GeneralSettings.DateOrder = c.order;
        // popups() collects from the whole record, so the previous case's pop-up has to go first.
        recorded().lines.clear();
        link.sendCommand(acceptClock(c.date, c.time));
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(popups(), Strings{std::string(Txt("MSG16")) + "|" + std::string(Txt("WARN9"))});
    }
}

TEST_F(ProtocolTest, QueuedCommandsLeaveOneATickInTheirOrder) {
    // D waits for the status; then D, Q, J, C, S and the alarms (twice), one a tick.
    GeneralSettings.DateOrder = DateOrderMonthFirst;
    AlarmCommand alarm;
    alarm.repeats = 2;
    // The commands are queued in roughly the reverse of the expected sending order, which shows
    // that the order comes from the kind of command and not from its arrival.
    link.queue(alarm);
    link.queue(SetupCommand{});
    link.queue(acceptClock("03-07-2024", "12:00:00"));
    IdentifierCommand identifier;
    copyCommandText(identifier.identifier, "OLD");
    link.queue(identifier);
    copyCommandText(identifier.identifier, "NEW");  // queued again: the new fields, once
    link.queue(identifier);
    link.queue(StopCommand{});
    link.queue(DownloadCommand{});
    // Identified without StatusKnown holds the download back while other commands may already
    // leave.
    link.LinkFlags = Identified;
    // One alarm command with two repeats counts as two still to send.
    EXPECT_EQ(link.pendingAlarms(), 2);
    Strings letters;
    for (int tick = 0; tick < 9; ++tick) {
        // The status becomes known on the third tick, and D at once goes ahead of the waiting C, S
        // and A.
        if (tick == 2) link.LinkFlags |= StatusKnown;
        sent().clear();
        link.linkEventHandler(LinkEventPending);
        // Keeps the text up to its first space. Q and D have none, so find returns npos and the
        // whole text stays, carriage return included; a tick that sends nothing is noted as "-".
        letters.push_back(sent().empty() ? "-"
                                         : sent().front().substr(0, sent().front().find(' ')));
        if (!sent().empty())
            link.eiPaser(">");  // the logger's answer (a new schedule waits
                                // for the stop's)
    }
    // Ticks 0 and 1 send Q and J, tick 2 sends D, then come C, S and the alarm twice. J appears
    // once although it was queued twice, and the last two ticks find nothing left.
    EXPECT_EQ(letters, (Strings{"Q\r", "J", "D\r", "C", "S", "A", "A", "-", "-"}));
    EXPECT_FALSE(link.commandPending());
    EXPECT_EQ(link.pendingAlarms(), 0);
}

// ---- Tokenizer --------------------------------------------------------------------------------

// Every token request until the line has ended and one more: "<none>" for no token.
Strings tokensOf(const std::string &line) {
    ReplyTokens tokens(line);
    Strings out;
    // The bound ends the loop even if a fault keeps the tokenizer from reporting the end of its
    // line.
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
    // 23 characters is the longest token; the next character is dropped when a token reaches that
    // length.
    const std::string t23 = alphabet.substr(0, 23);
    // With 24 characters the last one is the one lost, so an empty token follows before the end.
    // With exactly 23 there is none. In the alphabet the lost character is X, and the second token
    // starts at Y.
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
    // Reading the 128th character would make the last token eight long instead of seven.
    EXPECT_EQ(tokens, expected);
}

TEST_F(ProtocolTest, ReadersConvertTheirToken) {
    // Numbers stop at the first non-digit and are limited to 99999 either way. Hex reads the first
    // four characters, with a non-hex one counting as 0: "-123456" gives 0x0123, because the minus
    // sign takes the first place.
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
        // A reader consumes its token, so each one gets a tokenizer of its own.
        EXPECT_EQ(ReplyTokens(c.token).isNumber(), c.number);
        EXPECT_EQ(ReplyTokens(c.token).isHexNumber(), c.hex);
        EXPECT_EQ(ReplyTokens(c.token).isCharacter(), c.character);
    }

    // No token: 0, 0, NUL and an empty text.
    EXPECT_EQ(ReplyTokens(" ").isNumber(), 0);
    // The old content shows that an empty token clears the text instead of leaving it as it was.
    char text[8] = "old";
    copyToken(text, ReplyTokens(" ").isString());
    EXPECT_STREQ(text, "");
    EXPECT_EQ(ReplyTokens(" ").isCharacter(), '\0');
    EXPECT_EQ(ReplyTokens(" ").isHexNumber(), 0);

    // A text is cut to its capacity.
    char small[5];
    // Five bytes hold four characters and the terminator.
    copyToken(small, ReplyTokens("ABCDEFGHIJ").isString());
    EXPECT_STREQ(small, "ABCD");
}

TEST_F(ProtocolTest, KeywordsMatchExactly) {
    // The apostrophe gives the same code as "d", so both introduce a record. The whole token has
    // to match in its exact case, hence 0 for "D" and "dd".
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
    // Runs through all 256 byte values, so characters above 127, negative where char is signed,
    // are covered too.
    for (int i = 0; i < 256; ++i) {
        const char c = static_cast<char>(i);
        int expected = 0;
        // '0' is missing on purpose: its value is the default 0.
        if (c >= '1' && c <= '9') expected = c - '0';
        if (c >= 'A' && c <= 'F') expected = c - 'A' + 10;
        if (c >= 'a' && c <= 'f') expected = c - 'a' + 10;
        EXPECT_EQ(hex2Dec(c), expected) << i;
        // hex2Dec returns 0 both for '0' and for a character that is no hex digit, so
        // CheckHexNumber is what tells the two apart.
        EXPECT_EQ(CheckHexNumber(c), c == '0' || expected != 0) << i;
    }
}

TEST_F(ProtocolTest, DelimitersAndTheEndOfLine) {
    // Even an empty line does not count as ended until its terminator has been looked at.
    ReplyTokens tokens("");
    for (char c : {' ', '\t', '\n', '\r'}) {
        EXPECT_TRUE(tokens.delimits(c));
        EXPECT_FALSE(tokens.tokensEnded());
    }
    for (char c : {'a', ',', ';', '\x7f', '\x01'}) EXPECT_FALSE(tokens.delimits(c));
    EXPECT_FALSE(tokens.tokensEnded());
    // delimits is more than a test: meeting the NUL makes it note that the line has ended, which
    // tokensEnded then reports.
    EXPECT_TRUE(tokens.delimits('\0'));
    EXPECT_TRUE(tokens.tokensEnded());
}

// ---- Replies ----------------------------------------------------------------------------------

TEST_F(ProtocolTest, StatusReplyIsStoredBeforeTheScheduleIsShown) {
    // After the keyword come the logged points, the interval, the unit, the start time as two hex
    // words with the high one first, and the selection.
    parse("m 1200 60 C 00E1 2A3F 0");
    ASSERT_EQ(handlerNames(), Strings{"status"});
    const LoggerInfo &s = calls()[0].info;
    EXPECT_EQ(s.LoggedPoints, 1200);
    EXPECT_EQ(s.SampleInterval, 60);
    EXPECT_EQ(s.LoggerUnit, 'C');
    // 0x00E1 is 225 and 0x2A3F is 10815, joined as high * 65536 + low.
    EXPECT_EQ(s.StartTimeCode, 225u * 65536u + 10815u);
    EXPECT_EQ(s.StartTimeCode, 14756415u);
    EXPECT_EQ(s.DataSelection, 3);  // 0 means 3
    EXPECT_EQ(link.LastKeyword, 'm');
    EXPECT_TRUE(link.LinkFlags & StatusKnown);

    // The link accepts the status as the program keeps it: a logger whose firmware computes
    // derived quantities keeps them in its selection.
    link.info().DeviceType = 14;
    link.info().FirmwareVersion = 2.1f;
    parse("m 32000 1 I FFFF FFFF 243");
    // Both words at their maximum must fill 32 bits, so the joined value has to be unsigned.
    EXPECT_EQ(link.info().StartTimeCode, 0xFFFFFFFFu);
    EXPECT_EQ(link.info().DataSelection, 243);
    EXPECT_EQ(link.info().LoggerUnit, 'I');

    // Missing trailing fields read as 0 (selection 3) and NUL; the schedule is still shown.
    calls().clear();
    parse("m 5");
    ASSERT_EQ(handlerNames(), Strings{"status"});
    EXPECT_EQ(link.info().LoggedPoints, 5);
    EXPECT_EQ(link.info().SampleInterval, 0);
    EXPECT_EQ(link.info().LoggerUnit, '\0');
    EXPECT_EQ(link.info().StartTimeCode, 0u);
    EXPECT_EQ(link.info().DataSelection, 3);
}

TEST_F(ProtocolTest, IdentifyReplyIsStoredThenIdentifierAndModelUpdated) {
    parse("i LAB-7 KT101 V2.10");
    ASSERT_EQ(handlerNames(), Strings{"identified"});
    EXPECT_STREQ(calls()[0].info.LoggerIdentifier, "LAB-7");
    EXPECT_STREQ(calls()[0].info.ModelCode, "KT101");
    EXPECT_STREQ(calls()[0].info.VersionText, "V2.10");
    // Identified and profiled before the listener hears of it.
    EXPECT_EQ(calls()[0].info.DeviceType, 1);
    EXPECT_FLOAT_EQ(calls()[0].info.FirmwareVersion, 2.1f);
    EXPECT_TRUE(link.LinkFlags & Identified);

    // Texts are cut to their capacities: identifier 23, model code 22, version 8.
    calls().clear();
    // The identifier is exactly as long as a token may be, 23 characters. The model code is also a
    // token of 23 and loses its final Q when copied into its 22.
    parse("i ABCDEFGHIJKLMNOPQRSTUVW MODEL-ABCDEFGHIJKLMNOPQ V2.10.12345");
    EXPECT_STREQ(link.info().LoggerIdentifier, "ABCDEFGHIJKLMNOPQRSTUVW");
    EXPECT_STREQ(link.info().ModelCode, "MODEL-ABCDEFGHIJKLMNOP");
    EXPECT_STREQ(link.info().VersionText, "V2.10.12");

    // Missing fields read as empty texts.
    calls().clear();
    parse("i LAB");
    EXPECT_EQ(handlerNames(), Strings{"identified"});
    EXPECT_STREQ(link.info().LoggerIdentifier, "LAB");
    EXPECT_STREQ(link.info().ModelCode, "");
    EXPECT_STREQ(link.info().VersionText, "");
}

TEST_F(ProtocolTest, RecordValuesGoToTheSlotsOfTheSelectedChannels) {
    downloadCommandSent();
    constexpr int32_t K = 7777;  // untouched slot
    // The values on a line fill the slots of the set selection bits from the lowest up. Selection
    // 0x0D has bits 0, 2 and 3, so "d 1 2 3" fills slots 0, 2 and 3; 0x12 has bits 1 and 4, so "d
    // 8 9" fills slots 1 and 4. Surplus values are not stored.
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
        link.info().DataSelection = c.selection;
        link.info().ChannelMask = c.mask;
        // Refilled for each case, so a write to a slot that was not selected shows up.
        for (int32_t &v : link.RawChannelValues) v = K;
        calls().clear();
        parse(c.line);
        // Stops the test if there is no record, since calls()[0] below needs one.
        ASSERT_EQ(handlerNames(), Strings{"record"});
        for (int i = 0; i < 5; ++i) EXPECT_EQ(calls()[0].raw[i], c.raw[i]) << i;
    }
    EXPECT_TRUE(sent().empty());
}

TEST_F(ProtocolTest, ReadingsAreReadByTheChannelMaskWhileMonitoring) {
    constexpr int32_t K = 7777;
    // This flag is what makes a "v" line a reading; without it the link answers with a stop, as
    // the next test shows.
    link.LinkFlags = RealTimeActive;
    // Mask 0x1D has bits 0, 2, 3 and 4, so four values go to those slots and slot 1 keeps its
    // filler. Values missing from the line are stored as 0, as in the last case.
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
        link.info().ChannelMask = c.mask;
        // With an empty selection the values can find their slots through the mask alone.
        link.info().DataSelection = 0;
        for (int32_t &v : link.RawChannelValues) v = K;
        calls().clear();
        parse(c.line);
        ASSERT_EQ(handlerNames(), Strings{"reading"});
        for (int i = 0; i < 5; ++i) EXPECT_EQ(calls()[0].raw[i], c.raw[i]) << i;
    }
    EXPECT_TRUE(sent().empty());
}

TEST_F(ProtocolTest, UnexpectedReadingIsAnsweredWithStopAtOnce) {
    // Several flags are set but not RealTimeActive, so no monitoring is under way.
    link.LinkFlags = Identified | StatusKnown | DownloadUnsaved;
    link.info().ChannelMask = 3;
    for (int32_t &v : link.RawChannelValues) v = 5;
    parse("v 251 650");
    // No tick ran in this test, so the stop bypasses the command queue.
    EXPECT_EQ(sent(), Strings{"Q\r"});
    EXPECT_TRUE(calls().empty());
    // The values on the refused line must not reach the channel slots.
    for (int32_t v : link.RawChannelValues) EXPECT_EQ(v, 5);
}

TEST_F(ProtocolTest, LastKeywordIsTheLastTokenClassified) {
    link.info().ChannelMask = 3;
    link.info().DataSelection = 3;
    // Tokens read as fields are not classified, so "d 1 2" leaves 'd'. In "d 1 2 3" two channels
    // take two values, and the 3 is then looked up as a keyword and gives 0.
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
        EXPECT_EQ(link.LastKeyword, c.keyword);
    }
}

// What is left of an earlier dump on the line is no record of the download asked for: "d" lines
// count only once its command has left.
TEST_F(ProtocolTest, RecordLinesBeforeTheDownloadCommandLeftAreNoRecords) {
    link.info().ChannelMask = 3;
    link.info().DataSelection = 3;
    parse("d 1 2");  // nothing asked for
    link.LinkFlags |= Identified | StatusKnown;
    link.info().LoggedPoints = 4;
    // This asks for the download, but the command stays queued until a tick sends it.
    link.startDownload();
    parse("d 3 4");  // asked for, the command not yet out
    EXPECT_EQ(handlerNames(), Strings{});
    // The store is checked as well as the callbacks, so an old line cannot slip in silently.
    EXPECT_EQ(set.RecordStore.RecordCount, 0);
    link.linkEventHandler(LinkEventPending);
    EXPECT_EQ(sent(), Strings{"D\r"});
    parse("d 5 6");
    EXPECT_EQ(handlerNames(), Strings{"record"});
    // The first record is the line that came after D, not one of the two before it.
    EXPECT_EQ(calls()[0].raw[0], 5);
}

TEST_F(ProtocolTest, SeveralKeywordGroupsOnOneLine) {
    downloadCommandSent();
    link.info().ChannelMask = 3;
    // The status group sets selection 3, by which the two records after it take two values each.
    // The second starts with an apostrophe, and its keyword is stored as 'd' too.
    parse("m 2 60 M 0 0 3 d 1 2 ' 3 4");
    ASSERT_EQ(handlerNames(), (Strings{"status", "record", "record"}));
    EXPECT_EQ(calls()[1].raw[0], 1);
    EXPECT_EQ(calls()[1].raw[1], 2);
    EXPECT_EQ(calls()[2].raw[0], 3);
    EXPECT_EQ(calls()[2].raw[1], 4);
    EXPECT_EQ(link.LastKeyword, 'd');

    // Tokens before the first keyword and between groups are skipped; the prompt does nothing.
    calls().clear();
    parse("junk 12 > i LAB-7 KT101 V2.10 > m 1 1 M 0 1 1");
    EXPECT_EQ(handlerNames(), (Strings{"identified", "status"}));
    EXPECT_STREQ(link.info().LoggerIdentifier, "LAB-7");
    EXPECT_EQ(link.info().DataSelection, 1);
}

TEST_F(ProtocolTest, StatusDecidesTheRecordsLaterOnItsLine) {
    downloadCommandSent();
    // The record is read with the selection the status reply has just stored, not the one
    // the line started with.
    constexpr int32_t K = 7777;
    link.info().ChannelMask = 3;
    // The line starts with both channels selected, and its status group then reduces the selection
    // to channel 1.
    link.info().DataSelection = 3;
    for (int32_t &v : link.RawChannelValues) v = K;
    parse("m 2 60 M 0 0 1 d 5 6");
    ASSERT_EQ(handlerNames(), (Strings{"status", "record"}));
    EXPECT_EQ(calls()[1].raw[0], 5);
    // The second slot keeps its filler; with the old selection it would hold 6.
    EXPECT_EQ(calls()[1].raw[1], K);
    EXPECT_EQ(link.LastKeyword, 0);  // the 6 was skipped
}

TEST_F(ProtocolTest, LineWithoutKeywordChangesNothing) {
    link.info().DataSelection = 3;
    link.info().LoggedPoints = 9;
    // "D 1 2" is included because the command letter D is not the reply keyword "d".
    for (const char *line : {"hello world 12", ">", "", "   ", "D 1 2", "\x01\x02\xff"}) {
        SCOPED_TRACE(line);
        parse(line);
        EXPECT_TRUE(calls().empty());
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(link.info().LoggedPoints, 9);
        // The prompt is a known keyword and is remembered as the last one, though it triggers no
        // callback.
        EXPECT_EQ(link.LastKeyword, std::string(line) == ">" ? '>' : 0);
    }
}

// ---- Session transcript -----------------------------------------------------------------------

TEST_F(ProtocolTest, TranscriptRecordsEveryLineSentAndReceivedWhenAsked) {
    namespace fs = std::filesystem;
    // The process number in the name keeps test programs running side by side from sharing one
    // file.
    const fs::path file =
        fs::temp_directory_path() / ("vrx-transcript-" + std::to_string(::getpid()) + ".log");
    // A file left behind under the same name could add lines to the count below.
    fs::remove(file);
    ::setenv("VRX_TRACE", file.c_str(), 1);
    // The tracer takes up a changed VRX_TRACE on a restart, so a restart follows each change of
    // the variable here.
    traceRestart();
    ASSERT_TRUE(traceActive());

    link.sendCommand('I');
    wire.setAlive(false);  // the line is down: the command is dropped
    link.sendCommand('M');
    wire.setAlive(true);
    link.analysisComPortData("i LAB\t7 \x01\\");
    // With no flags set the link is not monitoring, so the reading below is unexpected and draws a
    // stop.
    link.LinkFlags = 0;
    link.analysisComPortData("v 1 2");  // answered with Q at once

    ::unsetenv("VRX_TRACE");
    // Tracing is switched off before the file is opened for reading.
    traceRestart();
    EXPECT_FALSE(traceActive());
    link.sendCommand('D');  // not recorded any more

    std::ifstream in(file);
    Strings lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    fs::remove(file);
    // Matches a date, a time with milliseconds and a space, because the actual moment cannot be
    // known beforehand.
    const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )";
    // These are patterns, where two backslashes stand for one in the file. A carriage return is
    // thus written as the two characters \r, a tab as \t, the byte 1 as \x01 and a backslash
    // doubled, so one message stays on one line.
    const std::string expected[] = {
        R"(sent I\\r)",  R"(drop M\\r)", R"(recv i LAB\\t7 \\x01\\\\)",
        R"(recv v 1 2)", R"(sent Q\\r)",
    };
    // The counts must agree before the loop uses a line's index in the expected list.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(stamp + expected[i]))) << lines[i];

    // A transcript that cannot be opened leaves the program running without one.
    ::setenv("VRX_TRACE", "/nonexistent-dir/x/trace.log", 1);
    traceRestart();
    EXPECT_FALSE(traceActive());
    ::unsetenv("VRX_TRACE");
    // With the variable gone, this restart leaves tracing off for the tests that follow in the
    // same process.
    traceRestart();
}

}  // namespace
