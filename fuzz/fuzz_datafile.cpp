// libFuzzer harness: any bytes as a data file through the reader into a record set of its own.
// Any crash, sanitizer report, hang or broken invariant is a finding.
#include <cstdio>
#include <cstdlib>

#include "DataFileRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static RecordSet set;
    const datafile_read::Outcome out = datafile_read::run(data, size, set);
    if (!out.problem.empty()) {
        std::fprintf(stderr, "data file reader invariant broken: %s\n", out.problem.c_str());
        std::abort();
    }
    return 0;
}
