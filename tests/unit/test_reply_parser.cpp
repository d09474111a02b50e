// The reply parser on its own: reply lines in, typed replies out, with no program state.
#include "link/ReplyParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// One reply as a short text: "-" for a skipped token, ">" for the prompt, "i[id|model|version]",
// "m[points interval unit start selection]", "d[...]" and "v[...]" with "." for a slot the line
// gave no value.
std::string describe(const Reply &r) {
    switch (r.kind) {
        case ReplyKind::Other:
            return "-";
        case ReplyKind::Prompt:
            return ">";
        case ReplyKind::Identify:
            return "i[" + std::string(r.identify.identifier) + "|" +
                   std::string(r.identify.modelCode) + "|" + std::string(r.identify.version) + "]";
        case ReplyKind::Status: {
            const StatusReply &s = r.status;
            return "m[" + std::to_string(s.loggedPoints) + " " + std::to_string(s.sampleInterval) +
                   " " + (s.unit != '\0' ? std::string(1, s.unit) : "NUL") + " " +
                   std::to_string(s.startTimeCode) + " " + std::to_string(s.dataSelection) + "]";
        }
        case ReplyKind::Record:
        case ReplyKind::Reading: {
            std::string out(1, static_cast<char>(r.kind));
            out += "[";
            for (int i = 0; i < kReplyChannels; ++i) {
                if (i > 0) out += " ";
                out +=
                    (r.channels.present & (1u << i)) ? std::to_string(r.channels.values[i]) : ".";
            }
            return out + "]";
        }
    }
    return "?";
}

Strings parseAll(std::string_view line, const ReplyContext &context) {
    ReplyParser parser(line);
    Strings out;
    for (int guard = 0; guard <= static_cast<int>(kReplyLineMax) + 1; ++guard) {
        const std::optional<Reply> reply = parser.next(context);
        if (!reply) return out;
        out.push_back(describe(*reply));
    }
    ADD_FAILURE() << "the parser never ended the line";
    return out;
}

constexpr ReplyContext kTwoChannels{3, 3, false};

TEST(ReplyParser, WellFormedRepliesOfEachKind) {
    const ReplyContext monitoring{3, 0x1D, true};
    const struct {
        std::string_view line;
        ReplyContext context;
        Strings replies;
    } cases[] = {
        {"i LAB-7 KT101 V2.10", kTwoChannels, {"i[LAB-7|KT101|V2.10]"}},
        {"m 1200 60 C 00E1 2A3F 0", kTwoChannels, {"m[1200 60 C 14756415 3]"}},
        {"m 32000 1 I FFFF FFFF 243", kTwoChannels, {"m[32000 1 I 4294967295 243]"}},
        {"d 251 650", kTwoChannels, {"d[251 650 . . .]"}},
        {"' 251 650", kTwoChannels, {"d[251 650 . . .]"}},
        {"d 1 2 3", {0x0D, 0x0F, false}, {"d[1 . 2 3 .]"}},
        {"d 1 2 3 4 5", {0x1F, 0x1F, false}, {"d[1 2 3 4 5]"}},
        // Selection bit 0x10 reads a fifth value only where the model has the channel.
        {"d 1 2 3 4 5", {0x1F, 0x0F, false}, {"d[1 2 3 4 .]", "-"}},
        {"d 8 9", {0x12, 0x13, false}, {"d[. 8 . . 9]"}},
        // Readings follow the channel mask; the first value is always there.
        {"v 10 20 30 40", monitoring, {"v[10 . 20 30 40]"}},
        {"v 10", {3, 0, true}, {"v[10 . . . .]"}},
        // Outside monitoring a reading takes no values: they are skipped like any token.
        {"v 251 650", kTwoChannels, {"v[. . . . .]", "-", "-"}},
        {">", kTwoChannels, {">"}},
        {"m 2 60 M 0 0 3 d 1 2 ' 3 4",
         kTwoChannels,
         {"m[2 60 M 0 3]", "d[1 2 . . .]", "d[3 4 . . .]"}},
        {"junk 12 > i A B C", kTwoChannels, {"-", "-", ">", "i[A|B|C]"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.line));
        EXPECT_EQ(parseAll(c.line, c.context), c.replies);
    }
}

