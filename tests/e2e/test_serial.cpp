// Serial transport end to end: the receive queue on a pseudo-terminal, the port search at
// start-up against the simulator, and unplugging and plugging the logger back in.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "SimClient.h"
#include "TestEnv.h"
#include "core/Commands.h"
#include "core/Startup.h"
#include "core/Vrx.h"
#include "link/LoggerLink.h"
#include "locale/Local.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

using loggersim::client::SimProcess;

// A bare pseudo-terminal whose slave side the program opens as COM1.
struct Pty {
    int master = -1, slave = -1;
    std::string path;
    Pty() {
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0) {
            termios t{};
            tcgetattr(slave, &t);
            cfmakeraw(&t);
            tcsetattr(slave, TCSANOW, &t);
            path = name;
        }
    }
    ~Pty() {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
    void write(const std::string &bytes) const {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
};

std::vector<std::string> gPieces;
void collect(int port, int, void *) {
    char buf[128];
    while (ComLineWaiting(port, 127, 13)) {
        int n = ComRdTerm(port, buf, 127, 13);
        if (n < 0) return;
        gPieces.emplace_back(buf, static_cast<size_t>(n));
    }
}

class Transport : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        gPieces.clear();
        ASSERT_FALSE(pty.path.empty());
        SetComPortMapping(1, pty.path);
        ASSERT_EQ(OpenComConfig(1, "", 38400, 0, 8, 1, 127, 127), 0);
        ASSERT_EQ(GetComLineStatus(1) & kComLineAlive, kComLineAlive);
        SetComTime(1, 1.0);
        InstallComCallback(1, LWRS_RXFLAG, 0, 13, collect, nullptr);
    }
    void pumpUntil(size_t pieces, int ms = 5000) {
        for (int waited = 0; gPieces.size() < pieces && waited < ms; waited += 20) pump(20);
    }
    Pty pty;
};

TEST_F(Transport, LinesOfABurstArriveInOrderAndBareReturnsAreEmpty) {
    pty.write("i LAB-7 KT102 V2.10\rm 1200 60 C 00E1 2A3F 0\r\r");
    pumpUntil(3);
    ASSERT_EQ(gPieces.size(), 3u);
    EXPECT_EQ(gPieces[0], "i LAB-7 KT102 V2.10");
    EXPECT_EQ(gPieces[1], "m 1200 60 C 00E1 2A3F 0");
    EXPECT_EQ(gPieces[2], "");
}

TEST_F(Transport, ALongLineComesIn127BytePiecesWithNothingLost) {
    std::string line;
    for (int i = 0; i < 10000; ++i) line += static_cast<char>('a' + i % 26);
    pty.write(line + "\r");
    pumpUntil(79);
    std::string joined;
    for (size_t i = 0; i < gPieces.size(); ++i) {
        if (i + 1 < gPieces.size()) {
            EXPECT_EQ(gPieces[i].size(), 127u) << i;
        }
        joined += gPieces[i];
    }
    EXPECT_EQ(gPieces.size(), 79u);  // 78 full pieces and the last 94 bytes
    EXPECT_EQ(joined, line);
}

TEST_F(Transport, AFloodWithoutReturnsIsDeliveredAsItComes) {
    const std::string chunk(4096, 'x');
    size_t sent = 0;
    for (int round = 0; round < 64; ++round) {  // 256 KiB, never a carriage return
        pty.write(chunk);
        sent += chunk.size();
        pump(2);
        EXPECT_LT(GetInQLen(1), 64 * 1024) << "the queue grows without bound";
    }
    pumpUntil(sent / 127);
    size_t got = 0;
    for (const auto &p : gPieces) got += p.size();
    EXPECT_EQ(got, sent / 127 * 127);
    // The remainder is delivered once it has waited the time-out.
    pump(1300);
    got = 0;
    for (const auto &p : gPieces) got += p.size();
    EXPECT_EQ(got, sent);
}

TEST_F(Transport, AHangUpMakesTheLineDead) {
    ::close(pty.master);
    pty.master = -1;
    pump(100);
    EXPECT_EQ(GetComLineStatus(1) & kComLineAlive, 0);
}

