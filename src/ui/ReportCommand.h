// The report command of the main window: the record set as a PDF report in a file the user
// chooses, laid out by the report template panel, signed when [Report] Certificate names a key
// and the user chooses to, then shown in the desktop's viewer.
#pragma once

// On commit: asks for the file, writes the report, opens it. Returns 0.
int cCreate_PDFCallBack(int panel, int control, int event, void *data, int e1, int e2);

// The page layout as the report template panel gives it; false when the panel cannot be loaded.
struct ReportLayout;
bool reportTemplateLayout(ReportLayout &layout);
