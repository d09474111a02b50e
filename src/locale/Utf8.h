// Text that leaves the program in a UTF-8 form (the archive on either engine, JSON, InfluxDB
// lines) is valid UTF-8: bytes that are not (a logger's identifier cut in the middle of a
// character, a Latin-1 data file) become U+FFFD, each maximal invalid sequence one, as JSON
// output replaces them. Data files keep the bytes as they came.
#pragma once

#include <string>
#include <string_view>

// `text` with each invalid UTF-8 sequence replaced by U+FFFD.
std::string validUtf8(std::string_view text);
// `text` is valid UTF-8 as it is.
bool isValidUtf8(std::string_view text);
