// Serial ports addressed by COM number: each a StreamLine opened on the device its number maps to.
#include "platform/Rs232.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Ini.h"
#include "platform/StreamLine.h"
#include "platform/Ui.h"

namespace fs = std::filesystem;

namespace {

// Indexed by COM number, with slot 0 left empty. A slot stays null until get() first needs it.
std::array<std::unique_ptr<StreamLine>, kMaxComPorts + 1> &ports() {
    static std::array<std::unique_ptr<StreamLine>, kMaxComPorts + 1> p;
    return p;
}

std::map<int, std::string> &mapping() {
    static std::map<int, std::string> m;
    return m;
}
// Set by loading and by SetComPortMapping alike, so a mapping made in code keeps local.ini from
// being read on first use.
bool &mappingLoaded() {
    static bool loaded = false;
    return loaded;
}

// Creates the line object on demand, so a result that is not null says only that the number is in
// range, not that the port is open.
StreamLine *get(int port) {
    if (port < 1 || port > kMaxComPorts) return nullptr;
    std::unique_ptr<StreamLine> &p = ports()[static_cast<size_t>(port)];
    if (!p) p = std::make_unique<StreamLine>();
    return p.get();
}

// The USB serial devices present now, in a stable order, each device once.
std::vector<std::string> detectedDevices() {
    std::vector<std::string> out;
    // Holds resolved paths. The by-id folder is searched first, so an adapter listed there keeps
    // its stable name and is not added again as ttyUSB0.
    std::set<std::string> seen;
    auto addSorted = [&](const fs::path &dir, auto &&accept) {
        std::error_code ec;
        std::vector<std::string> names;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            if (accept(it->path().filename().string())) names.push_back(it->path().string());
        // Directory entries come in no particular order; without sorting, the automatic COM
        // numbers could change between calls.
        std::sort(names.begin(), names.end());
        for (const auto &n : names) {
            std::error_code ec2;
            std::string real = fs::canonical(n, ec2).string();
            if (ec2) continue;
            if (seen.insert(real).second) out.push_back(n);
        }
    };
    addSorted("/dev/serial/by-id", [](const std::string &) { return true; });
    addSorted("/dev", [](const std::string &n) { return n.rfind("ttyUSB", 0) == 0; });
    addSorted("/dev", [](const std::string &n) { return n.rfind("ttyACM", 0) == 0; });
    return out;
}

}  // namespace

void LoadComPortMapping() {
    // Set before reading, so that a missing local.ini is not looked for on each query.
    mappingLoaded() = true;
    IniText ini;
    if (!ini.readFile(ProjectDir() + "/local.ini")) return;
    for (const auto &[key, value] : ini.items("Ports")) {
        std::string k = key;
        if (k.size() < 4 || !IniNameEquals(k.substr(0, 3), "COM")) continue;
        // Read as a long: a number beyond int must not wrap onto a port ("COM4294967297").
        const long n = std::strtol(k.c_str() + 3, nullptr, 10);
        // The first entry for a number wins, and one already set by SetComPortMapping stays.
        // "COM0" or a key without digits gives 0 and is passed over.
        if (n >= 1 && n <= kMaxComPorts && !value.empty() && !mapping().count(static_cast<int>(n)))
            mapping()[static_cast<int>(n)] = value;
    }
}

// An empty path removes the mapping, which frees the number for a detected device.
void SetComPortMapping(int port, std::string_view devicePath) {
    mappingLoaded() = true;
    if (devicePath.empty())
        mapping().erase(port);
    else
        mapping()[port] = std::string(devicePath);
}

// Devices are looked up anew on each call, so a number without a mapping can change its device
// when adapters are plugged in or removed.
std::vector<std::string> ComPortDevicePaths() {
    if (!mappingLoaded()) LoadComPortMapping();
    std::vector<std::string> paths(kMaxComPorts + 1);
    std::set<std::string> mapped;
    for (const auto &[n, path] : mapping()) {
        paths[static_cast<size_t>(n)] = path;
        std::error_code ec;
        mapped.insert(fs::weakly_canonical(path, ec).string());
    }
    // Unmapped numbers take, in order, the detected devices that no mapping names.
    int next = 1;
    // With COM1 mapped to /dev/ttyUSB0 and ttyUSB0 and ttyUSB1 present, ttyUSB0 is skipped as
    // already named, next moves past 1, and ttyUSB1 becomes COM2.
    for (const auto &dev : detectedDevices()) {
        std::error_code ec;
        if (mapped.count(fs::weakly_canonical(dev, ec).string())) continue;
        while (next <= kMaxComPorts && mapping().count(next)) ++next;
        if (next > kMaxComPorts) break;
        paths[static_cast<size_t>(next++)] = dev;
    }
    return paths;
}

