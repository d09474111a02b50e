// vrx archive: data files added to the archive, each with the identity it names (model,
// identifier, unit system); a central server's schema made (--init) and this PC's queue sent
// to it (--sync). Also the one place the headless commands archive through: a download's
// records go in after the file is saved, and a failing archive is only told.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "archive/Archive.h"
#include "archive/Keeper.h"
#include "batch/BatchCommon.h"
#include "platform/Ui.h"

namespace batch {

namespace {

std::string takeInputs(const std::string &value, BatchOptions &o) {
    if (value.empty()) return "--input needs a data file";
    o.archive.inputs.push_back(value);
    return {};
}

std::string takeDatabase(const std::string &value, BatchOptions &o) {
    if (value.empty()) return "--database needs sqlite:PATH, a file or a PostgreSQL connection";
    o.archive.database = value;
    return {};
}

constexpr OptionRow kOptions[] = {
    {"-i,--input", true, takeInputs},
    kDateFormatOption,
    {"--database", true, takeDatabase},
    {"--init", false,
     [](const std::string &, BatchOptions &o) -> std::string {
         o.archive.init = true;
         return {};
     }},
    {"--sync", false,
     [](const std::string &, BatchOptions &o) -> std::string {
         o.archive.sync = true;
         return {};
     }},
    kSettingsOption,
    kQuietOption,
};

std::string checkArchive(const BatchOptions &o) {
    if (o.archive.inputs.empty() && !o.archive.init && !o.archive.sync)
        return "missing --input FILE, --init or --sync";
    return {};
}

archive::Provenance provenance(bool complete, const std::string &origin = {}) {
    archive::Provenance p;
    p.origin = origin;
    p.programVersion = VRX_VERSION_TEXT;
    p.complete = complete;
    return p;
}

// The data file's path as the archive keeps it: absolute, so that it names the file from any
// working directory (symbolic links are kept as given).
std::string absolutePath(const std::string &path) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? path : full.lexically_normal().string();
}

std::string plural(int64_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Set by SIGINT and SIGTERM while a sync waits for the server.
volatile std::sig_atomic_t gSyncSignal = 0;
extern "C" void onSyncSignal(int signal) { gSyncSignal = signal; }

// The queue of this PC's file sent to the server by a keeper: on a thread of its own, with the
// keeper's statement limit and keepalives, so that a server that stops answering is given up
// and SIGINT or SIGTERM end the wait at once. False when not everything could be sent (what is
// not sent waits, and standard error says so).
bool sync(archive::Archive &local, const archive::Location &where, bool quiet) {
    const std::string name = run().name;
    const int64_t waiting = local.queued();
    // Heard on the keeper's thread, possibly after this returns: it holds copies only.
    const auto progress = [name, waiting, quiet](const archive::PushResult &p) {
        if (!quiet)
            std::fprintf(stderr, "%s: sync: %lld of %lld downloads, %lld readings\n", name.c_str(),
                         static_cast<long long>(p.downloads), static_cast<long long>(waiting),
                         static_cast<long long>(p.readings));
    };
    struct Slot {
        std::mutex m;
        bool arrived = false;
        archive::KeepOutcome outcome;
    };
    auto slot = std::make_shared<Slot>();
    archive::Keeper keeper;
    keeper.setRetryAfter(0);  // asked to send now: a server found out of reach is tried again
    gSyncSignal = 0;
    auto oldInt = std::signal(SIGINT, onSyncSignal);
    auto oldTerm = std::signal(SIGTERM, onSyncSignal);
    keeper.sync(
        where,
        [slot](const archive::KeepOutcome &outcome) {
            const std::lock_guard<std::mutex> lock(slot->m);
            slot->arrived = true;
            slot->outcome = outcome;
        },
        progress);
    while (!gSyncSignal && !keeper.drain(50)) {
    }
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
    // A sender still held by the server is left to the end of the process.
    keeper.finish(0);
    archive::KeepOutcome outcome;
    bool arrived = false;
    {
        const std::lock_guard<std::mutex> lock(slot->m);
        arrived = slot->arrived;
        outcome = slot->outcome;
    }
    if (!arrived || !outcome.synced) {
        const std::string why = arrived ? outcome.why
                                        : std::string("stopped (") +
                                              (gSyncSignal == SIGINT ? "SIGINT" : "SIGTERM") +
                                              ") before the server answered";
        const int64_t left = arrived ? outcome.waiting : local.queued();
        std::fprintf(stderr, "%s: %s; %s in %s\n", name.c_str(), why.c_str(),
                     plural(left, "download waits", "downloads wait").c_str(), where.path.c_str());
        return false;
    }
    const archive::PushResult &pushed = outcome.pushed;
    if (pushed.renames > 0)
        std::printf("sent %s to %s\n", plural(pushed.renames, "rename", "renames").c_str(),
                    outcome.server.c_str());
    if (pushed.downloads == 0 && pushed.elsewhere > 0)
        std::printf("nothing to send: another sync sent %s of %s to %s meanwhile\n",
                    plural(pushed.elsewhere, "download", "downloads").c_str(), where.path.c_str(),
                    outcome.server.c_str());
    else if (pushed.downloads == 0)
        std::printf("nothing waits: every download of %s is on %s\n", where.path.c_str(),
                    outcome.server.c_str());
    else
        std::printf("sent %s (%lld already there), %s (%lld new) to %s\n",
                    plural(pushed.downloads, "download", "downloads").c_str(),
                    static_cast<long long>(pushed.already),
                    plural(pushed.readings, "reading", "readings").c_str(),
                    static_cast<long long>(pushed.newReadings), outcome.server.c_str());
    return true;
}

int runArchive(const BatchOptions &o, char *) {
    const char *name = run().name.c_str();
    const archive::Location where = o.archive.database.empty()
                                        ? archive::configuredLocation(ProjectDir())
                                        : archive::locationOf(o.archive.database, ProjectDir());
    if (!where.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", name, where.error.c_str());
        return BatchOutputError;
    }
    if (o.archive.sync && where.central.empty()) {
        std::fprintf(stderr,
                     "%s: --sync sends the queue to a PostgreSQL archive; [Archive] Database of"
                     " local.ini or --database names none\n",
                     name);
        return BatchUsage;
    }
    if (o.archive.init) {
        archive::Archive db;
        if (!db.init(where)) {
            std::fprintf(stderr, "%s: %s\n", name, db.error().c_str());
            return BatchOutputError;
        }
        std::printf("%s: the archive has schema version %d\n", db.name().c_str(),
                    db.schemaVersion());
    }
    archive::Archive db;
    if (!db.open(where.path)) {
        std::fprintf(stderr, "%s: %s\n", name, db.error().c_str());
        return BatchOutputError;
    }
    const FilePopups popups;
    int status = BatchOk;
    int added = 0;
    for (const std::string &input : o.archive.inputs) {
        const int read = readInputDataFile(input, o.dateOrder);
        if (read != BatchOk) {
            if (status == BatchOk) status = read;
            continue;
        }
        archive::AddResult result;
        if (!db.add(inputRecords(), provenance(true, absolutePath(input)), result)) {
            std::fprintf(stderr, "%s: %s: %s\n", name, input.c_str(), db.error().c_str());
            status = BatchOutputError;
            continue;
        }
        added += result.added ? 1 : 0;
        std::printf("%s: %s\n", input.c_str(), result.text().c_str());
    }
    // With a server, what was added goes on to it; --sync sends whatever waits.
    if (!where.central.empty() && (o.archive.sync || added > 0) && !sync(db, where, o.quiet) &&
        status == BatchOk)
        status = BatchOutputError;
    std::fflush(stdout);
    return status;
}

}  // namespace

namespace {

// The command's keeper: its records go to the PC's file and on to the server on threads of
// its own, so that a server that does not answer holds the command a few seconds at most and a
// signal ends it at once.
std::unique_ptr<archive::Keeper> gKeeper;
constexpr int kKeepWaitMs = 3000;

// Hands a job to the command's keeper and tells what the archive did in its place among the
// command's lines: the server is waited for a few seconds at most, and a signal ends the wait.
void keepAndTell(const std::function<void(archive::Keeper &, archive::Keeper::Done)> &queue) {
    if (!gKeeper) gKeeper = std::make_unique<archive::Keeper>();
    struct Slot {
        std::mutex m;
        bool arrived = false;
        archive::Kept kept;
    };
    auto slot = std::make_shared<Slot>();
    queue(*gKeeper, [slot](const archive::KeepOutcome &outcome) {
        const std::lock_guard<std::mutex> lock(slot->m);
        slot->arrived = true;
        slot->kept = outcome.kept;
    });
    gKeeper->settle(0);
    for (int waited = 0; waited < kKeepWaitMs && !interrupted(); waited += 50)
        if (gKeeper->drain(50)) break;
    const std::lock_guard<std::mutex> lock(slot->m);
    if (!slot->arrived) return;  // told by finishArchiving()
    if (slot->kept.line.empty() || (slot->kept.ok && run().opt.quiet)) return;
    printLine(slot->kept.line);
}

}  // namespace

void archiveRecords(const RecordSet &set, bool complete, const std::string &origin) {
    if (set.RecordStore.RecordCount <= 0) return;
    archive::KeepRequest request;
    request.complete = complete;
    request.origin = origin;
    request.programDir = ProjectDir();
    keepAndTell([&](archive::Keeper &keeper, archive::Keeper::Done done) {
        keeper.keep(set, request, std::move(done));
    });
}

void archiveRename(const archive::Rename &rename) {
    keepAndTell([&](archive::Keeper &keeper, archive::Keeper::Done done) {
        keeper.rename(rename, ProjectDir(), std::move(done));
    });
}

void finishArchiving() {
    if (!gKeeper) return;
    const std::string left = gKeeper->finish(0);
    gKeeper.reset();
    if (!left.empty()) printLine("archive: the server did not answer in time; " + left);
}

// Data files in, the archive's additions on standard output; no port.
constinit const CommandEntry kArchiveCommand{"archive", BatchCommand::Archive, kOptions,
                                             false,     checkArchive,          runArchive};

}  // namespace batch
