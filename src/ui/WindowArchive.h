// The window's records into the archive [Archive] of local.ini names, once a download or a
// real-time run of the window has ended: the same archive::keep the headless commands use.
#pragma once

// Keeps the window's record set when it holds the records of a download or a real-time run
// (an opened file, or no records, is left alone); `complete` false marks an interrupted
// download. An archive that cannot take the records is named on the message line after what
// the line says already, and so is what became of them with a central server (sent, or
// waiting in this PC's file); a plain local success is not said. Never blocks for long.
void keepWindowRecords(bool complete);
