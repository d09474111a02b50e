// The ini reader and the three readers on top of it driven from a byte string, for the libFuzzer
// harness and the corpus replay in the unit tests.
//
// The bytes are written as local.ini to a folder and read four ways:
//   - by the ini reader, from the file and from memory (both must agree);
//   - as the settings (readGeneralSettings), starting from known settings;
//   - as the language file into the text catalogue (loadTextCatalogue with the settings naming
//     that file);
//   - as the dialog-state file: every "[State n]" of the program's dialogs (n 1..6, panels 4
//     and 5), each stored value read as a number, a page index and an escaped text.
// Nothing here needs a window or a Qt application.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "locale/Catalogue.h"
#include "platform/Ini.h"
#include "platform/StateFile.h"

namespace ini_read {

struct Outcome {
    int sections = 0;              // sections the ini reader found
    bool settingsRead = false;     // readGeneralSettings accepted the file
    bool catalogueLoaded = false;  // loadTextCatalogue accepted the file
    int stateValues = 0;           // values found in the recalled dialog states
    std::string problem;           // empty when every invariant held
};

// Sections whose names the program reads.
inline constexpr const char *kSections[] = {
    "General", "Report",      "MainWindow",    "Commands",        "Message",
    "Others",  "Sensor Name", "CommSetWindow", "LoggerSetWindow", "TableWindow",
};

// Catalogue keys beside those the input names itself.
inline constexpr const char *kCatalogueKeys[] = {
    "Menu1",  "Menu51", "TXTDate", "CMDStart", "CMDOk", "CMDGo",    "MSG1",        "MSG19",
    "WARN14", "ERROR3", "File",    "Unit1",    "Rate",  "Sensor-1", "Sensor-16-I", "Feature-12",
};

// The longest catalogue text (a message) with its terminator.
inline constexpr std::size_t kCatalogueTextCap = 86;

template <std::size_t N>
bool terminated(const char (&text)[N]) {
    return std::memchr(text, '\0', N) != nullptr;
}

inline bool sameItems(const IniText &a, const IniText &b) {
    if (a.sectionCount() != b.sectionCount()) return false;
    for (const char *s : kSections)
        if (a.hasSection(s) != b.hasSection(s) || a.items(s) != b.items(s)) return false;
    return true;
}

// A stored text is the start of what the file gives (or "---" when it gives nothing), cut to
// fit its buffer.
inline bool cutFrom(const char *stored, std::size_t cap, const std::optional<std::string> &given) {
    std::string whole = given.value_or("---");
    whole.resize(std::min(whole.size(), whole.find('\0')));  // a C string ends at a NUL
    const std::size_t n = std::strlen(stored);
    return n < cap && n == std::min(whole.size(), cap - 1) && whole.compare(0, n, stored) == 0;
}

// Runs one input; `dir` is a folder of its own for the file.
inline Outcome run(const uint8_t *data, std::size_t size, const std::filesystem::path &dir) {
    Outcome out;
    auto fail = [&](const std::string &what) {
        if (out.problem.empty()) out.problem = what;
    };
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const std::filesystem::path file = dir / "local.ini";
    if (std::FILE *f = std::fopen(file.c_str(), "wb")) {
        const bool written = std::fwrite(data, 1, size, f) == size;
        if (std::fclose(f) != 0 || !written) fail("cannot write the input");
    } else {
        fail("cannot write the input");
    }
    if (!out.problem.empty()) return out;

    // The ini reader.
    IniText ini;
    ini.parse(bytes);
    out.sections = ini.sectionCount();
    IniText fromFile;
    if (!fromFile.readFile(file.string())) fail("the ini reader cannot read the file");
    if (!sameItems(ini, fromFile)) fail("file and memory read differently");
    for (const char *s : kSections) {
        const auto items = ini.items(s);
        if (ini.itemCount(s) != static_cast<int>(items.size())) fail("item count is not the items");
        if (!items.empty() && !ini.hasSection(s)) fail("items of no section");
        for (const auto &[key, value] : items) {
            if (key.empty()) fail("empty key");
            for (const std::string *t : {&key, &value})
                if (t->find('\n') != std::string::npos) fail("line feed in a name or value");
            if (!ini.value(s, key)) fail("a listed key has no value");
        }
    }

    // The settings, from known ones: a file that is not accepted leaves them as they were.
    GeneralSettings = GeneralSettingsRecord{};
    localInit();
    std::snprintf(GeneralSettings.OpenDirectory, sizeof GeneralSettings.OpenDirectory, "OLD");
    std::snprintf(GeneralSettings.LanguageFile, sizeof GeneralSettings.LanguageFile, "OLD");
    const GeneralSettingsRecord before = GeneralSettings;
    out.settingsRead = readGeneralSettings(dir.string());
    const GeneralSettingsRecord &g = GeneralSettings;
    if (!terminated(g.OpenDirectory) || !terminated(g.SaveDirectory) ||
        !terminated(g.LanguageFile) || !terminated(g.GraphTimeFormat) ||
        !terminated(g.SettingsPath) || !terminated(g.ReportAddress))
        fail("setting not terminated");
    if (g.DateOrder < DateOrderMonthFirst || g.DateOrder > DateOrderYearFirst)
        fail("date order out of range");
    if (!out.settingsRead) {
        if (std::strcmp(g.OpenDirectory, before.OpenDirectory) != 0 ||
            std::strcmp(g.LanguageFile, before.LanguageFile) != 0 ||
            std::strcmp(g.GraphTimeFormat, before.GraphTimeFormat) != 0 ||
            std::strcmp(g.ReportAddress, before.ReportAddress) != 0 ||
            g.DateOrder != before.DateOrder || g.DefaultUnitImperial != before.DefaultUnitImperial)
            fail("settings changed by a file that was not accepted");
    } else {
        if (!cutFrom(g.OpenDirectory, sizeof g.OpenDirectory,
                     ini.value("General", "File Open Path")) ||
            !cutFrom(g.SaveDirectory, sizeof g.SaveDirectory,
                     ini.value("General", "File Save Path")) ||
            !cutFrom(g.LanguageFile, sizeof g.LanguageFile,
                     ini.value("General", "Language File")) ||
            !cutFrom(g.ReportAddress, sizeof g.ReportAddress,
                     ini.value("Report", "Address").value_or(kDefaultReportAddress)))
            fail("setting is not the file's text cut to its buffer");
    }

    // The same file as the language file.
    resetTextCatalogue();
    std::snprintf(GeneralSettings.LanguageFile, sizeof GeneralSettings.LanguageFile, "local.ini");
    out.catalogueLoaded = loadTextCatalogue(dir.string());
    if (out.catalogueLoaded != (out.sections > 0)) fail("catalogue accepted or refused wrongly");
    auto checkText = [&](std::string_view key) {
        const char *text = Txt(key);
        if (text == nullptr || std::memchr(text, '\0', kCatalogueTextCap) == nullptr)
            fail("catalogue text not terminated within its buffer");
    };
    for (const char *key : kCatalogueKeys) checkText(key);
    for (const char *s : kSections)
        for (const auto &item : ini.items(s)) checkText(item.first);

    // The same file as the dialog-state file.
    std::vector<StateSection> sections;
    if (!readStateSections(file, sections)) fail("the state reader cannot read the file");
    for (int state = 1; state <= 6; ++state)
        for (int panel : {4, 5}) {
            const auto values = stateValues(sections, state, panel);
            if (!values) continue;
            out.stateValues += static_cast<int>(values->size());
            for (const auto &[control, text] : *values) {
                if (const std::optional<double> v = stateNumber(text)) {
                    for (int pages : {0, 1, 3}) {
                        const std::optional<int> page = statePageIndex(*v, pages);
                        if (page && (*page < 0 || *page >= pages)) fail("page index out of range");
                    }
                }
                if (unescapeStateText(escapeStateText(text)) != text)
                    fail("escaped text does not read back");
            }
        }
    return out;
}

}  // namespace ini_read