TEST(ReplyParser, MalformedAndTruncatedRepliesReadAsZerosAndEmptyTexts) {
    const struct {
        std::string_view line;
        Strings replies;
    } cases[] = {
        {"", {"-"}},
        {"   ", {"-", "-", "-", "-"}},
        {"\x01\x02\xff", {"-"}},
        {"D 1 2", {"-", "-", "-"}},  // keywords are lower case
        {"dd 1", {"-", "-"}},
        {"i", {"i[||]"}},
        {"i LAB", {"i[LAB||]"}},
        {"m 5", {"m[5 0 NUL 0 3]"}},
        {"m", {"m[0 0 NUL 0 3]"}},
        {"m x y", {"m[0 0 NUL 0 3]"}},
        {"m 12a -3x Cx G0 0G1Z 3x", {"m[12 -3 C 16 3]"}},
        {"m 123456 -123456", {"m[99999 -99999 NUL 0 3]"}},
        {"d", {"d[0 0 . . .]"}},
        {"d 251", {"d[251 0 . . .]"}},
        {"d -123456 123456", {"d[-99999 99999 . . .]"}},
        // Two blanks: the empty token between them takes the place of a value.
        {"d  1 2", {"d[0 1 . . .]", "-"}},
        // The line ends at a NUL, whatever follows it.
        {std::string_view("d 1\0 2", 6), {"d[1 0 . . .]"}},
        {std::string_view("i\0 A B C", 8), {"i[||]"}},
        // The line ends where the text handed in ends.
        {std::string_view("m 1200 60", 4), {"m[12 0 NUL 0 3]"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.line));
        EXPECT_EQ(parseAll(c.line, kTwoChannels), c.replies);
    }
}

TEST(ReplyParser, OverlongTokensAndLinesAreCut) {
    const std::string a23(23, 'A');
    const struct {
        std::string line;
        Strings replies;
    } cases[] = {
        // A token holds 23 characters; the 24th is lost and the rest is the next token.
        {"i " + a23 + "XYZ m 1", {"i[" + a23 + "|YZ|m]", "-"}},
        {"d 1234567890123456789012345 7", {"d[99999 5 . . .]", "-"}},
        // After 127 characters the line has ended: the keyword at 126 is read, its value is not.
        {std::string(125, 'x') + " m 5", {"-", "-", "-", "-", "-", "-", "m[0 0 NUL 0 3]"}},
        {"i " + std::string(300, 'A'), {"i[" + a23 + "|" + a23 + "|" + a23 + "]", "-", "-", "-"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parseAll(c.line, kTwoChannels), c.replies);
    }
}

TEST(ReplyParser, ReadsOnlyTheTextHandedIn) {
    // Each prefix sits in an allocation of exactly its length (a sanitizer build reports any read
    // beyond it) and parses as the same text ending there.
    const std::string line = "m 1200 60 C 00E1 2A3F 0 d 251 650 i LAB-7 KT101 V2.10";
    for (std::size_t n = 0; n <= line.size(); ++n) {
        SCOPED_TRACE(n);
        const auto exact = std::make_unique<char[]>(n);
        if (n > 0) std::memcpy(exact.get(), line.data(), n);
        EXPECT_EQ(parseAll({exact.get(), n}, kTwoChannels),
                  parseAll(line.substr(0, n), kTwoChannels));
    }
}

TEST(ReplyParser, KeepsItsOwnCopyOfTheLine) {
    std::string line = "i LAB-7 KT101 V2.10";
    ReplyParser parser(line);
    line.assign(line.size(), 'Z');
    const std::optional<Reply> reply = parser.next(kTwoChannels);
    ASSERT_TRUE(reply);
    EXPECT_EQ(describe(*reply), "i[LAB-7|KT101|V2.10]");
    EXPECT_FALSE(parser.next(kTwoChannels));
}

TEST(ReplyParser, EachStepReadsByTheContextItIsGiven) {
    // A status reply changes the data selection before the record after it on the same line.
    ReplyParser parser("m 2 60 M 0 0 1 d 5 6");
    const std::optional<Reply> status = parser.next(kTwoChannels);
    ASSERT_TRUE(status);
    ASSERT_EQ(status->kind, ReplyKind::Status);
    const std::optional<Reply> record = parser.next({status->status.dataSelection, 3, false});
    ASSERT_TRUE(record);
    EXPECT_EQ(describe(*record), "d[5 . . . .]");
    const std::optional<Reply> rest = parser.next(kTwoChannels);
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->kind, ReplyKind::Other);  // the 6
    EXPECT_FALSE(parser.next(kTwoChannels));
}

}  // namespace
