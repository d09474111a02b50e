/*
 * Finds out why a serial port does not open and says so in sentences from the catalogue.
 * ExaminePort gathers the facts from the file system, the group database, a trial opening and
 * /proc; PortDiagnosisText then works mainly from those facts and reports the first kind of
 * obstacle that applies. DiagnosePort joins the two for one path, and PortSearchDiagnosis does so
 * for the ports of the COM table. The USB details and the by-id name are separate lookups that
 * take no part in the diagnosis. Nothing is kept between calls, so an answer holds only for the
 * moment it was made.
 */
#include "platform/PortDiagnosis.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <libudev.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "locale/Catalogue.h"
#include "platform/Rs232.h"

namespace fs = std::filesystem;

namespace {

constexpr int kHoldersNamed = 3;  // processes named in one diagnosis at most

// The catalogue text with its "%s" marks replaced by the values in order. The text comes from a
// file the user may edit: it is never used as a printf format.
std::string fillIn(const char *text, std::initializer_list<std::string> values) {
    // "%s belongs to %s" with "/dev/ttyUSB0" and "dialout" gives "/dev/ttyUSB0 belongs to
    // dialout". A mark without a value disappears, a value without a mark is dropped, and any
    // other percent sign is copied as it is.
    std::string out;
    auto value = values.begin();
    for (const char *p = text; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            if (value != values.end()) out += *value++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Puts one blank between sentences. An empty sentence adds nothing, so no double blanks arise.
void addSentence(std::string &text, const std::string &sentence) {
    if (sentence.empty()) return;
    if (!text.empty()) text += ' ';
    text += sentence;
}

// Picks the process folders out of /proc and the descriptors out of an fd folder, passing over
// names such as "self", "." and "..".
bool isNumber(const char *name) {
    if (!*name) return false;
    for (const char *p = name; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// Gives "" when the process has ended in the meantime. The kernel cuts these names to 15
// characters, which still leaves room for "ModemManager".
std::string processName(const std::string &pid) {
    std::ifstream in("/proc/" + pid + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// Calls f(pid) for every process in /proc.
template <typename F>
void forEachProcess(F &&f) {
    // Processes may end while the folder is being read, so f has to cope with a pid that no longer
    // exists.
    DIR *proc = opendir("/proc");
    if (!proc) return;
    while (const dirent *e = readdir(proc))
        if (isNumber(e->d_name)) f(std::string(e->d_name));
    closedir(proc);
}

// The processes holding an exclusive whole-file lock on the device (/proc/locks).
std::vector<int> lockHolders(const std::string &device) {
    std::vector<int> pids;
    struct stat st {};
    // /proc/locks names files by file system and inode, not by path, so the device node's own
    // numbers are needed for the comparison.
    if (stat(device.c_str(), &st) != 0) return pids;
    std::ifstream in("/proc/locks");
    std::string line;
    while (std::getline(in, line)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 00:05:7 0 EOF" (a blocked waiter has "->" after
        // the number; it holds nothing)
        std::istringstream s(line);
        std::string number, kind, mode, access, id;
        int pid = 0;
        // In a waiter's line the "->" stands as a word of its own and shifts the rest, so "WRITE"
        // turns up where the pid is expected and the line is dropped here.
        if (!(s >> number >> kind >> mode >> access >> pid >> id)) continue;
        if (kind != "FLOCK" || access != "WRITE" || number.find("->") != std::string::npos)
            continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        // Device numbers are hexadecimal and the inode is decimal: "00:05:7" is major 0, minor 5,
        // inode 7. They belong to the file system holding the node (st_dev), not to the serial
        // device itself (st_rdev).
        if (std::sscanf(id.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
        if (inode == st.st_ino && major == ::major(st.st_dev) && minor == ::minor(st.st_dev))
            pids.push_back(pid);
    }
    return pids;
}

// Tells what this process may do now. The effective group is asked separately because getgroups
// need not list it.
bool hasGroup(gid_t gid) {
    if (getegid() == gid) return true;
    const int n = getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = getgroups(n, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.end();
}

// Membership in the group database (what the next login gives).
bool memberOf(gid_t gid) {
    const passwd *pw = getpwuid(geteuid());
    if (!pw) return false;
    const gid_t primary = pw->pw_gid;
    if (primary == gid) return true;
    int n = 64;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    // When the array is too small the call fails and puts the needed size in n: with 70 groups the
    // first try at 64 fails, and the second has room for 70. On success n is the number found, so
    // the search ends there.
    if (getgrouplist(pw->pw_name, primary, groups.data(), &n) < 0) {
        groups.resize(static_cast<size_t>(n));
        if (getgrouplist(pw->pw_name, primary, groups.data(), &n) < 0) return false;
    }
    return std::find(groups.begin(), groups.begin() + n, gid) != groups.begin() + n;
}

}  // namespace

std::vector<PortHolder> PortHolders(const std::string &device) {
    std::vector<PortHolder> holders;
    std::error_code ec;
    // The links under /proc show real device paths, so a name such as one in /dev/serial/by-id
    // must be resolved first or nothing would match.
    const fs::path target = fs::weakly_canonical(device, ec);
    if (ec || target.empty()) return holders;
    const std::string self = std::to_string(getpid());
    forEachProcess([&](const std::string &pid) {
        if (pid == self) return;
        const std::string fdDir = "/proc/" + pid + "/fd";
        DIR *fds = opendir(fdDir.c_str());
        if (!fds) return;  // another user's process: not ours to see
        bool holds = false;
        while (const dirent *e = readdir(fds)) {
            if (!isNumber(e->d_name)) continue;
            char link[4096];
            const std::string entry = fdDir + "/" + e->d_name;
            // readlink adds no terminating zero; one byte of the buffer is kept free for it.
            const ssize_t n = readlink(entry.c_str(), link, sizeof link - 1);
            if (n <= 0) continue;
            link[n] = '\0';
            if (target == link) {
                holds = true;
                // One match is enough, so a process with several descriptors on the port is listed
                // once.
                break;
            }
        }
        closedir(fds);
        if (holds) holders.push_back({std::atoi(pid.c_str()), processName(pid)});
    });
    // A lock holder whose descriptors we cannot see is still named.
    for (int pid : lockHolders(target.string())) {
        if (pid == getpid()) continue;
        const bool known = std::any_of(holders.begin(), holders.end(),
                                       [pid](const PortHolder &h) { return h.pid == pid; });
        if (!known) holders.push_back({pid, processName(std::to_string(pid))});
    }
    // Sorting by pid gives a steady order, and it decides which holders PortDiagnosisText names
    // when there are more than it has room for.
    std::sort(holders.begin(), holders.end(),
              [](const PortHolder &a, const PortHolder &b) { return a.pid < b.pid; });
    return holders;
}

bool ModemManagerRunning() {
    bool found = false;
    forEachProcess([&](const std::string &pid) {
        // Once found, the remaining processes are still listed but their names are no longer read.
        if (!found && processName(pid) == "ModemManager") found = true;
    });
    return found;
}

namespace {

// A character device of the terminal kind (serial ports, USB adapters, pseudo-terminals), as
// sysfs files it; where sysfs cannot tell, any character device counts.
bool terminalDevice(dev_t device) {
    const unsigned maj = major(device);
    if (maj >= 136 && maj <= 143) return true;  // pseudo-terminals are not in sysfs
    char path[96];
    // For device 188:0 the path is "/sys/dev/char/188:0/subsystem", a link whose last part is
    // "tty" for a terminal device.
    std::snprintf(path, sizeof path, "/sys/dev/char/%u:%u/subsystem", maj, minor(device));
    std::error_code ec;
    const fs::path subsystem = fs::read_symlink(path, ec);
    return ec || subsystem.filename() == "tty";
}

}  // namespace

// Asks without opening, so the port is not disturbed. access() judges by the real user and group
// ids, not the effective ones.
bool PortAccessible(const std::string &path) { return access(path.c_str(), R_OK | W_OK) == 0; }

PortFacts ExaminePort(const std::string &path, bool tryOpening) {
    PortFacts f;
    f.path = path;
    struct stat st {};
    // stat follows symbolic links, so a link left behind by an unplugged adapter counts as a port
    // that does not exist.
    if (stat(path.c_str(), &st) != 0) {
        f.openError = errno;
        f.device = path;
        return f;
    }
    f.exists = true;
    std::error_code ec;
    f.device = fs::canonical(path, ec).string();
    if (!S_ISCHR(st.st_mode) || !terminalDevice(st.st_rdev)) {
        // A directory, a regular file, ...: no port, whoever holds it open.
        f.notDevice = S_ISDIR(st.st_mode)    ? "a directory"
                      : S_ISREG(st.st_mode)  ? "a regular file"
                      : S_ISFIFO(st.st_mode) ? "a FIFO"
                      : S_ISSOCK(st.st_mode) ? "a socket"
                      : S_ISBLK(st.st_mode)  ? "a block device"
                      : S_ISCHR(st.st_mode)  ? "a character device that is no terminal"
                                             : "no character device";
        // Set without an opening, so that openError is not 0 for something that cannot serve as a
        // port.
        f.openError = ENOTTY;
        if (ec) f.device = path;
        return f;
    }
    if (ec) f.device = path;
    // A group without an entry in the database is given by its number, as text.
    if (const group *g = getgrgid(st.st_gid))
        f.group = g->gr_name;
    else
        f.group = std::to_string(st.st_gid);
    // The two differ when the user was added to the group after logging in: inGroup is then true
    // and inSession false, which leads to the PORT3 sentence.
    f.inGroup = memberOf(st.st_gid);
    f.inSession = hasGroup(st.st_gid);

    // The trial opening uses O_NOCTTY, so the port cannot become the controlling terminal, and
    // O_NONBLOCK, so the call does not wait for a carrier signal.
    if (!tryOpening) {
        if (!PortAccessible(path)) f.openError = EACCES;
    } else if (const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
               fd < 0) {
        f.openError = errno;
    } else {
        ::close(fd);
    }
    f.holders = PortHolders(f.device);
    // An flock does not keep others from opening the device, so openError may be 0 although the
    // port is taken. Locks of this process do not count.
    const std::vector<int> lockers = lockHolders(f.device);
    f.locked = std::any_of(lockers.begin(), lockers.end(), [](int pid) { return pid != getpid(); });
    f.modemManagerRunning = ModemManagerRunning();
    return f;
}

std::string PortDiagnosisText(const PortFacts &f) {
    std::string text;
    const int e = f.openError;
    // A device node can outlast its hardware; opening it then gives ENODEV or ENXIO, which is
    // reported like a missing port.
    if (!f.exists || e == ENOENT || e == ENODEV || e == ENXIO) {
        addSentence(text, fillIn(Txt("PORT7"), {f.path}));
        return text;
    }
    if (!f.notDevice.empty()) {
        addSentence(text, fillIn(Txt("PORT10"), {f.path, f.notDevice}));
        return text;
    }
    if (e == EACCES || e == EPERM) {
        addSentence(text, fillIn(Txt("PORT1"), {f.path, f.group}));
        // PORT3 is for a membership this session does not have yet, PORT2 for a missing one.
        // Nothing is added for group root, nor when the group is already in effect and the
        // permissions must be at fault.
        if (f.inGroup && !f.inSession)
            addSentence(text, fillIn(Txt("PORT3"), {f.group}));
        else if (!f.inGroup && f.group != "root")
            addSentence(text, fillIn(Txt("PORT2"), {f.group}));
        return text;
    }
    if (e != 0 && e != EBUSY) {
        addSentence(text, fillIn(Txt("PORT8"), {f.path, std::strerror(e)}));
        return text;
    }
    // Busy or locked: the programs holding it are named. A port that opens is only shared (a
    // simulator holds its own pseudo-terminal), unless ModemManager, which takes the logger's
    // replies, is among them.
    auto isModemManager = [](const PortHolder &h) { return h.name == "ModemManager"; };
    const bool modemManager = std::any_of(f.holders.begin(), f.holders.end(), isModemManager);
    // Past this point the port is busy, locked or open in ModemManager.
    if (e == 0 && !f.locked && !modemManager) return text;
    int named = 0;
    for (const PortHolder &h : f.holders) {
        // On a port that opens and is not locked, other programs merely share it, so only
        // ModemManager is named.
        if (e == 0 && !f.locked && !isModemManager(h)) continue;
        // With five holders the first three get a sentence and the other two are left out.
        if (named++ < kHoldersNamed)
            addSentence(text, fillIn(Txt("PORT4"), {f.path, h.name, std::to_string(h.pid)}));
    }
    if (f.holders.empty()) addSentence(text, fillIn(Txt("PORT5"), {f.path}));
    // PORT6 needs ModemManager among the holders. PORT9 is the weaker case: no holder could be
    // seen, but ModemManager is running.
    if (modemManager)
        addSentence(text, Txt("PORT6"));
    else if (f.holders.empty() && f.modemManagerRunning)
        addSentence(text, Txt("PORT9"));
    return text;
}

PortUsb PortUsbFacts(const std::string &device) {
    PortUsb usb;
    std::error_code ec;
    const std::string name = fs::canonical(device, ec).filename().string();
    if (ec || name.empty()) return usb;
    udev *u = udev_new();
    if (!u) return usb;
    // Looks the device up by its kernel name, such as "ttyUSB0", hence the resolved path above.
    if (udev_device *tty = udev_device_new_from_subsystem_sysname(u, "tty", name.c_str())) {
        // The USB device itself, above its interface and the tty.
        if (udev_device *dev =
                udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_device")) {
            // The parent is borrowed from tty and must not be released itself. A missing attribute
            // comes as null and becomes "". The values are copied into strings because they end
            // with tty.
            auto attribute = [dev](const char *key) {
                const char *v = udev_device_get_sysattr_value(dev, key);
                return std::string(v ? v : "");
            };
            usb.vendorId = attribute("idVendor");
            usb.productId = attribute("idProduct");
            usb.serial = attribute("serial");
        }
        udev_device_unref(tty);
    }
    udev_unref(u);
    return usb;
}

std::string PortByIdName(const std::string &device) {
    std::error_code ec;
    const fs::path target = fs::canonical(device, ec);
    if (ec) return {};
    std::vector<std::string> names;
    for (fs::directory_iterator it("/dev/serial/by-id", ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code ec2;
        if (fs::canonical(it->path(), ec2) == target && !ec2) names.push_back(it->path().string());
    }
    // Several links may lead to one device; taking the first in alphabetical order gives the same
    // name on each call.
    std::sort(names.begin(), names.end());
    return names.empty() ? std::string() : names.front();
}

std::string DiagnosePort(const std::string &path) { return PortDiagnosisText(ExaminePort(path)); }

std::string PortSearchDiagnosis() {
    std::string text;
    const std::vector<std::string> paths = ComPortDevicePaths();
    // The index is the COM number and entry 0 is not a port, so counting starts at 1. An empty
    // path means that the number has no device.
    for (int n = 1; n < static_cast<int>(paths.size()); ++n) {
        const std::string &path = paths[static_cast<size_t>(n)];
        if (path.empty()) continue;
        const PortFacts f = ExaminePort(path);
        // Only ports that exist: an unplugged mapping is no obstacle to the search.
        if (!f.exists) continue;
        const std::string reason = PortDiagnosisText(f);
        if (!reason.empty()) text += "\nCOM" + std::to_string(n) + ": " + reason;
    }
    return text;
}
