// The time-range cut: a dialog (CutWindow) lists the time of every record twice; the user picks
// the first and the last record, and the save button writes the data file for that stretch (the
// models whose files carry a chosen range; the others write every record). The range stays in
// force until the next record, file read or cut command.
#pragma once

// The cut command: the whole record set again on every event; the dialog on commit.
int cSaveFileCutCallBack(int panel, int control, int event, void *data, int e1, int e2);
// Either list, on commit: takes the choice when the first record lies before the last.
int SaveCutTimeCallBack(int panel, int control, int event, void *data, int e1, int e2);
// The dialog's close box discards it.
int pSaveCutCallBack(int panel, int event, void *data, int e1, int e2);
