// Command-line options of vrx-loggersim.
#pragma once

#include <cstdint>
#include <string>

#include "LoggerState.h"

namespace loggersim {

struct Faults {
    bool garbage = false;       // random bytes (as junk lines) between reply lines
    bool longLine = false;      // one 10,000-byte line in the middle of each download
    bool noCr = false;          // the last line of each download without its carriage return
    long extraRecords = 0;      // this many "d" lines more than the status announced
    bool silent = false;        // read and log commands, never answer
    bool keepSettings = false;  // answer J, C, S and A but keep the settings as they were
};

struct Options {
    LoggerSettings logger;
    std::string link = "/tmp/vrx-logger";
    long records = 100;  // stored records, unless values >= 0
    long values = -1;    // stored values, rounded down to whole records
    bool selectionGiven = false;
    long baud = 0;      // 0: write as fast as the pseudo-terminal takes it
    bool fast = false;  // stream readings as fast as the line allows
    long unplugAfterRecords = -1;
    double replugAfter = -1;  // seconds; < 0: only SIGUSR2 plugs back in
    std::string logFile;
    Faults faults;
};

enum class ParseResult { Run, Exit, Error };

// Parses argv into opt. Help and the model list are printed here (result Exit); errors are
// reported on stderr (result Error).
ParseResult parseOptions(int argc, char **argv, Options &opt);

}  // namespace loggersim