class PortSearch : public vrxtest::UiTest {
protected:
    void mapEverythingElseAway() {
        // Numbers without a logger resolve to a path that does not exist, so the machine's own
        // serial devices play no part.
        for (int n = 1; n <= kMaxComPorts; ++n)
            SetComPortMapping(n, home().file("no-device-" + std::to_string(n)));
    }
};

TEST_F(PortSearch, NoLoggerShowsTheSearchFailureOnce) {
    mapEverythingElseAway();
    AppState.CommSetWindow = 0;
    windowLink().comPortSearch();
    ASSERT_EQ(user().count("message"), 1u);
    EXPECT_EQ(user().popups[0].title, Txt("WARN1"));
    EXPECT_EQ(user().popups[0].text, std::string("COM1 ~ COM30  ") + Txt("ERROR1"));
    EXPECT_EQ(windowLink().port.PortNumber, 31);
    EXPECT_FALSE(windowLink().PortReady);
    EXPECT_EQ(windowLink().txCommand("I\r"), -1);  // dropped without a message
    EXPECT_EQ(user().count("message"), 1u);
}

// A user whose pop-ups see device changes arrive while they are open.
class BusyUser : public User {
public:
    void message(std::string_view, std::string_view) override {
        ++popups;
        ++depth;
        deepest = std::max(deepest, depth);
        unsigned int change = DBT_DEVNODES_CHANGED_PARAM;
        for (int i = 0; i < 3 && popups == 1; ++i)
            usbMsgCallback(AppState.MainWindow, WM_DEVICECHANGE_MSG, &change, nullptr, nullptr);
        --depth;
    }
    bool confirm(std::string_view, std::string_view) override { return false; }
    bool prompt(std::string_view, std::string_view, std::string &) override { return false; }
    std::string selectFile(std::string_view, std::string_view, std::string_view, std::string_view,
                           bool) override {
        return {};
    }
    bool printDialog(std::string_view) override { return false; }
    int popups = 0, depth = 0, deepest = 0;
};

TEST_F(PortSearch, DeviceChangesDuringAPopUpWaitForItAndSearchOnce) {
    mapEverythingElseAway();
    AppState.CommSetWindow = 0;
    BusyUser busy;
    SetUser(&busy);
    windowLink().comPortSearch();  // no logger: its pop-up sees three device changes come in
    EXPECT_EQ(busy.popups, 1);
    pump(50);  // the changes are looked at once: one more search, one more pop-up
    SetUser(&user());
    EXPECT_EQ(busy.popups, 2);
    EXPECT_EQ(busy.deepest, 1);
    EXPECT_FALSE(PopupOpen());
}

TEST_F(PortSearch, SavedDeadPortLeadsToTheLoggerOnCom7WhichIsSaved) {
    mapEverythingElseAway();
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--model", "KT102", "--link", home().file("logger"), "--records", "5"}));
    SetComPortMapping(7, sim.linkPath());

    // The saved state names COM3.
    int dialog = LoadPanel(0, VRX_UIR, COMMSETWINDOW);
    SetCtrlVal(dialog, COMMSETWINDOW_PORTSELECTOR, 3);
    ASSERT_EQ(SavePanelState(dialog, "Vrx.ini", 1), 0);
    DiscardPanel(dialog);

    comPortInit(true);
    EXPECT_EQ(user().count("message"), 0u);
    EXPECT_EQ(windowLink().port.PortNumber, 7);
    EXPECT_TRUE(windowLink().PortReady);

    dialog = LoadPanel(0, VRX_UIR, COMMSETWINDOW);
    RecallPanelState(dialog, "Vrx.ini", 1);
    int saved = 0;
    GetCtrlVal(dialog, COMMSETWINDOW_PORTSELECTOR, saved);
    EXPECT_EQ(saved, 7);
    DiscardPanel(dialog);
}

