// libFuzzer harness for the reply parser on its own (ReplyLine.h): any bytes as one line. It
// links none of the program and no Qt. Any crash, sanitizer report, hang or broken invariant is
// a finding.
#include <cstdio>
#include <cstdlib>

#include "ReplyLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const reply_line::Outcome out = reply_line::run(data, size);
    if (!out.problem.empty()) {
        std::fprintf(stderr, "reply parser invariant broken: %s\n", out.problem.c_str());
        std::abort();
    }
    return 0;
}
