// vrx collect: every logger plugged in read, saved, archived and reported without a person.
// The serial ports are watched as the window watches them (udev, else the once-a-second poll);
// on each port where a logger answers a session of its own identifies it, downloads its records
// and saves and archives them, several at once. One line per event on standard output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "archive/Keeper.h"
#include "batch/BatchCommon.h"
#include "batch/CollectSession.h"
#include "engine/Station.h"
#include "platform/Rs232.h"
#include "platform/StreamLine.h"
#include "platform/Ui.h"

namespace batch {

namespace {

namespace fs = std::filesystem;
using collect::Event;
using collect::Outcome;
using collect::Session;

std::string takePorts(const std::string &value, BatchOptions &o) {
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = value.find(',', at);
        const std::string port = value.substr(at, comma == std::string::npos ? comma : comma - at);
        if (port.empty()) return "--ports needs a list of ports (COM1,COM3 or device paths)";
        if (batchComNumber(port) < 0) return "port '" + port + "': COM numbers go from 1 to 30";
        o.collect.ports.push_back(port);
        if (comma == std::string::npos) return {};
        at = comma + 1;
    }
}

std::string takeOutputDir(const std::string &value, BatchOptions &o) {
    if (value.empty()) return "--output-dir needs a directory";
    o.collect.outputDir = value;
    return {};
}

constexpr OptionRow kOptions[] = {
    {"--ports", true, takePorts},
    {"--output-dir", true, takeOutputDir},
    {"--report", false,
     [](const std::string &, BatchOptions &o) -> std::string {
         o.collect.report = true;
         return {};
     }},
    {"--once", false,
     [](const std::string &, BatchOptions &o) -> std::string {
         o.collect.once = true;
         return {};
     }},
    kJsonOption,
    kQuietOption,
    kSettingsOption,
};

std::string checkCollect(const BatchOptions &) { return {}; }

constexpr int kWatchMs = engine::Station::kWatchMs;
constexpr int kFinishMs = 3000;  // the archive's server waited for at the end

// The self-pipe SIGINT and SIGTERM write to: the event loop wakes for them, and nothing polls.
int gSignalPipe[2] = {-1, -1};
volatile std::sig_atomic_t gSignal = 0;
extern "C" void onCollectSignal(int signal) {
    gSignal = signal;
    const char byte = 1;
    if (gSignalPipe[1] >= 0) static_cast<void>(::write(gSignalPipe[1], &byte, 1));
}

void printEvent(const Event &e, bool json) {
    if (json) {
        using Json = nlohmann::ordered_json;
        auto orNull = [](const std::string &t) { return t.empty() ? Json(nullptr) : Json(t); };
        Json o = {
            {"port", e.port},           {"logger", orNull(e.logger)},
            {"model", orNull(e.model)}, {"event", e.event},
            {"path", orNull(e.path)},   {"values", e.values < 0 ? Json(nullptr) : Json(e.values)}};
        if (e.announced >= 0) o["announced"] = e.announced;
        if (e.percent >= 0) o["percent"] = e.percent;
        if (e.download > 0) o["download"] = e.download;
        if (!e.text.empty()) o["text"] = e.text;
        std::printf("%s\n", jsonText(o).c_str());
    } else {
        std::string line = printable(e.port) + ": " + e.event;
        if (!e.model.empty() || !e.logger.empty()) line += " " + e.model + " " + e.logger;
        if (!e.text.empty()) line += ": " + printable(e.text);
        std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
}

class Collector {
public:
    explicit Collector(const BatchOptions &o) : opt_(o) {
        settings_.programDir = ProjectDir();
        settings_.outputDir = o.collect.outputDir.empty()
                                  ? (fs::path(settings_.programDir) / "SaveFile").string()
                                  : o.collect.outputDir;
        settings_.report = o.collect.report;
        settings_.keeper = &keeper_;
        settings_.deferred = &deferred_;
        station_.onEnded = [this](engine::Session &, engine::SessionSubscriber *frontEnd) {
            if (frontEnd != nullptr)
                outcomes_.push_back(static_cast<Session *>(frontEnd)->outcome());
        };
        station_.onRemoved = [this](const engine::Place &place) {
            Event e;
            e.port = place.name;
            e.event = "removed";
            printEvent(e, opt_.json);
        };
        station_.onIdle = [this] {
            if (opt_.collect.once || stopping_) QCoreApplication::exit(0);
        };
    }

    int run() {
        if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            printLine("cannot watch for signals");
            return BatchFailed;
        }
        QSocketNotifier signalNotifier(gSignalPipe[0], QSocketNotifier::Read);
        QObject::connect(&signalNotifier, &QSocketNotifier::activated, [this] {
            char drain[16];
            while (::read(gSignalPipe[0], drain, sizeof drain) > 0) {
            }
            stop();
        });
        std::signal(SIGINT, onCollectSignal);
        std::signal(SIGTERM, onCollectSignal);

        if (!opt_.quiet)
            printLine(std::string(opt_.collect.once ? "collecting from " : "watching ") +
                      (opt_.collect.ports.empty()
                           ? "every serial port"
                           : std::to_string(opt_.collect.ports.size()) + " port(s)") +
                      "; files to " + settings_.outputDir +
                      (opt_.collect.once ? "" : " (Ctrl-C or SIGTERM ends)"));
        // A server named in [Archive] is connected to while the first downloads run: one out of
        // reach is known before they end, and their records wait in the PC's file at once.
        keeper_.connectAhead(settings_.programDir);
        station_.start(!opt_.collect.once, !opt_.collect.ports.empty());
        bool wait = true;
        if (opt_.collect.once) {
            if (station_.sessions() == 0) {
                printLine(
                    "no port to collect from (no logger plugged in, or none of --ports "
                    "present)");
                return BatchPortError;
            }
            wait = station_.running();  // false: no port could be opened
        }
        if (wait) QCoreApplication::exec();
        stopping_ = stopping_ || !opt_.collect.once;
        station_.clear();
        finishArchiving();
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        ::close(gSignalPipe[0]);
        ::close(gSignalPipe[1]);
        gSignalPipe[0] = gSignalPipe[1] = -1;
        return exitStatus();
    }

private:
    std::vector<engine::Place> places() const {
        std::vector<engine::Place> out;
        if (opt_.collect.ports.empty()) {
            const std::vector<std::string> paths = ComPortDevicePaths();
            for (std::size_t n = 1; n < paths.size(); ++n)
                if (!paths[n].empty()) out.push_back({paths[n], paths[n]});
            return out;
        }
        for (const std::string &port : opt_.collect.ports) {
            const int com = batchComNumber(port);
            std::error_code ec;
            std::string device = StreamLine::isTcp(port) ? port
                                 : com > 0               ? ComPortDevicePath(com)
                                                         : fs::absolute(port, ec).string();
            if (ec) device = port;
            out.push_back({port, device});
        }
        return out;
    }

    std::unique_ptr<engine::SessionSubscriber> attach(engine::Session &session,
                                                      const engine::Place &place) {
        return std::make_unique<Session>(session, place.name, settings_,
                                         [this](const Event &e) { printEvent(e, opt_.json); });
    }

    // SIGINT or SIGTERM: downloads under way are stopped and saved as interrupted.
    void stop() {
        if (stopping_) return;
        stopping_ = true;
        if (!opt_.quiet)
            printLine(std::string("stopping (") + (gSignal == SIGINT ? "SIGINT" : "SIGTERM") + ")");
        station_.stop("the collector was told to end");
        QCoreApplication::exit(0);
    }

    // The archive's queue: the server is waited for a few seconds at most (a signal ends the
    // wait at once); the events of what it did are told, and what has not reached it waits in
    // the PC's file for vrx archive --sync.
    void finishArchiving() {
        for (int waited = 0; waited < kFinishMs && !gSignal; waited += kWatchMs) {
            if (keeper_.drain(kWatchMs)) break;
            QCoreApplication::sendPostedEvents();
        }
        const std::string left = keeper_.finish(0);
        QCoreApplication::sendPostedEvents();
        for (const auto &d : deferred_) d->release(std::nullopt);
        deferred_.clear();
        if (!left.empty()) printLine("archive: " + left);
    }

    int exitStatus() const {
        // Without --once the collector ends when it is told to: that is its normal end.
        if (!opt_.collect.once) return BatchOk;
        if (stopping_) return 128 + gSignal;
        bool opened = false, lost = false, incomplete = false, unwritten = false;
        for (const Outcome o : outcomes_) {
            opened = opened || o != Outcome::PortError;
            lost = lost || o == Outcome::LinkLost;
            incomplete = incomplete || o == Outcome::Incomplete;
            unwritten = unwritten || o == Outcome::OutputError;
        }
        if (lost) return BatchLinkLost;
        if (incomplete) return BatchIncomplete;
        if (unwritten) return BatchOutputError;
        if (!opened) return BatchPortError;
        return BatchOk;
    }

    const BatchOptions &opt_;
    archive::Keeper keeper_;  // before the sessions, which queue into it
    std::vector<std::shared_ptr<collect::Deferred>> deferred_;
    collect::SessionSettings settings_;
    std::vector<Outcome> outcomes_;
    bool stopping_ = false;
    // After the keeper and the settings: the sessions queue into the one and read the other.
    engine::Station station_{
        [this] { return places(); },
        [this](engine::Session &s, const engine::Place &p) { return attach(s, p); }};
};

int runCollect(const BatchOptions &o, char *program) {
    const Headless headless(program);
    Collector collector(o);
    return collector.run();
}

}  // namespace

constinit const CommandEntry kCollectCommand{"collect", BatchCommand::Collect, kOptions,
                                             true,      checkCollect,          runCollect};

}  // namespace batch
