// Settings ("local.ini"), the text catalogue (language file) and window texts.
#pragma once

#include <string_view>

enum DateOrderCode : int { DateOrderMonthFirst = 0, DateOrderDayFirst = 1, DateOrderYearFirst = 2 };

struct GeneralSettingsRecord {
    char OpenDirectory[260] = {};      // "File Open Path"
    char SaveDirectory[260] = {};      // "File Save Path"
    int DateOrder = 0;                 // "Date Format"
    bool DefaultUnitImperial = false;  // "Default Unit"
    char LanguageFile[20] = {};        // "Language File"
    char GraphTimeFormat[32] = {};     // time format of the main graph's bottom axis
    char SettingsPath[1024] = {};      // full path of local.ini (title of the settings pop-ups)
    char LanguagePath[1024] = {};      // full path of the language file
};

extern GeneralSettingsRecord GeneralSettings;

// Catalogue text by key ("MSG3", "Sensor-1-M", ...). Empty until loaded; "---" for a key the
// language file lacks. Never null. Unknown keys give an empty text.
const char *Txt(std::string_view key);

// Empties every catalogue text (the state before the language file is read).
void resetTextCatalogue();

void localInit();
void localized();
void localMainWindow();
// Copies text (null: "---") into buf of capacity cap, cut at the capacity; returns the
// position of the terminator.
char *saveString(const char *text, char *buf, int cap);

void localCommSetWindow();
void localLoggerSetWindow();
void localTableWindow();
