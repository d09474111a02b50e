// The base of every test fixture: a fresh program directory and the program's global state as a
// fresh start finds it, before and after each test. Needs no Qt and no panels: it links only the
// domain library, so the domain's unit tests use it alone. LinkTest and UiTest (TestEnv.h) add
// the link's hooks, the Qt application and a scripted user.
//
//   class MyTest : public vrxtest::DomainTest {};   // fresh VRX_HOME + clean AppState per test
//   TEST_F(MyTest, Something) {
//       useSampleBuffer();                          // record store placed in a test-owned block
//       home().write("local.ini", "[General]\n...");
//       updatePoint();
//       EXPECT_EQ(recorded().lines, (std::vector<std::string>{"message: >>> 2/1"}));
//   }
//
// What is reset (ResetProgramState): AppState, GeneralSettings, ClimateValues, the text
// catalogue (emptied) and the data file date source. While a test runs, a recorder is the
// domain's events (UiTest puts the window's in its place).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/DomainEvents.h"

namespace vrxtest {

// A new empty-but-seeded program directory: a temporary folder holding a copy of every file
// of resources/ (local.ini, Language.ini, …). VRX_HOME points at it while the object lives;
// the destructor restores the previous VRX_HOME and removes the folder.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    const std::filesystem::path &path() const { return path_; }
    // Path of a file in the directory.
    std::string file(std::string_view name) const { return (path_ / name).string(); }
    // Whole content of a file in the directory ("" when it does not exist).
    std::string read(std::string_view name) const;
    void write(std::string_view name, std::string_view content) const;

private:
    std::filesystem::path path_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// Every event of the domain as one line, in order: "message: <text>", "redraw", "layout",
// "popup: <title> | <text>", "schedule: <text>".
class RecordedEvents : public DomainEvents {
public:
    void showMessage(const char *text) override;
    void redrawRecords() override;
    void refreshPanelLayout() override;
    void showPopup(const char *title, const char *text) override;
    void showScheduleText(const char *text) override;

    std::vector<std::string> lines;
};

// Whole content of any file, byte for byte ("" when it cannot be read).
std::string ReadFile(const std::filesystem::path &path);

// Puts the program's global state back to how a fresh start finds it (see above).
void ResetProgramState();

class DomainTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TempHome &home() { return *home_; }
    const TempHome &home() const { return *home_; }
    // Gives AppState a zeroed sample buffer that lives until the end of the test, with the
    // record series placed in it.
    void useSampleBuffer();
    // Reads local.ini and the language file of the program directory.
    void loadCatalogue();
    RecordedEvents &recorded() { return events_; }

private:
    std::unique_ptr<TempHome> home_;
    std::vector<unsigned char> sampleBuffer_;
    RecordedEvents events_;
};

}  // namespace vrxtest
