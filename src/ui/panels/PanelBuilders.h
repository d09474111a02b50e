// The builders of the panels of "Vrx.uir" (registered in Resources.cpp).
#pragma once

class PanelBuilder;
class MenuBarBuilder;

void BuildMainWindow(PanelBuilder &b);
void BuildMainMenuBar(MenuBarBuilder &m);
void BuildReportTemplate(PanelBuilder &b);
void BuildCutWindow(PanelBuilder &b);
void BuildLoggerSetWindow(PanelBuilder &b);
void BuildCommSetWindow(PanelBuilder &b);
void BuildYAxisWindow(PanelBuilder &b);
void BuildTableWindow(PanelBuilder &b);
