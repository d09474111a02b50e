// The identifier and schedule displays on the offscreen main window: what the identify and
// status replies leave in the displays, on the message line, in the link flags, in the data
// selection and in the data table's temperature headings.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CatalogueText.h"
#include "TestEnv.h"

#include "core/Vrx.h"
#include "devices/meter.h"
#include "link/ReplyParser.h"
#include "locale/Local.h"
#include "platform/Ui.h"
#include "ui/panels/Panels.h"

// The link's own handling of one reply with the fields given, as the parser would hand it over.
// The displays are tested for fields no reply line can carry (the parser reads a selection of 0
// as 3).
class LinkTestAccess {
public:
    static void actOn(LoggerLink &link, const Reply &reply) { link.actOnReply(reply); }
};

namespace {

class StatusDisplay : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | WithTableWindow));
        ASSERT_STRNE(Txt("Points"), "");
    }

    static std::string text(int control) {
        std::string v;
        GetCtrlVal(AppState.MainWindow, control, v);
        return v;
    }
    static std::string heading(int column) {
        std::string v;
        GetTableColumnAttribute(AppState.TableWindow, TABLEWINDOW_DATATABLE, column,
                                ATTR_COLUMN_LABEL, v);
        return v;
    }
    // The model's profile as after its identify reply, then a status reply with these fields:
    // the link takes it, and the window (its listener) shows it.
    static void status(int type, float version, int points, int interval, char unit,
                       int selection) {
        LoggerInfo &logger = windowLink().info();
        logger.DeviceType = static_cast<int8_t>(type);
        getDeviceAttributes(logger, false);
        logger.FirmwareVersion = version;
        Reply reply;
        reply.kind = ReplyKind::Status;
        reply.status.loggedPoints = points;
        reply.status.sampleInterval = interval;
        reply.status.unit = unit;
        reply.status.dataSelection = selection;
        LinkTestAccess::actOn(windowLink(), reply);
    }
};

TEST_F(StatusDisplay, IdentifyReplyShowsTheIdentifier) {
    windowLink().LinkFlags = DownloadUnsaved;
    windowLink().eiPaser("i LAB-7 KT102 V2.10");
    EXPECT_EQ(text(MAINWINDOW_IDENTIFIERTEXT), "ID1=LAB-7");
    EXPECT_EQ(text(MAINWINDOW_MESSAGELINE), Txt("MSG1"));
    EXPECT_EQ(windowLink().LinkFlags, Identified | DownloadUnsaved);

    // The longest identifier the reply can carry is shown whole.
    windowLink().eiPaser("i ABCDEFGHIJKLMNOPQRSTUVW KT102 V2.10");
    EXPECT_EQ(text(MAINWINDOW_IDENTIFIERTEXT), "ID1=ABCDEFGHIJKLMNOPQRSTUVW");
}

