// The domain without a window: what the record store, the device profile and the data files
// report through the domain's events and in which order, and the settings and text catalogue
// read without any panel.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "DomainTest.h"
#include "core/Vrx.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "locale/Catalogue.h"
#include "measure/RecordStore.h"

namespace {

using Lines = std::vector<std::string>;

// Also notes the model the layout is asked for.
class LayoutWatcher : public vrxtest::RecordedEvents {
public:
    void refreshPanelLayout() override {
        typeAtLayout = AppState.DeviceType;
        RecordedEvents::refreshPanelLayout();
    }
    int typeAtLayout = -1;
};

class DomainEvents : public vrxtest::DomainTest {
protected:
    void SetUp() override {
        DomainTest::SetUp();
        useSampleBuffer();
        localInit();
        loadCatalogue();
        ASSERT_STREQ(Txt("MSG3"), "Download complete.");
        recorded().lines.clear();
    }
    // A downloaded record set of a two-channel model.
    void downloaded(int records) {
        AppState.DeviceType = 2;
        getDeviceAttributes();
        RecordStoreT &rs = AppState.RecordStore;
        for (int r = 0; r < records; ++r) {
            rs.TimeCodes[r] = 447501600u + 60u * static_cast<uint32_t>(r);
            rs.Series1[r] = 20.0 + r % 7;
            rs.Series2[r] = 50.0 + r % 5;
        }
        rs.RecordCount = records;
        rs.ValueCount = 2 * records;
        AppState.RangeEnd = records;
        AppState.SampleInterval = 60;
    }
};

TEST_F(DomainEvents, DownloadShowsEachRecordThenRedrawsOnceTheAnnouncedValuesArrived) {
    AppState.DeviceType = 2;
    getDeviceAttributes();
    AppState.LoggedPoints = 4;  // two records of two values
    AppState.RawChannelValues[0] = 215;
    AppState.RawChannelValues[1] = 480;
    updatePoint();
    EXPECT_EQ(recorded().lines, (Lines{"message: >>> 2/1"}));
    EXPECT_FALSE(AppState.LinkFlags & DownloadUnsaved);
    updatePoint();
    EXPECT_EQ(recorded().lines, (Lines{"message: >>> 2/1", "message: >>> 4/2", "redraw",
                                       "message: Download complete."}));
    EXPECT_TRUE(AppState.LinkFlags & DownloadUnsaved);

    // Records beyond the announced values are refused: counted on the message line, neither
    // stored nor drawn.
    recorded().lines.clear();
    updatePoint();
    updatePoint();
    EXPECT_EQ(recorded().lines,
              (Lines{"message: Download complete. Further records not stored: 1.",
                     "message: Download complete. Further records not stored: 2."}));
    EXPECT_EQ(AppState.RecordStore.RecordCount, 2);
    EXPECT_EQ(AppState.RecordStore.ValueCount, 4);
    EXPECT_EQ(AppState.RecordStore.TimeCodes[2], 0u);
}

TEST_F(DomainEvents, SaveAndReadReportProgressAndTheReadFile) {
    downloaded(600);
    const std::string path = (home().path() / "records.csv").string();
    ASSERT_EQ(saveDataFile(path.c_str()), DataFileOk);
    EXPECT_EQ(recorded().lines,
              (Lines{"message: Save:  512 records.", "message: Save:  600 records."}));

    LayoutWatcher watcher;
    setDomainEvents(&watcher);
    AppState.DeviceType = 7;
    getDeviceAttributes();
    clearLoggedData();
    ASSERT_EQ(readDataFile(path.c_str()), DataFileOk);
    EXPECT_EQ(watcher.lines,
              (Lines{"layout", "message: Open:  512 records.", "message: Open:  600 records.",
                     "redraw", "message: Data file opened.", "schedule: File name: " + path}));
    EXPECT_EQ(watcher.typeAtLayout, 2) << "the monitor is laid out for the file's model";
    EXPECT_EQ(AppState.RecordStore.RecordCount, 600);
}

TEST_F(DomainEvents, AFileThatIsNoDataFileReportsNothing) {
    downloaded(3);
    const std::string path = (home().path() / "notes.csv").string();
    std::ofstream(path) << "shopping list\r\n1,2,3\r\n";
    EXPECT_EQ(readDataFile(path.c_str()), DataFileNotDataFile);
    EXPECT_EQ(readDataFile((home().path() / "missing.csv").c_str()), DataFileCannotOpen);
    EXPECT_TRUE(recorded().lines.empty());
    EXPECT_EQ(AppState.RecordStore.RecordCount, 3);
}

TEST_F(DomainEvents, AnIdentifiedModelIsProfiledBeforeTheMonitorIsLaidOut) {
    LayoutWatcher watcher;
    setDomainEvents(&watcher);
    std::snprintf(AppState.ModelCode, sizeof AppState.ModelCode, "%s", "KT107");
    updateDeviceName();
    EXPECT_EQ(watcher.lines, (Lines{"layout"}));
    EXPECT_EQ(watcher.typeAtLayout, 7);
    EXPECT_EQ(AppState.ChannelCount, 5);
}

class CatalogueWithoutWindow : public vrxtest::DomainTest {
protected:
    void SetUp() override {
        DomainTest::SetUp();
        useSampleBuffer();
        localInit();
        resetTextCatalogue();
    }
    void TearDown() override {
        resetTextCatalogue();
        DomainTest::TearDown();
    }
    void write(const char *name, const std::string &text) {
        std::ofstream(home().path() / name, std::ios::binary | std::ios::trunc) << text;
    }
    std::string popup(const char *text) {
        return "popup: " + (home().path() / "local.ini").string() + " | " + text;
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
        EXPECT_STRNE(Txt(key), "") << key;
        EXPECT_STRNE(Txt(key), "---") << key;
    }
}

TEST_F(CatalogueWithoutWindow, MissingSectionsRaiseTheirPopUpsInOrder) {
    write("local.ini", "[General]\nLanguage File = Short.ini\n");
    write("Short.ini", "[MainWindow]\nMenu11 = Open\n[Others]\nRecords = records\n");
    ASSERT_TRUE(readGeneralSettings(home().path().string()));
    ASSERT_TRUE(loadTextCatalogue(home().path().string()));
    EXPECT_EQ(recorded().lines, (Lines{popup("ERROR 611: Error reading [General] items !"),
                                       popup("ERROR 611: Error reading [General] items !"),
                                       popup("ERROR 602: Error reading [General] items !")}));
    EXPECT_STREQ(Txt("Menu11"), "Open");
    EXPECT_STREQ(Txt("Menu12"), "---");
    EXPECT_STREQ(Txt("Records"), "records");
    EXPECT_STREQ(Txt("MSG4"), "");  // [Message] is missing: its texts stay unloaded
}

TEST_F(CatalogueWithoutWindow, UnusableFilesRaiseTheirPopUps) {
    write("local.ini", "[General]\nLanguage File = None.ini\n");
    ASSERT_TRUE(readGeneralSettings(home().path().string()));
    EXPECT_FALSE(loadTextCatalogue(home().path().string()));
    write("None.ini", "; no sections\n");
    EXPECT_FALSE(loadTextCatalogue(home().path().string()));
    write("local.ini", "; no sections\n");
    EXPECT_FALSE(readGeneralSettings(home().path().string()));
    write("local.ini", "[Ports]\nCOM7 = /dev/ttyUSB0\n");
    EXPECT_FALSE(readGeneralSettings(home().path().string()));
    EXPECT_EQ(recorded().lines, (Lines{popup("ERROR 610: Error reading ini file !"),
                                       popup("ERROR 612: Error reading ini sections !"),
                                       popup("ERROR 603: Error reading ini sections !"),
                                       popup("ERROR 602: Error reading [General] items !")}));
}

}  // namespace
