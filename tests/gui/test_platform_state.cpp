// Panel states in Vrx.ini, the program directory, path helpers and date and time texts.
#include "TestEnv.h"

#include "platform/Ui.h"
#include "platform/UiBuild.h"

#include <cstdlib>
#include <filesystem>
#include <regex>

namespace {

// The tests write these numbers as text: in the saved file "2 = 7" is S_PORT, and the hand-written
// state uses 4 for S_TEXT and 6 for S_LEVEL. Inserting or reordering an entry breaks those
// literals.
enum { S_PORT = 2, S_BAUD, S_TEXT, S_CHECK, S_LEVEL, S_NOTE };

void buildState(PanelBuilder &b) {
    std::vector<RingItem> ports;
    // Item n stands at position n - 1, so COM7 has value 7 but position 6. That gap lets the "2 =
    // 7" check tell a saved value from a saved position.
    for (int n = 1; n <= 30; ++n) ports.push_back({"COM" + std::to_string(n), n});
    b.ring(S_PORT, "Port", ports, 0);
    b.ring(S_BAUD, "Baud", {{"9600", 9600}, {"38400", 38400}}, 1);
    b.textBox(S_TEXT, "Identifier", 20, false);
    b.checkBox(S_CHECK, "Alarm", false);
    NumericOptions d;
    d.integer = false;
    d.min = -100;
    d.max = 100;
    d.precision = 2;
    b.numeric(S_LEVEL, "Level", d);
    b.textMessage(S_NOTE, "not saved");
}
// Uses control number 2 again and also offers a value 7, so the control numbers alone cannot tell
// this panel from the other one; resource numbers 5 and 6 can.
void buildOther(PanelBuilder &b) { b.ring(S_PORT, "Other", {{"a", 1}, {"b", 7}}, 0); }

class StateTest : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterPanelResource("StateTest.uir", 5, buildState);
        RegisterPanelResource("StateTest.uir", 6, buildOther);
        panel = LoadPanel(0, "StateTest.uir", 5);
        ASSERT_GT(panel, 0);
    }
    int panel = 0;
};

TEST_F(StateTest, ValuesComeBackInANewlyLoadedPanel) {
    SetCtrlVal(panel, S_PORT, 7);
    SetCtrlVal(panel, S_BAUD, 9600);
    // Leading space, equals sign, backslash and line break are the characters that a file of "key
    // = value" lines could lose or misread, so the text must come back unchanged.
    SetCtrlVal(panel, S_TEXT, " LAB=7 \\ two\nlines");
    SetCtrlVal(panel, S_CHECK, 1);
    SetCtrlVal(panel, S_LEVEL, -12.5);
    ASSERT_EQ(SavePanelState(panel, "Vrx.ini", 1), 0);
    // With the panel gone, the values read below can only come from the file, not from controls
    // that still hold them.
    DiscardPanel(panel);

    const std::string ini = home().read("Vrx.ini");
    EXPECT_NE(ini.find("[State 1]"), std::string::npos);
    EXPECT_NE(ini.find("2 = 7\n"), std::string::npos) << ini;  // the port by its number
    EXPECT_NE(ini.find("-12.5"), std::string::npos) << "decimal point in the file";

    const int again = LoadPanel(0, "StateTest.uir", 5);
    ASSERT_EQ(RecallPanelState(again, "Vrx.ini", 1), 0);
    int v = 0;
    double d = 0;
    std::string s;
    GetCtrlVal(again, S_PORT, v);
    EXPECT_EQ(v, 7);
    GetCtrlVal(again, S_BAUD, v);
    EXPECT_EQ(v, 9600);
    GetCtrlVal(again, S_TEXT, s);
    EXPECT_EQ(s, " LAB=7 \\ two\nlines");
    GetCtrlVal(again, S_CHECK, v);
    EXPECT_EQ(v, 1);
    GetCtrlVal(again, S_LEVEL, d);
    EXPECT_DOUBLE_EQ(d, -12.5);
}

TEST_F(StateTest, EachStateNumberKeepsItsOwnSectionAndOtherTextSurvives) {
    // The text stands in the file before the first save, so each of the three saves has to carry
    // it over.
    home().write("Vrx.ini", "; kept by hand\n[Notes]\nwho = me\n");
    SetCtrlVal(panel, S_PORT, 3);
    ASSERT_EQ(SavePanelState(panel, "Vrx.ini", 1), 0);
    SetCtrlVal(panel, S_PORT, 4);
    ASSERT_EQ(SavePanelState(panel, "Vrx.ini", 2), 0);
    SetCtrlVal(panel, S_PORT, 5);
    ASSERT_EQ(SavePanelState(panel, "Vrx.ini", 1), 0);  // replaces state 1 only

    const std::string ini = home().read("Vrx.ini");
    EXPECT_NE(ini.find("; kept by hand\n[Notes]\nwho = me\n"), std::string::npos) << ini;
    // The first and the last occurrence coincide, so saving state 1 twice replaced its section
    // instead of appending a second one.
    EXPECT_EQ(ini.find("[State 1]"), ini.rfind("[State 1]")) << "one section per state";
    int v = 0;
    // The port stands at 5 here, so reading 4 shows that the recall changed it; going back to
    // state 1 then gives 5, not the replaced 3.
    RecallPanelState(panel, "Vrx.ini", 2);
    GetCtrlVal(panel, S_PORT, v);
    EXPECT_EQ(v, 4);
    RecallPanelState(panel, "Vrx.ini", 1);
    GetCtrlVal(panel, S_PORT, v);
    EXPECT_EQ(v, 5);
}

