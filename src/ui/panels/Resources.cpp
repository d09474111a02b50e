// "Vrx.uir": the table of panel and menu-bar builders by resource number.
#include "platform/UiBuild.h"
#include "ui/panels/PanelBuilders.h"
#include "ui/panels/Panels.h"

namespace {

struct PanelResource {
    int id;
    PanelBuildFn build;
};

constexpr PanelResource kPanels[] = {
    {MAINWINDOW, BuildMainWindow},           {CUTWINDOW, BuildCutWindow},
    {LOGGERSETWINDOW, BuildLoggerSetWindow}, {COMMSETWINDOW, BuildCommSetWindow},
    {YAXISWINDOW, BuildYAxisWindow},         {TABLEWINDOW, BuildTableWindow},
    {REPORTTEMPLATE, BuildReportTemplate},   {STATWINDOW, BuildStatWindow},
    {HISTWINDOW, BuildHistWindow},
};

}  // namespace

bool RegisterVrxResources() {
    static const bool done = [] {
        for (const PanelResource &r : kPanels) RegisterPanelResource(VRX_UIR, r.id, r.build);
        RegisterMenuBarResource(VRX_UIR, MAINMENUBAR, BuildMainMenuBar);
        return true;
    }();
    return done;
}
