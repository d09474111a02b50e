// The keeper's two threads: the writer adds each record set to the PC's file as it comes, the
// sender sends what waits there to the server, with every job that queued up meanwhile answered
// by one send.
#include "archive/Keeper.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "archive/Sql.h"
#include "files/Fingerprint.h"
#include "locale/Utf8.h"

namespace archive {

namespace {

using Clock = std::chrono::steady_clock;

// A statement on the server is given up after this long: a table locked by another client, a
// server that stalls, fail the send instead of holding it.
constexpr int kStatementMs = 10000;
// finish() waits this long at most for additions to the PC's file under way.
constexpr int kWriterGraceMs = 3000;

// A copy of the records and identity archiving reads: the caller's set may change at once.
void copyRecords(const RecordSet &from, RecordSet &to) {
    const RecordStoreT &a = from.RecordStore;
    RecordStoreT &b = to.RecordStore;
    const int count = a.RecordCount < 0 ? 0 : a.RecordCount;
    if (a.TimeCodes && b.TimeCodes)
        std::memcpy(b.TimeCodes, a.TimeCodes,
                    sizeof(uint32_t) * static_cast<std::size_t>(count < RecordStoreT::capacity(0)
                                                                    ? count
                                                                    : RecordStoreT::capacity(0)));
    for (int k = 1; k <= 6; ++k) {
        const double *source = a.series(k);
        double *target = b.series(k);
        const int n = count < RecordStoreT::capacity(k) ? count : RecordStoreT::capacity(k);
        if (source && target)
            std::memcpy(target, source, sizeof(double) * static_cast<std::size_t>(n));
    }
    b.RecordCount = a.RecordCount;
    b.ValueCount = a.ValueCount;
    to.identify(from.logger, from.source, from.origin);
    to.RangeFirst = from.RangeFirst;
    to.RangeEnd = from.RangeEnd;
    to.RangeChosen = from.RangeChosen;
    to.RefusedRecords = from.RefusedRecords;
}

}  // namespace

namespace detail {

struct Job {
    enum class Kind { Keep, Sync, Connect, Rename } kind = Kind::Keep;
    std::unique_ptr<RecordSet> set;
    Rename rename;
    KeepRequest request;
    Location where;
    Keeper::Done done;
    std::function<void(const PushResult &)> progress;
    KeepOutcome outcome;
};

}  // namespace detail

using detail::Job;

struct Keeper::State {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::unique_ptr<Job>> toWrite, toSend;
    int pending = 0;       // keep and sync jobs not completed
    bool writing = false;  // the writer has a job in hand
    bool ending = false;
    bool writerDone = false, senderDone = false;
    std::string lastPath;  // the PC's file of the last job that went to the server
    int retryAfterMs = 30000;
    int statementMs = kStatementMs;

    // Completions are called under this lock, and never once finish() has taken it.
    std::mutex doneMutex;
    bool silent = false;

    std::thread writer, sender;

    // The sender's own: the server's connection, and when it was last out of reach.
    std::unique_ptr<Archive> central;
    std::string centralInfo;
    std::string failedInfo, failedWhy;
    Clock::time_point failedAt;

    void complete(std::unique_ptr<Job> job) {
        {
            const std::lock_guard<std::mutex> lock(doneMutex);
            if (!silent && job->done) job->done(job->outcome);
        }
        {
            const std::lock_guard<std::mutex> lock(m);
            --pending;
        }
        cv.notify_all();
    }

    void writeLoop() {
        for (;;) {
            std::unique_ptr<Job> job;
            {
                std::unique_lock<std::mutex> lock(m);
                cv.wait(lock, [&] { return !toWrite.empty() || ending; });
                if (toWrite.empty()) break;
                job = std::move(toWrite.front());
                toWrite.pop_front();
                writing = true;
            }
            Kept &kept = job->outcome.kept;
            job->where = configuredLocation(job->request.programDir);
            const bool onward = job->kind == Job::Kind::Rename
                                    ? detail::renameLocally(job->rename, job->where, kept)
                                    : detail::addLocally(*job->set, job->request, job->where, kept);
            job->set.reset();
            if (!onward) {
                complete(std::move(job));
                {
                    const std::lock_guard<std::mutex> lock(m);
                    writing = false;
                }
                cv.notify_all();
                continue;
            }
            {
                const std::lock_guard<std::mutex> lock(m);
                lastPath = job->where.path;
                toSend.push_back(std::move(job));
                writing = false;
            }
            cv.notify_all();
        }
        {
            const std::lock_guard<std::mutex> lock(m);
            writerDone = true;
        }
        cv.notify_all();
    }

