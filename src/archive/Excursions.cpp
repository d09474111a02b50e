// Excursions: per logger, the runs of readings of a series beyond a limit. Only the readings
// beyond it are read, each with the reading just before it (through the readings' key), so
// the work grows with the excursions, not with the archive.
#include "archive/Archive.h"
#include "archive/Sql.h"
#include "measure/SeriesNames.h"

namespace archive {

bool Archive::excursions(const ExcursionQuery &q, std::vector<Excursion> &rows) {
    rows.clear();
    error_.clear();
    if (!db_) return fail("the archive is not open");
    struct Series {
        int64_t id;
        std::string key, label;
    };
    std::vector<Series> series;
    {
        // The key, the label (with or without its unit, in any case: "temp" finds "Temp(oC)"
        // and "Temp(oF)") or the title in another language file names a series.
        auto st = db_->prepare("SELECT id, name, label FROM series ORDER BY name, unit");
        if (!st->run()) return fail("reading the series");
        while (st->next())
            if (seriesNamed(q.series, st->text(1), st->text(2)))
                series.push_back({st->integer(0), st->text(1), st->text(2)});
    }
    // The comparison and the peak are chosen here from two fixed texts, never from input.
    const std::string beyond = q.high ? " > " : " < ";
    const std::string peak = q.high ? "max" : "min";
    const std::string sql =
        "WITH beyond AS ("
        "  SELECT r.logger_id, r.time, r.value,"
        "    (SELECT p.value FROM readings p WHERE p.logger_id = r.logger_id"
        "      AND p.series_id = r.series_id AND p.time < r.time"
        "      ORDER BY p.time DESC LIMIT 1) AS before"
        "  FROM readings r"
        "  WHERE r.series_id = $1 AND r.value" +
        beyond +
        "$2 AND r.time BETWEEN $3 AND $4"
        "    AND ($5 = '' OR r.logger_id IN (SELECT id FROM loggers WHERE identifier = $5))"
        "), runs AS ("
        "  SELECT logger_id, time, value, sum(CASE WHEN before IS NULL OR NOT (before" +
        beyond +
        "$2) THEN 1 ELSE 0 END) OVER (PARTITION BY logger_id ORDER BY time) AS run"
        "  FROM beyond"
        ")"
        " SELECT l.identifier, l.model, min(runs.time), max(runs.time), " +
        peak +
        "(runs.value), count(*)"
        " FROM runs JOIN loggers l ON l.id = runs.logger_id"
        " GROUP BY l.identifier, l.model, runs.logger_id, runs.run"
        " ORDER BY l.identifier, runs.logger_id, min(runs.time)";
    auto st = db_->prepare(sql);
    for (const Series &s : series) {
        st->bind(1, s.id).bind(2, q.limit).bind(3, q.from).bind(4, q.to).bind(5, q.logger);
        if (!st->run()) return fail("finding the excursions");
        while (st->next()) {
            Excursion e;
            e.identifier = st->text(0);
            e.model = st->text(1);
            e.series = s.label.empty() ? s.key : s.label;
            e.key = s.key;
            e.start = st->integer(2);
            e.end = st->integer(3);
            e.peak = st->real(4);
            e.readings = st->integer(5);
            rows.push_back(e);
        }
    }
    return true;
}

}  // namespace archive
