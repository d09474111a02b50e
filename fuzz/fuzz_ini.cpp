// libFuzzer harness: any bytes as an ini file through the ini reader, the settings, the language
// file into the text catalogue and the dialog-state file. Any crash, sanitizer report, hang or
// broken invariant is a finding. Needs no window and no Qt application.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "IniRead.h"

namespace {

// A folder of its own for the file the readers read, removed at exit.
const std::filesystem::path &folder() {
    static const std::filesystem::path dir = [] {
        std::string name =
            (std::filesystem::temp_directory_path() / "vrx-fuzz-ini-XXXXXX").string();
        if (!mkdtemp(name.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder(), ec);
        });
        return std::filesystem::path(name);
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const ini_read::Outcome out = ini_read::run(data, size, folder());
    if (!out.problem.empty()) {
        std::fprintf(stderr, "ini readers invariant broken: %s\n", out.problem.c_str());
        std::abort();
    }
    return 0;
}
