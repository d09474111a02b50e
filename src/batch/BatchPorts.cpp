// vrx ports: the candidate ports as the program numbers them (COM1 ... COM30), where each number
// comes from, the device's stable name and USB identity, whether the user may open it and who
// holds it; with --probe the logger answering there, asked with the identify command the way
// every command starts.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/Batch.h"
#include "core/DomainEvents.h"
#include "core/Vrx.h"
#include "devices/meter.h"
#include "link/Command.h"
#include "link/Link.h"
#include "link/Serial.h"
#include "locale/Catalogue.h"
#include "platform/PortDiagnosis.h"
#include "platform/Rs232.h"

namespace {

// The main window's timer period: the identify command is repeated as often as there.
constexpr int kTickMs = 250;
constexpr qint64 kQuietMs = static_cast<qint64>(kBatchQuietSeconds * 1000);

struct Probe {
    bool done = false;
    bool answered = false;
    std::string model, identifier, reason;
    int deviceType = 0;
};

struct PortEntry {
    int com = 0;
    std::string path;
    bool mapped = false;
    std::string device;
    std::string byId;
    PortUsb usb;
    bool access = false;
    std::vector<PortHolder> holders;
    std::string advice;  // the diagnosis: what keeps the program off the port
    Probe probe;
};

std::string printable(const std::string &text) {
    std::string out;
    for (char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return out;
}

PortEntry lookAt(int com, const std::string &path) {
    PortEntry e;
    e.com = com;
    e.path = path;
    e.mapped = ComPortMapped(com);
    // No opening here: listing the ports must not disturb a device (an opening can reset one).
    const PortFacts facts = ExaminePort(path, false);
    e.device = facts.device;
    e.access = facts.exists && facts.openError == 0;
    e.holders = facts.holders;
    e.advice = PortDiagnosisText(facts);
    if (facts.exists) {
        e.byId = PortByIdName(path);
        e.usb = PortUsbFacts(path);
    }
    return e;
}

// Opens the port as the commands do and sends the identify command each tick until the logger
// answers or has been silent for the quiet limit. Nothing else goes out.
void probe(PortEntry &e) {
    Probe &p = e.probe;
    p.done = true;
    AppState.PortNumber = e.com;
    AppState.BaudRate = 38400;
    AppState.Parity = 0;
    AppState.DataBits = 8;
    AppState.StopBits = 1;
    AppState.PortReady = false;
    AppState.LinkFlags &= static_cast<uint8_t>(~(Identified | StatusKnown));
    if (!openComPort()) {
        const std::string why = DiagnosePort(e.path);
        p.reason = why.empty() ? "the port cannot be opened" : why;
        CloseCom(e.com);
        return;
    }
    QEventLoop loop;
    QElapsedTimer since;
    since.start();
    qint64 lastSent = -kTickMs;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if ((AppState.LinkFlags & Identified) || since.elapsed() > kQuietMs ||
            !(GetComLineStatus(e.com) & kComLineAlive)) {
            loop.quit();
            return;
        }
        if (since.elapsed() - lastSent >= kTickMs) {
            lastSent = since.elapsed();
            linkEventHandler(LinkEventIdentify);
        }
    });
    watch.start();
    loop.exec();
    watch.stop();
    if (AppState.LinkFlags & Identified) {
        p.answered = true;
        p.model = printable(AppState.ModelCode);
        p.identifier = printable(AppState.LoggerIdentifier);
        p.deviceType = AppState.DeviceType;
    } else if (!(GetComLineStatus(e.com) & kComLineAlive)) {
        p.reason = "the line hung up";
    } else {
        p.reason = "no answer within " + std::to_string(kQuietMs / 1000) + " s";
    }
    CloseCom(e.com);
    AppState.LinkFlags &= static_cast<uint8_t>(~(Identified | StatusKnown));
}

std::string holderList(const std::vector<PortHolder> &holders) {
    if (holders.empty()) return "none";
    std::string out;
    for (const PortHolder &h : holders) {
        if (!out.empty()) out += ", ";
        out += printable(h.name) + " (pid " + std::to_string(h.pid) + ")";
    }
    return out;
}

void printText(const std::vector<PortEntry> &ports) {
    for (const PortEntry &e : ports) {
        std::printf("COM%d: %s (%s)\n", e.com, printable(e.path).c_str(),
                    e.mapped ? "[Ports]" : "USB order");
        std::printf("  device: %s\n", printable(e.device).c_str());
        if (!e.byId.empty()) std::printf("  by-id: %s\n", printable(e.byId).c_str());
        if (!e.usb.vendorId.empty()) {
            std::printf("  usb: %s:%s", printable(e.usb.vendorId).c_str(),
                        printable(e.usb.productId).c_str());
            if (!e.usb.serial.empty()) std::printf(" serial %s", printable(e.usb.serial).c_str());
            std::printf("\n");
        }
        std::printf("  access: %s\n", e.access ? "yes" : "no");
        std::printf("  held by: %s\n", holderList(e.holders).c_str());
        if (!e.advice.empty()) std::printf("  advice: %s\n", printable(e.advice).c_str());
        if (e.probe.done) {
            if (e.probe.answered)
                std::printf("  logger: %s %s\n", e.probe.model.c_str(), e.probe.identifier.c_str());
            else
                std::printf("  logger: none (%s)\n", printable(e.probe.reason).c_str());
        }
    }
    std::fflush(stdout);
}

