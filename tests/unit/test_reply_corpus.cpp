// The reply parser fuzz harness in the normal test build: its corpus replayed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../../fuzz/ReplyLine.h"
#include "DomainTest.h"

namespace {

namespace fs = std::filesystem;

// Replays each regular file of the reply corpus through the fuzz harness's run function, where an
// empty problem text means a pass. Replies are summed over all files, so a single file without any
// does not fail the test.
TEST(ReplyCorpusTest, CorpusReplaysCleanly) {
    const fs::path dir = fs::path(VRX_SOURCE_DIR) / "fuzz" / "corpus-reply";
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Directory iteration has no fixed order; sorting makes each run replay the files alike.
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u) << dir;
    int replies = 0;
    for (const auto &file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string input = vrxtest::ReadFile(file);
        const reply_line::Outcome out =
            reply_line::run(reinterpret_cast<const uint8_t *>(input.data()), input.size());
        EXPECT_EQ(out.problem, "");
        replies += out.replies;
    }
    EXPECT_GT(replies, 0);
}

}  // namespace
