// Pacing of vrx-loggersim --baud 38400: a download of 32,400 stored values (16,200 two-channel
// records) should take the time those bytes need on a 38,400-baud line (10 bits a byte), within
// 2 %. Prints the figures; asserts nothing. VRX_BENCH_SMOKE=1 downloads a tenth of that.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SimClient.h"

using namespace loggersim::client;

// Requests one download, counts the bytes of the lines that arrive and compares the elapsed time
// with what those bytes need on the wire. The exit status is 1 if the simulator does not start,
// the port does not open or records are short; the deviation is only printed.
int main() {
    const bool smoke = std::getenv("VRX_BENCH_SMOKE") != nullptr;
    const long values = smoke ? 3240 : 32400;
    const double baud = 38400;

    // Declared before the simulator so that it is destroyed after it, as the simulator's link lies
    // in this directory.
    TempDir dir;
    SimProcess sim;
    const std::string link = dir.file("logger");
    if (!sim.start({"--model", "KT102", "--link", link, "--values", std::to_string(values),
                    "--baud", "38400", "--seed", "7"})) {
        std::fprintf(stderr, "bench_loggersim_pacing: simulator did not start\n");
        return 1;
    }
    PtyClient port;
    if (!port.open(link)) {
        std::fprintf(stderr, "bench_loggersim_pacing: cannot open %s\n", link.c_str());
        return 1;
    }

    const long records = values / 2;
    std::string line;
    long bytes = 0, got = 0;
    // Taken before the command is sent, so the logger's delay in answering counts as part of the
    // measured time.
    const double t0 = nowMs();
    port.send("D\r");
    double firstByte = -1;
    while (got < records) {
        // Anything but a complete line, such as a timeout, ends the loop early; the shortfall is
        // reported after the figures.
        if (port.readLine(line, 5000) != PtyClient::Read::Line) break;
        if (firstByte < 0) firstByte = nowMs();
        // The extra byte is the line's terminator, which also takes time on the wire.
        bytes += static_cast<long>(line.size()) + 1;
        ++got;
    }
    const double elapsed = (nowMs() - t0) / 1000.0;
    // For example, 16,200 lines of 10 bytes are 162,000 bytes, or 1,620,000 bits: 42.19 s at
    // 38,400 baud. Measuring 42.6 s would then give a deviation of about +1 %; a negative figure
    // means faster than the line allows.
    const double wire = static_cast<double>(bytes) * 10.0 / baud;
    const double deviation = (elapsed - wire) / wire * 100.0;
    std::printf("bench_loggersim_pacing: %ld values, %ld records, %ld bytes at %.0f baud%s\n",
                values, got, bytes, baud, smoke ? " (smoke)" : "");
    std::printf("  wire time %.3f s, measured %.3f s (D sent to last byte), deviation %+.2f %%\n",
                wire, elapsed, deviation);
    std::printf("  first record after %.1f ms; within 2 %%: %s\n", firstByte - t0,
                std::fabs(deviation) <= 2.0 ? "yes" : "no");
    if (got != records) {
        std::fprintf(stderr, "bench_loggersim_pacing: expected %ld records, got %ld\n", records,
                     got);
        return 1;
    }
    return 0;
}
