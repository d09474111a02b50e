#include "batch/Batch.h"
#include "core/Startup.h"

// Without arguments the window; with a command the headless program (vrx --help).
int main(int argc, char **argv) {
    if (argc > 1) return runBatchProgram(argc, argv);
    return runWindowProgram(argc, argv);
}
