#include "batch/Batch.h"
#include "core/Startup.h"

// A command (vrx info, vrx --help, ...) runs the headless program; anything else opens the
// window, which takes Qt's own options and a data file to open (vrx FILE.csv).
int main(int argc, char **argv) {
    if (argc > 1 && isBatchCommand(argv[1])) return runBatchProgram(argc, argv);
    return runWindowProgram(argc, argv);
}
