// The readings rounded for the step to schema version 4 (archive/ValueMigration.h).
#include "archive/ValueMigration.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "archive/Sql.h"
#include "files/DataFile.h"

namespace archive::sql {

// Works in two passes: it first collects each download's columns with their decimals, then updates
// the readings column by column. It opens no transaction of its own, so the caller needs one if a
// failure halfway is to leave nothing changed.
bool roundReadings(Connection &db, std::string &error) {
    struct Column {
        int64_t download, series;
        int decimals;
        double scale;
    };
    // Filled in the inner block, whose end destroys the SELECT before the updates begin.
    std::vector<Column> columns;
    {
        auto st = db.prepare(
            "SELECT c.download_id, c.position, c.series_id, l.device_type, d.selection"
            " FROM download_columns c JOIN downloads d ON d.id = c.download_id"
            " JOIN loggers l ON l.id = d.logger_id ORDER BY c.download_id, c.position");
        if (!st->run()) {
            error = "reading the downloads' columns: " + db.error();
            return false;
        }
        // The columns a data file of a model and selection writes, with their decimals.
        RecordSet set;
        // The layout depends here only on device type and selection, so it is worked out once for
        // each pair.
        std::map<std::pair<int, int>, std::vector<DataFileColumn>> layouts;
        while (st->next()) {
            const auto position = static_cast<std::size_t>(st->integer(1));
            const std::pair<int, int> model{static_cast<int>(st->integer(3)),
                                            static_cast<int>(st->integer(4))};
            auto found = layouts.find(model);
            if (found == layouts.end()) {
                set.logger.DeviceType = model.first;
                set.logger.DataSelection = model.second;
                found = layouts.emplace(model, dataFileColumns(set)).first;
            }
            // Columns beyond the layout, or with negative decimals, keep their readings unrounded.
            if (position >= found->second.size() || found->second[position].decimals < 0) continue;
            const DataFileColumn &column = found->second[position];
            const Column c{st->integer(0), st->integer(2), column.decimals, column.scale};
            // The rows come ordered by download and position, so neighbouring columns of one
            // series collapse into the first, whose decimals and scale apply.
            if (!columns.empty() && columns.back().download == c.download &&
                columns.back().series == c.series)
                continue;
            columns.push_back(c);
        }
    }
    // Both engines round a double to decimals through its decimal text.
    // A column written as value × scale is rounded so and scaled back.
    const std::string rounded =
        db.engine() == Engine::Postgres
            ? "round((value * $4)::numeric, $1::integer)::double precision / $4"
            : "round(value * $4, $1) / $4";
    // With scale 100 and 1 decimal, 0.1234 becomes 12.34, is rounded to 12.3 and stored as 0.123.
    // $4 appears twice but is bound once.
    auto put = db.prepare("UPDATE readings SET value = " + rounded +
                          " WHERE download_id = $2 AND series_id = $3");
    for (const Column &c : columns) {
        put->bind(1, int64_t{c.decimals}).bind(2, c.download).bind(3, c.series).bind(4, c.scale);
        if (!put->run()) {
            error = "rounding the readings: " + db.error();
            return false;
        }
    }
    return true;
}

}  // namespace archive::sql
