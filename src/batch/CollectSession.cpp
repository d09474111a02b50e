// One logger collected: its port opened under a slot of the serial layer, identified and asked
// its status by its own link's sequencer, its records downloaded as the start button downloads
// them, then saved as the window's save command writes them and queued for the archive.
#include "batch/CollectSession.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "archive/Archive.h"
#include "archive/Keeper.h"
#include "batch/BatchCommon.h"
#include "files/DataFile.h"
#include "files/Report.h"
#include "platform/PortDiagnosis.h"
#include "platform/StreamLine.h"
#include "time/Clock.h"

namespace batch::collect {

namespace {

namespace fs = std::filesystem;

constexpr int64_t kProgressMs = 1000;  // at most one downloading event a second

std::string valuesText(long values, long announced) {
    return std::to_string(values) + " of " + std::to_string(announced) + " values";
}

}  // namespace

Session::Session(std::string device, std::string port, const SessionSettings &settings,
                 EventSink sink)
    : device_(std::move(device)),
      port_(std::move(port)),
      settings_(settings),
      sink_(std::move(sink)),
      line_(device_) {
    link_.setTransport(&line_);
}

Session::~Session() { close(); }

std::string Session::safeName(const std::string &identifier) {
    std::string out;
    for (const char c : identifier) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool plain = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') ||
                           (u >= 'a' && u <= 'z') || c == '-' || c == '_' || c == '.';
        out += plain ? c : '_';
    }
    if (out.empty()) return "logger";
    // No hidden file, no "." or "..".
    if (out[0] == '.') out[0] = '_';
    return out;
}

std::string Session::filePath(const std::string &dir, const RecordSet &set, bool partial) {
    std::string identifier = set.logger.LoggerIdentifier;
    identifier.erase(identifier.find_last_not_of(' ') + 1);
    const std::string name = safeName(identifier);
    int first = 0, end = 0;
    dataFileRows(set, first, end);
    uint32_t code = end > first ? set.RecordStore.TimeCodes[first] : 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    cRtc2BRtc(code, year, month, day, hour, minute, second);
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "_%04d%02d%02d-%02d%02d%02d", year, month, day, hour, minute,
                  second);
    return (fs::path(dir) / name / (name + stamp + (partial ? "-partial.csv" : ".csv"))).string();
}

Event Session::event(const char *name, std::string text) const {
    Event e;
    e.port = port_;
    e.event = name;
    if (link_.LinkFlags & Identified) {
        std::string identifier = link_.info().LoggerIdentifier;
        identifier.erase(identifier.find_last_not_of(' ') + 1);
        e.logger = printable(identifier);
        e.model = printable(link_.info().ModelCode);
    }
    e.text = std::move(text);
    return e;
}

bool Session::start(int64_t now) {
    since_ = now;
    if (!records_.placed()) {
        failed(Outcome::PortError, "not enough memory for the records", false);
        return false;
    }
    link_.resetState();
    records_.clear();
    link_.port = PortSettings{};
    if (!link_.openTransport()) {
        link_.closePort();
        failed(Outcome::PortError, "cannot open " + device_);
        return false;
    }
    return true;
}

void Session::failed(Outcome outcome, const std::string &reason, bool diagnose) {
    std::string text = reason;
    // The port's diagnosis: its group, the program holding it, a vanished device.
    if (diagnose && StreamLine::isTcp(device_)) {
        // A serial device server: what the connection said.
        if (!line_.error().empty()) text += ": " + line_.error();
    } else if (diagnose) {
        const std::string why = DiagnosePort(device_);
        if (!why.empty())
            text += ": " + why;
        else if (outcome == Outcome::PortError)
            text += ": the port opened but its line is not usable";
    }
    Event e = event("failed", text);
    tell(e);
    outcome_ = outcome;
    close();
}

void Session::close() {
    if (phase_ == Phase::Done && !link_.PortReady) return;
    phase_ = Phase::Done;
    link_.closePort();
    line_.close();
}

void Session::tick() {
    if (phase_ == Phase::Done) return;
    link_.linkSequence();
}

