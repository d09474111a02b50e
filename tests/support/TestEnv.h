// The test environment: a Qt application for the whole test program, a fresh program
// directory per test, and a fixture that combines them with a scripted user.
//
//   class MyTest : public vrxtest::UiTest {};      // fresh VRX_HOME + ScriptedUser per test
//   TEST_F(MyTest, Something) {
//       const int panel = LoadPanel(0, VRX_UIR, MAINWINDOW);
//       user().yes();
//       ...
//       pump(300);                                 // lets timers tick for 300 ms
//   }
//
// UiTest::TearDown discards every panel left loaded and fails the test when scripted answers
// were never used. Tests that need no panels can use TempHome alone.
#pragma once

#include "ScriptedUser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace vrxtest {

// Creates the Qt application once for the test program (QT_QPA_PLATFORM=offscreen unless set
// otherwise), registers the panels of "Vrx.uir" and sends the domain's events to them. Safe to
// call any number of times.
void StartUi();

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

// Runs the event loop for about ms milliseconds (0: pending events only).
void Pump(int ms = 0);

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ScriptedUser &user() { return *user_; }
    TempHome &home() { return *home_; }
    void pump(int ms = 0) { Pump(ms); }

private:
    std::unique_ptr<TempHome> home_;
    std::unique_ptr<ScriptedUser> user_;
};

}  // namespace vrxtest
