// The logger's line protocol: composing the commands and parsing the reply lines.
//
// Commands are one-letter lines ending in a carriage return, fields separated by one blank
// (sendCommand). A reply line in AppState.ReceiveLine is split in place into tokens; its keyword
// tokens select what the following tokens mean (eiPaser), the fields are stored in AppState and
// the subsystem that acts on the reply is called.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Notifications.h"
#include "devices/meter.h"
#include "link/Serial.h"
#include "measure/RecordStore.h"
#include "ui/Status.h"

inline constexpr int kTokenMaxLength = 23;
inline constexpr int kNumberLimit = 99999;  // isNumber clamps to ±kNumberLimit

// Keyword codes (AppState.LastKeyword); 0 for a token that is no keyword.
enum : int {
    KeywordPrompt = '>',
    KeywordIdentify = 'i',
    KeywordStatus = 'm',
    KeywordRecord = 'd',  // "d" and "'"
    KeywordReading = 'v',
};

// Blocks of a thousand points the S command announces: SetupPoints / 1000 rounded up, one more
// for real-time monitoring (start mode 2).
int32_t setupKiloPoints(int32_t setupPoints, int32_t setupStart);

// ---- Tokenizer over AppState.ReceiveLine ------------------------------------------------------
// Starts a new line: the next token request begins at the line's first character.
void startTokens();
// True once the NUL that ends the line was met; every further token request yields none.
bool tokensEnded();
// True for NUL, tab, line feed, carriage return and blank; NUL also ends the line.
bool delimits(char c);
// The next token (terminated in place, at most 23 characters) or null for no token.
char *nextToken();
bool lookupCommand(const char *token, const char *keyword);

// Token readers: each takes the next token.
int isCommand();        // keyword code, 0 for any other token or none
int32_t isNumber();     // leading signed decimal, clamped to ±99999; 0 for none
int32_t isHexNumber();  // first up to 4 characters as hex digits; 0 for none
char isCharacter();     // first character; NUL for none
// Copies the token, cut to cap - 1 characters; an empty text for none.
void isString(char *destination, std::size_t cap);
template <std::size_t N>
void isString(char (&destination)[N]) {
    isString(destination, N);
}

int hex2Dec(char c);          // '1'..'9', 'A'..'F', 'a'..'f' -> 1..15; anything else 0
bool CheckHexNumber(char c);  // '0'..'9', 'A'..'F', 'a'..'f'

// Parses the reply line in AppState.ReceiveLine and calls its handler.
void eiPaser();  // (sic) the parser's name since the first version
// Composes and sends the command of a letter (I, M, D, Q, J, C, S, A).
void sendCommand(char letter);

// What the parser calls once a reply's fields are stored. Tests and the fuzzer may observe the
// calls; a default-constructed set restores the program's handlers.
struct ReplyHandlers {
    void (*identified)() = updateId;                 // "i", then:
    void (*deviceNamed)() = updateDeviceName;        // "i"
    void (*statusArrived)() = updateSchedule;        // "m"
    void (*recordArrived)() = updatePoint;           // "d", "'"
    void (*readingArrived)() = updateRealTimePoint;  // "v" while real-time monitoring runs
};
void setReplyHandlers(const ReplyHandlers &handlers);

// Where composed commands go: txCommand unless replaced (tests observe the wire with it).
// Null restores txCommand.
using CommandSink = int (*)(const char *command);
void setCommandSink(CommandSink sink);
