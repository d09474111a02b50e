// A full download through the program against vrx-loggersim paced at 38,400 baud: 32,400 values
// (16,200 two-channel records), timed from the moment the program writes "D\r" until the
// download is complete (MSG3 on the message line), against the wire time of the bytes the
// logger sends (10 bits a byte). The program keeps up when the ratio stays near 1.
// Prints the figures; asserts nothing. VRX_BENCH_SMOKE=1 downloads 600 values.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SimClient.h"
#include "TestEnv.h"

#include "core/Startup.h"
#include "core/Vrx.h"
#include "link/LoggerLink.h"
#include "locale/Local.h"
#include "measure/RecordStore.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "platform/UiInput.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

using namespace loggersim::client;

namespace {

double sentAt = -1, completeAt = -1, msg3At = -1;

// The link's serial port, with the moment the download command is written noted.
class TimedLine : public Transport {
public:
    explicit TimedLine(LoggerLink &link) : link_(link) {}
    int write(std::string_view text) override {
        if (!text.empty() && text[0] == 'D') sentAt = nowMs();
        const std::string command(text);
        link_.setTransport(nullptr);
        const int result = link_.txCommand(command.c_str());
        link_.setTransport(this);
        return result;
    }
    bool alive() override {
        link_.setTransport(nullptr);
        const bool result = link_.comPortAlive();
        link_.setTransport(this);
        return result;
    }

private:
    LoggerLink &link_;
};

// The window as the link's listener, with the moment the last announced value is stored noted.
class TimedListener : public LinkListener {
public:
    explicit TimedListener(LinkListener &window) : window_(window) {}
    void identified(LoggerLink &l) override { window_.identified(l); }
    void statusKnown(LoggerLink &l) override { window_.statusKnown(l); }
    void recordStored(LoggerLink &l) override {
        window_.recordStored(l);
        const RecordSet &set = l.records();
        if (completeAt < 0 && set.RecordStore.ValueCount >= set.logger.LoggedPoints)
            completeAt = nowMs();
    }
    void downloadComplete(LoggerLink &l) override { window_.downloadComplete(l); }
    void downloadInterrupted(LoggerLink &l) override { window_.downloadInterrupted(l); }
    void readingArrived(LoggerLink &l) override { window_.readingArrived(l); }
    void commandAcknowledged(LoggerLink &l) override { window_.commandAcknowledged(l); }
    void identityLost(LoggerLink &l) override { window_.identityLost(l); }
    void portChosen(LoggerLink &l) override { window_.portChosen(l); }
    void portSearchFailed(LoggerLink &l, const std::string &text) override {
        window_.portSearchFailed(l, text);
    }
    void message(LoggerLink &l, const char *text) override { window_.message(l, text); }

private:
    LinkListener &window_;
};

std::string messageLine() {
    std::string t;
    GetCtrlVal(AppState.MainWindow, MAINWINDOW_MESSAGELINE, t);
    return t;
}

}  // namespace

int main() {
    const bool smoke = std::getenv("VRX_BENCH_SMOKE") != nullptr;
    const long values = smoke ? 600 : 32400;
    const double baud = 38400;
    vrxtest::StartUi();
    vrxtest::TempHome home;
    const std::vector<std::string> logger = {"--model", "KT102", "--values", std::to_string(values),
                                             "--seed",  "11"};

    // The bytes of the download, from an unpaced twin of the logger.
    long bytes = 0, lines = 0;
    {
        SimProcess twin;
        std::vector<std::string> args = logger;
        args.insert(args.end(), {"--link", home.file("twin")});
        if (!twin.start(args)) return std::fprintf(stderr, "twin simulator did not start\n"), 1;
        PtyClient port;
        if (!port.open(home.file("twin"))) return 1;
        port.send("D\r");
        std::string line;
        while (lines < values / 2 && port.readLine(line, 5000) == PtyClient::Read::Line) {
            bytes += static_cast<long>(line.size()) + 1;
            ++lines;
        }
    }

    SimProcess sim;
    std::vector<std::string> args = logger;
    args.insert(args.end(), {"--link", home.file("logger"), "--baud", "38400"});
    if (!sim.start(args)) return std::fprintf(stderr, "simulator did not start\n"), 1;
    SetComPortMapping(1, home.file("logger"));
    static int argc = 1;
    static char name[] = "bench_download";
    static char *argv[] = {name, nullptr};
    LoggerLink &link = windowLink();
    if (startProgram(argc, argv) != 0 || !link.PortReady)
        return std::fprintf(stderr, "program did not start on the logger's port\n"), 1;
    const double until = nowMs() + 20000;
    while ((link.LinkFlags & (Identified | StatusKnown)) != (Identified | StatusKnown) &&
           nowMs() < until)
        vrxtest::Pump(10);
    if ((link.LinkFlags & StatusKnown) == 0) return std::fprintf(stderr, "no status\n"), 1;

    // The Start button empties the port's input and queues the download; the timed line and
    // listener take over before the tick that sends it.
    UserClick(AppState.MainWindow, MAINWINDOW_STARTBUTTON);
    LinkListener *window = link.listener();
    if (window == nullptr) return std::fprintf(stderr, "the window is not the listener\n"), 1;
    TimedLine line(link);
    TimedListener listener(*window);
    link.setTransport(&line);
    link.setListener(&listener);
    const double wire = static_cast<double>(bytes) * 10.0 / baud;
    const double deadline = nowMs() + (wire * 2 + 30) * 1000;
    while (msg3At < 0 && nowMs() < deadline) {
        vrxtest::Pump(0);
        if (completeAt > 0 && messageLine() == Txt("MSG3")) msg3At = nowMs();
    }
    link.setListener(window);
    link.setTransport(nullptr);
    link.closePort();

    const RecordStoreT &rs = windowRecords().RecordStore;
    if (msg3At < 0 || sentAt < 0) {
        std::fprintf(stderr, "bench_download: download did not complete (%d of %ld values)\n",
                     rs.ValueCount, values);
        return 1;
    }
    const double elapsed = (completeAt - sentAt) / 1000.0;
    std::printf("bench_download: %ld values, %d records, %ld bytes at %.0f baud%s\n", values,
                rs.RecordCount, bytes, baud, smoke ? " (smoke)" : "");
    std::printf("  wire time %.3f s; \"D\" written to MSG3 %.3f s; ratio %.4f\n", wire, elapsed,
                elapsed / wire);
    return 0;
}
