// The link sequencer: a timer tick (the main window's, or the headless command's) decides what
// goes to the logger. Until the logger has identified itself every tick sends "I\r", then "M\r"
// until its status has arrived; on every tick at most one queued command (PendingCommands) goes
// out, in the order D, Q, J, C, S, A. Every 16 ticks the message line repeats the warnings for
// a missing logger and for unsaved downloaded records.
#pragma once

void linkInit();
// What one timer tick sends: identify, status, then at most one queued command.
void linkSequence();
// Counts a tick (every call of the tick callback, whatever its event) and repeats the warnings
// every 16th.
void linkCountTick();
void linkEventHandler(int event);
// The download as the start button gives it: the port's queue emptied and its line handler
// installed, the record set cleared, the download command queued for the next tick.
void startDownload();
// A received reply line (AppState.ReceiveLine): traced, parsed, then the sequencer.
void analysisComPortData();
// The message line (the domain's events: the main window's, or nothing for a headless command).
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

// The download watch: a download runs from its command until every announced value has arrived.
// One that stops early (no record for the stall limit, or the port gone) is announced with the
// values that arrived; those are drawn and count as unsaved. Records that arrive later are
// stored as usual.
bool downloadRunning();
// Called for every record received (the link's reply handling).
void downloadProgressed();
// The window's tick: ends a download that has received nothing for the stall limit.
void checkDownloadStalled();
// Ends a running download now (the port is gone); nothing when none runs.
void interruptDownload();
// The time without a record after which a running download counts as stalled (10 s).
void setDownloadStallLimit(int milliseconds);
