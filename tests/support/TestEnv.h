// The test environment of the panels: a Qt application for the whole test program, and a
// fixture that adds a scripted user to DomainTest's fresh program directory and clean state.
//
//   class MyTest : public vrxtest::UiTest {};      // fresh VRX_HOME, clean state, ScriptedUser
//   TEST_F(MyTest, Something) {
//       openMainWindow(WithMenuBar | TimerOff);    // main window in AppState, texts loaded
//       user().yes();
//       ...
//       pump(300);                                 // lets timers tick for 300 ms
//   }
//
// UiTest::SetUp and TearDown also reset the main graph's remembered Y-axis settings. TearDown
// closes every COM port and forgets its mapping, discards every panel left loaded, and fails the
// test when scripted answers were never used. Tests that need no panels use LinkTest or
// DomainTest, or TempHome alone.
#pragma once

#include "DomainTest.h"
#include "ScriptedUser.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vrxtest {

// Creates the Qt application once for the test program (QT_QPA_PLATFORM=offscreen unless set
// otherwise), registers the panels of "Vrx.uir" and sends the domain's events to them. Safe to
// call any number of times.
void StartUi();

// Runs the event loop for about ms milliseconds (0: pending events only).
void Pump(int ms = 0);

// DomainTest with the window's state (AppState, the window's link and record set) as a fresh
// start finds it, the window as the link's listener and the serial port as its line, before and
// after each test.
class LinkTest : public DomainTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

class UiTest : public LinkTest {
protected:
    void SetUp() override;
    void TearDown() override;

    ScriptedUser &user() { return *user_; }
    void pump(int ms = 0) { Pump(ms); }
    // Runs the event loop until done() holds or about ms milliseconds have passed; done().
    bool waitFor(const std::function<bool()> &done, int ms = 5000) {
        for (int waited = 0; waited < ms; waited += 10) {
            if (done()) return true;
            Pump(10);
        }
        return done();
    }

    // What openMainWindow loads or does besides loading the main window.
    enum WindowPart : unsigned {
        MainWindowAlone = 0u,
        WithMenuBar = 1u << 0,      // AppState.MainMenuBar
        WithTableWindow = 1u << 1,  // AppState.TableWindow
        TimerOff = 1u << 2,         // the tick timer stopped: the test makes the ticks itself
        PanelsOnly = 1u << 3,       // no settings and texts: the test reads them itself
    };
    // Loads the main window into AppState.MainWindow, with the parts asked for, then (unless
    // PanelsOnly) reads local.ini and the language file and sets the window's texts, as
    // start-up does. A panel that does not load is a fatal failure.
    void openMainWindow(unsigned parts = WithMenuBar);

private:
    std::unique_ptr<ScriptedUser> user_;
};

}  // namespace vrxtest
