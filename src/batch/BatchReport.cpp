// vrx report: a data file read as the Open command reads it and the PDF report written as the
// window's report command writes it (the template's layout is the same); no viewer.
#include <cstdio>

#include "batch/BatchCommon.h"
#include "files/DataFile.h"
#include "files/Report.h"
#include "platform/Ui.h"

namespace batch {

namespace {

std::string takeSummary(const std::string &, BatchOptions &o) {
    o.summary = true;
    return {};
}

constexpr OptionRow kOptions[] = {kInputOption,
                                  kOutputOption,
                                  kSettingsOption,
                                  kQuietOption,
                                  kHighOption,
                                  kLowOption,
                                  {"--summary", false, takeSummary}};

std::string checkReport(const BatchOptions &o) {
    if (o.input.empty()) return "missing --input FILE";
    if (o.output.empty()) return "missing --output FILE";
    return {};
}

int runReport(const BatchOptions &o, char *) {
    const char *name = run().name.c_str();
    std::string reason;
    if (outputIsInput(o.output, o.input)) {
        std::fprintf(stderr, "%s: --output %s is the input file: nothing written\n", name,
                     o.output.c_str());
        return BatchUsage;
    }
    if (!outputWritable(o.output, reason)) {
        std::fprintf(stderr, "%s: %s\n", name, reason.c_str());
        return BatchOutputError;
    }
    const FilePopups popups;
    int status = readInputDataFile(o.input);
    const std::string home = ProjectDir();
    if (status == BatchOk) {
        if (!o.quiet)
            std::fprintf(stderr, "%s: %d records of %s\n", name, recordCount(), o.input.c_str());
        ReportOptions options = currentReportOptions(inputRecords(), home);
        options.summary = options.summary || o.summary;
        // The limits of [Limits] and the command line, by the file's column titles.
        std::vector<StatisticsColumn> columns = statisticsColumns(inputRecords());
        const std::vector<std::string> titles = dataFileTitles(o.input.c_str());
        for (std::size_t k = 0; k < columns.size() && k < titles.size(); ++k)
            columns[k].title = titles[k];
        if (const int limits = applyLimits(o, columns); limits != BatchOk) return limits;
        options.limits.clear();
        for (const StatisticsColumn &c : columns)
            if (c.limits.low || c.limits.high) options.limits[c.series] = c.limits;
        const ReportOutcome r = writeRecordSetReport(inputRecords(), o.output, options);
        if (!r.ok) {
            std::fprintf(stderr, "%s: cannot write %s: %s\n", name, o.output.c_str(),
                         r.error.c_str());
            status = BatchOutputError;
        } else if (!o.quiet) {
            std::fprintf(stderr, "%s: %d pages written to %s\n", name, r.pages, o.output.c_str());
        }
    }
    return status;
}

}  // namespace

// A data file in, a PDF out; no port.
constinit const CommandEntry kReportCommand{"report", BatchCommand::Report, kOptions,
                                            false,    checkReport,          runReport};

}  // namespace batch
