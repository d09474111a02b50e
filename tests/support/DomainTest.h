// A fixture for the domain's unit tests, without Qt (they link only the domain library):
//
//   class MyTest : public vrxtest::DomainTest {};
//   TEST_F(MyTest, Something) {
//       updatePoint();
//       EXPECT_EQ(events().lines, (std::vector<std::string>{"message: >>> 2/1"}));
//   }
//
// Each test gets a fresh program directory seeded with a copy of resources/ (VRX_HOME points
// at it), a fresh AppState with its record memory placed, the settings as before local.ini is
// read, and a recorder installed as the domain's events. AppState, the settings and VRX_HOME
// are restored afterwards. The text catalogue is shared: loadCatalogue() reads the seeded one.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/DomainEvents.h"
#include "core/Vrx.h"
#include "locale/Catalogue.h"

namespace vrxtest {

// Every event as one line, in order: "message: <text>", "redraw", "layout",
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

class DomainTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path &home() const { return home_; }
    RecordedEvents &events() { return events_; }
    // Reads local.ini and the language file of the program directory.
    void loadCatalogue();

private:
    std::filesystem::path home_;
    std::string previousHome_;
    bool hadPreviousHome_ = false;
    AppStateRecord savedState_;
    GeneralSettingsRecord savedSettings_;
    std::unique_ptr<unsigned char[]> block_;
    RecordedEvents events_;
};

}  // namespace vrxtest
