// The window's records into the archive [Archive] of local.ini names, once a download or a
// real-time run of the window has ended: the same archive::keep the headless commands use.
#pragma once

// Keeps the window's record set when it holds the records of a download or a real-time run
// (an opened file, or no records, is left alone); `complete` false marks an interrupted
// download. What was kept is not said; an archive that cannot take the records is named on
// the message line after what the line says already. Never blocks the window for long.
void keepWindowRecords(bool complete);