TEST_F(PortSearch, UnplugAndReplugTriggerASearchAndAMessage) {
    mapEverythingElseAway();
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--model", "KT102", "--link", home().file("logger"), "--records", "5"}));
    SetComPortMapping(1, sim.linkPath());
    AppState.MainWindow = LoadPanel(0, VRX_UIR, MAINWINDOW);
    // Only the device change may write the message line here (not the link's warnings).
    SetCtrlAttribute(AppState.MainWindow, MAINWINDOW_TICKTIMER, ATTR_ENABLED, 0);
    localInit();
    localized();
    localMainWindow();
    AppState.CommSetWindow = 0;
    windowLink().comPortSearch();
    ASSERT_TRUE(windowLink().PortReady);
    InstallWinMsgCallback(AppState.MainWindow, WM_DEVICECHANGE_MSG, usbMsgCallback, 1001, nullptr,
                          nullptr);
    user().setStrict(false);  // the failed search while unplugged shows its pop-up

    auto messageLine = [&] {
        std::string text;
        GetCtrlVal(AppState.MainWindow, MAINWINDOW_MESSAGELINE, text);
        return text;
    };
    ASSERT_TRUE(sim.sendSignal(SIGUSR1));
    for (int i = 0; i < 60 && messageLine() != Txt("WARN2"); ++i) pump(50);
    EXPECT_EQ(messageLine(), Txt("WARN2"));

    windowLink().LinkFlags = Identified | StatusKnown;
    ASSERT_TRUE(sim.sendSignal(SIGUSR2));
    for (int i = 0; i < 60 && messageLine() != Txt("MSG15"); ++i) pump(50);
    EXPECT_EQ(messageLine(), Txt("MSG15"));
    EXPECT_TRUE(windowLink().PortReady);
    // The logger that came back (perhaps another one) identifies itself again.
    EXPECT_EQ(windowLink().LinkFlags & (Identified | StatusKnown), 0);
    std::string identifier;
    GetCtrlVal(AppState.MainWindow, MAINWINDOW_IDENTIFIERTEXT, identifier);
    EXPECT_EQ(identifier, "ID1=");

    // A device change elsewhere, the port alive: identified again, but not in real time.
    unsigned int change = DBT_DEVNODES_CHANGED_PARAM;
    for (const uint8_t busy : {uint8_t{0}, uint8_t{RealTimeActive}}) {
        windowLink().LinkFlags = Identified | StatusKnown | busy;
        usbMsgCallback(AppState.MainWindow, WM_DEVICECHANGE_MSG, &change, nullptr, nullptr);
        EXPECT_EQ((windowLink().LinkFlags & Identified) != 0, busy != 0);
    }
    windowLink().LinkFlags = 0;
}

