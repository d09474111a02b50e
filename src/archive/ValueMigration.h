// Schema version 4 on both engines: readings hold their values as the data file shows them
// (measure/ShownValue.h), not with the small offset the conversion adds for printing. The
// step rounds each download's readings of each series to the decimals of that series' data
// file column; the downloads' fingerprints stay (they are computed from the printed text).
#pragma once

#include <string>

namespace archive::sql {

class Connection;

// Rounds the readings of every download's columns to their decimals. False with `error` set
// when the archive cannot be read or written.
bool roundReadings(Connection &db, std::string &error);

// The script of the step: nothing more to do than roundReadings did (a statement of no
// effect on both engines).
inline constexpr const char *kReadingsAsShown =
    "UPDATE schema_version SET applied_at = applied_at WHERE version < 0;";

}  // namespace archive::sql
