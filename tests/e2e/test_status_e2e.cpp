// From start-up to a shown schedule against the logger simulator on a pseudo-terminal: the
// program starts, finds the logger on COM1, its timer sends the identify and status commands,
// and the replies leave the identifier, the schedule line, the message line, the layout, the
// data selection and the link flags as the logger reported them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../gui/CatalogueText.h"
#include "TestEnv.h"

#include "core/Startup.h"
#include "core/Vrx.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "ui/panels/Panels.h"

namespace {

namespace fs = std::filesystem;

// The simulator as a child process with its link in the test's program directory.
class Simulator {
public:
    ~Simulator() { stop(); }

    bool start(const std::string &link, const std::vector<std::string> &options) {
        std::vector<std::string> args = {VRX_LOGGERSIM, "--link", link};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char *> argv;
        argv.reserve(args.size() + 1);
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawn(&pid_, VRX_LOGGERSIM, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            pid_ = -1;
            return false;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            std::error_code ec;
            if (fs::exists(link, ec)) return true;
            usleep(20000);
        }
        return false;
    }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// Sends one command line to the simulator and returns its reply line (without the carriage
// return), before the program opens the port.
std::string converse(const std::string &link, const char *command) {
    const int fd = open(link.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return {};
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    std::string reply;
    if (write(fd, command, std::strlen(command)) > 0) {
        pollfd p{fd, POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 2000) > 0 && read(fd, &c, 1) == 1 && c != '\r') reply += c;
    }
    close(fd);
    return reply;
}

struct Case {
    const char *title;
    std::vector<std::string> options;  // simulator options
    const char *setup;                 // a setup command sent before the program starts
    int type;
    int shownPoints;  // -1: as the logger's own status reply says
    int interval;
    char unit;
    int selection;
    const char *channels;  // pattern of the channel list
};

class StatusEndToEnd : public vrxtest::UiTest {
protected:
    void TearDown() override {
        UiTest::TearDown();  // closes the program's port first
        sim_.stop();
    }

    static std::string text(int control) {
        std::string v;
        GetCtrlVal(AppState.MainWindow, control, v);
        return v;
    }

    // Starts the simulator and the program, and lets the timer run until the status is shown.
    void run(const Case &c, int &reportedPoints) {
        const std::string link = home().file("logger");
        ASSERT_TRUE(sim_.start(link, c.options));
        reportedPoints = c.shownPoints;
        if (c.setup) {
            ASSERT_EQ(converse(link, c.setup), ">");
            const std::string m = converse(link, "M\r");
            ASSERT_EQ(std::sscanf(m.c_str(), "m %d", &reportedPoints), 1) << m;
        }
        SetComPortMapping(1, link);
        static int argc = 1;
        static char name[] = "test_status_e2e";
        static char *argv[] = {name, nullptr};
        ASSERT_EQ(startProgram(argc, argv), 0);
        const LoggerLink &window = windowLink();
        ASSERT_TRUE(window.PortReady);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((window.LinkFlags & (Identified | StatusKnown)) != (Identified | StatusKnown) &&
               std::chrono::steady_clock::now() < until)
            pump(50);
        ASSERT_EQ(window.LinkFlags & (Identified | StatusKnown), Identified | StatusKnown);
    }