    // The server's connection for `where`, opened when there is none (or it is another's);
    // null with `why` set when it cannot be had. A server found out of reach is not tried
    // again for a while: what comes meanwhile waits in the file at once.
    Archive *server(const Location &where, std::string &why) {
        if (central && (centralInfo != where.central || central->lost())) central.reset();
        if (central) return central.get();
        int retryMs = 0;
        {
            const std::lock_guard<std::mutex> lock(m);
            retryMs = retryAfterMs;
        }
        if (failedInfo == where.central &&
            Clock::now() - failedAt < std::chrono::milliseconds(retryMs)) {
            why = failedWhy;
            return nullptr;
        }
        auto opened = std::make_unique<Archive>();
        int limit = kStatementMs;
        {
            const std::lock_guard<std::mutex> lock(m);
            limit = statementMs;
        }
        if (!opened->open(where) || !opened->limitStatements(limit)) {
            why = opened->error();
            failedInfo = where.central;
            failedWhy = why;
            failedAt = Clock::now();
            return nullptr;
        }
        failedInfo.clear();
        central = std::move(opened);
        centralInfo = where.central;
        return central.get();
    }

    // What waits in the PC's file of `where` sent to its server; false with `why` set when not
    // all of it reached the server, `waiting` what is left.
    bool send(const Location &where, PushResult &pushed, std::string &why, int64_t &waiting,
              const std::function<void(const PushResult &)> &progress) {
        pushed = {};
        Archive local;
        if (!local.open(where.path)) {
            why = local.error();
            waiting = 0;
            return false;
        }
        // A connection the server closed since the last send is opened again once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            Archive *target = server(where, why);
            if (!target) break;
            if (local.push(*target, pushed, progress)) return true;
            why = local.error();
            if (!target->lost()) break;
            central.reset();
        }
        if (central && central->lost()) central.reset();
        waiting = local.queued();
        return false;
    }

