// The ini fuzz harness in the normal test build: its corpus replayed through the ini reader, the
// settings, the text catalogue and the dialog-state file; and the dialog-state numbers that lie
// beyond int.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "../../fuzz/IniRead.h"
#include "DomainTest.h"

namespace {

namespace fs = std::filesystem;

class IniCorpusTest : public vrxtest::DomainTest {
protected:
    ini_read::Outcome run(const std::string &input) {
        // The size is passed along with the bytes, so input with embedded NULs reaches the harness
        // whole.
        return ini_read::run(reinterpret_cast<const uint8_t *>(input.data()), input.size(),
                             home().path());
    }
};

TEST_F(IniCorpusTest, CorpusReplaysCleanly) {
    const fs::path dir = fs::path(VRX_SOURCE_DIR) / "fuzz" / "corpus-ini";
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // directory_iterator promises no order; sorting makes the replay the same on every machine.
    std::sort(files.begin(), files.end());
    // Without a minimum, an empty directory would let the loop below pass having checked nothing.
    ASSERT_GE(files.size(), 3u) << dir;
    for (const auto &file : files) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(run(vrxtest::ReadFile(file)).problem, "");
    }
    // The seeds do what they stand for.
    EXPECT_TRUE(run(vrxtest::ReadFile(dir / "local.ini")).settingsRead);
    EXPECT_TRUE(run(vrxtest::ReadFile(dir / "Language.ini")).catalogueLoaded);
    EXPECT_GT(run(vrxtest::ReadFile(dir / "Vrx.ini")).stateValues, 10);
}

TEST_F(IniCorpusTest, HostileFilesKeepEveryInvariant) {
    const std::string longText(100000, 'x');
    for (const std::string &input : {
             // The explicit length of 14 on the next string is needed because a constructor taking
             // only the pointer would stop at the first NUL and give an empty string.
             std::string(),
             std::string("\0\0[General]\0=\0", 14),
             "[General]\nFile Open Path = " + longText + "\nLanguage File = " + longText + "\n",
             "[Message]\nMSG1 = " + longText + "\n[Sensor Name]\n" + longText + " = x\n",
             "[General\n=\n[]\n [ General ] \n = x\n" + std::string(5000, '['),
             "[State 1]\nPanel = 5\n2 = 1e308\n3 = nan\n4 = -inf\n5 = \\\n6 = " + longText + "\n",
         }) {
        SCOPED_TRACE(input.substr(0, 40));
        EXPECT_EQ(run(input).problem, "");
    }
}

// A number beyond int in the dialog-state file names nothing, rather than the panel, control or
// page it would wrap to.
TEST(StateFileNumbers, BeyondIntNamesNothing) {
    // Cut down to 32 bits, 4294967298 (2^32 + 2) and -4294967294 (-2^32 + 2) would both become 2,
    // and panel 4294967301 would become 5. Each would then pass for a real entry.
    const std::vector<StateSection> sections = {
        {"State 1", {"Panel = 5", "4294967298 = wrapped", "-4294967294 = wrapped", "2 = kept"}},
        {"State 2", {"Panel = 4294967301", "2 = foreign"}},
        {"State 3", {"Panel = 99999999999999999999", "2 = foreign"}},
    };
    const auto values = stateValues(sections, 1, 5);
    ASSERT_TRUE(values);
    EXPECT_EQ(*values, (std::vector<std::pair<int, std::string>>{{2, "kept"}}));
    EXPECT_FALSE(stateValues(sections, 2, 5));
    EXPECT_FALSE(stateValues(sections, 3, 5));
    // The number in State 3 exceeds 64 bits too. A conversion that stops at the largest 64-bit
    // value and then keeps the low 32 bits would give -1, so asking for panel -1 must find nothing
    // either.
    EXPECT_FALSE(stateValues(sections, 3, -1));

    // The fraction is dropped before the range is judged: 2.9 gives page 2, and -0.5 gives page 0
    // if there is one. Converting NaN, infinity or 1e300 to int is undefined in C++, so these have
    // to be ruled out while still a double.
    struct Case {
        double value;
        int pages;
        std::optional<int> page;
    } cases[] = {
        {0, 3, 0},
        {2.9, 3, 2},
        {-0.5, 3, 0},
        {-0.5, 0, {}},
        {0, 0, {}},
        {3, 3, {}},
        {-1, 3, {}},
        {1e300, 3, {}},
        {-1e300, 3, {}},
        {std::nan(""), 3, {}},
        {std::numeric_limits<double>::infinity(), 3, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " of " + std::to_string(c.pages));
        EXPECT_EQ(statePageIndex(c.value, c.pages), c.page);
    }
}

}  // namespace
