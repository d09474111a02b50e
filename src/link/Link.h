// The link sequencer: the main window's timer tick decides what goes to the logger. Until the
// logger has identified itself every tick sends "I\r", then "M\r" until its status has arrived;
// on every tick at most one queued command (PendingCommands) goes out, in the order D, Q, J, C,
// S, A. Every 16 ticks the message line repeats the warnings for a missing logger and for
// unsaved downloaded records.
#pragma once

void linkInit();
// The main window's timer tick: the sequencer's clock.
int timeTickCallBack(int panel, int control, int event, void *data, int e1, int e2);
void linkEventHandler(int event);
// A received reply line (AppState.ReceiveLine): traced, parsed, then the sequencer.
void analysisComPortData();
// The main window's message line.
void sendUserMessage(const char *text);
void sendWarnMessage(const char *text);

// Sequencer events (linkEventHandler); only the timer tick raises them.
enum : int {
    LinkEventIdentify = 'n',
    LinkEventStatus = 's',
    LinkEventPending = 'k',
};

// True when a queued command waits (any pending flag, or alarm commands left).
bool commandPending();
