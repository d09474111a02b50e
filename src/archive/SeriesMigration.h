// Schema version 3 on both engines: a series is its language-independent key and unit
// (devices/SeriesKey.h), the column title it was first archived under only its label.
//
// The step from version 2 reads each download's columns (model and series number) and writes
// the key each column's series has into series_keys (keySeriesColumns); the script then makes
// one series of each key and unit, moves the readings onto it and keeps, of the readings of one
// logger, key and time that series differing only by translation both held, the one archived
// first (the same reading), correcting the downloads' counts of readings brought first.
#pragma once

#include <string>

namespace archive::sql {

class Connection;

// Creates series_keys (download, position, key, unit, label) and fills it for every column of
// every download. False with `error` set when the archive cannot be read or written.
bool keySeriesColumns(Connection &db, std::string &error);

// The rest of the step, the same statements on both engines.
inline constexpr const char *kSeriesByKey = R"SQL(
ALTER TABLE series ADD COLUMN label TEXT NOT NULL DEFAULT '';
-- The series of version 2 out of the way of the keys.
UPDATE series SET name = '#' || id;
INSERT INTO series (name, unit, label)
    SELECT name, unit, min(label) FROM series_keys GROUP BY name, unit
    ORDER BY min(download_id), min(position);
-- Which series each download's readings move to.
CREATE TABLE series_moves (
    download_id BIGINT NOT NULL,
    old_id      BIGINT NOT NULL,
    new_id      BIGINT NOT NULL,
    PRIMARY KEY (download_id, old_id)
);
INSERT INTO series_moves (download_id, old_id, new_id)
    SELECT DISTINCT c.download_id, c.series_id, s.id
    FROM download_columns c
    JOIN series_keys k ON k.download_id = c.download_id AND k.position = c.position
    JOIN series s ON s.name = k.name AND s.unit = k.unit;
CREATE TABLE series_pairs (
    new_id BIGINT NOT NULL,
    old_id BIGINT NOT NULL,
    PRIMARY KEY (new_id, old_id)
);
INSERT INTO series_pairs (new_id, old_id) SELECT DISTINCT new_id, old_id FROM series_moves;
CREATE TABLE series_counts (
    download_id BIGINT PRIMARY KEY,
    readings    BIGINT NOT NULL,
    kept        BIGINT NOT NULL DEFAULT 0
);
INSERT INTO series_counts (download_id, readings)
    SELECT download_id, count(*) FROM readings GROUP BY download_id;
-- A reading another series of the same key holds for the logger and time, archived earlier
-- (or, from one download, under the lower number), is that reading: it goes.
DELETE FROM readings WHERE EXISTS (
    SELECT 1
    FROM series_moves m
    JOIN series_pairs p ON p.new_id = m.new_id AND p.old_id <> m.old_id
    JOIN readings e ON e.logger_id = readings.logger_id AND e.series_id = p.old_id
                   AND e.time = readings.time
    JOIN series_moves em ON em.download_id = e.download_id AND em.old_id = e.series_id
                        AND em.new_id = m.new_id
    WHERE m.download_id = readings.download_id AND m.old_id = readings.series_id
      AND (e.download_id < readings.download_id
           OR (e.download_id = readings.download_id AND e.series_id < readings.series_id)));
UPDATE readings SET series_id = (
    SELECT m.new_id FROM series_moves m
    WHERE m.download_id = readings.download_id AND m.old_id = readings.series_id);
UPDATE download_columns SET series_id = (
    SELECT s.id FROM series_keys k JOIN series s ON s.name = k.name AND s.unit = k.unit
    WHERE k.download_id = download_columns.download_id AND k.position = download_columns.position);
DELETE FROM series WHERE id NOT IN (SELECT series_id FROM download_columns);
-- A download brought first only the readings it still holds.
CREATE TABLE series_kept (download_id BIGINT PRIMARY KEY, readings BIGINT NOT NULL);
INSERT INTO series_kept (download_id, readings)
    SELECT download_id, count(*) FROM readings GROUP BY download_id;
UPDATE series_counts SET kept = coalesce(
    (SELECT k.readings FROM series_kept k WHERE k.download_id = series_counts.download_id), 0);
UPDATE downloads SET new_readings = new_readings - (
    SELECT c.readings - c.kept FROM series_counts c WHERE c.download_id = downloads.id)
    WHERE id IN (SELECT download_id FROM series_counts WHERE readings <> kept);
DROP TABLE series_kept;
DROP TABLE series_counts;
DROP TABLE series_pairs;
DROP TABLE series_moves;
DROP TABLE series_keys;
)SQL";

}  // namespace archive::sql
