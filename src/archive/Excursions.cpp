// Excursions: per logger, the runs of readings of a series beyond a limit, by the same rule as
// the statistics and the report (measure/Statistics.h ExcursionFinder).
#include <algorithm>
#include <map>

#include "archive/Archive.h"
#include "archive/Sql.h"
#include "locale/Utf8.h"
#include "measure/SeriesNames.h"
#include "measure/Statistics.h"

namespace archive {

bool Archive::series(std::vector<std::pair<std::string, std::string>> &rows) {
    rows.clear();
    if (!db_) return fail("the archive is not open");
    auto st = db_->prepare("SELECT name, label FROM series ORDER BY name, unit");
    if (!st->run()) return fail("reading the series");
    while (st->next()) rows.emplace_back(st->text(0), st->text(1));
    return !st->failed() || fail("reading the series");
}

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
        if (st->failed()) return fail("reading the series");
    }
    struct Logger {
        std::string identifier, model;
    };
    std::map<int64_t, Logger> loggers;
    {
        auto st = db_->prepare("SELECT id, identifier, model FROM loggers");
        if (!st->run()) return fail("reading the loggers");
        while (st->next()) loggers[st->integer(0)] = {st->text(1), st->text(2)};
        if (st->failed()) return fail("reading the loggers");
    }
    // Each reading stands for its download's interval.
    std::map<int64_t, int64_t> intervals;
    {
        auto st = db_->prepare("SELECT id, interval_s FROM downloads");
        if (!st->run()) return fail("reading the downloads");
        while (st->next()) intervals[st->integer(0)] = std::max<int64_t>(st->integer(1), 0);
        if (st->failed()) return fail("reading the downloads");
    }
    StatisticsLimits limits;
    (q.high ? limits.high : limits.low) = q.limit;
    // Only the readings beyond the limit are read, each with the reading after it in the range
    // (through the readings' key), so the work grows with the excursions, not with the
    // archive. The comparison is chosen here from two fixed texts, never from input.
    const std::string beyond = q.high ? " > " : " < ";
    auto st = db_->prepare(
        "WITH beyond AS ("
        "  SELECT r.logger_id, r.time, r.value, r.download_id,"
        "    (SELECT n.time FROM readings n WHERE n.logger_id = r.logger_id"
        "      AND n.series_id = r.series_id AND n.time > r.time AND n.time <= $4"
        "      ORDER BY n.time LIMIT 1) AS next_time"
        "  FROM readings r"
        "  WHERE r.series_id = $1 AND r.value" +
        beyond +
        "$2 AND r.time BETWEEN $3 AND $4"
        "    AND ($5 = '' OR r.logger_id IN (SELECT id FROM loggers WHERE identifier = $5))"
        ")"
        " SELECT b.logger_id, b.time, b.value, b.download_id,"
        "   coalesce(b.next_time, 0), coalesce(n.value, 0), coalesce(n.download_id, -1),"
        "   CASE WHEN n.time IS NULL THEN 0 ELSE 1 END"
        " FROM beyond b LEFT JOIN readings n ON n.logger_id = b.logger_id AND n.series_id = $1"
        "   AND n.time = b.next_time"
        " ORDER BY b.logger_id, b.time");
    struct Found {
        int64_t logger;
        std::size_t series;
        ::Excursion run;
    };
    std::vector<Found> found;
    auto intervalOf = [&](int64_t download) {
        const auto it = intervals.find(download);
        return it == intervals.end() ? int64_t{0} : it->second;
    };
    for (std::size_t s = 0; s < series.size(); ++s) {
        st->bind(1, series[s].id)
            .bind(2, q.limit)
            .bind(3, q.from)
            .bind(4, q.to)
            .bind(5, validUtf8(q.logger));
        if (!st->run()) return fail("finding the excursions");
        ExcursionFinder finder(limits);
        int64_t logger = -1;
        // The reading fed last: its time and download.
        int64_t lastTime = 0, lastDownload = -1;
        auto flush = [&] {
            for (::Excursion &e : finder.finish()) found.push_back({logger, s, e});
        };
        // A reading in time order. Where two readings of one download are further apart than
        // its interval, records without a value stood between them: that is no hole.
        auto feed = [&](int64_t time, double value, int64_t download) {
            const int64_t interval = intervalOf(download);
            if (download == lastDownload && interval > 0 && time - lastTime > interval)
                finder.gapsBefore(time);
            finder.add(time, value, interval);
            lastTime = time;
            lastDownload = download;
        };
        while (st->next()) {
            const int64_t id = st->integer(0);
            if (id != logger) {
                if (logger >= 0) flush();
                logger = id;
                lastDownload = -1;
            }
            const int64_t time = st->integer(1);
            if (time != lastTime || lastDownload < 0) feed(time, st->real(2), st->integer(3));
            // The reading after it, when it is back within the limit (one beyond comes next).
            if (st->integer(7) == 0) continue;
            const double next = st->real(5);
            if (q.high ? next > q.limit : next < q.limit) continue;
            feed(st->integer(4), next, st->integer(6));
        }
        if (st->failed()) return fail("finding the excursions");
        if (logger >= 0) flush();
    }
    std::stable_sort(found.begin(), found.end(), [&](const Found &a, const Found &b) {
        const std::string &ia = loggers[a.logger].identifier, &ib = loggers[b.logger].identifier;
        if (ia != ib) return ia < ib;
        if (a.logger != b.logger) return a.logger < b.logger;
        return a.run.start < b.run.start;
    });
    for (const Found &f : found) {
        Excursion e;
        const Logger &l = loggers[f.logger];
        e.identifier = l.identifier;
        e.model = l.model;
        e.series = series[f.series].label.empty() ? series[f.series].key : series[f.series].label;
        e.key = series[f.series].key;
        e.start = f.run.start;
        e.end = f.run.end;
        e.open = f.run.open();
        e.seconds = static_cast<int64_t>(f.run.seconds);
        e.peak = f.run.peak;
        e.readings = f.run.readings;
        rows.push_back(e);
    }
    return true;
}

}  // namespace archive
