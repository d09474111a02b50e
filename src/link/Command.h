// The logger's line protocol: composing the commands and acting on the reply lines.
//
// Commands are one-letter lines ending in a carriage return, fields separated by one blank
// (sendCommand). A reply line is parsed into typed replies (link/ReplyParser.h); eiPaser stores
// their fields in AppState and calls the subsystem that acts on each.
#pragma once

#include <cstdint>
#include <string_view>

#include "devices/meter.h"
#include "link/Serial.h"
#include "measure/RecordStore.h"
#include "ui/RealTime.h"
#include "ui/Status.h"

// Blocks of a thousand points the S command announces: SetupPoints / 1000 rounded up, one more
// for real-time monitoring (start mode 2).
int32_t setupKiloPoints(int32_t setupPoints, int32_t setupStart);

// Parses one reply line (ReplyParser) and acts on each reply in line order: its fields go to
// AppState, then the subsystem that acts on it is called. The name is the one the reply parser
// has always had, typo included.
void eiPaser(std::string_view line);

// Composes and sends the command of a letter (I, M, D, Q, J, C, S, A).
void sendCommand(char letter);

// What eiPaser calls once a reply's fields are stored. Tests and the fuzzer may observe the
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
