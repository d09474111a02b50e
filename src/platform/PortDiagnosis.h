// Why a serial port cannot be opened, in plain words: the system's side of it (the device's
// group and the user's membership, the process holding the port, ModemManager) and the texts of
// the language file ([Message] PORT1 ...) that explain it.
#pragma once

#include <string>
#include <vector>

struct PortHolder {
    int pid = 0;
    std::string name;  // the process's command name (/proc/PID/comm)
};

struct PortFacts {
    std::string path;                 // as given
    std::string device;               // the device it resolves to (symbolic links followed)
    bool exists = false;              // the path names a device now
    int openError = 0;                // errno of an opening (0: it opens)
    bool locked = false;              // it opens, but another process holds an exclusive lock on it
    std::string group;                // the group owning the device ("" when it has no name)
    bool inGroup = false;             // the user is a member of that group (in the group database)
    bool inSession = false;           // ... and this process has it (a new login is not needed)
    std::vector<PortHolder> holders;  // other processes that have the device open
    bool modemManagerRunning = false;
    std::string notDevice;  // the path is no character device: what it is ("a directory", ...)
};

// The processes other than this one with `device` open (where /proc lets us see them).
std::vector<PortHolder> PortHolders(const std::string &device);
// True when a process named ModemManager runs.
bool ModemManagerRunning();
// The user may open the device for reading and writing (its mode and the user's groups).
bool PortAccessible(const std::string &path);

// What udev (or sysfs) knows of a USB serial device; empty fields where it knows nothing (a
// pseudo-terminal, a built-in port).
struct PortUsb {
    std::string vendorId;   // "0403"
    std::string productId;  // "6001"
    std::string serial;
};
PortUsb PortUsbFacts(const std::string &device);
// The stable /dev/serial/by-id name of the device ("" when it has none).
std::string PortByIdName(const std::string &device);

// Looks at a port that could not be opened (or any port) and gathers what explains a failure.
// With `tryOpening` it opens the device once itself (no settings are changed) for the system's
// own answer; without, a port the user may not open counts as permission denied.
PortFacts ExaminePort(const std::string &path, bool tryOpening = true);

// The reason in the language file's words, one or more sentences separated by blanks; "" when
// the facts show no obstacle.
std::string PortDiagnosisText(const PortFacts &facts);
// ExaminePort and PortDiagnosisText together.
std::string DiagnosePort(const std::string &path);

// For the end of a port search that found no logger: the diagnosis of each candidate port
// (COM1 .. COM30) that exists but cannot be opened, each on a line of its own that begins with
// a line break ("" when there is none), to go under the search's own message.
std::string PortSearchDiagnosis();
