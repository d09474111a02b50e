// The receive path driven from a byte string, for the libFuzzer harness and the corpus replay
// in the unit tests.
//
// An input is a short state prefix followed by the bytes a cable delivers:
//   byte 0   DeviceType (1 + b % 38)
//   byte 1   bit 0 real-time monitoring runs, bit 1 identified, bit 2 status known,
//            bits 4-7: a timer tick after every n-th line (0: no ticks)
//   byte 2   DataSelection before any status line (0: 3)
//   byte 3-4 LoggedPoints, little-endian
//   rest     received bytes
// The bytes are cut into lines the way the serial layer delivers them (up to a carriage return,
// which is consumed; at most 127 bytes a piece; what is left at the end arrives as one piece
// after the time-out; empty lines are skipped), and each line is handed as a string to eiPaser()
// and so into AppState, with the program's own reply handlers. Each line sits in an allocation of
// its own length, so a read past its end is a sanitizer report.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/Commands.h"
#include "core/Vrx.h"
#include "devices/meter.h"
#include "link/Command.h"
#include "link/Link.h"
#include "link/ReplyParser.h"
#include "measure/Features.h"
#include "measure/RecordStore.h"
#include "platform/Ui.h"

namespace receive_path {

inline constexpr std::size_t kPrefix = 5;
inline constexpr int kPiece = 127;

struct Outcome {
    int lines = 0;        // lines handed to the parser
    int stopsSent = 0;    // "Q\r" sent
    int otherSent = 0;    // any other command sent
    std::string problem;  // empty when every invariant held
};

inline Outcome *current = nullptr;

inline int recordSend(const char *command) {
    if (current != nullptr) {
        if (std::strcmp(command, "Q\r") == 0)
            ++current->stopsSent;
        else
            ++current->otherSent;
    }
    return static_cast<int>(std::strlen(command));
}

inline bool terminatedWithin(const char *text, std::size_t cap) {
    return std::memchr(text, '\0', cap) != nullptr;
}

inline void check(Outcome &out) {
    const AppStateRecord &s = AppState;
    auto fail = [&](const char *what) {
        if (out.problem.empty()) out.problem = what;
    };
    if (!terminatedWithin(s.LoggerIdentifier, sizeof s.LoggerIdentifier))
        fail("identifier not terminated");
    if (!terminatedWithin(s.ModelCode, sizeof s.ModelCode)) fail("model code not terminated");
    if (!terminatedWithin(s.VersionText, sizeof s.VersionText)) fail("version not terminated");
    if (!terminatedWithin(s.ReceiveLine, sizeof s.ReceiveLine)) fail("line not terminated");
    for (int32_t v : s.RawChannelValues)
        if (v < -kNumberLimit || v > kNumberLimit) fail("raw value beyond the clamp");
    if (s.RecordStore.RecordCount < 0 || s.RecordStore.RecordCount > kMaxRecords)
        fail("record count beyond the store");
    if (s.RecordStore.ValueCount < 0) fail("negative value count");
    if (s.DeviceType < 1 || s.DeviceType > 38) fail("device type outside 1..38");
}

// Runs one input. `block` is the record memory (kSampleBufferBytes), reused between runs.
inline Outcome run(const uint8_t *data, std::size_t size, std::vector<unsigned char> &block) {
    Outcome out;
    if (size < kPrefix) return out;

    block.assign(kSampleBufferBytes, 0);
    AppState = AppStateRecord{};
    ClimateValues = ClimateValuesRecord{};
    AppState.SampleBuffer = block.data();
    placeRecordSeries();
    AppState.DeviceType = static_cast<int8_t>(1 + data[0] % 38);
    getDeviceAttributes();
    const uint8_t mode = data[1];
    if (mode & 0x01) {
        // Monitoring as the logger settings start it: set up for the most points there are.
        AppState.LinkFlags |= RealTimeActive;
        AppState.SetupKiloPoints = 33;
    }
    if (mode & 0x02) AppState.LinkFlags |= Identified;
    if (mode & 0x04) AppState.LinkFlags |= StatusKnown;
    const int tickEvery = mode >> 4;
    AppState.DataSelection = data[2] != 0 ? data[2] : 3;
    AppState.LoggedPoints = data[3] | (data[4] << 8);

    current = &out;
    setCommandSink(recordSend);
    const char *p = reinterpret_cast<const char *>(data + kPrefix);
    std::size_t left = size - kPrefix;
    while (left > 0) {
        const std::size_t window = std::min<std::size_t>(left, kPiece);
        const void *cr = std::memchr(p, '\r', window);
        std::size_t length;
        std::size_t consumed;
        if (cr != nullptr) {
            length = static_cast<std::size_t>(static_cast<const char *>(cr) - p);
            consumed = length + 1;
        } else {
            length = consumed = window;  // a full piece, or the rest after the time-out
        }
        if (length > 0) {
            const std::vector<char> line(p, p + length);
            eiPaser({line.data(), line.size()});
            ++out.lines;
            check(out);
            if (tickEvery != 0 && out.lines % tickEvery == 0)
                timeTickCallBack(AppState.MainWindow, 0, EVENT_TIMER_TICK, nullptr, 0, 0);
        }
        p += consumed;
        left -= consumed;
    }
    setCommandSink(nullptr);
    current = nullptr;
    check(out);
    return out;
}

}  // namespace receive_path
