// Session transcript for support: with VRX_TRACE=FILE in the environment, every line sent to and
// received from the logger is appended to FILE with a timestamp and its direction:
//
//   2026-03-07 14:02:11.250 sent I\r
//   2026-03-07 14:02:11.262 recv i LAB-7 KT101 V2.10
//   2026-03-07 14:02:12.250 drop M\r            (line not alive: not sent)
//
// Control characters are written as \r, \n, \t or \xNN, so every entry is one line. Off by
// default; when off, a call costs one test of a flag.
#pragma once

enum class TraceDirection : char { Sent = 's', Received = 'r', Dropped = 'd' };

namespace trace_detail {
extern bool active;
void write(TraceDirection direction, const char *text);
}  // namespace trace_detail

inline bool traceActive() { return trace_detail::active; }
inline void traceLine(TraceDirection direction, const char *text) {
    if (trace_detail::active) trace_detail::write(direction, text);
}

// Closes the transcript and reads VRX_TRACE again (the environment is read once at start-up).
void traceRestart();
