// The records' fingerprint: SHA-256 over a canonical text of a record set, which ties a report
// to the data file it was made of. The canonical text depends on nothing but the records and
// their identity (no date order, locale or time zone):
//
//   varnex-records 1\n
//   model <model number>\n
//   identifier <identifier, control characters as blanks, blanks at both ends removed>\n
//   unit <metric|imperial>\n
//   records <count>\n
//   then per record: <YYYY-MM-DDTHH:MM:SS>,<values as the data file's row writes them>\n
//
// The records are those a data file of the set holds (the chosen range where the model keeps
// to one); the values are the model's values then the selected derived quantities, each as the
// row writes it ("21.5,55.6"). The fingerprint is the digest's 64 lower-case hex digits.
#pragma once

#include <string>

#include "measure/RecordSet.h"

// The canonical text of the records (see above).
std::string recordsCanonicalText(const RecordSet &set);
// Its SHA-256 as 64 lower-case hex digits.
std::string recordsFingerprint(const RecordSet &set);

// The fingerprint as the report's footer shows it: its first 16 hex digits.
inline std::string shortFingerprint(const std::string &fingerprint) {
    return fingerprint.substr(0, 16);
}
