// Settings file and text catalogue: fallbacks, spellings, missing keys and sections, and
// values longer than their buffers.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <string>

#include "TestEnv.h"
#include "core/Vrx.h"
#include "locale/Local.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "ui/panels/Panels.h"

namespace {

// The tests write local.ini or Language.ini into the test's home directory, load them and check
// three results: the global GeneralSettings, the texts Txt returns and the error messages shown.
// The settings come first because they name the language file, so a fault in local.ini can also
// show up as a catalogue error.
class Settings : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | PanelsOnly));
        localInit();
    }
    // Replaces the whole file, so every key and section not passed in is absent, the language
    // file's name included.
    void writeSettings(const std::string &general) {
        home().write("local.ini", "[General]\n" + general);
    }
    // Menu and button labels are checked only after both steps; tests that look at GeneralSettings
    // alone call localized() by itself.
    void load() {
        localized();
        localMainWindow();
    }
};

TEST_F(Settings, DefaultFilesGiveTextsAndSettings) {
    load();
    EXPECT_EQ(user().count("message"), 0u);
    EXPECT_EQ(GeneralSettings.DateOrder, DateOrderYearFirst);
    EXPECT_FALSE(GeneralSettings.DefaultUnitImperial);
    EXPECT_STREQ(Txt("Sensor-1-M"), "Temperature (°C)");
    std::string label;
    GetMenuBarAttribute(AppState.MainMenuBar, MAINMENUBAR_FILE_SAVE, ATTR_MENU_NAME, label);
    EXPECT_EQ(label, "Save");
    GetCtrlAttribute(AppState.MainWindow, MAINWINDOW_STARTBUTTON, ATTR_LABEL_TEXT, label);
    EXPECT_EQ(label, "Start");
}

struct Spelling {
    const char *dateFormat;
    // 0 is month first, 1 day first, 2 year first.
    int order;
    const char *axisFormat;
};

TEST_F(Settings, DateFormatSpellings) {
    // Letter case does not matter, and a text that is no known order counts as month first:
    // "d-M-y" gives 1, "whatever" gives 0. The axis format follows the order, with the time on the
    // first line and the date on the second.
    for (const Spelling &s :
         {Spelling{"Y-M-D", 2, "%H:%M:%S\n%Y-%m-%d"}, Spelling{"y-m-d", 2, "%H:%M:%S\n%Y-%m-%d"},
          Spelling{"d-M-y", 1, "%H:%M:%S\n%d-%m-%Y"}, Spelling{"M-D-Y", 0, "%H:%M:%S\n%m-%d-%Y"},
          Spelling{"whatever", 0, "%H:%M:%S\n%m-%d-%Y"}}) {
        writeSettings(std::string("Date Format = ") + s.dateFormat + "\nDefault Unit = METRIC\n");
        localized();
        EXPECT_EQ(GeneralSettings.DateOrder, s.order) << s.dateFormat;
        EXPECT_STREQ(GeneralSettings.GraphTimeFormat, s.axisFormat) << s.dateFormat;
    }
    writeSettings("Default Unit = METRIC\n");  // absent: like an unknown text
    localized();
    EXPECT_EQ(GeneralSettings.DateOrder, 0);
}

TEST_F(Settings, DefaultUnitSpellings) {
    // METRIC is recognised in any letter case, while an empty value gives imperial units.
    for (auto [text, imperial] : {std::pair{"METRIC", false}, std::pair{"mEtRiC", false},
                                  std::pair{"IMPERIAL", true}, std::pair{"", true}}) {
        writeSettings(std::string("Default Unit = ") + text + "\n");
        localized();
        EXPECT_EQ(GeneralSettings.DefaultUnitImperial, imperial) << "'" << text << "'";
    }
}

TEST_F(Settings, LanguageIniInTheWorkingDirectoryStandsIn) {
    std::filesystem::remove(home().file("local.ini"));
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(home().path());
    // With local.ini gone, this one file serves as the settings and names itself as the language
    // file.
    home().write("Language.ini", "[General]\nDate Format = D-M-Y\nLanguage File = Language.ini\n");
    localized();
    // The working directory belongs to the whole process, so it is put back before the checks and
    // later tests do not run in this home directory.
    std::filesystem::current_path(cwd);
    EXPECT_EQ(user().count("message"), 0u);
    EXPECT_EQ(GeneralSettings.DateOrder, 1);
    EXPECT_STREQ(GeneralSettings.LanguageFile, "Language.ini");
}

TEST_F(Settings, UnreadableSettingsShow601AndTheCatalogueThen610) {
    std::filesystem::remove(home().file("local.ini"));
    std::filesystem::remove(home().file("Language.ini"));
    load();
    // An assertion, not an expectation, because the lines below index both popups.
    ASSERT_EQ(user().count("message"), 2u);
    EXPECT_EQ(user().popups[0].text, "ERROR 601: Error reading ini file !");
    EXPECT_EQ(user().popups[0].title, home().file("local.ini"));
    EXPECT_EQ(user().popups[1].text, "ERROR 610: Error reading ini file !");
    EXPECT_EQ(user().popups[1].title, home().file("local.ini"));  // it names no language file
    EXPECT_STREQ(Txt("MSG3"), "");
    // The bottom axis still shows dates and times, in the default order, not raw seconds.
    int format = -1;
    std::string text;
    GetCtrlAttribute(AppState.MainWindow, MAINWINDOW_MAINGRAPH, ATTR_XFORMAT, format);
    GetCtrlAttribute(AppState.MainWindow, MAINWINDOW_MAINGRAPH, ATTR_XFORMAT_TEXT, text);
    EXPECT_EQ(format, VAL_ABSOLUTE_TIME_FORMAT);
    EXPECT_EQ(text, "%H:%M:%S\n%m-%d-%Y");
}