    void sendLoop() {
        for (;;) {
            std::vector<std::unique_ptr<Job>> batch;
            {
                std::unique_lock<std::mutex> lock(m);
                cv.wait(lock, [&] { return !toSend.empty() || ending; });
                if (ending) break;
                // The jobs of one archive that queued up are answered by one send.
                const Location where = toSend.front()->where;
                for (auto it = toSend.begin(); it != toSend.end();) {
                    if ((*it)->where.central == where.central && (*it)->where.path == where.path) {
                        batch.push_back(std::move(*it));
                        it = toSend.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
            const Location where = batch.front()->where;
            if (batch.size() == 1 && batch.front()->kind == Job::Kind::Connect) {
                std::string why;
                server(where, why);
                continue;
            }
            std::function<void(const PushResult &)> progress;
            for (const auto &job : batch)
                if (job->progress) progress = job->progress;
            PushResult pushed;
            std::string why;
            int64_t waiting = 0;
            const bool sent = send(where, pushed, why, waiting, progress);
            for (auto &job : batch) {
                if (job->kind == Job::Kind::Connect) continue;
                KeepOutcome &out = job->outcome;
                out.pushed = pushed;
                out.synced = sent;
                out.why = sent ? std::string() : why;
                out.waiting = sent ? 0 : waiting;
                if (central) out.server = central->name();
                if (job->kind == Job::Kind::Sync) {
                    out.kept.ok = sent;
                    out.kept.central = true;
                    if (!sent)
                        out.kept.line = why + "; " + detail::waitsText(waiting, where.path);
                    else if (central)
                        out.kept.line = central->name();
                } else if (sent) {
                    out.kept.line += "; sent to " + central->name();
                } else if (job->kind == Job::Kind::Rename) {
                    out.kept.line += "; " + why + "; the rename waits in " + where.path +
                                     " for vrx archive --sync";
                } else {
                    out.kept.line += "; " + why + "; " + detail::waitsText(waiting, where.path);
                }
                complete(std::move(job));
            }
        }
        const std::lock_guard<std::mutex> lock(m);
        senderDone = true;
        cv.notify_all();
    }
};

Keeper::Keeper() : state_(std::make_shared<State>()) {
    std::shared_ptr<State> s = state_;
    s->writer = std::thread([s] { s->writeLoop(); });
    s->sender = std::thread([s] { s->sendLoop(); });
}

Keeper::~Keeper() { finish(0); }

void Keeper::keep(const RecordSet &set, const KeepRequest &request, Done done) {
    if (set.RecordStore.RecordCount <= 0) return;
    auto job = std::make_unique<Job>();
    job->set = std::make_unique<RecordSet>();
    job->request = request;
    job->done = std::move(done);
    job->outcome.dataFile = request.dataFile;
    job->outcome.fileWritten = request.fileWritten;
    if (!job->set->placed()) {
        // No memory for a copy: told at once, as an archive that cannot be written is.
        job->outcome.kept.line = "archive: not enough memory; the records are not archived";
        if (job->done) job->done(job->outcome);
        return;
    }
    copyRecords(set, *job->set);
    {
        const std::lock_guard<std::mutex> lock(state_->m);
        if (state_->ending) return;
        ++state_->pending;
        state_->toWrite.push_back(std::move(job));
    }
    state_->cv.notify_all();
}

void Keeper::rename(const Rename &rename, const std::string &programDir, Done done) {
    auto job = std::make_unique<Job>();
    job->kind = Job::Kind::Rename;
    job->rename = rename;
    job->request.programDir = programDir;
    job->done = std::move(done);
    {
        const std::lock_guard<std::mutex> lock(state_->m);
        if (state_->ending) return;
        ++state_->pending;
        state_->toWrite.push_back(std::move(job));
    }
    state_->cv.notify_all();
}

void Keeper::sync(const Location &where, Done done,
                  std::function<void(const PushResult &)> progress) {
    auto job = std::make_unique<Job>();
    job->kind = Job::Kind::Sync;
    job->where = where;
    job->done = std::move(done);
    job->progress = std::move(progress);
    {
        const std::lock_guard<std::mutex> lock(state_->m);
        if (state_->ending) return;
        ++state_->pending;
        state_->lastPath = where.path;
        state_->toSend.push_back(std::move(job));
    }
    state_->cv.notify_all();
}

void Keeper::connectAhead(const std::string &programDir) {
    const Location where = configuredLocation(programDir);
    if (!where.enabled || !where.error.empty() || where.central.empty()) return;
    auto job = std::make_unique<Job>();
    job->kind = Job::Kind::Connect;
    job->where = where;
    {
        const std::lock_guard<std::mutex> lock(state_->m);
        if (state_->ending) return;
        state_->toSend.push_back(std::move(job));
    }
    state_->cv.notify_all();
}

bool Keeper::drain(int ms) {
    std::unique_lock<std::mutex> lock(state_->m);
    return state_->cv.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms),
                               [&] { return state_->pending == 0; });
}

bool Keeper::settle(int ms) {
    std::unique_lock<std::mutex> lock(state_->m);
    state_->cv.wait(lock, [&] { return state_->toWrite.empty() && !state_->writing; });
    return state_->cv.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms),
                               [&] { return state_->pending == 0; });
}

int Keeper::pending() const {
    const std::lock_guard<std::mutex> lock(state_->m);
    return state_->pending;
}

void Keeper::setRetryAfter(int ms) {
    const std::lock_guard<std::mutex> lock(state_->m);
    state_->retryAfterMs = ms;
}

void Keeper::setStatementLimit(int ms) {
    const std::lock_guard<std::mutex> lock(state_->m);
    state_->statementMs = ms;
}

