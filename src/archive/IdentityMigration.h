// Schema version 5 on both engines: a logger keeps its history through renames made by this
// program. The logger entry takes the new name, `renames` keeps each earlier one, and every
// download keeps the identifier its records carry (`downloads.identifier`), so that a download
// is given back as it was made whatever its logger is called now.
//
// The step adds that column where it is missing and fills it: a download carries its entry's
// identifier, or for an entry of its own of a second logger of one identifier ("TWIN [2]") the
// identifier ("TWIN"). A logger entry an imported data file made ("type 2") is named by the
// model table. The script then makes the tables of renames; both parts may meet a file that
// has them already.
#pragma once

#include <string>

namespace archive::sql {

class Connection;

// The downloads' identifiers and the loggers' model names as above. False with `error` set
// when the archive cannot be read or written.
bool nameDownloads(Connection &db, std::string &error);

// The identifier of an entry of its own "TWIN [2]": "TWIN"; empty for a name without the number.
std::string entryBase(const std::string &name);

}  // namespace archive::sql
