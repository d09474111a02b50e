// The window's texts from the language file: the main window and the dialogs, labelled when
// their panels are loaded. The settings and the text catalogue are in locale/Catalogue.h.
#pragma once

#include "locale/Catalogue.h"

// Settings of the program directory (readGeneralSettings), then the main graph's time format.
void localized();
// The language file: the main window's title, menus and buttons, then the catalogue.
void localMainWindow();
void localCommSetWindow();