std::string Keeper::finish(int ms) {
    State &s = *state_;
    drain(ms);
    bool left = false;
    std::string path;
    {
        std::unique_lock<std::mutex> lock(s.m);
        if (s.ending) return {};
        s.ending = true;
        s.cv.notify_all();
        left = s.pending > 0;
        // The additions to the PC's file are waited for: what was handed over is there.
        s.cv.wait_for(lock, std::chrono::milliseconds(kWriterGraceMs),
                      [&] { return s.writerDone; });
        path = s.lastPath;
    }
    if (s.writer.joinable()) {
        if (s.writerDone)
            s.writer.join();
        else
            s.writer.detach();
    }
    {
        // The additions made up to here were told; what waits for the server is not.
        const std::lock_guard<std::mutex> lock(s.doneMutex);
        s.silent = true;
    }
    {
        // The sender ends at once unless it waits on the server: then it is left to the process.
        std::unique_lock<std::mutex> lock(s.m);
        s.cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return s.senderDone; });
    }
    if (s.sender.joinable()) {
        if (s.senderDone)
            s.sender.join();
        else
            s.sender.detach();
    }
    if (!left || path.empty()) return {};
    return waitingLine(path);
}

std::string waitingLine(const std::string &path) {
    Archive local;
    if (!local.open(path, false)) return {};
    const int64_t waiting = local.queued();
    return waiting > 0 ? detail::waitsText(waiting, path) : std::string();
}

bool Archive::holds(const RecordSet &set, int64_t &download) {
    download = 0;
    error_.clear();
    if (!db_) return fail("the archive is not open");
    const LoggerInfo &info = set.logger;
    auto st = db_->prepare(
        "SELECT d.id FROM downloads d JOIN loggers l ON l.id = d.logger_id"
        " WHERE l.device_type = $1 AND d.sha256 = $3 AND (l.identifier = $2"
        // or an entry of its own for another logger of the same identifier ("TWIN [2]")
        "  OR substr(l.identifier, 1, length($2) + 2) = $2 || ' [')"
        " ORDER BY d.id LIMIT 1");
    st->bind(1, int64_t{info.DeviceType})
        .bind(2,
              validUtf8(std::string(info.LoggerIdentifier,
                                    strnlen(info.LoggerIdentifier, sizeof info.LoggerIdentifier))))
        .bind(3, recordsFingerprint(set));
    if (!st->run()) return fail("looking for the same records");
    if (st->next()) download = st->integer(0);
    return !st->failed() || fail("looking for the same records");
}

// The PC's own note of data files not written (a full disk, a read-only folder), outside the
// schema the server shares: made the first time one is noted.
constexpr const char *kUnwritten =
    "CREATE TABLE IF NOT EXISTS unwritten_files (download_id INTEGER PRIMARY KEY REFERENCES"
    " downloads (id), path TEXT NOT NULL)";

bool Archive::noteDataFile(int64_t download, const std::string &path, bool written) {
    error_.clear();
    if (!db_) return fail("the archive is not open");
    if (written) {
        if (!fileUnwritten(download)) return error_.empty();
        auto st = db_->prepare("DELETE FROM unwritten_files WHERE download_id = $1");
        st->bind(1, download);
        return st->run() || fail("noting the data file");
    }
    if (!db_->exec(kUnwritten)) return fail("noting the data file");
    auto st = db_->prepare(
        "INSERT INTO unwritten_files (download_id, path) VALUES ($1, $2)"
        " ON CONFLICT (download_id) DO UPDATE SET path = excluded.path");
    st->bind(1, download).bind(2, path);
    return st->run() || fail("noting the data file");
}

bool Archive::fileUnwritten(int64_t download) {
    if (!db_ || db_->engine() != sql::Engine::Sqlite) return false;
    int64_t tables = 0;
    if (!db_->prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                      " AND name = 'unwritten_files'")
             ->single(tables) ||
        tables == 0)
        return false;
    auto st = db_->prepare("SELECT count(*) FROM unwritten_files WHERE download_id = $1");
    st->bind(1, download);
    int64_t rows = 0;
    return st->single(rows) && rows > 0;
}

bool Archive::limitStatements(int ms) {
    if (!db_) return fail("the archive is not open");
    return db_->limitStatements(ms) || fail("limiting the statements' time");
}

bool Archive::lost() const { return db_ && db_->lost(); }

}  // namespace archive
