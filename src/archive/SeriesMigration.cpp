// The columns' keys for the step to schema version 3 (archive/SeriesMigration.h).
#include "archive/SeriesMigration.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "archive/Sql.h"
#include "devices/SeriesKey.h"

namespace archive::sql {

namespace {

// A title as version 2 named its series: a second column of one title carried " [N]".
std::string titleOf(const std::string &name) {
    const std::size_t open = name.rfind(" [");
    // The suffix needs at least one character between the brackets: in "Flow []" open is 4 and the
    // size 7, so 7 > 6 returns the name whole. An empty name has no " [" and returns before back()
    // is called.
    if (open == std::string::npos || name.back() != ']' || open + 3 > name.size() - 1) return name;
    for (std::size_t i = open + 2; i + 1 < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return name;
    // "Flow [2]" becomes "Flow", while "Flow [m3]" stays as it is, since the loop above lets only
    // digits pass.
    return name.substr(0, open);
}

}  // namespace

// Must run before kSeriesByKey, which reads series_keys and drops it at its end. The CREATE has no
// IF NOT EXISTS, so a table left over from an earlier run makes this fail.
bool keySeriesColumns(Connection &db, std::string &error) {
    if (!db.exec(
            "CREATE TABLE series_keys ("
            " download_id BIGINT NOT NULL, position INTEGER NOT NULL, name TEXT NOT NULL,"
            " unit TEXT NOT NULL, label TEXT NOT NULL, PRIMARY KEY (download_id, position))")) {
        error = db.error();
        return false;
    }
    struct Column {
        int64_t download, position;
        std::string key, unit, label;
    };
    std::vector<Column> columns;
    // The label of a key and unit: the title of its first column, in the order archived.
    std::map<std::pair<std::string, std::string>, std::string> labels;
    {
        // The order decides the labels: the lowest download and position names a key and unit.
        auto st = db.prepare(
            "SELECT c.download_id, c.position, c.series_no, s.name, s.unit, l.device_type,"
            " d.selection FROM download_columns c JOIN series s ON s.id = c.series_id"
            " JOIN downloads d ON d.id = c.download_id JOIN loggers l ON l.id = d.logger_id"
            " ORDER BY c.download_id, c.position");
        if (!st->run()) {
            error = "reading the downloads' columns: " + db.error();
            return false;
        }
        while (st->next()) {
            const int deviceType = static_cast<int>(st->integer(5));
            const int series = static_cast<int>(st->integer(2));
            Column c{st->integer(0), st->integer(1), seriesKey(deviceType, series), st->text(4),
                     titleOf(st->text(3))};
            // Set before the label lookup, because the unit is part of its key; on null the stored
            // unit stays.
            if (const char *unit =
                    airVelocityUnit(deviceType, series, static_cast<int>(st->integer(6))))
                c.unit = unit;
            // try_emplace keeps an existing entry: "Temperature" in download 1 also labels
            // "Temperatur" in download 4 when key and unit match. Each group in series_keys thus
            // has one label, and the script's min(label) has no choice to make.
            c.label = labels.try_emplace({c.key, c.unit}, c.label).first->second;
            columns.push_back(std::move(c));
        }
        // next() also ends the loop on an error; a partial list would leave columns without a key
        // row.
        if (st->failed()) {
            error = "reading the downloads' columns: " + db.error();
            return false;
        }
    }
    auto put = db.prepare(
        "INSERT INTO series_keys (download_id, position, name, unit, label)"
        " VALUES ($1, $2, $3, $4, $5)");
    for (const Column &c : columns) {
        put->bind(1, c.download)
            .bind(2, c.position)
            .bind(3, c.key)
            .bind(4, c.unit)
            .bind(5, c.label);
        if (!put->run()) {
            error = "keying the series: " + db.error();
            return false;
        }
    }
    return true;
}

}  // namespace archive::sql
