// Excursions: per logger, the runs of readings of a series beyond a limit, by the same rule as
// the statistics and the report (measure/Statistics.h ExcursionFinder): each logger's readings
// of the series are read in time order, through the readings' key.
#include <algorithm>
#include <map>

#include "archive/Archive.h"
#include "archive/Sql.h"
#include "measure/SeriesNames.h"
#include "measure/Statistics.h"

namespace archive {

bool Archive::series(std::vector<std::pair<std::string, std::string>> &rows) {
    rows.clear();
    if (!db_) return fail("the archive is not open");
    auto st = db_->prepare("SELECT name, label FROM series ORDER BY name, unit");
    if (!st->run()) return fail("reading the series");
    while (st->next()) rows.emplace_back(st->text(0), st->text(1));
    return true;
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
    }
    struct Logger {
        std::string identifier, model;
    };
    std::map<int64_t, Logger> loggers;
    {
        auto st = db_->prepare("SELECT id, identifier, model FROM loggers");
        if (!st->run()) return fail("reading the loggers");
        while (st->next()) loggers[st->integer(0)] = {st->text(1), st->text(2)};
    }
    // Each reading stands for its download's interval.
    std::map<int64_t, int64_t> intervals;
    {
        auto st = db_->prepare("SELECT id, interval_s FROM downloads");
        if (!st->run()) return fail("reading the downloads");
        while (st->next()) intervals[st->integer(0)] = std::max<int64_t>(st->integer(1), 0);
    }
    StatisticsLimits limits;
    (q.high ? limits.high : limits.low) = q.limit;
    auto st = db_->prepare(
        "SELECT logger_id, time, value, download_id FROM readings"
        " WHERE series_id = $1 AND time BETWEEN $2 AND $3"
        "   AND ($4 = '' OR logger_id IN (SELECT id FROM loggers WHERE identifier = $4))"
        " ORDER BY logger_id, time");
    struct Found {
        int64_t logger;
        std::size_t series;
        ::Excursion run;
    };
    std::vector<Found> found;
    for (std::size_t s = 0; s < series.size(); ++s) {
        st->bind(1, series[s].id).bind(2, q.from).bind(3, q.to).bind(4, q.logger);
        if (!st->run()) return fail("finding the excursions");
        ExcursionFinder finder(limits);
        int64_t logger = -1, download = -1, lastTime = 0;  // of the reading before
        auto flush = [&] {
            for (::Excursion &e : finder.finish()) found.push_back({logger, s, e});
        };
        while (st->next()) {
            const int64_t id = st->integer(0), time = st->integer(1), from = st->integer(3);
            if (id != logger) {
                if (logger >= 0) flush();
                logger = id;
                download = -1;
            }
            const auto interval = intervals.find(from);
            const int64_t seconds = interval == intervals.end() ? 0 : interval->second;
            // A gap within one download keeps no reading: the record before this one was there,
            // without a value, and ends nothing.
            if (from == download && seconds > 0 && time - lastTime > seconds)
                finder.gapsBefore(time);
            finder.add(time, st->real(2), seconds);
            download = from;
            lastTime = time;
        }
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
