// The builders of the panels of "Vrx.uir" (registered in Resources.cpp).
#pragma once

class PanelBuilder;
class MenuBarBuilder;

// Gives control id the name assistive technology says (the window's own, English; the
// language file may replace it).
void accessibleName(PanelBuilder &b, int id, const char *name);

void BuildMainWindow(PanelBuilder &b);
void BuildMainMenuBar(MenuBarBuilder &m);
void BuildReportTemplate(PanelBuilder &b);
void BuildCutWindow(PanelBuilder &b);
void BuildLoggerSetWindow(PanelBuilder &b);
void BuildCommSetWindow(PanelBuilder &b);
void BuildYAxisWindow(PanelBuilder &b);
void BuildTableWindow(PanelBuilder &b);
void BuildStatWindow(PanelBuilder &b);
void BuildHistWindow(PanelBuilder &b);
