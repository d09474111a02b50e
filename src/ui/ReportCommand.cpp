#include "ui/ReportCommand.h"

#include <sys/stat.h>

#include <climits>
#include <string>

#include "core/Vrx.h"
#include "files/Report.h"
#include "locale/Catalogue.h"
#include "platform/Ui.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

bool boxOf(int panel, int control, ReportBox &box) {
    return GetCtrlBoundingRect(panel, control, box.top, box.left, box.height, box.width) == 0;
}

}  // namespace

bool reportTemplateLayout(ReportLayout &layout) {
    const int panel = LoadPanel(0, VRX_UIR, REPORTTEMPLATE);
    if (panel < 0) return false;
    const bool ok = boxOf(panel, REPORTTEMPLATE_LOGOBOX, layout.logo) &&
                    boxOf(panel, REPORTTEMPLATE_TITLEBOX, layout.title) &&
                    boxOf(panel, REPORTTEMPLATE_TABLEAREA, layout.table) &&
                    boxOf(panel, REPORTTEMPLATE_FOOTERRULE, layout.footer);
    DiscardPanel(panel);
    return ok;
}

int cCreate_PDFCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const std::string directory = ProjectDir() + "/SaveFile";
    mkdir(directory.c_str(), 0777);  // the dialog opens there; it may not exist yet
    char path[PATH_MAX] = {};
    const int chosen =
        FileSelectPopup(directory, "*.pdf", "Adobe(*.pdf)", Txt("Menu12"), VAL_SAVE_BUTTON, false,
                        false, true, true, path, static_cast<int>(sizeof path));
    if (chosen == VAL_NO_FILE_SELECTED || !path[0]) return 0;

    ReportOptions options = currentReportOptions(windowRecords(), ProjectDir());
    if (!reportTemplateLayout(options.layout)) return 0;
    // The summary pages: always with [Report] Summary = 1, else the user's choice.
    if (!options.summary)
        options.summary =
            ConfirmPopup("Summary page",
                         "Add a summary page per series after the table (limits, time beyond "
                         "them, excursions, mean kinetic temperature) with the graph and the "
                         "records' fingerprint?") == 1;
    sendUserMessage(Txt("MSG13"));
    const ReportOutcome outcome = writeRecordSetReport(windowRecords(), path, options);
    if (!outcome.ok) {
        // Nothing is opened: the user learns where and why.
        MessagePopup(Txt("WARN6"), std::string(path) + "\n" + outcome.error);
        return 0;
    }
    sendUserMessage("");
    OpenDocumentInDefaultViewer(path);
    return 0;
}