TEST_F(StatusDisplay, ScheduleLineChannelListAndSelection) {
    struct {
        int type;
        float version;
        int selection;
        int finalSelection;
        const char *channels;  // pattern of the channel list
    } cases[] = {
        {2, 2.0f, 0x03, 0x03, "({Sensor-1} {Sensor-2} ) "},
        // Older temperature/humidity loggers offer no derived quantities.
        {2, 1.0f, 0x33, 0x03, "({Sensor-1} {Sensor-2} ) "},
        {3, 1.9f, 0xF3, 0x03, "({Sensor-1} {Sensor-2} ) "},
        {2, 2.0f, 0x33, 0x33, "({Sensor-1} {Sensor-2} ) "},
        {2, 2.0f, 0xF3, 0x33, "({Sensor-1} {Sensor-2} ) "},
        {8, 1.0f, 0xF7, 0x37, "({Sensor-1} {Sensor-2} {Sensor-1} ) "},
        {23, 1.0f, 0x33, 0x33, "({Sensor-1} {Sensor-2} ) "},
        {23, 1.0f, 0xF3, 0xF3, "({Sensor-1} {Sensor-2} ) "},
        // Four channels, or five for the models that have five.
        {12, 2.0f, 0x1F, 0x1F, "({Sensor-1} {Sensor-2} {Sensor-10} --- ) "},
        {7, 2.0f, 0x1F, 0x1F, "({Sensor-3} {Sensor-5} {Sensor-1} {Sensor-2} {Sensor-7} ) "},
        {19, 2.0f, 0x15, 0x15, "({Sensor-1} {Sensor-3} {Sensor-7} ) "},
        {35, 2.0f, 0x18, 0x18, "({Sensor-14} {Sensor-15} ) "},
        {1, 2.0f, 0x00, 0x00, "() "},
        // Air velocity with its unit, none when the unit field is not one code.
        {21, 2.0f, 0x407, 0x407, "({Sensor-1} {Sensor-2} {Sensor-12}({Feature-8})) "},
        {21, 2.0f, 0x2004, 0x2004, "({Sensor-12}({Feature-11})) "},
        {21, 2.0f, 0x307, 0x307, "({Sensor-1} {Sensor-2} {Sensor-12}) "},
        {21, 2.0f, 0x10B, 0x10B, "({Sensor-1} {Sensor-2} ) "},
        // A model number from outside the table.
        {39, 2.0f, 0x03, 0x03, "(,,,) "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "DeviceType " << c.type << " selection 0x" << std::hex << c.selection);
        windowLink().LinkFlags = Identified;
        status(c.type, c.version, 1200, 60, 'C', c.selection);
        EXPECT_EQ(windowLink().info().DataSelection, c.finalSelection);
        const std::string channels = expand(c.channels);
        EXPECT_EQ(text(MAINWINDOW_MESSAGELINE), channels);
        EXPECT_EQ(text(MAINWINDOW_SCHEDULETEXT),
                  "1200 " + expand("{Points} ") + channels + expand(", {Rate} = 60 sec."));
        EXPECT_EQ(windowLink().LinkFlags, Identified | StatusKnown);
    }
}

TEST_F(StatusDisplay, PointCountShownAsReportedAndCappedForTheStore) {
    struct {
        int reported;
        int stored;
    } cases[] = {{40000, 32400}, {32401, 32400}, {32400, 32400}, {0, 0}, {99999, 32400}};
    for (const auto &c : cases) {
        status(2, 2.0f, c.reported, 7, 'M', 0x03);
        EXPECT_EQ(windowLink().info().LoggedPoints, c.stored);
        const std::string line = text(MAINWINDOW_SCHEDULETEXT);
        EXPECT_EQ(line.substr(0, line.find(' ')), std::to_string(c.reported));
        EXPECT_NE(line.find("= 7 sec."), std::string::npos) << line;
    }
}

TEST_F(StatusDisplay, UnitIsUpperCasedAndRelabelsTheTemperatureColumns) {
    struct {
        char reported;
        char stored;
        const char *column4;
        const char *column6;
    } cases[] = {
        {'c', 'C', "{Sensor-1-M}", "{Sensor-1-M}"}, {'f', 'F', "{Sensor-1-I}", "{Sensor-1-I}"},
        {'I', 'I', "{Sensor-1-I}", "{Sensor-1-I}"}, {'m', 'M', "{Sensor-1-M}", "{Sensor-1-M}"},
        {'x', 'X', "{Sensor-1}", "{Sensor-1}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reported);
        status(8, 2.0f, 10, 60, c.reported, 0x07);
        EXPECT_EQ(windowLink().info().LoggerUnit, c.stored);
        EXPECT_EQ(heading(4), expand(c.column4));
        EXPECT_EQ(heading(6), expand(c.column6));
    }
    // A model without temperature columns leaves the headings as they are.
    SetTableColumnAttribute(AppState.TableWindow, TABLEWINDOW_DATATABLE, 4, ATTR_COLUMN_LABEL,
                            "kept");
    status(20, 2.0f, 10, 60, 'F', 0x07);
    EXPECT_EQ(heading(4), "kept");
}

TEST_F(StatusDisplay, StatusRelaysOutTheMonitor) {
    int dimmed = -1;
    status(2, 2.0f, 10, 60, 'M', 0x33);
    GetCtrlAttribute(AppState.MainWindow, MAINWINDOW_CHANNELVALUE3, ATTR_DIMMED, dimmed);
    EXPECT_EQ(dimmed, 0);
    status(2, 1.0f, 10, 60, 'M', 0x33);
    GetCtrlAttribute(AppState.MainWindow, MAINWINDOW_CHANNELVALUE3, ATTR_DIMMED, dimmed);
    EXPECT_EQ(dimmed, 1);
}

}  // namespace