void Session::recordStored(LoggerLink &) {
    if (phase_ == Phase::Downloading && !complete_) lastRecordAt_ = nowMs();
}

void Session::downloadComplete(LoggerLink &) {
    if (phase_ == Phase::Downloading) complete_ = true;
}

void Session::progress(int64_t now, bool force) {
    const RecordStoreT &rs = records_.RecordStore;
    const long announced = link_.info().LoggedPoints;
    const int percent = announced > 0
                            ? static_cast<int>(std::min<long long>(
                                  100, static_cast<long long>(rs.ValueCount) * 100 / announced))
                            : 100;
    if (!force && (percent == lastPercent_ || now - lastProgressAt_ < kProgressMs)) return;
    lastPercent_ = percent;
    lastProgressAt_ = now;
    Event e = event("downloading",
                    std::to_string(percent) + "% (" + valuesText(rs.ValueCount, announced) + ")");
    e.percent = percent;
    e.values = rs.ValueCount;
    e.announced = announced;
    tell(e);
}

void Session::watch(int64_t now) {
    if (phase_ == Phase::Done) return;
    if (!link_.comPortAlive()) {
        // Lines that arrived before the hang-up are still handled: they may complete the
        // download.
        QCoreApplication::processEvents();
        if (phase_ != Phase::Done) lineHungUp();
        return;
    }
    if (phase_ == Phase::Identifying) {
        const bool identified = link_.LinkFlags & Identified;
        if (!identified) {
            if (now - since_ > kQuietMs)
                failed(Outcome::NoAnswer,
                       "no answer from a logger within " + std::to_string(kQuietMs / 1000) + " s");
            return;
        }
        if (!foundSaid_) {
            foundSaid_ = true;
            identifiedAt_ = now;
        }
        if (!(link_.LinkFlags & StatusKnown)) {
            if (now - identifiedAt_ > kQuietMs)
                failed(Outcome::NoAnswer, "the logger identified itself but sent no status");
            return;
        }
        const long announced = link_.info().LoggedPoints;
        Event found = event("found", "holds " + std::to_string(announced) + " values");
        found.announced = announced;
        tell(found);
        if (announced <= 0) {
            Event e = event("empty", "the logger holds no records: nothing to save");
            e.values = 0;
            e.announced = 0;
            tell(e);
            outcome_ = Outcome::Complete;
            close();
            return;
        }
        phase_ = Phase::Downloading;
        since_ = now;
        // As the start button: the record set cleared, the download command queued.
        link_.startDownload();
        progress(now, true);
        return;
    }
    // Downloading.
    if (complete_) {
        progress(now, lastPercent_ != 100);
        keepRecords(true, Outcome::Complete, {});
        return;
    }
    if (now - std::max(lastRecordAt_, since_) > kQuietMs) {
        keepRecords(false, Outcome::Incomplete,
                    "then nothing for " + std::to_string(kQuietMs / 1000) + " s");
        return;
    }
    progress(now, false);
}

void Session::lineHungUp() {
    if (phase_ == Phase::Downloading) {
        if (complete_)
            keepRecords(true, Outcome::Complete, {});
        else
            keepRecords(false, Outcome::LinkLost, "the line hung up (unplugged)");
        return;
    }
    failed(Outcome::LinkLost, "lost the connection on " + port_ + " (hang-up)");
}

void Session::interrupt() {
    if (phase_ == Phase::Done) return;
    if (phase_ == Phase::Downloading && !complete_) {
        keepRecords(false, Outcome::Interrupted, "stopped: the collector was told to end");
        return;
    }
    if (phase_ == Phase::Downloading) {
        keepRecords(true, Outcome::Complete, {});
        return;
    }
    Event e = event("failed", "stopped before the download: the collector was told to end");
    tell(e);
    outcome_ = Outcome::Interrupted;
    close();
}

bool Session::alreadyCollected(int64_t &download) const {
    download = 0;
    const archive::Location where = archive::configuredLocation(settings_.programDir);
    if (!where.enabled || !where.error.empty()) return false;
    // A read of the PC's file (it is in WAL mode: the keeper's writing never blocks it).
    archive::Archive db;
    return db.open(where.path, false) && db.holds(records_, download) && download > 0 &&
           !db.fileUnwritten(download);
}

