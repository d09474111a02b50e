// Keeping a record set: the archive local.ini names, opened for the one addition and closed.
#include "archive/Archive.h"

namespace archive {

Kept keep(const RecordSet &set, bool complete, const std::string &origin,
          const std::string &programDir) {
    Kept kept;
    const Location where = configuredLocation(programDir);
    if (!where.enabled) {
        kept.ok = true;
        return kept;
    }
    if (!where.error.empty()) {
        kept.line = "archive: " + where.error + "; the records are not archived";
        return kept;
    }
    Provenance p;
    p.programVersion = VRX_VERSION_TEXT;
    p.complete = complete;
    p.origin = set.origin.empty() ? origin : std::string();
    Archive db;
    AddResult result;
    if (!db.open(where.path) || !db.add(set, p, result)) {
        kept.line = "archive: " + db.error() + "; the records are not archived";
        return kept;
    }
    kept.ok = true;
    kept.added = result.added;
    kept.download = result.download;
    kept.line = std::string("archive") + (complete ? "" : " (interrupted)") + ": " + result.text();
    kept.central = !where.central.empty();
    if (!kept.central) return kept;

    // A central server gets what this PC's file holds and it does not: this download and any
    // that waited. What cannot reach it waits in the file for vrx archive --sync.
    Archive central;
    PushResult pushed;
    const bool reached = central.open(where);
    if (!reached || !db.push(central, pushed)) {
        const std::string why = reached ? db.error() : central.error();
        const int64_t waiting = db.queued();
        kept.line += "; " + why + "; " + std::to_string(waiting) +
                     (waiting == 1 ? " download waits" : " downloads wait") + " in " + where.path +
                     " for vrx archive --sync";
        return kept;
    }
    kept.line += "; sent to " + central.name();
    return kept;
}

}  // namespace archive
