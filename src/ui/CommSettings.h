// The communication settings dialog (CommSetWindow): the logger's port and line settings by
// hand. OK moves the line when the port or the baud rate changed; the dialog's values live in
// state 1 of the dialog-state file. Callbacks take (panel, control, event, data, e1, e2), the
// panel's (panel, event, data, e1, e2); all return 0 (the opening -1 when the panel cannot be
// loaded).
#pragma once

int cSettingCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cOkCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cCancelCallBack(int panel, int control, int event, void *data, int e1, int e2);
int pSettingCallBack(int panel, int event, void *data, int e1, int e2);
// The selectors take effect only through OK.
int sPortNoCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sBaudRateCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sDataBitsCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sParityCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sStopBitsCallBack(int panel, int control, int event, void *data, int e1, int e2);
