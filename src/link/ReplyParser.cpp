/*
 * Splits one reply line of the logger into tokens and builds typed replies from them, changing
 * nothing outside the parser. ReplyParser::next reads a keyword, then pulls the fields that
 * keyword calls for from the same ReplyTokens cursor, so the fields must be read in line order.
 * The fields carry no channel marks: which value belongs to which channel follows from the
 * ReplyContext passed with each call. Malformed or absent numeric fields yield numbers, not
 * errors.
 */
#include "link/ReplyParser.h"

// '0' and characters that are no hex digit both end at the final return and give 0.
int hex2Dec(char c) {
    if (c >= '1' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

bool CheckHexNumber(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool lookupCommand(std::string_view token, std::string_view keyword) { return token == keyword; }

// ---- Tokens -----------------------------------------------------------------------------------

ReplyTokens::ReplyTokens(std::string_view line) {
    const std::size_t n = line.size() < kReplyLineMax ? line.size() : kReplyLineMax;
    // Whatever follows a NUL in the text is not part of the line; line_ ends in NUL either way.
    if (n > 0) std::memcpy(line_, line.data(), n);
}

// Not a pure test: meeting the NUL also sets endOfLine_, after which nextToken returns only empty
// tokens.
bool ReplyTokens::delimits(char c) {
    switch (c) {
        case '\0':
            endOfLine_ = true;
            return true;
        case '\t':
        case '\n':
        case '\r':
        case ' ':
            return true;
        default:
            return false;
    }
}

std::string_view ReplyTokens::nextToken() {
    if (endOfLine_) return {};
    // The cursor never moves past the line's NUL, so every read stays inside line_.
    if (delimits(line_[cursor_])) {
        // Just one delimiter is consumed per call, so two blanks in a row produce an empty token,
        // which a numeric field reads as 0.
        if (!endOfLine_) ++cursor_;
        return {};
    }
    const std::size_t start = cursor_;
    std::size_t length = 0;
    while (length < kTokenMaxLength && !delimits(line_[cursor_])) {
        ++cursor_;
        ++length;
    }
    // Called for its effect on endOfLine_: without it, a token of full length ending at the NUL
    // would let the next line step past the terminator.
    if (length == kTokenMaxLength) delimits(line_[cursor_]);  // the line may end right here
    if (!endOfLine_) ++cursor_;                               // the delimiter or the 24th
    return {line_ + start, length};
}

ReplyKind ReplyTokens::isCommand() {
    static constexpr struct {
        std::string_view text;
        ReplyKind kind;
    } keywords[] = {
        {">", ReplyKind::Prompt}, {"i", ReplyKind::Identify}, {"m", ReplyKind::Status},
        {"d", ReplyKind::Record}, {"v", ReplyKind::Reading},  {"'", ReplyKind::Record},
    };
    const std::string_view token = nextToken();
    if (token.empty()) return ReplyKind::Other;
    for (const auto &k : keywords)
        if (lookupCommand(token, k.text)) return k.kind;
    return ReplyKind::Other;
}

int32_t ReplyTokens::isNumber() {
    const std::string_view token = nextToken();
    std::size_t i = 0;
    bool negative = false;
    // The index moves past either sign, but only '-' sets negative: "-12x" gives -12, as reading
    // stops at the first non-digit.
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) negative = token[i++] == '-';
    int32_t value = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        value = value * 10 + (token[i] - '0');
        if (value > kNumberLimit) {
            value = kNumberLimit;
            break;
        }
    }
    return negative ? -value : value;
}

int32_t ReplyTokens::isHexNumber() {
    const std::string_view token = nextToken();
    int32_t value = 0;
    // Only the first four characters count, so the result stays within 0xFFFF; a shorter token is
    // not padded, "1F" gives 31.
    for (std::size_t i = 0; i < 4 && i < token.size(); ++i) value = value * 16 + hex2Dec(token[i]);
    return value;
}

char ReplyTokens::isCharacter() {
    const std::string_view token = nextToken();
    return token.empty() ? '\0' : token[0];
}

// ---- Replies ----------------------------------------------------------------------------------

std::optional<Reply> ReplyParser::next(const ReplyContext &context) {
    if (tokens_.tokensEnded()) return std::nullopt;
    Reply reply;
    reply.kind = tokens_.isCommand();
    ChannelReply &channels = reply.channels;
    auto readChannel = [&](int slot) {
        channels.values[slot] = tokens_.isNumber();
        channels.present = static_cast<uint8_t>(channels.present | (1u << slot));
    };
    switch (reply.kind) {
        case ReplyKind::Identify:
            reply.identify.identifier = tokens_.isString();
            reply.identify.modelCode = tokens_.isString();
            reply.identify.version = tokens_.isString();
            break;
        case ReplyKind::Status: {
            StatusReply &status = reply.status;
            status.loggedPoints = tokens_.isNumber();
            status.sampleInterval = tokens_.isNumber();
            status.unit = tokens_.isCharacter();
            // The start time comes as two 16-bit halves, high first.
            const auto high = static_cast<uint32_t>(tokens_.isHexNumber());
            const auto low = static_cast<uint32_t>(tokens_.isHexNumber());
            // Unsigned arithmetic keeps a high half above 0x7FFF from overflowing: halves "0001"
            // and "0002" give 65538.
            status.startTimeCode = high * 65536u + low;
            status.dataSelection = tokens_.isNumber();
            // A zero or missing selection becomes 3, the first two channels.
            if (status.dataSelection == 0) status.dataSelection = 3;
            break;
        }
        case ReplyKind::Record:
            // Values are packed without gaps: with selection 5 the first number goes to slot 0 and
            // the second to slot 2. A missing number is stored as 0 and still marked present.
            for (int i = 0; i < 4; ++i)
                if (context.dataSelection & (1 << i)) readChannel(i);
            // Bit 0x10 only reads a fifth channel the model has.
            if (context.channelMask & context.dataSelection & 0x10) readChannel(4);
            break;
        case ReplyKind::Reading:
            // Outside monitoring the values stay unread, so later calls take them as keywords and
            // return them as Other.
            if (context.monitoring) {
                readChannel(0);  // the first value is always there
                for (int i = 1; i < kReplyChannels; ++i)
                    if (context.channelMask & (1 << i)) readChannel(i);
            }
            break;
        case ReplyKind::Prompt:
        case ReplyKind::Other:
            break;
    }
    return reply;
}
