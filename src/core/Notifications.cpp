// No-op stubs of the entry points declared in core/Notifications.h.
#include "core/Notifications.h"

// files
int cPrintGraphCallBack(int, int, int, void *, int, int) { return 0; }
int cPrintWindowCallBack(int, int, int, void *, int, int) { return 0; }
int cTablePrintCallBack(int, int, int, void *, int, int) { return 0; }
void pngSaveFile(int) {}
