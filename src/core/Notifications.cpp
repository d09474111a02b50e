// No-op stubs of the entry points declared in core/Notifications.h.
#include "core/Notifications.h"

// files
int cReportCallBack(int, int, int, void *, int, int) { return 0; }

// control callbacks
int cSaveFileCutCallBack(int, int, int, void *, int, int) { return 0; }
int SaveCutTimeCallBack(int, int, int, void *, int, int) { return 0; }

// panel callbacks
int pSaveCutCallBack(int, int, void *, int, int) { return 0; }
