// The settings ("local.ini") and the text catalogue (language file), without any window: what
// the domain reads. The window's own texts are in locale/Local.h.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class IniText;

enum DateOrderCode : int { DateOrderMonthFirst = 0, DateOrderDayFirst = 1, DateOrderYearFirst = 2 };

// The address line of a PDF report when the settings name none.
inline constexpr const char *kDefaultReportAddress = "https://varnex.example.org";

struct GeneralSettingsRecord {
    char OpenDirectory[260] = {};      // "File Open Path"
    char SaveDirectory[260] = {};      // "File Save Path"
    int DateOrder = 0;                 // "Date Format"
    bool DefaultUnitImperial = false;  // "Default Unit"
    char LanguageFile[20] = {};        // "Language File"
    char GraphTimeFormat[32] = {};     // time format of the main graph's bottom axis
    char SettingsPath[1024] = {};      // full path of local.ini (title of the settings pop-ups)
    char LanguagePath[1024] = {};      // full path of the language file
    char ReportAddress[128] = {};      // [Report] "Address": the address line of a PDF report
    // [Statistics] "Activation Energy": ΔH/R of the mean kinetic temperature, in kelvin.
    double ActivationEnergy = 10000.0;
};

extern GeneralSettingsRecord GeneralSettings;

// Catalogue text by key ("MSG3", "Sensor-1-M", ...). Empty until loaded; "---" for a key the
// language file lacks. Never null. Unknown keys give an empty text.
const char *Txt(std::string_view key);

// A text with each "%d" replaced by the next number, in order; nothing else of it is read as a
// format (a language file's text is no format string).
std::string textWithNumbers(std::string_view text, std::initializer_list<long> numbers);

// The texts for assistive technology and the access keys: "ACC1" .. "ACC<count>" of
// [Accessibility] (a language file without the section leaves them empty, not "---").
inline constexpr int kAccessTextCount = 62;

// The pattern with %1 .. %9 replaced by the arguments, each once, as they are (a '%' in an
// argument stays a '%'); a number without an argument leaves nothing.
std::string fillIn(std::string_view pattern, std::initializer_list<std::string_view> args);

// Empties every catalogue text (the state before the language file is read).
void resetTextCatalogue();

// The settings before local.ini is read.
void localInit();
// Copies text (null: "---") into buf of capacity cap, cut at the capacity; returns the
// position of the terminator.
char *saveString(const char *text, char *buf, int cap);

// A pop-up titled with the settings file's path (the settings and language file errors).
void settingsPopup(const char *text);
// A pop-up titled with the language file's path (the language file errors).
void languagePopup(const char *text);

// Reads `dir`/local.ini (when that cannot be read, Language.ini of the working directory) into
// GeneralSettings. A file that cannot be read or lacks sections or [General] items raises its
// pop-up and leaves the settings as they were; returns whether they were read.
bool readGeneralSettings(const std::string &dir);

// Reads the language file the settings name from `dir` into `ini` (LanguagePath is set). A file
// that cannot be read or has no sections raises its pop-up; returns whether it can be used.
bool readLanguageFile(const std::string &dir, IniText &ini);
// Stores the text of `key` in `section` ("---" when it is missing) as the catalogue text of key
// and returns the stored text ("" for a key the catalogue does not hold).
const char *storeCatalogueText(const IniText &ini, const char *section, const std::string &key);
// Stores the texts of [Commands], [Message], [Others] and [Sensor Name], in this order; each
// section without items raises a pop-up ([Sensor Name]'s ends the loading).
void storeLanguageSections(const IniText &ini);
// The whole catalogue without a window: readLanguageFile, the catalogue texts of [MainWindow]
// (a pop-up when it has no items), then storeLanguageSections. False when the file could not
// be used.
bool loadTextCatalogue(const std::string &dir);
// Adds to the language file `targetPath` every text of `installedPath` it lacks: a missing key
// at the end of its section, a missing section at the end of the file. Texts it holds, changed
// or not, and its comments stay as they are. Returns the number of texts added (0: the file is
// untouched), or -1 when either file cannot be read or the target cannot be written.
int addMissingTexts(const std::string &installedPath, const std::string &targetPath);

// The language files of `dir`: each *.ini file whose [Language] section gives its Name, with
// that name; Language.ini first, the others by file name.
struct LanguageChoice {
    std::string file;
    std::string name;
};
std::vector<LanguageChoice> languageChoices(const std::string &dir);
// Sets `key` of `section` in the settings file at `path` to `value`, keeping every other line
// as it is (a missing key joins the end of its section, a missing section the end of the file).
// False when the file cannot be read or written.
bool setSettingsText(const std::string &path, std::string_view section, std::string_view key,
                     std::string_view value);
