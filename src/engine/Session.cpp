/*
 * Runs one logger's connection from opening to close as a small state machine. start() opens the
 * line, tick() drives the link's sequencer, and watch() moves the phase from Identifying to
 * Downloading to Done. The link's callbacks leave flags that a later watch() acts on, so tick()
 * and watch() must both keep being called. Every ending passes through close(), with the outcome
 * settled before Closed is told.
 */
#include "engine/Session.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

#include "platform/PortDiagnosis.h"
#include "platform/StreamLine.h"

namespace engine {

namespace {

std::string valuesText(long values, long announced) {
    return std::to_string(values) + " of " + std::to_string(announced) + " values";
}

// For a text of blanks only, find_last_not_of gives npos; adding 1 wraps it to 0 and everything is
// erased.
std::string trimmed(const char *text) {
    std::string s = text;
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

}  // namespace

const char *happeningName(Happening what) {
    switch (what) {
        case Happening::Opened:
            return "opened";
        case Happening::Identified:
            return "identified";
        case Happening::Status:
            return "status";
        case Happening::Progress:
            return "progress";
        case Happening::Complete:
            return "complete";
        case Happening::Interrupted:
            return "interrupted";
        case Happening::Failed:
            return "failed";
        case Happening::Closed:
            return "closed";
    }
    return "";
}

Session::Session(std::unique_ptr<Transport> line, std::string port)
    : line_(std::move(line)), port_(std::move(port)) {
    link_.setTransport(line_.get());
}

Session::~Session() {
    subscribers_.clear();  // nobody hears the closing of a session that is going away
    close();
    link_.setTransport(nullptr);
}

void Session::subscribe(SessionSubscriber *subscriber) {
    if (subscriber != nullptr &&
        std::find(subscribers_.begin(), subscribers_.end(), subscriber) == subscribers_.end())
        subscribers_.push_back(subscriber);
}

void Session::unsubscribe(SessionSubscriber *subscriber) { std::erase(subscribers_, subscriber); }

void Session::tell(SessionEvent event) {
    // A subscriber may unsubscribe (or subscribe another) while it hears: a copy is told.
    const std::vector<SessionSubscriber *> now = subscribers_;
    // A subscriber removed by an earlier one during this event may already be destroyed, so it is
    // looked up again before the call. One added meanwhile hears from the next event on.
    for (SessionSubscriber *s : now)
        if (std::find(subscribers_.begin(), subscribers_.end(), s) != subscribers_.end())
            s->sessionEvent(*this, event);
}

std::string Session::identifier() const {
    return (link_.LinkFlags & Identified) ? trimmed(link_.info().LoggerIdentifier) : std::string();
}

std::string Session::model() const {
    return (link_.LinkFlags & Identified) ? std::string(link_.info().ModelCode) : std::string();
}

// phase_ and outcome_ are not reset here, so a Session serves one connection.
bool Session::start(int64_t now) {
    since_ = now;
    if (!records_.placed()) {
        fail(Outcome::PortError, "not enough memory for the records", false);
        return false;
    }
    link_.resetState();
    records_.clear();
    link_.port = PortSettings{};
    if (!link_.openTransport()) {
        link_.closePort();
        fail(Outcome::PortError, "cannot open " + line_->name());
        return false;
    }
    tell({Happening::Opened});
    return true;
}

// The diagnosis is taken before close() closes the line. close() then leaves the given outcome
// alone, as it replaces only Running.
void Session::fail(Outcome outcome, const std::string &reason, bool diagnose) {
    std::string text = reason;
    if (diagnose) {
        const std::string name = line_->name();
        if (StreamLine::isTcp(name)) {
            // A serial device server: what the connection said.
            if (!line_->error().empty()) text += ": " + line_->error();
        } else {
            // The port's diagnosis: its group, the program holding it, a vanished device.
            const std::string why = DiagnosePort(name);
            if (!why.empty())
                text += ": " + why;
            else if (outcome == Outcome::PortError)
                text += ": the port opened but its line is not usable";
        }
    }
    SessionEvent e{Happening::Failed};
    e.text = text;
    outcome_ = outcome;
    tell(e);
    close();
}

void Session::close() {
    // A repeated call, such as the destructor's after a finished session, stops here once the port
    // is down, without a second Closed.
    if (phase_ == Phase::Done && !link_.PortReady) return;
    phase_ = Phase::Done;
    link_.closePort();
    line_->close();
    // Still Running only when the session is destroyed midway; the other callers set outcome_
    // first.
    if (outcome_ == Outcome::Running) outcome_ = Outcome::Interrupted;
    tell({Happening::Closed});
}

void Session::tick() {
    if (phase_ == Phase::Done) return;
    link_.linkSequence();
}

void Session::identified(LoggerLink &) {
    if (phase_ == Phase::Identifying) tell({Happening::Identified});
}

// The watch takes the time of the records that arrived since it last looked.
void Session::recordStored(LoggerLink &) {
    if (phase_ == Phase::Downloading && !complete_) recordArrived_ = true;
}

void Session::downloadComplete(LoggerLink &) {
    // Only noted here; the session is ended later, outside the link's callback.
    if (phase_ == Phase::Downloading) complete_ = true;
}

// 1500 values of 4000 give 37%. More values than announced stay at 100, and an announced count of
// 0 or less gives 100 without dividing.
void Session::progress(int64_t now, bool force) {
    const RecordStoreT &rs = records_.RecordStore;
    const long announced = link_.info().LoggedPoints;
    const int percent = announced > 0
                            ? static_cast<int>(std::min<long long>(
                                  100, static_cast<long long>(rs.ValueCount) * 100 / announced))
                            : 100;
    // Unforced, both a new percentage and kProgressMs since the last event are needed. A step to
    // 38% after 400 ms is held back, and lastPercent_ stays at 37, so a later pass can still tell
    // it.
    if (!force && (percent == lastPercent_ || now - lastProgressAt_ < kProgressMs)) return;
    lastPercent_ = percent;
    lastProgressAt_ = now;
    SessionEvent e{Happening::Progress};
    e.text = std::to_string(percent) + "% (" + valuesText(rs.ValueCount, announced) + ")";
    e.percent = percent;
    e.values = rs.ValueCount;
    e.announced = announced;
    tell(e);
}

void Session::watch(int64_t now) {
    if (phase_ == Phase::Done) return;
    if (recordArrived_) {
        recordArrived_ = false;
        lastRecordAt_ = now;
    }
    if (!link_.comPortAlive()) {
        // Lines that arrived before the hang-up are still handled: they may complete the
        // download.
        QCoreApplication::processEvents();
        // The events just handled may have ended the session through interrupt(), so the phase is
        // read again.
        if (phase_ != Phase::Done) lineHungUp();
        return;
    }
    if (phase_ == Phase::Identifying) {
        // Two separate waits: kQuietMs from the opening for the identification, then kQuietMs from
        // identifiedAt_ for the status. A logger seen as identified 4900 ms after the opening has
        // until 9900 ms.
        if (!(link_.LinkFlags & Identified)) {
            if (now - since_ > kQuietMs)
                fail(Outcome::NoAnswer,
                     "no answer from a logger within " + std::to_string(kQuietMs / 1000) + " s");
            return;
        }
        if (identifiedAt_ < 0) identifiedAt_ = now;
        if (!(link_.LinkFlags & StatusKnown)) {
            if (now - identifiedAt_ > kQuietMs)
                fail(Outcome::NoAnswer, "the logger identified itself but sent no status");
            return;
        }
        const long announced = link_.info().LoggedPoints;
        SessionEvent status{Happening::Status};
        status.announced = announced;
        tell(status);
        // A subscriber may call interrupt() on hearing the status; no download may start then.
        if (phase_ == Phase::Done) return;
        if (announced <= 0) {
            SessionEvent e{Happening::Complete};
            e.values = 0;
            e.announced = 0;
            outcome_ = Outcome::Complete;
            tell(e);
            close();
            return;
        }
        // Set before startDownload(), since recordStored() and downloadComplete() ignore whatever
        // comes in another phase.
        phase_ = Phase::Downloading;
        since_ = now;
        // As the start button: the record set cleared, the download command queued.
        link_.startDownload();
        progress(now, true);
        return;
    }
    // Downloading.
    if (complete_) {
        // The last progress is forced past the kProgressMs limit unless 100% was told already.
        progress(now, lastPercent_ != 100);
        end(true, Outcome::Complete, {});
        return;
    }
    // lastRecordAt_ is -1 until a record arrives, so silence first counts from the download
    // command. With the last record noted at 12300 ms, the first pass after 17300 ms gives up.
    if (now - std::max(lastRecordAt_, since_) > kQuietMs) {
        end(false, Outcome::Incomplete,
            "then nothing for " + std::to_string(kQuietMs / 1000) + " s");
        return;
    }
    progress(now, false);
}

void Session::lineHungUp() {
    if (phase_ == Phase::Downloading) {
        // watch() comes here before its own test of complete_, so a download that finished just
        // before the hang-up is recognised here.
        if (complete_)
            end(true, Outcome::Complete, {});
        else
            end(false, Outcome::LinkLost, "the line hung up (unplugged)");
        return;
    }
    fail(Outcome::LinkLost, "lost the connection on " + port_ + " (hang-up)");
}

// Three endings: a download under way keeps its partial records, one finished but not yet closed
// by watch() counts as Complete, and before the download the session fails without a port
// diagnosis.
void Session::interrupt(const std::string &why) {
    if (phase_ == Phase::Done) return;
    if (phase_ == Phase::Downloading && !complete_) {
        end(false, Outcome::Interrupted, "stopped: " + why);
        return;
    }
    if (phase_ == Phase::Downloading) {
        end(true, Outcome::Complete, {});
        return;
    }
    fail(Outcome::Interrupted, "stopped before the download: " + why, false);
}

// The download ended: the subscribers hear it with the records in records(); the line closes.
void Session::end(bool complete, Outcome outcome, const std::string &reason) {
    const RecordStoreT &rs = records_.RecordStore;
    const long announced = link_.info().LoggedPoints;
    SessionEvent e{complete ? Happening::Complete : Happening::Interrupted};
    if (!complete) {
        // The logger is told to stop its dump (when the line still takes it).
        link_.cancel<DownloadCommand>();
        if (link_.comPortAlive()) link_.sendCommand('Q');
        e.text = valuesText(rs.ValueCount, announced) + ": " + reason;
    }
    e.values = rs.ValueCount;
    e.announced = announced;
    // Set before both calls: subscribers may ask outcome() during the event, and close() would
    // turn Running into Interrupted.
    outcome_ = outcome;
    tell(e);
    close();
}

}  // namespace engine