TEST_F(Settings, SettingsFileWithoutSectionsOrItems) {
    // The explicit length of 12 keeps the zero byte after the newline, where a plain C string
    // would end.
    home().write("local.ini", std::string("\x01\x02\xff binary\n\0\0", 12));
    localized();
    EXPECT_TRUE(user().saw("ERROR 603: Error reading ini sections !"));
    // Forgets the first message, so the next check can only match one from the second load.
    user().clear();
    // Here [General] exists but is empty, which gives 602 instead of 603; items in another section
    // do not make up for it.
    home().write("local.ini", "[General]\n[Ports]\nCOM1 = /dev/null\n");
    localized();
    EXPECT_TRUE(user().saw("ERROR 602: Error reading [General] items !"));
}

// A COM number beyond int in [Ports] maps no port (it once wrapped onto COM2).
TEST_F(Settings, PortMappingTakesOnlyPortNumbers) {
    // 4294967298 is 2^32 + 2, which cut to 32 bits would be 2, and the twenty-digit number exceeds
    // even 64 bits. COM3 comes last to show that the rejected lines do not stop the reading.
    home().write("local.ini",
                 "[Ports]\nCOM4294967298 = /dev/wrapped\nCOM99999999999999999999 = /dev/huge\n"
                 "COM31 = /dev/high\nCOM3 = /dev/three\n");
    LoadComPortMapping();
    EXPECT_EQ(ComPortDevicePath(3), "/dev/three");
    // Every port is looked at, since a number wrongly cut down could land on any of them.
    for (int n = 1; n <= kMaxComPorts; ++n) {
        SCOPED_TRACE(n);
        for (const char *unmapped : {"/dev/wrapped", "/dev/huge", "/dev/high"})
            EXPECT_NE(ComPortDevicePath(n), unmapped);
    }
}

// A language file that cannot be read is named as such, not as the settings file.
TEST_F(Settings, AnUnreadableLanguageFileIsNamed) {
    // local.ini stays and still names the file, so the message can carry the language file's path.
    std::filesystem::remove(home().file("Language.ini"));
    load();
    ASSERT_GE(user().popups.size(), 1u);
    EXPECT_EQ(user().popups[0].text, "ERROR 610: Error reading ini file !");
    EXPECT_EQ(user().popups[0].title, home().file("Language.ini"));
}

TEST_F(Settings, MissingLanguageFileKeyGivesDashesAnd610) {
    writeSettings("Date Format = Y-M-D\n");
    load();
    // A key missing from a section that has items reads as "---". That text is then taken for the
    // language file's name, which leads to the 610 below.
    EXPECT_STREQ(GeneralSettings.LanguageFile, "---");
    EXPECT_STREQ(GeneralSettings.OpenDirectory, "---");
    EXPECT_TRUE(user().saw("ERROR 610: Error reading ini file !"));
}

TEST_F(Settings, MissingKeysSectionsAndLongValues) {
    home().write("Language.ini", "[MainWindow]\nMenu11 = Open\nCMDStart = " + std::string(40, 'S') +
                                     "\n[Commands]\n[Message]\nMSG1 = " + std::string(300, 'm') +
                                     "\nMSG3 = Done\n[Others]\nRecords = records\n");
    load();
    // Empty [Commands]: 611, and the later sections still load; no [Sensor Name]: 602 last.
    ASSERT_EQ(user().count("message"), 2u);
    EXPECT_EQ(user().popups[0].text, "ERROR 611: Error reading [General] items !");
    EXPECT_EQ(user().popups[1].text, "ERROR 602: Error reading [General] items !");
    // An empty text means that the key's section gave no items, as with [Commands] and the absent
    // [Sensor Name]. "---" means that the section was read but lacks the key, as with MSG2.
    EXPECT_STREQ(Txt("CMDOk"), "");
    EXPECT_STREQ(Txt("MSG3"), "Done");
    EXPECT_STREQ(Txt("MSG2"), "---");
    EXPECT_STREQ(Txt("Records"), "records");
    EXPECT_STREQ(Txt("Sensor-1"), "");
    // The room depends on the text: 300 characters are cut to 85 here, and the 40 of the button
    // label to 15.
    EXPECT_EQ(std::strlen(Txt("MSG1")), 85u);
    EXPECT_EQ(std::strlen(Txt("CMDStart")), 15u);
    std::string label;
    GetMenuBarAttribute(AppState.MainMenuBar, MAINMENUBAR_FILE_SAVE, ATTR_MENU_NAME, label);
    EXPECT_EQ(label, "---");
}

TEST_F(Settings, LongSettingValuesAreCut) {
    writeSettings("File Open Path = " + std::string(5000, 'p') +
                  "\nLanguage File = " + std::string(100, 'l') + "\n");
    localized();
    // strlen leaves out the terminating zero, so the 5000 characters end up in 260 bytes and the
    // 100 of the language file in 20, both still terminated.
    EXPECT_EQ(std::strlen(GeneralSettings.OpenDirectory), 259u);
    EXPECT_EQ(std::strlen(GeneralSettings.LanguageFile), 19u);
}

}  // namespace
