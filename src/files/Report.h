// The PDF report: the record set as a paginated A4 document with a framed logo and title block,
// a summary (identifier, first and last record, interval, record count), a table of every record
// as its data file writes it, and a footer with the page number and the print time.
//
// The record set is written into a temporary data file first and the table is streamed from it
// line by line, so the report shows exactly the text of the data file and its memory stays
// bounded whatever the record count.
#pragma once

#include <ctime>
#include <map>
#include <string>

#include "files/PdfSignature.h"
#include "measure/RecordSet.h"
#include "measure/Statistics.h"

// A rectangle of the page layout in points from the page's top-left corner.
struct ReportBox {
    int left = 0, top = 0, width = 0, height = 0;
};

// Where the page elements go: the logo frame, the title frame (the summary goes to its right),
// the table's extent (its height decides the rows per page) and the footer rule.
struct ReportLayout {
    ReportBox logo, title, table, footer;
};

// The layout of the report on A4 portrait (595 × 842 points); the window's report template
// panel is built from it.
inline constexpr ReportLayout kReportLayout = {
    {40, 30, 150, 80},    // logo
    {190, 30, 170, 80},   // title
    {40, 130, 515, 636},  // table: 53 rows a page
    {40, 800, 515, 1},    // footer rule
};

// Value columns of the report for a data selection: 1 to 5 for the plain channel selections
// 0x01, 0x03, 0x07, 0x0F, 0x1F; any other selection (derived quantities chosen, or channels
// with gaps) shows the model's channels, at most 5.
int reportColumnCount(int dataSelection, int channelCount);

struct ReportOptions {
    ReportLayout layout = kReportLayout;
    std::string logoPath;  // PNG; a logo that cannot be loaded leaves the pages without it
    std::string address;   // the address line under the title
    int columns = 0;       // value columns (reportColumnCount)
    std::tm printed{};     // the print time of the footer and the document's creation date
    // The records' fingerprint (files/Fingerprint.h): the document's Keywords; printed in the
    // footer (its first 16 hex digits) and whole on the summary page when the summary is asked
    // for. writeRecordSetReport fills it from the record set.
    std::string fingerprint;
    std::string identifier;  // the logger's identifier: the document's Author
    // After the table (report of a record set only): a summary page per series (its figures,
    // MKT, time beyond its limits), the excursion table and the graph of the records with
    // their limits.
    bool summary = false;
    std::map<int, StatisticsLimits> limits;              // by series (1 .. 6), in the set's unit
    double activationEnergy = kDefaultActivationEnergy;  // ΔH/R of the MKT, kelvin
    // Signs the report (not owned; null: unsigned). The signature block goes on the first
    // summary page, else under the table of the last page (on a page of its own when the last
    // one has no room for it).
    const SignatureRequest *signature = nullptr;
};

struct ReportOutcome {
    bool ok = false;
    std::string error;  // why not, for a person
    int pages = 0;
};

// The report of a data file (as temp_SaveFile writes it) into `pdfPath`. Every report carries its
// document information: Title, Subject, Author (the identifier), Creator ("Varnex" and the
// version), CreationDate (the print time) and, when there is a fingerprint, Keywords. The document
// is written to a temporary file next to the target and renamed into place, so a failure leaves no
// partial report and an existing file as it was.
ReportOutcome writeReportFromDataFile(const std::string &dataPath, const std::string &pdfPath,
                                      const ReportOptions &options);

// The report of a record set (its records under its own identifier): written into a temporary
// data file without a name next to the PDF (else in $TMPDIR), gone afterwards.
ReportOutcome writeRecordSetReport(const RecordSet &set, const std::string &pdfPath,
                                   const ReportOptions &options);

// The options of a report of a record set made now: the logo of the program directory, the
// address line of the settings, the columns of the set's selection and model, the summary
// when [Report] Summary = 1, the limits of [Limits] and the activation energy of the settings.
ReportOptions currentReportOptions(const RecordSet &set, const std::string &programDir);
