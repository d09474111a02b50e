// The downloads' identifiers and the loggers' model names for the step to schema version 5
// (archive/IdentityMigration.h).
#include "archive/IdentityMigration.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "archive/Archive.h"
#include "archive/Sql.h"

namespace archive::sql {

// Takes the text before the last " [" when only digits stand between it and a closing "]". "TWIN
// [2]" has open = 4 and size 8, so it gives "TWIN"; "TWIN [x]" gives an empty string.
std::string entryBase(const std::string &name) {
    const std::size_t open = name.rfind(" [");
    // At least one digit must fit between the brackets: "TWIN []" has size 7, less than 4 + 4, and
    // is refused. With open == 0 nothing would be left as the base.
    if (open == std::string::npos || open == 0 || name.size() < open + 4 || name.back() != ']')
        return {};
    for (std::size_t i = open + 2; i + 1 < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return {};
    return name.substr(0, open);
}

bool nameDownloads(Connection &db, std::string &error) {
    // A file that has the column already (made by this step before) keeps it.
    int64_t has = 0;
    const char *column =
        db.engine() == Engine::Postgres
            ? "SELECT count(*) FROM information_schema.columns WHERE table_schema ="
              " current_schema() AND table_name = 'downloads' AND column_name = 'identifier'"
            : "SELECT count(*) FROM pragma_table_info('downloads') WHERE name = 'identifier'";
    if (!db.prepare(column)->single(has)) {
        error = "reading the downloads' columns: " + db.error();
        return false;
    }
    // The empty default marks the existing rows as not yet filled, which the UPDATE below relies
    // on.
    if (has == 0 &&
        !db.exec("ALTER TABLE downloads ADD COLUMN identifier TEXT NOT NULL DEFAULT ''")) {
        error = "adding the downloads' identifiers: " + db.error();
        return false;
    }
    struct Entry {
        int64_t id;
        int deviceType;
        std::string identifier, model;
    };
    // All loggers are read before any is judged, since "TWIN [2]" may come before "TWIN".
    std::vector<Entry> entries;
    std::set<std::pair<int, std::string>> names;
    {
        auto st = db.prepare("SELECT id, device_type, identifier, model FROM loggers");
        if (!st->run()) {
            error = "reading the loggers: " + db.error();
            return false;
        }
        while (st->next()) {
            entries.push_back(
                {st->integer(0), static_cast<int>(st->integer(1)), st->text(2), st->text(3)});
            names.emplace(entries.back().deviceType, entries.back().identifier);
        }
        if (st->failed()) {
            error = "reading the loggers: " + db.error();
            return false;
        }
    }
    // Only empty identifiers are filled, so a repeated run leaves those already set as they are.
    auto carried =
        db.prepare("UPDATE downloads SET identifier = $1 WHERE logger_id = $2 AND identifier = ''");
    auto model = db.prepare("UPDATE loggers SET model = $1 WHERE id = $2");
    for (const Entry &e : entries) {
        const std::string base = entryBase(e.identifier);
        // The number is dropped only if a logger of the same device type bears the base name. A
        // lone "PUMP [3]" without a "PUMP" keeps its whole name.
        const bool twin = !base.empty() && names.count({e.deviceType, base}) > 0;
        carried->bind(1, twin ? base : e.identifier).bind(2, e.id);
        if (!carried->run()) {
            error = "naming the downloads: " + db.error();
            return false;
        }
        // rfind from position 0 tests for the prefix alone.
        if (e.model.rfind("type ", 0) == 0) {
            const std::string named = modelName(e.deviceType, {});
            // An unchanged name needs no write.
            if (named == e.model) continue;
            model->bind(1, named).bind(2, e.id);
            if (!model->run()) {
                error = "naming the loggers' models: " + db.error();
                return false;
            }
        }
    }
    return true;
}

}  // namespace archive::sql
