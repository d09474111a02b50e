// The dialog-state file ("Vrx.ini") as text, without any widget: sections "[State n]", a key
// "Panel" naming the resource, then one key per control number holding its value. Numbers are
// written with a decimal point; texts escape backslash, carriage return and line feed. The
// panels save and recall their controls through it (platform/UiState.cpp).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct StateSection {
    std::string name;                // "" for the lines before the first section
    std::vector<std::string> lines;  // raw lines after the header
};

// Reads the file into sections; lines before the first section go to an unnamed one. False
// when the file cannot be read.
bool readStateSections(const std::filesystem::path &path, std::vector<StateSection> &out);

// The control values of "[State `state`]" as (control number, stored text), in file order.
// Nothing when there is no such section or it was saved from a panel other than `resourceId`.
std::optional<std::vector<std::pair<int, std::string>>> stateValues(
    const std::vector<StateSection> &sections, int state, int resourceId);

// A stored number: the whole text read as a double; nothing when it is no number.
std::optional<double> stateNumber(const std::string &text);
// A stored page index of a tab control with `pages` pages; nothing when it names none.
std::optional<int> statePageIndex(double value, int pages);

std::string escapeStateText(std::string_view text);
std::string unescapeStateText(std::string_view text);

// Case-insensitive comparison of section and key names.
bool sameStateName(std::string_view a, std::string_view b);
// Without surrounding blanks, tabs and carriage returns.
std::string trimStateText(std::string_view s);
