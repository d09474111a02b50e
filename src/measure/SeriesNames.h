// Naming a series from outside ([Limits] of local.ini, --series and --high/--low of the
// commands): by its language-independent key (devices/SeriesKey.h) or by a column title in any
// language file of the program directory, in any letter case, with or without its unit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whether `name` names the series of `key` whose column title is `title` here: the key itself
// ("temperature"), that title, or a title of the key's quantity in any language file beside
// the one in use ("Temperatur", "Temperature (°C)"), each also without its unit in
// parentheses. A title names every channel of its kind ("Temperature" names "temperature" and
// "temperature_2"), as it names both columns of that title in a data file.
bool seriesNamed(std::string_view name, std::string_view key, std::string_view title = {});

// The titles of the key's quantity in every language file of `dir` (the catalogue's own text
// first), without duplicates. Empty for a key of no known quantity.
std::vector<std::string> seriesTitles(std::string_view key, const std::string &dir);
