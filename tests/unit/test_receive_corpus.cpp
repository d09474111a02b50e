// The fuzz harness's receive path in the normal test build: the seed corpus replayed, and a few
// inputs whose outcome is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../../fuzz/ReceivePath.h"
#include "TestEnv.h"

namespace {

namespace fs = std::filesystem;

class ReceivePathTest : public vrxtest::LinkTest {
protected:
    receive_path::Outcome run(const std::string &input) {
        return receive_path::run(reinterpret_cast<const uint8_t *>(input.data()), input.size());
    }
    static std::string prefix(int deviceType, uint8_t mode, uint8_t selection, int points) {
        return {static_cast<char>(deviceType - 1), static_cast<char>(mode),
                static_cast<char>(selection), static_cast<char>(points & 0xFF),
                static_cast<char>(points >> 8)};
    }
};

TEST_F(ReceivePathTest, SeedCorpusReplaysCleanly) {
    const fs::path dir = fs::path(VRX_SOURCE_DIR) / "fuzz" / "corpus";
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 5u) << dir;
    // What the fuzzer kept may be a bare prefix or blank lines: lines are counted over all.
    int lines = 0;
    for (const auto &file : files) {
        SCOPED_TRACE(file.filename().string());
        const receive_path::Outcome out = run(vrxtest::ReadFile(file));
        EXPECT_EQ(out.problem, "");
        lines += out.lines;
    }
    EXPECT_GT(lines, 0);
}

TEST_F(ReceivePathTest, LinesAreCutAtCarriageReturnsAndAt127Bytes) {
    // 300 bytes without a carriage return: pieces of 127, 127 and the rest (after the time-out);
    // empty lines in between are skipped.
    EXPECT_EQ(run(prefix(2, 0, 3, 0) + std::string(300, 'x')).lines, 3);
    EXPECT_EQ(run(prefix(2, 0, 3, 0) + "\r\r>\r\r>").lines, 2);
    EXPECT_EQ(run(prefix(2, 0, 3, 0) + std::string(127, 'x') + "\r").lines, 1);
}

TEST_F(ReceivePathTest, UnexpectedReadingsAreStoppedAndExpectedOnesStored) {
    receive_path::Outcome out = run(prefix(2, 0x06, 3, 0) + "v 1 2\rv 3 4\r");
    EXPECT_EQ(out.stopsSent, 2);
    EXPECT_EQ(out.otherSent, 0);
    out = run(prefix(2, 0x07, 3, 100) + "v 1 2\rv 3 4\r");
    EXPECT_EQ(out.stopsSent, 0);
    EXPECT_EQ(windowLink().RawChannelValues[0], 3);
    EXPECT_EQ(windowLink().RawChannelValues[1], 4);
}

TEST_F(ReceivePathTest, MoreRecordsThanTheStoreHoldsStayInside) {
    std::string input = prefix(2, 0x0E, 3, 0);
    input += "m 40000 1 M 0 0 3\r";
    for (int i = 0; i < kMaxRecords + 500; ++i) input += "d 251 650\r";
    const receive_path::Outcome out = run(input);
    EXPECT_EQ(out.problem, "");
    // The download counts against the 32,400 values the store takes (16,200 records of two);
    // the records after them are refused.
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, kMaxRecords / 2);
}

}  // namespace
