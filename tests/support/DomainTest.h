// The base of every test fixture: a fresh program directory and the program's global state as a
// fresh start finds it, before and after each test. Needs no Qt and no panels: it links only the
// domain library, so the domain's unit tests use it alone. LinkTest and UiTest (TestEnv.h) add
// the link's hooks, the Qt application and a scripted user.
//
//   class MyTest : public vrxtest::DomainTest {};   // fresh VRX_HOME + a fresh record set
//   TEST_F(MyTest, Something) {
//       home().write("local.ini", "[General]\n...");
//       records().logger.DeviceType = 17;
//       updatePoint(records(), raw, current);
//       EXPECT_EQ(records().RecordStore.RecordCount, 1);
//   }
//
// What is reset (ResetProgramState): GeneralSettings, the text catalogue (emptied) and the data
// file date source. While a test runs, a recorder is the domain's events (UiTest puts the
// window's in its place).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/DomainEvents.h"
#include "measure/RecordSet.h"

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
    // A record set of the test's own (empty, type 2) and the identity of its records.
    RecordSet &records() { return *records_; }
    const RecordSet &records() const { return *records_; }
    LoggerInfo &logger() { return records_->logger; }
    // Reads local.ini and the language file of the program directory.
    void loadCatalogue();
    RecordedEvents &recorded() { return events_; }

private:
    std::unique_ptr<TempHome> home_;
    std::unique_ptr<RecordSet> records_;
    RecordedEvents events_;
};

}  // namespace vrxtest
