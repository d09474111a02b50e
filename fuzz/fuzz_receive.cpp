// libFuzzer harness: bytes from the cable through line delivery, the reply parser and the window
// link's reply handling into the link's state and the window's record set. Any crash, sanitizer
// report, hang or broken invariant is a finding.
#include <cstdio>
#include <cstdlib>

#include "ReceivePath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const receive_path::Outcome out = receive_path::run(data, size);
    if (!out.problem.empty()) {
        std::fprintf(stderr, "receive path invariant broken: %s\n", out.problem.c_str());
        std::abort();
    }
    return 0;
}
