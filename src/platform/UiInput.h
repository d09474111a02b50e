// Acting as the user on loaded panels: for tests and headless drivers.
//
// Each call goes through the control's widget (a mouse click, a key event, a selection made
// the way the widget makes it), so the callbacks receive exactly the events a person at the
// screen would cause. Setting values with SetCtrlVal, by contrast, raises no event.
#pragma once

#include <string_view>

class QWidget;

// Left click on a control: buttons commit, check boxes and switches toggle, text messages
// report EVENT_LEFT_CLICK.
int UserClick(int panel, int control);
// A key press on a control (keyCode as delivered in eventData1; VAL_SAVE_IMAGE_KEY is F12).
// control 0 sends it to the panel itself.
int UserKey(int panel, int control, int keyCode);
// Moves the keyboard focus to a control (EVENT_GOT_FOCUS; the one losing it gets LOST_FOCUS).
int UserFocus(int panel, int control);
// Enters a value as the user would: numeric, text box, ring or list (by item value),
// check box, switch, colour selector. Raises EVENT_VAL_CHANGED and EVENT_COMMIT.
int UserSetValue(int panel, int control, double value);
int UserSetText(int panel, int control, std::string_view text);
// Selects a ring or list item by index (EVENT_VAL_CHANGED and EVENT_COMMIT).
int UserSelectIndex(int panel, int control, int index);
// Double-clicks row `row` (from 1) of a table: the row is chosen and the table's callback gets
// EVENT_COMMIT with the row number.
int UserActivateTableRow(int panel, int control, int row);
// Drags the graph cursor to x (record number): EVENT_COMMIT on the graph.
int UserMoveGraphCursor(int panel, int control, double x);
// Presses the panel's close box (EVENT_CLOSE to the panel callback).
int UserClosePanel(int panel);
// Chooses a menu item.
int UserChooseMenuItem(int menuBar, int menuItem);

// Discards every loaded panel and menu bar (between tests).
void DiscardAllPanels();

// The top-level widget of a panel (for screenshots); null when there is none.
QWidget *PanelWidget(int panel);