TEST_F(StateTest, MissingOrForeignStatesChangeNothing) {
    // 9 has to outlast the failed recalls and the damaged state below; it is read back at the end.
    SetCtrlVal(panel, S_PORT, 9);
    EXPECT_EQ(RecallPanelState(panel, "Vrx.ini", 1), UIE_NOT_FOUND) << "no file yet";
    SavePanelState(panel, "Vrx.ini", 1);
    EXPECT_EQ(RecallPanelState(panel, "Vrx.ini", 3), UIE_NOT_FOUND);

    const int other = LoadPanel(0, "StateTest.uir", 6);
    EXPECT_EQ(RecallPanelState(other, "Vrx.ini", 1), UIE_NOT_FOUND)
        << "a state saved from another panel is not applied";

    // A damaged state: unknown keys, bad numbers and unknown items are passed over.
    home().write("Vrx.ini", "[State 1]\nPanel = 5\n2 = 99\n4 = hello\n99 = 1\nx = y\n6 = 1,5\n");
    // Recall succeeds although most lines are unusable: port 99 is outside 1 to 30, so the port
    // stays 9, while the good line "4 = hello" among them still takes effect.
    EXPECT_EQ(RecallPanelState(panel, "Vrx.ini", 1), 0);
    int v = 0;
    std::string s;
    GetCtrlVal(panel, S_PORT, v);
    EXPECT_EQ(v, 9);
    GetCtrlVal(panel, S_TEXT, s);
    EXPECT_EQ(s, "hello");
}

TEST_F(StateTest, ProgramDirectoryFollowsVrxHome) {
    char dir[512];
    ASSERT_EQ(GetProjectDir(dir, sizeof dir), 0);
    EXPECT_EQ(std::string(dir), home().path().string());
    char small[4];
    // Four bytes hold three characters and the terminator, too few for the path; the buffer is
    // then left as an empty string.
    EXPECT_EQ(GetProjectDir(small, sizeof small), UIE_BAD_VALUE) << "never a cut path";
    EXPECT_STREQ(small, "");

    char path[64];
    EXPECT_EQ(MakePathname("/a/b", "Vrx.ini", path, sizeof path), 0);
    EXPECT_STREQ(path, "/a/b/Vrx.ini");
    // A separator is added only where the directory lacks one, so both spellings give a single
    // slash before the name.
    EXPECT_EQ(MakePathname("/a/b/", "c", path, sizeof path), 0);
    EXPECT_STREQ(path, "/a/b/c");
    EXPECT_LT(MakePathname(std::string(100, 'x'), "c", path, sizeof path), 0);

    EXPECT_EQ(CompareStrings("Y-M-D", 0, "y-m-d", 0, false), 0);
    EXPECT_NE(CompareStrings("Y-M-D", 0, "y-m-d", 0, true), 0);
    // The numbers are start offsets: skipping two characters of "xxMETRIC" leaves "METRIC", which
    // equals "metric" when case is ignored.
    EXPECT_EQ(CompareStrings("xxMETRIC", 2, "metric", 0, false), 0);
}

TEST(ProgramDirectoryTest, WithoutVrxHomeAUserFolderIsCreated) {
    vrxtest::TempHome scratch;  // restores VRX_HOME afterwards
    ::unsetenv("VRX_HOME");
    ::setenv("XDG_DATA_HOME", (scratch.path() / "data").c_str(), 1);
    // Has to run while XDG_DATA_HOME points into the scratch folder; the result is kept, so the
    // variable can be removed before the checks.
    const std::string dir = ProjectDir();
    ::unsetenv("XDG_DATA_HOME");
    // The test program's folder holds no local.ini, so the per-user folder is used.
    EXPECT_EQ(dir, (scratch.path() / "data/varnex").string());
    EXPECT_TRUE(std::filesystem::is_directory(dir));
}

TEST(DateTimeTest, TextsHaveTheirFixedForm) {
    // regex_match needs the whole text to fit, so extra characters fail as well. Just the form is
    // compared, which keeps the test independent of the clock.
    EXPECT_TRUE(std::regex_match(DateStr(), std::regex(R"(\d\d-\d\d-\d\d\d\d)"))) << DateStr();
    EXPECT_TRUE(std::regex_match(TimeStr(), std::regex(R"(\d\d:\d\d:\d\d)"))) << TimeStr();
}

}  // namespace
