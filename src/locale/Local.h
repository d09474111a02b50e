// The window's texts from the language file: the main window and the dialogs, labelled when
// their panels are loaded. The settings and the text catalogue are in locale/Catalogue.h.
#pragma once

#include "locale/Catalogue.h"

// Settings of the program directory (readGeneralSettings), then the main graph's time format.
void localized();
// The language file: the main window's title, menus and buttons, then the catalogue, then
// what assistive technology is told of the window (locale/Access.h).
void localMainWindow();
void localCommSetWindow();
// The logger settings dialog: title, tab pages, headings, labels, the start modes the connected
// model offers and the unit items, from its section of the language file.
void localLoggerSetWindow();
// The table window: its title, the table's label, the titles of columns 1 to 3 from its section
// of the language file, and the model's channel column titles (and precisions) of columns 4 to
// 8. A language file that cannot be read, has no sections or no [TableWindow] items raises its
// pop-up and leaves the texts as they were.
void localTableWindow();
