// One logger collected: the engine's session opens its line, identifies it, asks its status and
// downloads its records as the start button downloads them; what it tells becomes the
// collector's events, and the records are saved as the window's save command writes them, then
// queued for the archive.
#include "batch/CollectSession.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "archive/Archive.h"
#include "archive/Keeper.h"
#include "batch/BatchCommon.h"
#include "files/DataFile.h"
#include "files/Report.h"
#include "locale/Catalogue.h"
#include "platform/PortDiagnosis.h"
#include "platform/StreamLine.h"
#include "time/Clock.h"

namespace batch::collect {

namespace {

namespace fs = std::filesystem;

Outcome outcomeOf(engine::Outcome o) {
    switch (o) {
        case engine::Outcome::Running:
            return Outcome::Running;
        case engine::Outcome::Complete:
            return Outcome::Complete;
        case engine::Outcome::Incomplete:
            return Outcome::Incomplete;
        case engine::Outcome::LinkLost:
            return Outcome::LinkLost;
        case engine::Outcome::Interrupted:
            return Outcome::Interrupted;
        case engine::Outcome::NoAnswer:
            return Outcome::NoAnswer;
        case engine::Outcome::PortError:
            return Outcome::PortError;
    }
    return Outcome::Interrupted;
}

// The window's text of the same message in the language file's language; `kept` where the
// language file has none.
std::string windowText(const char *key, const char *kept) {
    const char *text = Txt(key);
    return text && *text ? text : kept;
}

}  // namespace

Session::Session(engine::Session &session, std::string port, const SessionSettings &settings,
                 EventSink sink)
    : engine_(session), port_(std::move(port)), settings_(settings), sink_(std::move(sink)) {
    engine_.subscribe(this);
}

Session::~Session() { engine_.unsubscribe(this); }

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

std::string Session::reserveName(const std::string &path) {
    // "X.csv", then "X-2.csv", "X-3.csv" ...; made empty at once (O_EXCL), so that two
    // sessions, or two collectors, never pick the same name.
    const std::string stem = path.size() > 4 ? path.substr(0, path.size() - 4) : path;
    for (int n = 1; n < 10000; ++n) {
        std::string name = n == 1 ? path : stem + "-" + std::to_string(n) + ".csv";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) return name;  // the save names the reason
    }
    return path;
}

Event Session::event(const char *name, std::string text) const {
    Event e;
    e.port = port_;
    e.event = name;
    if (engine_.link().LinkFlags & Identified) {
        e.logger = printable(engine_.identifier());
        e.model = printable(engine_.model());
    }
    e.text = std::move(text);
    return e;
}

void Session::sessionEvent(engine::Session &session, const engine::SessionEvent &e) {
    using engine::Happening;
    switch (e.what) {
        case Happening::Status: {
            Event found = event("found", "holds " + std::to_string(e.announced) + " values");
            found.announced = e.announced;
            tell(found);
            break;
        }
        case Happening::Progress: {
            Event p = event("downloading", e.text);
            p.percent = e.percent;
            p.values = e.values;
            p.announced = e.announced;
            tell(p);
            break;
        }
        case Happening::Complete:
            if (e.announced == 0) {
                Event empty = event("empty", windowText("MSG21",
                                                        "the logger holds no records: "
                                                        "nothing to save"));
                empty.values = 0;
                empty.announced = 0;
                tell(empty);
                outcome_ = Outcome::Complete;
            } else {
                keepRecords(true, Outcome::Complete);
            }
            break;
        case Happening::Interrupted: {
            Event cut = event("interrupted", e.text);
            cut.values = e.values;
            cut.announced = e.announced;
            tell(cut);
            keepRecords(false, outcomeOf(session.outcome()));
            break;
        }
        case Happening::Failed:
            // A port where no logger answered: the window's port search says the same.
            if (session.outcome() == engine::Outcome::NoAnswer &&
                !(engine_.link().LinkFlags & Identified))
                tell(event("failed", windowText("WARN2", e.text.c_str())));
            else
                tell(event("failed", e.text));
            outcome_ = outcomeOf(session.outcome());
            break;
        case Happening::Closed:
            if (outcome_ == Outcome::Running) outcome_ = outcomeOf(session.outcome());
            break;
        case Happening::Opened:
        case Happening::Identified:
            break;
    }
}

bool Session::alreadyCollected(int64_t &download) const {
    download = 0;
    const archive::Location where = archive::configuredLocation(settings_.programDir);
    if (!where.enabled || !where.error.empty()) return false;
    // A read of the PC's file (it is in WAL mode: the keeper's writing never blocks it).
    archive::Archive db;
    return db.open(where.path, false) && db.holds(engine_.records(), download) && download > 0 &&
           !db.fileUnwritten(download);
}

void Session::keepRecords(bool complete, Outcome outcome) {
    const RecordSet &records = engine_.records();
    const RecordStoreT &rs = records.RecordStore;
    const long announced = engine_.link().info().LoggedPoints;
    outcome_ = outcome;
    if (rs.RecordCount <= 0) return;
    // Collected already: the archive holds the same records and their file was written. A file
    // that could not be written (a full disk) is written now.
    std::string path = filePath(settings_.outputDir, records, !complete);
    int64_t already = 0;
    if (alreadyCollected(already)) {
        Event e = event("already collected", "the same records are already archived as download " +
                                                 std::to_string(already) + ": not saved again");
        e.values = rs.ValueCount;
        e.download = already;
        tell(e);
        if (complete) outcome_ = Outcome::AlreadyCollected;
        return;
    }
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // A data file is never overwritten: another logger of the same identifier and first record
    // (or a second cut-short download) gets a name of its own.
    path = reserveName(path);
    const bool written = saveDataFile(records, path.c_str()) == DataFileOk;
    if (!written) {
        const int error = errno;
        // The name reserved for it is not left behind empty.
        if (std::error_code e; fs::is_regular_file(path, e) && fs::file_size(path, e) == 0)
            fs::remove(path, e);
        tell(event("failed", "cannot write " + path +
                                 (error ? std::string(": ") + std::strerror(error) : "")));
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
        request.origin = engine_.line().name();
        request.programDir = settings_.programDir;
        request.dataFile = path;
        request.fileWritten = written;
        const Event base = event("archived");
        const long values = rs.ValueCount;
        QCoreApplication *app = QCoreApplication::instance();
        settings_.keeper->keep(
            records, request, [base, values, later, app](const archive::KeepOutcome &done) {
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
        const ReportOutcome r =
            writeRecordSetReport(records, pdf, currentReportOptions(records, settings_.programDir));
        Event e =
            event(r.ok ? "report" : "failed", r.ok ? std::to_string(r.pages) + " pages to " + pdf
                                                   : "cannot write " + pdf + ": " + r.error);
        if (r.ok) e.path = pdf;
        if (later)
            later->after.push_back(e);
        else
            tell(e);
    }
}

}  // namespace batch::collect
