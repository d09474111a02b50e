// vrx ports: the candidate ports as the program numbers them (COM1 ... COM30), where each number
// comes from, the device's stable name and USB identity, whether the user may open it and who
// holds it; with --probe the logger answering there, asked with the identify command the way
// every command starts.
#include <cstdio>
#include <string>
#include <vector>

#include "batch/BatchCommon.h"
#include "platform/PortDiagnosis.h"
#include "platform/Rs232.h"
#include "platform/StreamLine.h"

namespace batch {

namespace {

// The lambda for --probe captures nothing, which lets it stand in a constexpr table; like the
// shared functions it answers with an empty string for success.
constexpr OptionRow kOptions[] = {
    kJsonOption,
    {"--probe", false,
     [](const std::string &, BatchOptions &o) -> std::string {
         o.probe = true;
         return {};
     }},
    kSettingsOption,
};

// No port to give: the list is the program's own.
std::string checkPorts(const BatchOptions &) { return {}; }

// What is known of one port. lookAt fills all but `probe`, which runPorts adds when asked to; the
// two print functions only read it. An empty string means the fact is not known or does not apply.
struct PortEntry {
    int com = 0;
    std::string path;
    // True when the number comes from the [Ports] section, false when it follows from the order of
    // the USB devices.
    bool mapped = false;
    std::string device;
    std::string byId;
    PortUsb usb;
    bool access = false;
    std::vector<PortHolder> holders;
    std::string advice;  // the diagnosis: what keeps the program off the port
    Probe probe;
};

// Collects the facts of one port without talking to the logger.
PortEntry lookAt(int com, const std::string &path) {
    PortEntry e;
    e.com = com;
    e.path = path;
    e.mapped = ComPortMapped(com);
    if (StreamLine::isTcp(path)) {
        // A serial device server: nothing of a device to look at here.
        e.advice =
            "a serial device server: device, access and holders are known for serial "
            "ports only";
        // Device, USB identity and holders stay empty and access stays false, so the listing shows
        // "access: no" for such a port and the advice tells why.
        return e;
    }
    // No opening here: listing the ports must not disturb a device (an opening can reset one).
    const PortFacts facts = ExaminePort(path, false);
    e.device = facts.device;
    // Both are needed: a path that does not exist never counts as accessible, whatever the error
    // number says.
    e.access = facts.exists && facts.openError == 0;
    e.holders = facts.holders;
    e.advice = PortDiagnosisText(facts);
    // Only a path that exists is asked for its stable name and USB identity; the advice above is
    // made either way.
    if (facts.exists) {
        e.byId = PortByIdName(path);
        e.usb = PortUsbFacts(path);
    }
    return e;
}

// Gives for example "minicom (pid 812), cat (pid 900)", or "none" for an empty list.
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
        // The USB line depends on the vendor number alone; the serial number is added only where
        // the device has one.
        if (!e.usb.vendorId.empty()) {
            std::printf("  usb: %s:%s", printable(e.usb.vendorId).c_str(),
                        printable(e.usb.productId).c_str());
            if (!e.usb.serial.empty()) std::printf(" serial %s", printable(e.usb.serial).c_str());
            std::printf("\n");
        }
        std::printf("  access: %s\n", e.access ? "yes" : "no");
        std::printf("  held by: %s\n", holderList(e.holders).c_str());
        if (!e.advice.empty()) std::printf("  advice: %s\n", printable(e.advice).c_str());
        // Three cases: a port that was not probed gets no logger line, one that answered shows
        // model and identifier, and one that did not shows the reason.
        if (e.probe.done) {
            if (e.probe.answered)
                std::printf("  logger: %s %s\n", e.probe.model.c_str(), e.probe.identifier.c_str());
            else
                std::printf("  logger: none (%s)\n", printable(e.probe.reason).c_str());
        }
    }
    std::fflush(stdout);
}

void printJson(const std::vector<PortEntry> &ports) {
    using Json = nlohmann::ordered_json;
    // Empty texts become null, so a reader of the JSON finds the same keys on every port and can
    // tell an unknown fact by its value. Only "logger" is left out, when the port was not probed.
    // The ordered type keeps the keys as written here.
    auto orNull = [](const std::string &text) { return text.empty() ? Json(nullptr) : Json(text); };
    Json list = Json::array();
    for (const PortEntry &e : ports) {
        Json holders = Json::array();
        // The library reads a braced list of pairs that each begin with a string as an object, so
        // each holder becomes {"pid": ..., "name": ...}.
        for (const PortHolder &h : e.holders) holders.push_back({{"pid", h.pid}, {"name", h.name}});
        Json entry = {{"com", e.com},
                      {"path", e.path},
                      {"mapped", e.mapped},
                      {"device", orNull(e.device)},
                      {"by_id", orNull(e.byId)},
                      {"vendor_id", orNull(e.usb.vendorId)},
                      {"product_id", orNull(e.usb.productId)},
                      {"serial", orNull(e.usb.serial)},
                      {"access", e.access},
                      {"held_by", holders},
                      {"advice", orNull(e.advice)}};
        if (e.probe.done && e.probe.answered)
            entry["logger"] = {{"answered", true},
                               {"model", e.probe.model},
                               {"device_type", e.probe.deviceType},
                               {"identifier", e.probe.identifier}};
        else if (e.probe.done)
            entry["logger"] = {{"answered", false}, {"reason", e.probe.reason}};
        list.push_back(std::move(entry));
    }
    std::printf("%s\n", jsonText(Json{{"ports", list}}, true).c_str());
    std::fflush(stdout);
}

int runPorts(const BatchOptions &o, char *program) {
    const Headless headless(program);
    std::vector<PortEntry> ports;
    const std::vector<std::string> paths = ComPortDevicePaths();
    // The list is indexed by COM number, so place 0 is passed over, and an empty path means that
    // number has no port. Every port is looked at before the first probe, so the facts listed are
    // those from before the probing.
    for (int n = 1; n < static_cast<int>(paths.size()); ++n)
        if (!paths[static_cast<size_t>(n)].empty())
            ports.push_back(lookAt(n, paths[static_cast<size_t>(n)]));

    if (o.probe && !ports.empty()) {
        // Called once for the whole list and matched by endProbing after the loop; on failure the
        // command ends before anything is listed.
        if (!beginProbing()) {
            std::fprintf(stderr, "%s: not enough memory for the record set\n", run().name.c_str());
            return BatchFailed;
        }
        for (PortEntry &e : ports) {
            if (StreamLine::isTcp(e.path)) {
                // Marked as done but not answered, so that both print functions show the reason
                // instead of leaving the logger out.
                e.probe.done = true;
                e.probe.reason = "probing is for serial ports; vrx info --port " + e.path +
                                 " asks the logger behind a serial device server";
                continue;
            }
            e.probe = probePort(e.com, e.path);
        }
        endProbing();
    }
    // With --json an empty list is still printed as a list, for scripts. As text it becomes a
    // message on stderr. Finding no port is not a failure: the status is BatchOk in both cases.
    if (o.json)
        printJson(ports);
    else if (ports.empty())
        std::fprintf(stderr,
                     "%s: no port (no [Ports] entry in local.ini and no USB serial "
                     "device)\n",
                     run().name.c_str());
    else
        printText(ports);
    return BatchOk;
}

}  // namespace

// kCommands in BatchOptions.cpp points here. constinit makes the compiler prove that the entry is
// set up before any code runs, so the order in which files are initialised does not matter.
constinit const CommandEntry kPortsCommand{"ports", BatchCommand::Ports, kOptions,
                                           false,   checkPorts,          runPorts};

}  // namespace batch
