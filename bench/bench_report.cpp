// The PDF report of 32,400 DeviceType 2 records (two channels, about 612 pages): whole time of
// writing the temporary data file, streaming it into the document and saving it, and the peak
// resident memory; then the same report with the summary pages (limits on both series, some
// 70 excursions, the graph), the records' fingerprint alone, and what signing the report adds.
// VRX_BENCH_SMOKE=1 uses 1,000 records; VRX_BENCH_KEEP=FILE keeps the reports (FILE and FILE with
// "-summary.pdf").
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "DomainTest.h"
#include "SimClient.h"

#include "devices/meter.h"
#include "files/Fingerprint.h"
#include "files/PdfSignature.h"
#include "files/Report.h"
#include "locale/Catalogue.h"
#include "measure/RecordSet.h"

using benchutil::statusKb;
using loggersim::client::nowMs;

int main() {
    const bool smoke = std::getenv("VRX_BENCH_SMOKE") != nullptr;
    const int records = smoke ? 1000 : kMaxRecords;
    vrxtest::TempHome home;
    readGeneralSettings(home.path().string());
    loadTextCatalogue(home.path().string());
    RecordSet set;
    if (!set.placed()) return std::fprintf(stderr, "bench_report: no record memory\n"), 1;
    LoggerInfo &logger = set.logger;
    logger.DeviceType = 2;
    getDeviceAttributes(logger, false);
    logger.DataSelection = 0x03;
    getFeatureNames(logger);
    std::snprintf(logger.LoggerIdentifier, sizeof logger.LoggerIdentifier, "%s", "ROOM-12");
    logger.SampleInterval = 60;
    RecordStoreT &rs = set.RecordStore;
    for (int i = 0; i < records; ++i) {
        rs.TimeCodes[i] = 500000000u + 60u * static_cast<uint32_t>(i);
        rs.series(1)[i] = 21.0 + 3 * std::sin(i / 300.0);
        rs.series(2)[i] = 55.0 + 10 * std::cos(i / 500.0);
    }
    rs.RecordCount = records;
    set.RangeEnd = records;

    // A few gaps, as a logger's missed readings leave them.
    for (int i = 1000; i < records; i += 5000) rs.series(1)[i] = kNoValue;

    const char *keep = std::getenv("VRX_BENCH_KEEP");
    const std::string pdf = keep ? keep : home.file("bench.pdf");
    const long rssBefore = statusKb("VmRSS");
    auto report = [&](const char *what, const std::string &path, const ReportOptions &options) {
        const double t0 = nowMs();
        const ReportOutcome r = writeRecordSetReport(set, path, options);
        const double ms = nowMs() - t0;
        if (!r.ok) {
            std::fprintf(stderr, "bench_report: %s\n", r.error.c_str());
            return false;
        }
        std::printf("bench_report%s: %d records, %d pages, %.0f KB: %.0f ms%s\n", what, records,
                    r.pages, static_cast<double>(std::filesystem::file_size(path)) / 1024.0, ms,
                    smoke ? " (smoke)" : "");
        return true;
    };
    ReportOptions options = currentReportOptions(set, home.path().string());
    if (!report("", pdf, options)) return 1;
    options.summary = true;
    options.limits[1].low = 19.0;
    options.limits[1].high = 23.0;
    options.limits[2].high = 62.0;
    if (!report(" --summary", pdf.substr(0, pdf.size() - 4) + "-summary.pdf", options)) return 1;
    const double t0 = nowMs();
    const std::string fingerprint = recordsFingerprint(set);
    std::printf("  fingerprint %s: %.0f ms\n", fingerprint.substr(0, 16).c_str(), nowMs() - t0);
    std::printf("  resident memory: %.1f MB before, peak %.1f MB\n", rssBefore / 1024.0,
                statusKb("VmHWM") / 1024.0);

    // Signed: a throw-away RSA-2048 key and certificate made with openssl; the report without
    // the summary written unsigned and signed, five times each (the median of each), and the
    // signature alone on the finished document's bytes.
    const std::string key = home.file("bench.p12");
    const std::string make =
        "cd '" + home.path().string() +
        "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout k.pem -out c.pem -days 2 "
        "-subj /CN=Bench >/dev/null 2>&1 && openssl pkcs12 -export -inkey k.pem -in c.pem "
        "-out bench.p12 -passout pass:bench >/dev/null 2>&1 && rm -f k.pem";
    std::string error;
    const std::unique_ptr<SigningIdentity> identity =
        std::system(make.c_str()) == 0 ? SigningIdentity::load(key, "bench", error) : nullptr;
    if (!identity)
        return std::fprintf(stderr, "bench_report: no signing key %s\n", error.c_str()), 1;
    options = currentReportOptions(set, home.path().string());
    const SignatureRequest request{identity.get(), "", "Released", std::time(nullptr)};
    auto median = [&](bool sign) {
        std::vector<double> ms;
        ReportOptions o = options;
        o.signature = sign ? &request : nullptr;
        for (int k = 0; k < 5; ++k) {
            const double start = nowMs();
            if (!writeRecordSetReport(set, home.file("signed.pdf"), o).ok) return -1.0;
            ms.push_back(nowMs() - start);
        }
        std::sort(ms.begin(), ms.end());
        return ms[2];
    };
    const double plain = median(false), signedMs = median(true);
    if (plain < 0 || signedMs < 0) return std::fprintf(stderr, "bench_report: signing failed\n"), 1;
    std::string bytes;
    if (std::FILE *f = std::fopen(pdf.c_str(), "rb")) {
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
        std::fclose(f);
    }
    const SignaturePlace place{0, 285, 76, kSignatureBlockWidth, kSignatureBlockHeight};
    const double s0 = nowMs();
    if (!signPdf(bytes, request, place, error))
        return std::fprintf(stderr, "bench_report: %s\n", error.c_str()), 1;
    const double signOnly = nowMs() - s0;
    std::printf(
        "bench_report --sign: %d records: unsigned %.0f ms, signed %.0f ms (median of 5): "
        "signing adds %.1f ms; the signature alone on the %.0f KB document %.1f ms "
        "(budget 30 ms)%s\n",
        records, plain, signedMs, signedMs - plain, static_cast<double>(bytes.size()) / 1024.0,
        signOnly, smoke ? " (smoke)" : "");
    return 0;
}