TEST_F(PortSearch, ALoggerSwappedOnTheSamePathIsIdentifiedAgain) {
    mapEverythingElseAway();
    const std::string link = home().file("logger");
    SimProcess first, second;
    ASSERT_TRUE(first.start({"--model", "KT102", "--link", link}));
    SetComPortMapping(1, link);
    AppState.MainWindow = LoadPanel(0, VRX_UIR, MAINWINDOW);
    SetCtrlAttribute(AppState.MainWindow, MAINWINDOW_TICKTIMER, ATTR_ENABLED, 0);
    localInit();
    localized();
    localMainWindow();
    AppState.CommSetWindow = 0;
    windowLink().comPortSearch();
    ASSERT_TRUE(windowLink().PortReady);
    InstallWinMsgCallback(AppState.MainWindow, WM_DEVICECHANGE_MSG, usbMsgCallback, 1001, nullptr,
                          nullptr);
    user().setStrict(false);  // while no logger is there the search says so
    auto identifiedAs = [&](int type) {
        for (int i = 0; i < 100; ++i) {
            timeTickCallBack(AppState.MainWindow, MAINWINDOW_TICKTIMER, EVENT_TIMER_TICK, nullptr,
                             0, 0);
            pump(50);
            if ((windowLink().LinkFlags & Identified) && windowLink().info().DeviceType == type)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(identifiedAs(2));

    // Another model in its place, on the same path, after the first was seen to go.
    first.stop();
    pump(1500);
    ASSERT_TRUE(second.start({"--model", "KT117", "--link", link}));
    EXPECT_TRUE(identifiedAs(17));
    second.stop();
}

// Start-up with devices that are no logger beside one that is: the search asks each port to
// identify itself and keeps the first that answers; with none answering it keeps the saved port
// when that one is alive, else the first live port.
struct StartupCase {
    const char *name;
    int savedPort;   // 0: no saved state
    int loggerPort;  // 0: no simulator
    int expectedPort;
    friend void PrintTo(const StartupCase &c, std::ostream *out) { *out << c.name; }
};

class StartupSearch : public PortSearch, public testing::WithParamInterface<StartupCase> {};

TEST_P(StartupSearch, PrefersAPortWhereALoggerAnswers) {
    const StartupCase &c = GetParam();
    mapEverythingElseAway();
    // Mute devices on COM1 and COM4 (a GPS receiver, a modem that says nothing).
    Pty mute1, mute4;
    SetComPortMapping(1, mute1.path);
    SetComPortMapping(4, mute4.path);
    SimProcess sim;
    if (c.loggerPort > 0) {
        ASSERT_TRUE(sim.start({"--model", "KT117", "--link", home().file("logger")}));
        SetComPortMapping(c.loggerPort, sim.linkPath());
    }
    if (c.savedPort > 0) {
        int dialog = LoadPanel(0, VRX_UIR, COMMSETWINDOW);
        SetCtrlVal(dialog, COMMSETWINDOW_PORTSELECTOR, c.savedPort);
        ASSERT_EQ(SavePanelState(dialog, "Vrx.ini", 1), 0);
        DiscardPanel(dialog);
    }
    comPortInit(true);
    EXPECT_EQ(user().count("message"), 0u);
    EXPECT_EQ(windowLink().port.PortNumber, c.expectedPort);
    EXPECT_TRUE(windowLink().PortReady);
    if (c.loggerPort == 0) return;

    // And the logger is identified there by the sequencer.
    AppState.MainWindow = LoadPanel(0, VRX_UIR, MAINWINDOW);
    SetCtrlAttribute(AppState.MainWindow, MAINWINDOW_TICKTIMER, ATTR_ENABLED, 0);
    localInit();
    localized();
    localMainWindow();
    EXPECT_TRUE(waitFor(
        [] {
            timeTickCallBack(AppState.MainWindow, MAINWINDOW_TICKTIMER, EVENT_TIMER_TICK, nullptr,
                             0, 0);
            return (windowLink().LinkFlags & Identified) && windowLink().info().DeviceType == 17;
        },
        10000));
}

INSTANTIATE_TEST_SUITE_P(MuteDevices, StartupSearch,
                         testing::Values(StartupCase{"MuteCom1LoggerCom2", 0, 2, 2},
                                         StartupCase{"SavedMuteCom4LoggerCom6", 4, 6, 6},
                                         StartupCase{"SavedLoggerCom3", 3, 3, 3},
                                         StartupCase{"NoLoggerFirstLive", 0, 0, 1},
                                         StartupCase{"NoLoggerSavedLiveKept", 4, 0, 4}),
                         [](const testing::TestParamInfo<StartupCase> &param) {
                             return std::string(param.param.name);
                         });

// Where no device change is reported (no udev, no poll), the program's own port hanging up is
// one: a logger that comes back on the same path is found and identified again.
TEST_F(PortSearch, AHangUpAloneLeadsToTheLoggerBackOnTheSamePath) {
    mapEverythingElseAway();
    const std::string link = home().file("logger");
    SimProcess first, second;
    ASSERT_TRUE(first.start({"--model", "KT102", "--link", link}));
    SetComPortMapping(1, link);
    AppState.MainWindow = LoadPanel(0, VRX_UIR, MAINWINDOW);
    SetCtrlAttribute(AppState.MainWindow, MAINWINDOW_TICKTIMER, ATTR_ENABLED, 0);
    localInit();
    localized();
    localMainWindow();
    AppState.CommSetWindow = 0;
    windowLink().comPortSearch();
    ASSERT_TRUE(windowLink().PortReady);
    auto tick = [] {
        timeTickCallBack(AppState.MainWindow, MAINWINDOW_TICKTIMER, EVENT_TIMER_TICK, nullptr, 0,
                         0);
    };
    auto identifiedAs = [&](int type) {
        return waitFor(
            [&] {
                tick();
                return (windowLink().LinkFlags & Identified) &&
                       windowLink().info().DeviceType == type;
            },
            10000);
    };
    ASSERT_TRUE(identifiedAs(2));

    first.stop();
    ASSERT_TRUE(waitFor([] { return !windowLink().comPortAlive(); }, 5000));
    tick();  // the tick sees the hang-up; the search waits a second for a device change
    ASSERT_TRUE(second.start({"--model", "KT117", "--link", link}));
    EXPECT_TRUE(identifiedAs(17));
    EXPECT_EQ(user().count("message"), 0u);  // one search, and it found the logger
    second.stop();
}

}  // namespace
