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
    return kept;
}

}  // namespace archive
