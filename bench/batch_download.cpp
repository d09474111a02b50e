// "vrx download" of 32,400 stored values (16,200 two-channel records) from the simulator paced
// like a 38,400-baud line: the whole process, from start to exit with the file written, against
// the time the logger's replies need on the wire (10 bits a byte). The aim is at most
// 1.05 x the wire time plus one second of start-up. Prints the figures; asserts nothing.
// VRX_BENCH_SMOKE=1 downloads a tenth of that.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/e2e/BatchTestUtil.h"
#include "SimClient.h"

using namespace loggersim::client;
namespace fs = std::filesystem;

namespace {

// Bytes the logger sends for a download: the identify and status replies and every record,
// each line with its carriage return. Read from an unpaced simulator of the same logger.
long replyBytes(const std::vector<std::string> &logger, const TempDir &dir, long records) {
    SimProcess sim;
    std::vector<std::string> args = logger;
    args.insert(args.end(), {"--link", dir.file("unpaced")});
    if (!sim.start(args)) return -1;
    PtyClient port;
    if (!port.open(sim.linkPath())) return -1;
    long bytes = 0;
    std::string line;
    for (const char *command : {"I\r", "M\r"}) {
        port.send(command);
        if (port.readReply(line, 3000) != PtyClient::Read::Line) return -1;
        bytes += static_cast<long>(line.size()) + 1;
    }
    port.send("D\r");
    for (long got = 0; got < records; ++got) {
        if (port.readReply(line, 3000) != PtyClient::Read::Line) return -1;
        bytes += static_cast<long>(line.size()) + 1;
    }
    return bytes;
}

}  // namespace

int main() {
    const bool smoke = std::getenv("VRX_BENCH_SMOKE") != nullptr;
    const long values = smoke ? 3240 : 32400;
    const long records = values / 2;
    const double baud = 38400;
    const std::vector<std::string> logger{"--model", "KT102", "--values", std::to_string(values),
                                          "--seed",  "7"};

    TempDir dir;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(VRX_RESOURCES_DIR, ec))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), dir.file(entry.path().filename().string()), ec);

    const long bytes = replyBytes(logger, dir, records);
    if (bytes <= 0) {
        std::fprintf(stderr, "batch_download: could not read the logger's replies\n");
        return 1;
    }
    const double wire = static_cast<double>(bytes) * 10.0 / baud;

    SimProcess sim;
    std::vector<std::string> paced = logger;
    paced.insert(paced.end(), {"--link", dir.file("logger"), "--baud", "38400"});
    if (!sim.start(paced)) {
        std::fprintf(stderr, "batch_download: simulator did not start\n");
        return 1;
    }
    const std::string output = dir.file("download.csv");
    const double t0 = nowMs();
    const auto run = batchtest::runVrx({"download", "--port", sim.linkPath(), "--output", output,
                                        "--settings", dir.path(), "--quiet"},
                                       dir.path(), 600);
    const double elapsed = (nowMs() - t0) / 1000.0;

    const double t1 = nowMs();
    const auto info =
        batchtest::runVrx({"info", "--port", sim.linkPath(), "--settings", dir.path()}, dir.path());
    const double startup = (nowMs() - t1) / 1000.0;

    const std::string text = batchtest::readText(output);
    const int rows = batchtest::countLines(text) - 1;
    const double limit = 1.05 * wire + 1.0;
    std::printf("batch_download: %ld values, %ld records, %ld reply bytes at %.0f baud%s\n", values,
                records, bytes, baud, smoke ? " (smoke)" : "");
    std::printf("  wire time %.3f s; vrx download %.3f s (whole process), %+.3f s over the wire\n",
                wire, elapsed, elapsed - wire);
    std::printf("  aim 1.05 x wire + 1 s = %.3f s: %s (%.1f %% of the aim)\n", limit,
                elapsed <= limit ? "met" : "missed", elapsed / limit * 100.0);
    std::printf("  vrx info (start-up, identify, status) %.3f s; exit status %d; %d rows written\n",
                startup, run.status, rows);
    if (run.status != 0 || rows != records || info.status != 0) {
        std::fprintf(stderr, "batch_download: the download failed: %s\n", run.err.c_str());
        return 1;
    }
    return 0;
}
