#include "ui/RangeCut.h"

#include <string>
#include <vector>

#include "core/Vrx.h"
#include "platform/Ui.h"
#include "ui/DataTable.h"
#include "ui/panels/Panels.h"

namespace {

void wholeRecordSet() {
    windowRecords().RangeFirst = 0;
    windowRecords().RangeEnd = windowRecords().RecordStore.RecordCount;
    windowRecords().RangeChosen = false;
}

}  // namespace

int cSaveFileCutCallBack(int, int, int event, void *, int, int) {
    wholeRecordSet();
    if (event != EVENT_COMMIT) return 0;
    if (AppState.CutWindow > 0 && PanelExists(AppState.CutWindow))
        DiscardPanel(AppState.CutWindow);  // filled afresh for the records of now
    const int panel = LoadPanel(0, VRX_UIR, CUTWINDOW);
    AppState.CutWindow = panel > 0 ? panel : 0;
    if (panel <= 0) return 0;
    // The table's texts are the ones listed: refresh them for every record.
    AppState.TableWindowOpen = true;
    updateTableEntry();
    DisplayPanel(panel);

    const int count = windowRecords().RecordStore.RecordCount;
    std::vector<std::string> times;
    times.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        times.push_back(std::string(tableDateText(i)) + " " + tableTimeText(i));
    InsertListItems(panel, CUTWINDOW_CUTSTARTLIST, 0, times, 1);
    InsertListItems(panel, CUTWINDOW_CUTENDLIST, 0, times, 1);
    SetCtrlIndex(panel, CUTWINDOW_CUTSTARTLIST, 0);
    SetCtrlAttribute(panel, CUTWINDOW_CUTSAVEBUTTON, ATTR_DIMMED, 1);
    return 0;
}

int SaveCutTimeCallBack(int panel, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    int first = -1, last = -1;
    GetCtrlIndex(panel, CUTWINDOW_CUTSTARTLIST, first);
    GetCtrlIndex(panel, CUTWINDOW_CUTENDLIST, last);
    if (first < 0 || last < 0) return 0;  // nothing chosen in one of the lists yet
    // Only a first record before the last is a range; anything else saves every record, so a
    // later save never writes an empty file and calls the records saved.
    const bool range = first < last;
    if (range) {
        windowRecords().RangeFirst = first;
        windowRecords().RangeEnd = last + 1;
        windowRecords().RangeChosen = true;
    } else {
        wholeRecordSet();
    }
    SetCtrlAttribute(panel, CUTWINDOW_CUTSAVEBUTTON, ATTR_DIMMED, range ? 0 : 1);
    DisplayPanel(panel);
    return 0;
}

int pSaveCutCallBack(int panel, int event, void *, int, int) {
    if (event != EVENT_CLOSE) return 0;
    DiscardPanel(panel);
    if (AppState.CutWindow == panel) AppState.CutWindow = 0;
    return 0;
}
