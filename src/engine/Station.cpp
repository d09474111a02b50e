#include "engine/Station.h"

#include <sys/stat.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <utility>

#include "link/StreamTransport.h"
#include "platform/Rs232.h"
#include "platform/StreamLine.h"

namespace engine {

namespace {

// The station the device change is told to (the serial layer has one such callback).
Station *gWatching = nullptr;

// Hands a session's events on to the station's subscribers.
class Relay : public SessionSubscriber {
public:
    explicit Relay(const std::vector<SessionSubscriber *> &to) : to_(to) {}
    void sessionEvent(Session &session, const SessionEvent &event) override {
        const std::vector<SessionSubscriber *> now = to_;
        for (SessionSubscriber *s : now) s->sessionEvent(session, event);
    }

private:
    const std::vector<SessionSubscriber *> &to_;
};

}  // namespace

int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Station::Station(Places places, Attach attach)
    : places_(std::move(places)), attach_(std::move(attach)) {
    tick_.setInterval(kTickMs);
    QObject::connect(&tick_, &QTimer::timeout, [this] {
        for (Entry &e : entries_) e.session->tick();
    });
    watch_.setInterval(kWatchMs);
    QObject::connect(&watch_, &QTimer::timeout, [this] { watchSessions(); });
    QObject::connect(&rescan_, &QTimer::timeout, [this] { rescan(); });
}

Station::~Station() {
    if (gWatching == this) gWatching = nullptr;
    clear();
}

void Station::subscribe(SessionSubscriber *subscriber) {
    if (subscriber != nullptr &&
        std::find(subscribers_.begin(), subscribers_.end(), subscriber) == subscribers_.end())
        subscribers_.push_back(subscriber);
}

void Station::unsubscribe(SessionSubscriber *subscriber) { std::erase(subscribers_, subscriber); }

int Station::onDeviceChange(int, int, unsigned int *, unsigned int *, void *data) {
    if (data != nullptr && data == gWatching) static_cast<Station *>(data)->rescan();
    return 0;
}

// A serial device server counts as present: its connection says whether it is there.
bool Station::present(const std::string &device) {
    if (StreamLine::isTcp(device)) return true;
    struct stat st {};
    return !device.empty() && ::stat(device.c_str(), &st) == 0;
}

void Station::start(bool watch, bool listed) {
    watching_ = watch;
    rescan();
    if (!watch) {
        if (!running() && onIdle) onIdle();
        return;
    }
    // The window's watch: udev's tty events, and the once-a-second poll of the COM ports'
    // devices where udev tells nothing. Listed device paths that no COM number names are looked
    // at once a second as well.
    gWatching = this;
    InstallWinMsgCallback(0, WM_DEVICECHANGE_MSG, onDeviceChange, 0, this, nullptr);
    if (listed) rescan_.start(kRescanMs);
}

bool Station::running() const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const Entry &e) { return !e.session->ended(); });
}

// Sessions start for devices that appeared; ended sessions of devices gone are removed.
void Station::rescan() {
    if (stopping_ || inRescan_) return;
    // A session's watch runs the event loop a moment (the lines before a hang-up): the sessions
    // change only once it is over.
    if (inWatch_) {
        rescanDue_ = true;
        return;
    }
    inRescan_ = true;
    // A session whose line hung up saw its device go, however briefly: a device there now was
    // plugged (back) in since.
    for (auto it = entries_.begin(); it != entries_.end();) {
        Session &s = *it->session;
        if (s.ended() && (!present(it->place.device) || s.outcome() == Outcome::LinkLost)) {
            const Place place = it->place;
            it = entries_.erase(it);
            if (onRemoved) onRemoved(place);
        } else {
            ++it;
        }
    }
    for (const Place &p : places_()) {
        if (!present(p.device)) continue;
        if (std::any_of(entries_.begin(), entries_.end(),
                        [&](const Entry &e) { return e.place.device == p.device; }))
            continue;
        if (!watching_ && started_.count(p.device)) continue;
        begin(p);
    }
    inRescan_ = false;
}

void Station::begin(const Place &place) {
    started_.insert(place.device);
    Entry entry;
    entry.place = place;
    entry.session =
        std::make_unique<Session>(std::make_unique<StreamTransport>(place.device), place.name);
    if (attach_) entry.frontEnd = attach_(*entry.session, place);
    if (entry.frontEnd) entry.session->subscribe(entry.frontEnd.get());
    entries_.push_back(std::move(entry));
    Entry &e = entries_.back();
    // The station's subscribers hear every session through one relay, after its front end.
    e.relay = std::make_unique<Relay>(subscribers_);
    e.session->subscribe(e.relay.get());
    if (!e.session->start(steadyMs())) {
        // Kept (ended) until the device goes, so that it is not tried again meanwhile.
        tellEnded(e);
        return;
    }
    if (!tick_.isActive()) tick_.start();
    if (!watch_.isActive()) watch_.start();
}

void Station::tellEnded(Entry &entry) {
    if (entry.endTold || !entry.session->ended()) return;
    entry.endTold = true;
    if (onEnded) onEnded(*entry.session, entry.frontEnd.get());
}

void Station::watchSessions() {
    if (inWatch_) return;
    inWatch_ = true;
    const int64_t now = steadyMs();
    // By index: a session's watch may run the event loop, and nothing adds or removes entries
    // meanwhile (a rescan waits for the watch to end).
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry &e = entries_[i];
        if (e.session->ended()) continue;
        e.session->watch(now);
        tellEnded(e);
    }
    inWatch_ = false;
    if (!stopDue_.empty()) {
        const std::string why = std::move(stopDue_);
        stopDue_.clear();
        stop(why);
        return;
    }
    if (rescanDue_) {
        rescanDue_ = false;
        rescan();
    }
    if (!running()) {
        // Idle: nothing ticks until a device appears.
        tick_.stop();
        watch_.stop();
        if (onIdle) onIdle();
    }
}

void Station::stop(const std::string &why) {
    if (stopping_) return;
    if (inWatch_) {
        stopDue_ = why.empty() ? std::string("stopped") : why;
        return;
    }
    stopping_ = true;
    rescan_.stop();
    for (Entry &e : entries_) {
        if (e.session->ended()) continue;
        e.session->interrupt(why);
        tellEnded(e);
    }
    tick_.stop();
    watch_.stop();
}

void Station::clear() {
    stopping_ = true;
    rescan_.stop();
    tick_.stop();
    watch_.stop();
    entries_.clear();
}

}  // namespace engine
