// The receive path driven from a byte string, for the libFuzzer harness and the corpus replay
// in the unit tests.
//
// An input is a short state prefix followed by the bytes a cable delivers:
//   byte 0   DeviceType (1 + b % 38)
//   byte 1   bit 0 real-time monitoring runs, bit 1 identified, bit 2 status known,
//            bit 3 a download was asked for and its command has left ("d" lines are records),
//            bits 4-7: a timer tick after every n-th line (0: no ticks)
//   byte 2   DataSelection before any status line (0: 3)
//   byte 3-4 LoggedPoints, little-endian
//   rest     received bytes
// The bytes are cut into lines the way the serial layer delivers them (up to a carriage return,
// which is consumed; at most 127 bytes a piece; what is left at the end arrives as one piece
// after the time-out; empty lines are skipped), and each line is handed as a string to the
// window's link (eiPaser), with the window as its listener, so into the link's state and the
// window's record set. The prefix is the state of the link and of the records alike. Each line
// sits in an allocation of its own length, so a read past its end is a sanitizer report. What the
// link sends goes to a line that only counts it; the serial port is the link's line again after
// the run.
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
#include "link/LoggerLink.h"
#include "link/ReplyParser.h"
#include "measure/RecordSet.h"
#include "platform/Ui.h"
#include "ui/WindowLink.h"

namespace receive_path {

inline constexpr std::size_t kPrefix = 5;
inline constexpr int kPiece = 127;

struct Outcome {
    int lines = 0;        // lines handed to the parser
    int stopsSent = 0;    // "Q\r" sent
    int otherSent = 0;    // any other command sent
    std::string problem;  // empty when every invariant held
};

// A line that is always alive and counts what goes out on it.
class CountingLine : public Transport {
public:
    explicit CountingLine(Outcome &out) : out_(out) {}
    int write(std::string_view text) override {
        if (text == "Q\r")
            ++out_.stopsSent;
        else
            ++out_.otherSent;
        return static_cast<int>(text.size());
    }
    bool alive() override { return true; }

private:
    Outcome &out_;
};

inline bool terminatedWithin(const char *text, std::size_t cap) {
    return std::memchr(text, '\0', cap) != nullptr;
}

inline void check(Outcome &out) {
    const LoggerLink &link = windowLink();
    const LoggerInfo &s = link.info();
    const RecordStoreT &rs = windowRecords().RecordStore;
    auto fail = [&](const char *what) {
        if (out.problem.empty()) out.problem = what;
    };
    if (!terminatedWithin(s.LoggerIdentifier, sizeof s.LoggerIdentifier))
        fail("identifier not terminated");
    if (!terminatedWithin(s.ModelCode, sizeof s.ModelCode)) fail("model code not terminated");
    if (!terminatedWithin(s.VersionText, sizeof s.VersionText)) fail("version not terminated");
    if (!terminatedWithin(link.ReceiveLine, sizeof link.ReceiveLine)) fail("line not terminated");
    for (int32_t v : link.RawChannelValues)
        if (v < -kNumberLimit || v > kNumberLimit) fail("raw value beyond the clamp");
    if (rs.RecordCount < 0 || rs.RecordCount > kMaxRecords) fail("record count beyond the store");
    if (rs.ValueCount < 0) fail("negative value count");
    if (s.DeviceType < 1 || s.DeviceType > 38) fail("device type outside 1..38");
    const int8_t shown = windowRecords().logger.DeviceType;
    if (shown < 1 || shown > 38) fail("device type of the records outside 1..38");
}

// Runs one input on the window's link and record set, which start as a fresh start finds them.
inline Outcome run(const uint8_t *data, std::size_t size) {
    Outcome out;
    if (size < kPrefix) return out;

    resetWindowState();
    useWindowLinkListener();
    LoggerLink &link = windowLink();
    LoggerInfo &info = link.info();
    info.DeviceType = static_cast<int8_t>(1 + data[0] % 38);
    getDeviceAttributes(info, false);
    const uint8_t mode = data[1];
    if (mode & 0x01) {
        // Monitoring as the logger settings start it: set up for the most points there are.
        link.LinkFlags |= RealTimeActive;
        link.SetupKiloPoints = 33;
    }
    if (mode & 0x02) link.LinkFlags |= Identified;
    if (mode & 0x04) link.LinkFlags |= StatusKnown;
    const int tickEvery = mode >> 4;
    info.DataSelection = data[2] != 0 ? data[2] : 3;
    info.LoggedPoints = data[3] | (data[4] << 8);
    windowRecords().logger = info;

    CountingLine line(out);
    link.setTransport(&line);
    if (mode & 0x08) {
        const uint8_t flags = link.LinkFlags;
        link.LinkFlags |= StatusKnown;  // the download command leaves at once
        link.startDownload();
        link.linkEventHandler(LinkEventPending);
        if (!(flags & StatusKnown)) link.LinkFlags &= static_cast<uint8_t>(~StatusKnown);
        out.otherSent = 0;
    }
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
            const std::vector<char> bytes(p, p + length);
            link.eiPaser({bytes.data(), bytes.size()});
            ++out.lines;
            check(out);
            if (tickEvery != 0 && out.lines % tickEvery == 0)
                timeTickCallBack(AppState.MainWindow, 0, EVENT_TIMER_TICK, nullptr, 0, 0);
        }
        p += consumed;
        left -= consumed;
    }
    link.setTransport(nullptr);
    check(out);
    return out;
}

}  // namespace receive_path
