// The window's records into the archive [Archive] of local.ini names, once a download or a
// real-time run of the window has ended: through the archive's keeper, as the headless
// commands keep them, so that a slow or dead server never holds the window.
#pragma once

#include <string>

// Keeps the window's record set when it holds the records of a download or a real-time run
// (an opened file, or no records, is left alone); `complete` false marks an interrupted
// download. An archive that cannot take the records is named on the message line after what
// the line says already, and so is what became of them with a central server (sent, or
// waiting in this PC's file); a plain local success is not said. Waits for nothing: the keeper
// writes a copy on its own threads and the outcome comes through the event loop.
void keepWindowRecords(bool complete);
// Waits until what the window handed the archive is in this PC's file, then at most `ms` for the
// server's part; true when nothing is left. The outcomes are shown by the event loop after it.
bool settleWindowArchiving(int ms);
// At the window's end: the server is waited for a few seconds at most; what has not reached it
// waits in this PC's file for vrx archive --sync, and standard error says so.
void finishWindowArchiving();

struct LoggerInfo;
// A new identifier the window sent to its logger (the identifier dialog): recorded in the
// archive as a rename, through the keeper, once the logger identifies itself under it.
void noteWindowRename(const LoggerInfo &before, const std::string &to);
// The window's logger identified itself: a rename noted for it that it now reports is recorded.
void windowLoggerIdentified(const LoggerInfo &info);