    Simulator sim_;
};

TEST_F(StatusEndToEnd, IdentifyAndStatusRepliesOfSeveralModels) {
    const Case cases[] = {
        // clang-format off
        {"points above the store's capacity",
         {"--model", "KT102", "--id", "LAB-7", "--version", "V2.10", "--values", "40000",
          "--interval", "60", "--unit", "C", "--selection", "33"},
         nullptr, 2, 40000, 60, 'C', 0x33, "({Sensor-1} {Sensor-2} ) "},
        {"older firmware offers no derived quantities",
         {"--model", "KT102", "--id", "OLD", "--version", "V1.0", "--values", "1200",
          "--interval", "60", "--unit", "M", "--selection", "33"},
         nullptr, 2, 1200, 60, 'M', 0x03, "({Sensor-1} {Sensor-2} ) "},
        {"air velocity with its unit",
         {"--model", "KT121", "--id", "FAN-2", "--version", "V2.0", "--values", "300",
          "--interval", "10", "--unit", "M", "--selection", "407"},
         nullptr, 21, 300, 10, 'M', 0x407, "({Sensor-1} {Sensor-2} {Sensor-12}({Feature-8})) "},
        {"five channels",
         {"--model", "KT107", "--id", "ROOM-5", "--values", "500", "--interval", "5", "--unit",
          "I"},
         nullptr, 7, 500, 5, 'I', 0x1F,
         "({Sensor-3} {Sensor-5} {Sensor-1} {Sensor-2} {Sensor-7} ) "},
        {"heat index model keeps its selection on old firmware",
         {"--model", "KT114H", "--id", "HI", "--version", "V1.0", "--values", "200",
          "--interval", "120", "--selection", "93"},
         nullptr, 23, 200, 120, 'C', 0x93, "({Sensor-1} {Sensor-2} ) "},
        {"lower-case unit",
         {"--model", "KT108", "--id", "EXT-1", "--values", "300"},
         "S 30 c 1 1 7\r", 8, -1, 30, 'C', 0x07, "({Sensor-1} {Sensor-2} {Sensor-1} ) "},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        TearDown();
        SetUp();
        int points = 0;
        run(c, points);
        if (HasFatalFailure()) return;

        const LoggerInfo &info = windowLink().info();
        EXPECT_EQ(info.DeviceType, c.type);
        EXPECT_EQ(text(MAINWINDOW_IDENTIFIERTEXT), "ID1=" + c.options[3]);
        const std::string channels = expand(c.channels);
        EXPECT_EQ(text(MAINWINDOW_SCHEDULETEXT), std::to_string(points) + expand(" {Points} ") +
                                                     channels + expand(", {Rate} = ") +
                                                     std::to_string(c.interval) + " sec.");
        EXPECT_EQ(text(MAINWINDOW_MESSAGELINE), channels);
        EXPECT_EQ(info.AnnouncedPoints, points);
        EXPECT_EQ(info.LoggedPoints, points > kMaxRecords ? kMaxRecords : points);
        EXPECT_EQ(info.SampleInterval, c.interval);
        EXPECT_EQ(info.LoggerUnit, c.unit);
        EXPECT_EQ(info.DataSelection, c.selection);
        // No data file is open: the records on screen take the identity of the logger.
        const LoggerInfo &shown = windowRecords().logger;
        EXPECT_EQ(shown.DeviceType, c.type);
        EXPECT_STREQ(shown.LoggerIdentifier, info.LoggerIdentifier);
        EXPECT_EQ(shown.LoggedPoints, info.LoggedPoints);
        EXPECT_EQ(shown.SampleInterval, c.interval);
        EXPECT_EQ(shown.LoggerUnit, c.unit);
        EXPECT_EQ(shown.DataSelection, c.selection);
    }
}

// What the layout shows after the status of an air-velocity logger.
TEST_F(StatusEndToEnd, AirVelocityLayoutFollowsTheReportedUnit) {
    int points = 0;
    run({"",
         {"--model", "KT121", "--id", "FAN-2", "--values", "300", "--selection", "1007"},
         nullptr,
         21,
         300,
         60,
         'C',
         0x1007,
         ""},
        points);
    if (HasFatalFailure()) return;
    std::string label;
    GetCtrlAttribute(AppState.MainWindow, MAINWINDOW_CHANNELVALUE3, ATTR_LABEL_TEXT, label);
    EXPECT_EQ(label, expand("{Sensor-12}({Feature-10})"));
    SetCtrlAttribute(AppState.MainWindow, MAINWINDOW_MAINGRAPH, ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
    std::string axis;
    GetCtrlAttribute(AppState.MainWindow, MAINWINDOW_MAINGRAPH, ATTR_YNAME, axis);
    EXPECT_EQ(axis, expand("{Sensor-12}({Feature-10})"));
}

// A firmware-2 temperature/humidity logger that logs dew point and wet bulb: their groups are
// enabled; the same selection on older firmware leaves them dimmed.
TEST_F(StatusEndToEnd, DerivedQuantityGroupsFollowTheFirmware) {
    for (const char *version : {"V2.10", "V1.5"}) {
        SCOPED_TRACE(version);
        TearDown();
        SetUp();
        int points = 0;
        run({"",
             {"--model", "KT103", "--version", version, "--values", "100", "--selection", "33"},
             nullptr,
             3,
             100,
             60,
             'C',
             0,
             ""},
            points);
        if (HasFatalFailure()) return;
        const bool enabled = version[1] == '2';
        for (int control : {MAINWINDOW_CHANNELVALUE3, MAINWINDOW_CHANNELVALUE4}) {
            int dimmed = -1;
            GetCtrlAttribute(AppState.MainWindow, control, ATTR_DIMMED, dimmed);
            EXPECT_EQ(dimmed, enabled ? 0 : 1);
        }
        int visible = -1;
        GetCtrlAttribute(AppState.MainWindow, MAINWINDOW_CHANNELVALUE5, ATTR_VISIBLE, visible);
        EXPECT_EQ(visible, 0);
    }
}

}  // namespace
