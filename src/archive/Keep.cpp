// Keeping a record set: the archive local.ini names, opened for the one addition and closed.
// The front ends keep through the Keeper (archive/Keeper.h), which does the same two steps on
// threads of its own; keep() is the same on the caller's thread.
#include "archive/Keeper.h"

namespace archive {

namespace detail {

bool addLocally(const RecordSet &set, const KeepRequest &request, const Location &where,
                Kept &kept) {
    const bool complete = request.complete;
    const std::string &origin = request.origin;
    kept = {};
    if (!where.enabled) {
        kept.ok = true;
        return false;
    }
    if (!where.error.empty()) {
        kept.line = "archive: " + where.error + "; the records are not archived";
        return false;
    }
    Provenance p;
    p.programVersion = VRX_VERSION_TEXT;
    p.complete = complete;
    p.origin = set.origin.empty() ? origin : std::string();
    Archive db;
    AddResult result;
    if (!db.open(where.path) || !db.add(set, p, result)) {
        kept.line = "archive: " + db.error() + "; the records are not archived";
        return false;
    }
    // A data file the front end could not write is noted with the download, so that the records
    // count as collected only once their file is there.
    if (!request.dataFile.empty() && result.download > 0 &&
        !db.noteDataFile(result.download, request.dataFile, request.fileWritten)) {
        kept.line = "archive: " + db.error() + "; the records are not archived";
        return false;
    }
    kept.ok = true;
    kept.added = result.added;
    kept.download = result.download;
    kept.line = std::string("archive") + (complete ? "" : " (interrupted)") + ": " + result.text();
    kept.central = !where.central.empty();
    return kept.central;
}

bool renameLocally(const Rename &rename, const Location &where, Kept &kept) {
    kept = {};
    if (!where.enabled) {
        kept.ok = true;
        return false;
    }
    if (!where.error.empty()) {
        kept.line = "archive: " + where.error + "; the rename is not archived";
        return false;
    }
    Archive db;
    RenameResult result;
    if (!db.open(where.path) || !db.rename(rename, result)) {
        kept.line = "archive: " + db.error() + "; the rename is not archived";
        return false;
    }
    kept.ok = true;
    kept.added = result.recorded;
    kept.line = "archive: " + result.text();
    kept.central = !where.central.empty();
    return kept.central;
}

std::string waitsText(int64_t waiting, const std::string &path) {
    return std::to_string(waiting) + (waiting == 1 ? " download waits" : " downloads wait") +
           " in " + path + " for vrx archive --sync";
}

}  // namespace detail

Kept keep(const RecordSet &set, bool complete, const std::string &origin,
          const std::string &programDir) {
    Kept kept;
    const Location where = configuredLocation(programDir);
    KeepRequest request;
    request.complete = complete;
    request.origin = origin;
    if (!detail::addLocally(set, request, where, kept)) return kept;

    // A central server gets what this PC's file holds and it does not: this download and any
    // that waited. What cannot reach it waits in the file for vrx archive --sync.
    Archive db;
    Archive central;
    PushResult pushed;
    const bool opened = db.open(where.path);
    const bool reached = opened && central.open(where);
    if (!reached || !db.push(central, pushed)) {
        const std::string why = !opened || reached ? db.error() : central.error();
        kept.line += "; " + why + "; " + detail::waitsText(db.queued(), where.path);
        return kept;
    }
    kept.line += "; sent to " + central.name();
    return kept;
}

}  // namespace archive
