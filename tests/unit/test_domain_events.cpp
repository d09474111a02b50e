// The domain without a window: what the data files report through the domain's events and in
// which order, and the settings and text catalogue
// read without any panel.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "DomainTest.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "locale/Catalogue.h"
#include "measure/RecordStore.h"

namespace {

using Lines = std::vector<std::string>;

// Also notes the model of a record set when the layout is asked for.
class LayoutWatcher : public vrxtest::RecordedEvents {
public:
    // Keeps a reference to the set, so the set must outlive the watcher.
    explicit LayoutWatcher(const RecordSet &set) : set_(set) {}
    void refreshPanelLayout() override {
        // The model is noted during the call itself, so a later change to the set cannot hide what
        // the layout code would have seen.
        typeAtLayout = set_.logger.DeviceType;
        RecordedEvents::refreshPanelLayout();
    }
    // Stays -1 if no layout is ever asked for, which no test can mistake for model 2.
    int typeAtLayout = -1;

private:
    const RecordSet &set_;
};

// Fixture with settings and text catalogue loaded, since the messages compared below are catalogue
// texts. The assertion on MSG3 stops a test early if loading failed, and clearing the recorded
// lines leaves only the events a test causes itself.
class DomainEvents : public vrxtest::DomainTest {
protected:
    void SetUp() override {
        DomainTest::SetUp();
        localInit();
        loadCatalogue();
        ASSERT_STREQ(Txt("MSG3"), "Download complete.");
        recorded().lines.clear();
    }
    // A downloaded record set of a two-channel model.
    void downloaded(int count) {
        // The model number is set first because the attributes are looked up from it.
        logger().DeviceType = 2;
        getDeviceAttributes(logger(), false);
        RecordStoreT &rs = records().RecordStore;
        for (int r = 0; r < count; ++r) {
            // Records lie 60 apart, in step with the SampleInterval of 60 set below.
            rs.TimeCodes[r] = 447501600u + 60u * static_cast<uint32_t>(r);
            rs.Series1[r] = 20.0 + r % 7;
            rs.Series2[r] = 50.0 + r % 5;
        }
        rs.RecordCount = count;
        // Two channels give two values per record: 600 records make 1200 values.
        rs.ValueCount = 2 * count;
        records().RangeEnd = count;
        logger().SampleInterval = 60;
    }
};

TEST_F(DomainEvents, SaveAndReadReportProgressAndTheReadFile) {
    downloaded(600);
    const std::string path = (home().path() / "records.csv").string();
    ASSERT_EQ(saveDataFile(records(), path.c_str()), DataFileOk);
    // 600 records pass the 512 mark once, so there is one progress message on the way and one with
    // the final count.
    EXPECT_EQ(recorded().lines,
              (Lines{"message: Save:  512 records.", "message: Save:  600 records."}));

    RecordSet read;
    // Starts as model 7, unlike the file's model 2, so the check on typeAtLayout can tell whether
    // the file's model was taken over before the layout request.
    read.logger.DeviceType = 7;
    getDeviceAttributes(read.logger, false);
    LayoutWatcher watcher(read);
    setDomainEvents(&watcher);
    ASSERT_EQ(readDataFile(read, path.c_str()), DataFileOk);
    // The order matters: layout comes before any progress, and the redraw only after the last
    // record is counted.
    EXPECT_EQ(watcher.lines,
              (Lines{"layout", "message: Open:  512 records.", "message: Open:  600 records.",
                     "redraw", "message: Data file opened.", "schedule: File name: " + path}));
    EXPECT_EQ(watcher.typeAtLayout, 2) << "the monitor is laid out for the file's model";
    EXPECT_EQ(read.RecordStore.RecordCount, 600);
    EXPECT_EQ(read.source, RecordSource::DataFile);
    EXPECT_EQ(read.origin, path);
}

// Covers both ways to fail, wrong content and a missing file. Neither may raise an event or
// disturb the three records and the model already in the set.
TEST_F(DomainEvents, AFileThatIsNoDataFileReportsNothing) {
    downloaded(3);
    const std::string path = (home().path() / "notes.csv").string();
    std::ofstream(path) << "shopping list\r\n1,2,3\r\n";
    EXPECT_EQ(readDataFile(records(), path.c_str()), DataFileNotDataFile);
    EXPECT_EQ(readDataFile(records(), (home().path() / "missing.csv").c_str()), DataFileCannotOpen);
    EXPECT_TRUE(recorded().lines.empty());
    EXPECT_EQ(records().RecordStore.RecordCount, 3);
    EXPECT_EQ(logger().DeviceType, 2);
}

// Fixture that starts from an empty catalogue. The catalogue is shared state outside the fixture,
// so it is reset before and after each test to keep texts from leaking into the next one.
class CatalogueWithoutWindow : public vrxtest::DomainTest {
protected:
    void SetUp() override {
        DomainTest::SetUp();
        localInit();
        resetTextCatalogue();
    }
    void TearDown() override {
        resetTextCatalogue();
        DomainTest::TearDown();
    }
    // Replaces a file of that name in the test's home directory; binary mode keeps the line ends
    // as given.
    void write(const char *name, const std::string &text) {
        std::ofstream(home().path() / name, std::ios::binary | std::ios::trunc) << text;
    }
    // A pop-up titled with the file it is about.
    std::string popup(const char *text, const char *file = "local.ini") {
        return "popup: " + (home().path() / file).string() + " | " + text;
    }
};

TEST_F(CatalogueWithoutWindow, TheShippedFilesGiveSettingsAndEveryText) {
    ASSERT_TRUE(readGeneralSettings(home().path().string()));
    ASSERT_TRUE(loadTextCatalogue(home().path().string()));
    EXPECT_TRUE(recorded().lines.empty());
    EXPECT_EQ(GeneralSettings.DateOrder, DateOrderYearFirst);
    EXPECT_STREQ(GeneralSettings.LanguagePath, (home().path() / "Language.ini").c_str());
    // The texts of [MainWindow] the window labels itself with are in the catalogue too.
    for (const char *key : {"Menu11", "Menu12", "Menu51", "TXTDate", "CMDStart", "cmdStop", "CMDOk",
                            "MSG4", "ERROR3", "Records", "Sensor-16-I", "Feature-12"}) {
        // Two kinds of gap are ruled out: an empty text means the section was not loaded, "---"
        // that the section was read but lacks the key.
        EXPECT_STRNE(Txt(key), "") << key;
        EXPECT_STRNE(Txt(key), "---") << key;
    }
}

// Missing sections are reported but not fatal: loading still returns true, and the sections that
// exist are usable.
TEST_F(CatalogueWithoutWindow, MissingSectionsRaiseTheirPopUpsInOrder) {
    write("local.ini", "[General]\nLanguage File = Short.ini\n");
    write("Short.ini", "[MainWindow]\nMenu11 = Open\n[Others]\nRecords = records\n");
    ASSERT_TRUE(readGeneralSettings(home().path().string()));
    ASSERT_TRUE(loadTextCatalogue(home().path().string()));
    EXPECT_EQ(recorded().lines,
              (Lines{popup("ERROR 611: Error reading [General] items !", "Short.ini"),
                     popup("ERROR 611: Error reading [General] items !", "Short.ini"),
                     popup("ERROR 602: Error reading [General] items !", "Short.ini")}));
    EXPECT_STREQ(Txt("Menu11"), "Open");
    // [MainWindow] is present without this key, so the placeholder appears instead of an empty
    // text.
    EXPECT_STREQ(Txt("Menu12"), "---");
    EXPECT_STREQ(Txt("Records"), "records");
    EXPECT_STREQ(Txt("MSG4"), "");  // [Message] is missing: its texts stay unloaded
}

TEST_F(CatalogueWithoutWindow, AnOversizedLanguageFileIsRefusedWithTheReason) {
    write("local.ini", "[General]\nLanguage File = Huge.ini\n");
    // The value alone is 2048 KB, twice the 1024 KB named in the pop-up.
    write("Huge.ini", "[MainWindow]\nMenu11 = " + std::string(2 * 1024 * 1024, 'x') + "\n");
    ASSERT_TRUE(readGeneralSettings(home().path().string()));
    EXPECT_FALSE(loadTextCatalogue(home().path().string()));
    EXPECT_EQ(recorded().lines,
              (Lines{popup(
                  ("ERROR 610: Error reading ini file !\n" + (home().path() / "Huge.ini").string() +
                   ": larger than 1024 KB, not a settings or language file")
                      .c_str(),
                  "Huge.ini")}));
}

// Four failures in a row without clearing the recorded lines, so the single comparison at the end
// also checks their order.
TEST_F(CatalogueWithoutWindow, UnusableFilesRaiseTheirPopUps) {
    write("local.ini", "[General]\nLanguage File = None.ini\n");
    ASSERT_TRUE(readGeneralSettings(home().path().string()));
    EXPECT_FALSE(loadTextCatalogue(home().path().string()));
    // The file now exists but has no sections, which changes the error from 610 to 612. The
    // settings are not read again; the language file name from the first read still applies.
    write("None.ini", "; no sections\n");
    EXPECT_FALSE(loadTextCatalogue(home().path().string()));
    write("local.ini", "; no sections\n");
    EXPECT_FALSE(readGeneralSettings(home().path().string()));
    // A section exists this time, only not [General], hence 602 instead of the 603 for a file with
    // no sections at all.
    write("local.ini", "[Ports]\nCOM7 = /dev/ttyUSB0\n");
    EXPECT_FALSE(readGeneralSettings(home().path().string()));
    // The language file's errors are titled with the language file, the settings' with local.ini.
    EXPECT_EQ(recorded().lines, (Lines{popup("ERROR 610: Error reading ini file !", "None.ini"),
                                       popup("ERROR 612: Error reading ini sections !", "None.ini"),
                                       popup("ERROR 603: Error reading ini sections !"),
                                       popup("ERROR 602: Error reading [General] items !")}));
}

}  // namespace
