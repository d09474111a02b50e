// The logger's reply lines, parsed into typed replies.
//
// A reply line is split into tokens at blanks, tabs, line feeds and carriage returns (ReplyTokens).
// Keyword tokens ("i", "m", "d" or "'", "v", ">") select what the tokens after them mean; one line
// may hold several keyword groups, and tokens that are no keyword are skipped one at a time.
// ReplyParser yields one Reply per token it classifies, in line order. How many values a record
// or a reading holds depends on the state the previous replies leave behind (a status reply sets
// the data selection), so the caller hands the current ReplyContext to every step.
//
// The parser keeps its own copy of the line and knows nothing of the program's state or windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

inline constexpr std::size_t kTokenMaxLength = 23;
inline constexpr int kNumberLimit = 99999;         // isNumber clamps to ±kNumberLimit
inline constexpr std::size_t kReplyLineMax = 127;  // the longest line the serial layer delivers
inline constexpr int kReplyChannels = 5;

// What a token means; the value is the keyword's character, the code a link keeps as its last
// keyword.
enum class ReplyKind : char {
    Other = 0,  // no keyword: skipped
    Prompt = '>',
    Identify = 'i',
    Status = 'm',
    Record = 'd',  // "d" and "'"
    Reading = 'v',
};

int hex2Dec(char c);          // '1'..'9', 'A'..'F', 'a'..'f' -> 1..15; anything else 0
bool CheckHexNumber(char c);  // '0'..'9', 'A'..'F', 'a'..'f'
bool lookupCommand(std::string_view token, std::string_view keyword);

// Copies a token into a text field, cut to N - 1 characters and always terminated.
template <std::size_t N>
void copyToken(char (&destination)[N], std::string_view token) {
    const std::size_t n = token.size() < N - 1 ? token.size() : N - 1;
    if (n > 0) std::memcpy(destination, token.data(), n);
    destination[n] = '\0';
}

// The token cursor over one line. The line ends at its first NUL, at the end of the text handed
// in, or after kReplyLineMax characters, whichever comes first.
class ReplyTokens {
public:
    explicit ReplyTokens(std::string_view line);
    ReplyTokens(const ReplyTokens &) = delete;  // tokens point into line_
    ReplyTokens &operator=(const ReplyTokens &) = delete;

    // True once the end of the line was met; every further token request yields none.
    bool tokensEnded() const { return endOfLine_; }
    // True for NUL, tab, line feed, carriage return and blank; NUL also ends the line.
    bool delimits(char c);
    // The next token, at most 23 characters; empty for none. A delimiter where a token should
    // start is an empty token. After a full-length token the character that follows is cut off
    // too (unless it is the line's end): the rest of the run becomes the next token.
    std::string_view nextToken();

    // Token readers: each takes the next token.
    ReplyKind isCommand();  // the keyword; Other for any other token or none
    int32_t isNumber();     // leading signed decimal, clamped to ±99999; 0 for none
    int32_t isHexNumber();  // first up to 4 characters as hex digits; 0 for none
    char isCharacter();     // first character; NUL for none
    std::string_view isString() { return nextToken(); }  // the token as text; empty for none

private:
    char line_[kReplyLineMax + 1] = {};
    std::size_t cursor_ = 0;
    bool endOfLine_ = false;
};

struct IdentifyReply {
    std::string_view identifier, modelCode, version;  // empty when missing
};

struct StatusReply {
    int32_t loggedPoints = 0;
    int32_t sampleInterval = 0;
    char unit = '\0';
    uint32_t startTimeCode = 0;
    int32_t dataSelection = 3;  // the logger's 0 means 3
};

// Values of a record or a reading, by channel slot; `present` has bit i set for each slot the
// line gave a value to (a missing token reads as 0).
struct ChannelReply {
    int32_t values[kReplyChannels] = {};
    uint8_t present = 0;
};

// One classified token with the fields its keyword announces. A reading outside real-time
// monitoring takes no values (present == 0): the logger was left streaming.
struct Reply {
    ReplyKind kind = ReplyKind::Other;
    IdentifyReply identify;  // kind Identify
    StatusReply status;      // kind Status
    ChannelReply channels;   // kind Record or Reading
};

// The program's state that decides how many values a record or a reading holds.
struct ReplyContext {
    int32_t dataSelection = 3;  // channels a record holds: bits 0-3, and 0x10 for the fifth
    int32_t channelMask = 3;    // channels the model has
    bool monitoring = false;    // real-time monitoring runs: readings carry values
};

class ReplyParser {
public:
    explicit ReplyParser(std::string_view line) : tokens_(line) {}

    // The next reply, or none once the line has ended. The texts of an identify reply point into
    // the parser's copy of the line and stay valid as long as the parser.
    std::optional<Reply> next(const ReplyContext &context);

private:
    ReplyTokens tokens_;
};