void Session::keepRecords(bool complete, Outcome outcome, const std::string &reason) {
    const RecordStoreT &rs = records_.RecordStore;
    const long announced = link_.info().LoggedPoints;
    if (!complete) {
        // The logger is told to stop its dump (when the line still takes it).
        link_.cancel<DownloadCommand>();
        if (link_.comPortAlive()) link_.sendCommand('Q');
        Event e = event("interrupted", valuesText(rs.ValueCount, announced) + ": " + reason);
        e.values = rs.ValueCount;
        e.announced = announced;
        tell(e);
    }
    outcome_ = outcome;
    phase_ = Phase::Done;
    if (rs.RecordCount <= 0) {
        close();
        return;
    }
    // Collected already: the archive holds the same records and their file was written. A file
    // that could not be written (a full disk) is written now.
    const std::string path = filePath(settings_.outputDir, records_, !complete);
    int64_t already = 0;
    if (alreadyCollected(already)) {
        Event e = event("already collected", "the same records are already archived as download " +
                                                 std::to_string(already) + ": not saved again");
        e.values = rs.ValueCount;
        e.download = already;
        tell(e);
        if (complete) outcome_ = Outcome::AlreadyCollected;
        close();
        return;
    }
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    const bool written = saveDataFile(records_, path.c_str()) == DataFileOk;
    if (!written) {
        const int error = errno;
        failed(Outcome::OutputError,
               "cannot write " + path + (error ? std::string(": ") + std::strerror(error) : ""),
               false);
        outcome_ = complete ? Outcome::OutputError : outcome;
    } else {
        Event e = event("saved", std::to_string(rs.RecordCount) + " records (" +
                                     std::to_string(rs.ValueCount) + " values) to " + path);
        e.path = path;
        e.values = rs.ValueCount;
        e.announced = announced;
        tell(e);
    }
    // Then the archive, queued. Its event, and the report's after it, are told when the keeper
    // has done it. The records go in whether or not the file was written: nothing downloaded is
    // lost.
    std::shared_ptr<Deferred> later;
    if (settings_.keeper) {
        later = std::make_shared<Deferred>();
        later->sink = sink_;
        if (settings_.deferred) settings_.deferred->push_back(later);
        archive::KeepRequest request;
        request.complete = complete;
        request.origin = device_;
        request.programDir = settings_.programDir;
        request.dataFile = path;
        request.fileWritten = written;
        const Event base = event("archived");
        const long values = rs.ValueCount;
        QCoreApplication *app = QCoreApplication::instance();
        settings_.keeper->keep(
            records_, request, [base, values, later, app](const archive::KeepOutcome &done) {
                const archive::Kept &kept = done.kept;
                std::optional<Event> told;
                if (kept.ok && kept.added) {
                    Event e = base;
                    // The archive's own words without "archive: " or "archive (interrupted): ".
                    const std::size_t colon = kept.line.find(": ");
                    e.text = kept.line.rfind("archive", 0) == 0 && colon != std::string::npos
                                 ? kept.line.substr(colon + 2)
                                 : kept.line;
                    e.download = kept.download;
                    e.values = values;
                    told = e;
                } else if (!kept.ok) {
                    Event e = base;
                    e.event = "not archived";
                    e.text = kept.line;
                    told = e;
                }
                QMetaObject::invokeMethod(
                    app, [later, told] { later->release(told); }, Qt::QueuedConnection);
            });
    }
    if (settings_.report && written) {
        const std::string pdf = fs::path(path).replace_extension(".pdf").string();
        const ReportOutcome r = writeRecordSetReport(
            records_, pdf, currentReportOptions(records_, settings_.programDir));
        Event e =
            event(r.ok ? "report" : "failed", r.ok ? std::to_string(r.pages) + " pages to " + pdf
                                                   : "cannot write " + pdf + ": " + r.error);
        if (r.ok) e.path = pdf;
        if (later)
            later->after.push_back(e);
        else
            tell(e);
    }
    close();
}

}  // namespace batch::collect
