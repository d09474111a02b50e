// The queue of a PC's file: renames and downloads that have not reached the central server yet,
// sent oldest first, each as it was archived here (its host, time, origin and state). Renames go
// first: a download waiting from before a rename goes to the logger under its new name, which is
// where this file keeps it.
#include <ctime>

#include "archive/Archive.h"
#include "archive/Sql.h"

namespace archive {

namespace {

constexpr const char *kQueued =
    " FROM downloads d WHERE NOT EXISTS (SELECT 1 FROM pushes p WHERE p.download_id = d.id)";
constexpr const char *kQueuedRenames =
    " FROM renames r WHERE NOT EXISTS (SELECT 1 FROM rename_pushes p WHERE p.rename_id = r.id)";

}  // namespace

int64_t Archive::queuedRenames() {
    int64_t count = 0;
    if (!db_ || !db_->prepare(std::string("SELECT count(*)") + kQueuedRenames)->single(count))
        return 0;
    return count;
}

bool Archive::pushRenames(Archive &central, PushResult &result) {
    std::vector<Rename> waiting;
    std::vector<int64_t> ids;
    {
        auto st = db_->prepare(
            "SELECT r.id, l.device_type, l.model, r.old_identifier, r.new_identifier,"
            " r.renamed_at, r.host FROM renames r JOIN loggers l ON l.id = r.logger_id"
            " WHERE NOT EXISTS (SELECT 1 FROM rename_pushes p WHERE p.rename_id = r.id)"
            " ORDER BY r.id");
        if (!st->run()) return fail("reading the queue");
        while (st->next()) {
            Rename r;
            ids.push_back(st->integer(0));
            r.deviceType = static_cast<int>(st->integer(1));
            r.model = st->text(2);
            r.from = st->text(3);
            r.to = st->text(4);
            r.at = st->integer(5);
            r.host = st->text(6);
            waiting.push_back(r);
        }
        if (st->failed()) return fail("reading the queue");
    }
    auto mark = db_->prepare(
        "INSERT INTO rename_pushes (rename_id, target, pushed_at) VALUES ($1, $2, $3)"
        " ON CONFLICT (rename_id) DO NOTHING");
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        RenameResult renamed;
        // A rename the server has already (another sync sent it) is not recorded twice.
        if (!central.rename(waiting[i], renamed)) {
            error_ = central.name() + ": the rename of " + waiting[i].from + " to " +
                     waiting[i].to + ": " + central.error();
            return false;
        }
        mark->bind(1, ids[i])
            .bind(2, central.name())
            .bind(3, static_cast<int64_t>(std::time(nullptr)));
        if (!mark->run()) return fail("marking a rename as sent");
        if (mark->changes() > 0) ++result.renames;
    }
    return true;
}

int64_t Archive::queued() {
    int64_t count = 0;
    if (!db_ || !db_->prepare(std::string("SELECT count(*)") + kQueued)->single(count)) return 0;
    return count;
}

bool Archive::push(Archive &central, PushResult &result,
                   const std::function<void(const PushResult &)> &progress) {
    result = {};
    error_.clear();
    if (!db_ || !central.db_) return fail("the archive is not open");
    // A rename the server refuses (a writer role not granted the rename yet) waits and the
    // downloads go on; a server gone away ends the push.
    std::string refusedRename;
    if (!pushRenames(central, result)) {
        if (central.lost()) return false;
        refusedRename = error_;
        error_.clear();
    }
    std::vector<DownloadRow> waiting;
    {
        auto st = db_->prepare(
            "SELECT d.id, d.host, d.program_version, d.archived_at, d.complete, d.sha256,"
            " (SELECT l.identifier FROM loggers l WHERE l.id = d.logger_id)" +
            std::string(kQueued) + " ORDER BY d.id");
        if (!st->run()) return fail("reading the queue");
        while (st->next()) {
            DownloadRow r;
            r.id = st->integer(0);
            r.host = st->text(1);
            r.programVersion = st->text(2);
            r.archivedAt = st->integer(3);
            r.complete = st->integer(4) != 0;
            r.sha256 = st->text(5);
            r.identifier = st->text(6);
            waiting.push_back(r);
        }
        // A queue not read whole is not sent: nothing is marked sent that was not read.
        if (st->failed()) return fail("reading the queue");
    }
    auto series = db_->prepare(
        "SELECT s.name, s.unit, s.label FROM download_columns c JOIN series s ON s.id = c.series_id"
        " WHERE c.download_id = $1 ORDER BY c.position");
    // Marking sent is idempotent: another sync at the same time may have marked it already.
    auto mark = db_->prepare(
        "INSERT INTO pushes (download_id, target, central_id, pushed_at) VALUES ($1, $2, $3, $4)"
        " ON CONFLICT (download_id) DO NOTHING");
    auto sent = db_->prepare("SELECT count(*) FROM pushes WHERE download_id = $1");
    // A download the server refuses waits and the others go on: one bad download never holds
    // up the queue. The first refusal is the error told.
    RecordSet set;
    std::string refused;
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        const DownloadRow &r = waiting[i];
        // Sent meanwhile by another sync: done.
        int64_t marked = 0;
        sent->bind(1, r.id);
        if (!sent->single(marked)) return fail("reading the queue");
        if (marked > 0) {
            ++result.elsewhere;
            continue;
        }
        if (!restore(r.id, set)) {
            if (refused.empty()) refused = error_;
            ++result.waiting;
            continue;
        }
        Provenance p;
        p.host = r.host;
        p.programVersion = r.programVersion;
        p.archivedAt = r.archivedAt;
        p.complete = r.complete;
        // The logger entry and the fingerprint as this file keeps them.
        p.identifier = r.identifier;
        p.fingerprint = r.sha256;
        // The series as keyed and labelled here, whatever language file the sending program has
        // now.
        series->bind(1, r.id);
        if (!series->run()) return fail("reading download " + std::to_string(r.id));
        while (series->next()) {
            p.series.emplace_back(series->text(0), series->text(1));
            p.labels.push_back(series->text(2));
        }
        if (series->failed()) return fail("reading download " + std::to_string(r.id));
        AddResult added;
        if (!central.add(set, p, added)) {
            if (refused.empty())
                refused =
                    central.name() + ": download " + std::to_string(r.id) + ": " + central.error();
            ++result.waiting;
            continue;
        }
        mark->bind(1, r.id)
            .bind(2, central.name())
            .bind(3, added.download)
            .bind(4, static_cast<int64_t>(std::time(nullptr)));
        if (!mark->run()) return fail("marking download " + std::to_string(r.id) + " as sent");
        if (mark->changes() == 0) {
            ++result.elsewhere;
            continue;
        }
        ++result.downloads;
        if (!added.added) ++result.already;
        result.readings += added.readings;
        result.newReadings += added.newReadings;
        if (progress) progress(result);
    }
    if (!refused.empty() || !refusedRename.empty()) {
        error_ = refused.empty() ? refusedRename : refused;
        return false;
    }
    return true;
}

}  // namespace archive
