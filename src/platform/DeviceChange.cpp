// Device-change notification: a libudev monitor on the tty subsystem, and a once-a-second poll
// of the mapped and detected serial device paths for where udev tells nothing (containers, CI).
#include <QSocketNotifier>
#include <QTimer>

#include <libudev.h>
#include <sys/stat.h>

#include <memory>
#include <set>
#include <string>

#include "platform/Rs232.h"

namespace {

// Holds the one registration of the process: a second successful InstallWinMsgCallback overwrites
// callback, panel and data but keeps the monitor, the notifier and the timer already made.
struct Watch {
    WinMsgCallbackPtr callback = nullptr;
    int panel = 0;
    void *data = nullptr;
    udev *u = nullptr;
    udev_monitor *monitor = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> poll;
    std::set<std::string> present;  // device paths seen by the last poll
};

Watch &watch() {
    static Watch w;
    return w;
}

// stat follows symbolic links, so a link whose target is gone counts as absent. The sorted set
// lets two snapshots be compared with a plain !=.
std::set<std::string> presentDevices() {
    std::set<std::string> out;
    for (const std::string &path : ComPortDevicePaths()) {
        struct stat st;
        if (!path.empty() && ::stat(path.c_str(), &st) == 0) out.insert(path);
    }
    return out;
}

// wParam and lParam are locals of this call, so the callback must not keep their addresses.
void notify() {
    Watch &w = watch();
    if (!w.callback) return;
    unsigned int wParam = DBT_DEVNODES_CHANGED_PARAM, lParam = 0;
    w.callback(w.panel, WM_DEVICECHANGE_MSG, &wParam, &lParam, w.data);
}

}  // namespace

int InstallWinMsgCallback(int panel, int message, WinMsgCallbackPtr cb, int /*mode*/,
                          void *callbackData, int *postingHandle) {
    // A refusal comes before any state is touched, so an earlier registration stays in force.
    if (message != WM_DEVICECHANGE_MSG || !cb) return -1;
    Watch &w = watch();
    w.callback = cb;
    w.panel = panel;
    w.data = callbackData;
    if (postingHandle) *postingHandle = 1;

    if (!w.u) w.u = udev_new();
    // After a failed setup the monitor is null again, so the next registration tries once more;
    // until then the poll alone reports changes.
    if (w.u && !w.monitor) {
        w.monitor = udev_monitor_new_from_netlink(w.u, "udev");
        if (w.monitor &&
            udev_monitor_filter_add_match_subsystem_devtype(w.monitor, "tty", nullptr) >= 0 &&
            udev_monitor_enable_receiving(w.monitor) >= 0) {
            w.notifier = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(w.monitor),
                                                           QSocketNotifier::Read);
            QObject::connect(w.notifier.get(), &QSocketNotifier::activated, [] {
                Watch &ww = watch();
                // The event has to be taken off the socket, or the notifier would keep firing. Its
                // content is not looked at.
                udev_device *dev = udev_monitor_receive_device(ww.monitor);
                if (!dev) return;
                udev_device_unref(dev);
                // Taking the new snapshot here keeps the poll from reporting the same change a
                // second time.
                ww.present = presentDevices();
                // Deferred to the event loop, like every other callback.
                QTimer::singleShot(0, [] { notify(); });
            });
        } else if (w.monitor) {
            udev_monitor_unref(w.monitor);
            w.monitor = nullptr;
        }
    }

    // The starting snapshot: devices already present are not reported as a change by the first
    // poll.
    w.present = presentDevices();
    if (!w.poll) {
        w.poll = std::make_unique<QTimer>();
        QObject::connect(w.poll.get(), &QTimer::timeout, [] {
            Watch &ww = watch();
            std::set<std::string> now = presentDevices();
            if (now != ww.present) {
                ww.present = std::move(now);
                notify();
            }
        });
        w.poll->start(1000);
    }
    return 0;
}
