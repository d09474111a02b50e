// Entry points whose subsystem has not landed yet: each does nothing and returns 0 until
// its subsystem defines it (then its stub goes from core/Notifications.cpp and its
// declaration from here to the owner's header). The panels bind the callbacks already.
#pragma once

// files
int cReportCallBack(int panel, int control, int event, void *data, int e1, int e2);

// control callbacks
int cSaveFileCutCallBack(int panel, int control, int event, void *data, int e1, int e2);
int SaveCutTimeCallBack(int panel, int control, int event, void *data, int e1, int e2);

// panel callbacks
int pSaveCutCallBack(int panel, int event, void *data, int e1, int e2);
