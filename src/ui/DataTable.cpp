#include "ui/DataTable.h"

#include "core/Vrx.h"
#include "devices/meter.h"
#include "platform/Ui.h"
#include "ui/panels/Panels.h"

void updateUnit(char unit) {
    const char *headings[3];
    unitHeadings(AppState.DeviceType, unit, headings);
    for (int k = 0; k < 3; ++k)
        if (headings[k])
            SetTableColumnAttribute(AppState.TableWindow, TABLEWINDOW_DATATABLE, 4 + k,
                                    ATTR_COLUMN_LABEL, headings[k]);
}