// Tells of explicit mappings only; a number that merely received a detected device gives false.
bool ComPortMapped(int port) {
    if (!mappingLoaded()) LoadComPortMapping();
    return mapping().count(port) != 0;
}

std::string ComPortDevicePath(int port) {
    if (port < 1 || port > kMaxComPorts) return {};
    return ComPortDevicePaths()[static_cast<size_t>(port)];
}

int OpenComConfig(int port, std::string_view deviceName, long baud, int parity, int dataBits,
                  int stopBits, int /*inQSize*/, int /*outQSize*/) {
    StreamLine *p = get(port);
    if (!p) return -2;
    // A given device name takes precedence over the COM table for this opening and does not change
    // the mapping.
    const std::string path = deviceName.empty() ? ComPortDevicePath(port) : std::string(deviceName);
    return p->open(path, baud, parity, dataBits, stopBits);
}

int CloseCom(int port) {
    StreamLine *p = get(port);
    if (!p) return -2;
    p->close();
    return 0;
}

// A number out of range gives 0 here, the same as a dead line, and not the -2 of the other calls.
int GetComLineStatus(int port) {
    StreamLine *p = get(port);
    return p && p->alive() ? kComLineAlive : 0;
}

int SetComTime(int port, double seconds) {
    StreamLine *p = get(port);
    if (!p || !p->isOpen()) return -2;
    p->setTimeout(seconds);
    return 0;
}

int FlushInQ(int port) {
    StreamLine *p = get(port);
    if (!p || !p->isOpen()) return -2;
    p->flushInput();
    return 0;
}

int FlushOutQ(int port) {
    StreamLine *p = get(port);
    if (!p || !p->isOpen()) return -2;
    p->flushOutput();
    return 0;
}

int GetInQLen(int port) {
    StreamLine *p = get(port);
    if (!p || !p->isOpen()) return -2;
    // Limited to the largest int, so that a long queue cannot appear as a negative error code.
    return static_cast<int>(std::min<size_t>(p->queued(), 0x7fffffff));
}

int DrainInQ(int port, int quietMs, int maxMs) {
    StreamLine *p = get(port);
    if (!p || !p->isOpen()) return -2;
    return p->drain(quietMs, maxMs);
}

bool ComLineWaiting(int port, int count, int terminator) {
    StreamLine *p = get(port);
    return p && p->lineWaiting(count, terminator);
}

// Unlike the queue calls, reading and writing do not ask isOpen() here; a closed port is left to
// StreamLine.
int ComRdTerm(int port, char *buffer, int count, int terminator) {
    StreamLine *p = get(port);
    if (!p) return -2;
    return p->readTerm(buffer, count, terminator);
}

int ComWrt(int port, const char *buffer, int count) {
    StreamLine *p = get(port);
    if (!p) return -2;
    return p->write(buffer, count);
}

int InstallComCallback(int port, int eventMask, int /*notifyCount*/, int eventCharacter,
                       ComCallbackPtr cb, void *callbackData) {
    StreamLine *p = get(port);
    if (!p || !p->isOpen()) return -2;
    // Without the RXFLAG event or without a function, the call removes the callback instead of
    // installing one.
    if (!(eventMask & LWRS_RXFLAG) || cb == nullptr) {
        p->setCallback(nullptr, eventCharacter);
        return 0;
    }
    // The port number and both pointers are captured by value, so whatever callbackData points to
    // must live until the callback is replaced or removed. A timeout is reported as an extra bit
    // beside LWRS_RXFLAG.
    p->setCallback(
        [port, cb, callbackData](bool timedOut) {
            cb(port, LWRS_RXFLAG | (timedOut ? LWRS_TIMEOUT : 0), callbackData);
        },
        eventCharacter);
    return 0;
}
