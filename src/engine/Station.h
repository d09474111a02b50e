// The loggers of one process: a session for each logger found, on as many ports as there are
// (no table of ports to run out of). The station looks where its owner says loggers may be, when
// a serial device comes or goes (udev, else the once-a-second poll) and, for listed ports, once
// a second; it ticks and watches every session, and everything every session tells goes to the
// station's subscribers too (alarms, a broker, a web view) besides the front end's own.
#pragma once

#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Session.h"

namespace engine {

// A port: its name for people (as the owner was given it) and the device it is now (a device
// path or tcp://HOST:PORT).
struct Place {
    std::string name;
    std::string device;
};

class Station {
public:
    // Where loggers may be; asked on every look.
    using Places = std::function<std::vector<Place>()>;
    // A session was made for `place` and is about to start: the owner's subscriber for it (kept
    // with the session, told its events first).
    using Attach = std::function<std::unique_ptr<SessionSubscriber>(Session &, const Place &)>;

    Station(Places places, Attach attach);
    ~Station();
    Station(const Station &) = delete;
    Station &operator=(const Station &) = delete;

    // Every session's events, of the sessions of now and of those to come.
    void subscribe(SessionSubscriber *subscriber);
    void unsubscribe(SessionSubscriber *subscriber);

    // Looks once. `watch`: and again on every device change and, with `listed` places, once a
    // second (a session ended is started again once its device has gone and come back).
    void start(bool watch, bool listed);
    // Every running session is interrupted (`why` for a person); nothing new starts.
    void stop(const std::string &why);
    // The sessions end and go (at the owner's end).
    void clear();

    bool running() const;
    std::size_t sessions() const { return entries_.size(); }

    // A session ended (its outcome is final); its front end is the one Attach gave it.
    std::function<void(Session &, SessionSubscriber *frontEnd)> onEnded;
    // A port's device went and its ended session with it.
    std::function<void(const Place &)> onRemoved;
    // Nothing runs any more (every session ended, or none was started).
    std::function<void()> onIdle;

    static constexpr int kTickMs = 250;     // the sequencer's tick, as in the window
    static constexpr int kWatchMs = 50;     // the sessions' watch while any runs
    static constexpr int kRescanMs = 1000;  // listed places looked at once a second

private:
    // Gone in reverse: the subscribers before the session they hear.
    struct Entry {
        Place place;
        std::unique_ptr<Session> session;
        std::unique_ptr<SessionSubscriber> frontEnd;
        std::unique_ptr<SessionSubscriber> relay;
        bool endTold = false;

        Entry() = default;
        Entry(Entry &&) noexcept = default;
        Entry(const Entry &) = delete;
        Entry &operator=(const Entry &) = delete;
        // The subscribers go before the session they hear (they unsubscribe from it as they go),
        // also when the vector moves a later entry onto one it erases.
        Entry &operator=(Entry &&other) noexcept {
            release();
            place = std::move(other.place);
            session = std::move(other.session);
            frontEnd = std::move(other.frontEnd);
            relay = std::move(other.relay);
            endTold = other.endTold;
            return *this;
        }
        ~Entry() { release(); }
        void release() {
            relay.reset();
            frontEnd.reset();
            session.reset();
        }
    };
    static int onDeviceChange(int, int, unsigned int *, unsigned int *, void *data);
    static bool present(const std::string &device);
    void rescan();
    void begin(const Place &place);
    void watchSessions();
    void tellEnded(Entry &entry);

    Places places_;
    Attach attach_;
    std::vector<SessionSubscriber *> subscribers_;
    std::vector<Entry> entries_;
    std::set<std::string> started_;  // devices a session was started for
    QTimer tick_, watch_, rescan_;
    bool watching_ = false;
    bool stopping_ = false;
    bool inRescan_ = false;
    bool inWatch_ = false;
    bool rescanDue_ = false;  // asked for while a watch ran
    std::string stopDue_;     // a stop asked for while a watch ran (its reason)
    bool deviceWatch_ = false;
};

// Milliseconds of a steady clock, for the sessions' watches.
int64_t steadyMs();

}  // namespace engine
