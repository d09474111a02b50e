/*
 * Appends every traced line to a transcript file as one timestamped entry. The file handle and the
 * active flag are set together by one function, at static initialization and again on a restart,
 * so the inline test in the header stays in step with whether a file is open.
 */
#include "link/Trace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
std::unique_ptr<std::FILE, FileCloser> traceFile;

bool openFromEnvironment() {
    // Closing first means a restart with the variable now unset or empty ends the old transcript,
    // and the same path is closed before it is reopened.
    traceFile.reset();
    const char *path = std::getenv("VRX_TRACE");
    if (path == nullptr || *path == '\0') return false;
    traceFile.reset(std::fopen(path, "a"));
    if (!traceFile) {
        std::fprintf(stderr, "vrx: cannot open the session transcript %s: %s\n", path,
                     std::strerror(errno));
        return false;
    }
    return true;
}

const char *directionWord(TraceDirection direction) {
    switch (direction) {
        case TraceDirection::Sent:
            return "sent";
        case TraceDirection::Received:
            return "recv";
        case TraceDirection::Dropped:
            return "drop";
    }
    return "????";
}

}  // namespace

namespace trace_detail {

bool active = openFromEnvironment();

void write(TraceDirection direction, const char *text) {
    if (!traceFile) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);

    // A line is at most a few hundred bytes; escaping can quadruple it.
    char escaped[1024];
    std::size_t n = 0;
    // An escape needs at most 4 characters plus snprintf's NUL, hence the 5: the last pass may
    // start at n = 1018 and leaves n at 1022 at most, so the terminator fits. Longer text is cut,
    // and a null text gives an empty entry.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text ? text : "");
         *p != '\0' && n + 5 < sizeof escaped; ++p) {
        const unsigned char c = *p;
        if (c == '\r') {
            escaped[n++] = '\\', escaped[n++] = 'r';
        } else if (c == '\n') {
            escaped[n++] = '\\', escaped[n++] = 'n';
        } else if (c == '\t') {
            escaped[n++] = '\\', escaped[n++] = 't';
        } else if (c == '\\') {
            // Doubled so that a backslash followed by r in the text can't be mistaken for a
            // carriage return.
            escaped[n++] = '\\', escaped[n++] = '\\';
        } else if (c < 0x20 || c >= 0x7F) {
            n += static_cast<std::size_t>(
                std::snprintf(escaped + n, sizeof escaped - n, "\\x%02X", c));
        } else {
            escaped[n++] = static_cast<char>(c);
        }
    }
    escaped[n] = '\0';
    std::fprintf(traceFile.get(), "%s.%03ld %s %s\n", stamp, now.tv_nsec / 1000000L,
                 directionWord(direction), escaped);
    // Flushed per entry, so the transcript is complete up to the last line even if the program
    // crashes.
    std::fflush(traceFile.get());
}

}  // namespace trace_detail

void traceRestart() { trace_detail::active = openFromEnvironment(); }
