#include "batch/Batch.h"
#include "core/Startup.h"

// A command (vrx info, vrx --help, ...) runs the headless program; Qt's own options and a data
// file to open (vrx FILE.csv) open the window, anything else is a usage error.
int main(int argc, char **argv) {
    if (argc > 1 && isBatchCommand(argv[1])) return runBatchProgram(argc, argv);
    if (const int refused = checkWindowStart(argc, argv); refused != BatchOk) return refused;
    return runWindowProgram(argc, argv);
}