std::string jsonOrNull(const std::string &text) {
    return text.empty() ? "null" : batchJsonText(text);
}

void printJson(const std::vector<PortEntry> &ports) {
    std::string out = "{\"ports\": [";
    bool first = true;
    for (const PortEntry &e : ports) {
        out += first ? "\n  " : ",\n  ";
        first = false;
        out += "{\"com\": " + std::to_string(e.com) + ", \"path\": " + batchJsonText(e.path) +
               ", \"mapped\": " + (e.mapped ? "true" : "false") +
               ", \"device\": " + jsonOrNull(e.device) + ", \"by_id\": " + jsonOrNull(e.byId) +
               ", \"vendor_id\": " + jsonOrNull(e.usb.vendorId) +
               ", \"product_id\": " + jsonOrNull(e.usb.productId) +
               ", \"serial\": " + jsonOrNull(e.usb.serial) +
               ", \"access\": " + (e.access ? "true" : "false") + ", \"held_by\": [";
        for (size_t i = 0; i < e.holders.size(); ++i) {
            if (i) out += ", ";
            out += "{\"pid\": " + std::to_string(e.holders[i].pid) +
                   ", \"name\": " + batchJsonText(e.holders[i].name) + "}";
        }
        out += "], \"advice\": " + jsonOrNull(e.advice);
        if (e.probe.done) {
            if (e.probe.answered)
                out += ", \"logger\": {\"answered\": true, \"model\": " +
                       batchJsonText(e.probe.model) +
                       ", \"device_type\": " + std::to_string(e.probe.deviceType) +
                       ", \"identifier\": " + batchJsonText(e.probe.identifier) + "}";
            else
                out += ", \"logger\": {\"answered\": false, \"reason\": " +
                       batchJsonText(e.probe.reason) + "}";
        }
        out += "}";
    }
    out += ports.empty() ? "]}\n" : "\n]}\n";
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
}

// The domain's pop-ups on standard error; the message line has no place here.
class PortsEvents : public DomainEvents {
public:
    explicit PortsEvents(BatchUser &user) : user_(user) {}
    void showMessage(const char *) override {}
    void redrawRecords() override {}
    void refreshPanelLayout() override {}
    void showPopup(const char *title, const char *text) override {
        user_.message(title ? title : "", text ? text : "");
    }
    void showScheduleText(const char *) override {}

private:
    BatchUser &user_;
};

void quietQtMessages(QtMsgType type, const QMessageLogContext &, const QString &text) {
    if (type == QtCriticalMsg || type == QtFatalMsg || std::getenv("VRX_QT_MESSAGES"))
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace

int runPorts(const BatchOptions &o, char *program) {
    qInstallMessageHandler(quietQtMessages);
    static int qtArgc = 1;
    static char *qtArgv[] = {program, nullptr};
    QCoreApplication app(qtArgc, qtArgv);
    BatchUser user(stderr);
    SetUser(&user);
    PortsEvents events(user);
    setDomainEvents(&events);
    localInit();
    const std::string home = ProjectDir();
    readGeneralSettings(home);
    loadTextCatalogue(home);

    std::vector<PortEntry> ports;
    const std::vector<std::string> paths = ComPortDevicePaths();
    for (int n = 1; n < static_cast<int>(paths.size()); ++n)
        if (!paths[static_cast<size_t>(n)].empty())
            ports.push_back(lookAt(n, paths[static_cast<size_t>(n)]));

    int status = BatchOk;
    if (o.probe && !ports.empty()) {
        if (!initProgramState()) {
            std::fprintf(stderr, "vrx ports: not enough memory for the record set\n");
            status = BatchFailed;
        } else {
            linkInit();
            ReplyHandlers handlers;
            handlers.identified = acceptIdentify;
            setReplyHandlers(handlers);
            for (PortEntry &e : ports) probe(e);
            setReplyHandlers(ReplyHandlers{});
        }
    }
    if (status == BatchOk) {
        if (o.json)
            printJson(ports);
        else if (ports.empty())
            std::fprintf(stderr,
                         "vrx ports: no port (no [Ports] entry in local.ini and no USB serial "
                         "device)\n");
        else
            printText(ports);
    }
    setDomainEvents(nullptr);
    SetUser(nullptr);
    return status;
}
