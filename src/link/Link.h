// The link sequencer: the main window's timer tick decides what goes to the logger. Until the
// logger has identified itself every tick sends "I\r", then "M\r" until its status has arrived;
// on every tick at most one queued command (PendingCommands) goes out, in the order D, Q, J, C,
// S, A. Every 16 ticks the message line repeats the warnings for a missing logger and for
// unsaved downloaded records.
#pragma once

#include "core/Parts.h"

// Sequencer events (linkEventHandler); only the timer tick raises them.
enum : int {
    LinkEventIdentify = 'n',
    LinkEventStatus = 's',
    LinkEventPending = 'k',
};

// True when a queued command waits (any pending flag, or alarm commands left).
bool commandPending();
