// What assistive technology is told of the window, and the access keys (Alt+letter), from
// [Accessibility] of the language file. Each function keeps the window's own (English) names
// for the texts the language file lacks.
#pragma once

// The catalogue text "ACC<n>", or null when the language file has none.
const char *accessText(int n);

// The main window: names of the fields without a label, the graph, the access keys of the
// buttons and of the menus and their items.
void accessMainWindow();
// The logger settings dialog: names of the fields without a label (or with one that says too
// little on its own).
void accessLoggerSetWindow();
// The Y-axis dialog: names of its fields.
void accessYAxisWindow(int panel);
// The colour button of series n (1 .. 6) is named after the series' label: "Colour of <label>".
void nameSeriesColour(int series, const char *label);
