// The data file fuzz harness in the normal test build: its seed corpus replayed, and a few
// inputs whose outcome is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../../fuzz/DataFileRead.h"
#include "DomainTest.h"

namespace {

namespace fs = std::filesystem;

class DataFileCorpusTest : public vrxtest::DomainTest {
protected:
    datafile_read::Outcome run(const std::string &input) {
        return datafile_read::run(reinterpret_cast<const uint8_t *>(input.data()), input.size(),
                                  set_);
    }
    RecordSet set_;
};

// The seed corpus is the data files of the data file tests.
TEST_F(DataFileCorpusTest, SeedCorpusReplaysCleanly) {
    const fs::path dir = fs::path(VRX_SOURCE_DIR) / "tests" / "data" / "datafiles";
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() == ".csv")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 40u) << dir;
    int dataFiles = 0;
    for (const auto &file : files) {
        SCOPED_TRACE(file.filename().string());
        const datafile_read::Outcome out = run(vrxtest::ReadFile(file));
        EXPECT_EQ(out.problem, "");
        dataFiles += out.result == DataFileOk || out.result == DataFileBadDates;
    }
    EXPECT_EQ(dataFiles, static_cast<int>(files.size()) - 1);  // all but the "Index" file
}

// What the fuzzer found beyond the seeds, minimized: no invariant breaks on any of it.
TEST_F(DataFileCorpusTest, FuzzCorpusReplaysCleanly) {
    const fs::path dir = fs::path(VRX_SOURCE_DIR) / "fuzz" / "corpus-datafile";
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u) << dir;
    for (const auto &file : files) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(run(vrxtest::ReadFile(file)).problem, "");
    }
}

TEST_F(DataFileCorpusTest, KnownOutcomes) {
    struct Case {
        std::string input;
        int result;
        int records;
    } cases[] = {
        {"", DataFileNotDataFile, datafile_read::kOldRecords},
        {"#", DataFileNotDataFile, datafile_read::kOldRecords},
        {std::string("\0#2 3\n", 6), DataFileOk, 0},
        {"#2 3\n1,a,b\n", DataFileBadDates, 1},
        {"#e f3\n16201,a,b\n16200,a,b\n1,a,b\n", DataFileBadDates, 16200},
        {"#27 3\n1,a,b\n", DataFileBadDates, 1},  // a model the program does not know
        {"Index,Date\n1,a,b\n", DataFileNotDataFile, datafile_read::kOldRecords},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        const datafile_read::Outcome out = run(c.input);
        EXPECT_EQ(out.problem, "");
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.records, c.records);
    }
}

}  // namespace
