// The user-interface runtime the program is written against, rebuilt on Qt Widgets.
//
// Panels are addressed by small positive handles, controls by the numbers the panel builders
// bind (named constants in ui/panels/). Every operation returns 0 (or a handle >= 0) on
// success and a negative code on failure; nothing throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- Errors -------------------------------------------------------------------------------
enum UiError : int {
    UIE_NO_ERROR = 0,
    UIE_BAD_PANEL = -1,
    UIE_BAD_CONTROL = -2,
    UIE_BAD_ATTRIBUTE = -3,
    UIE_BAD_VALUE = -4,
    UIE_NOT_FOUND = -5,  // resource / file / item not found
    UIE_NOT_INITIALISED = -6,
    UIE_IO = -7,
};

// ---- Events -------------------------------------------------------------------------------
enum UiEvent : int {
    EVENT_NONE = 0,
    EVENT_COMMIT = 1,
    EVENT_VAL_CHANGED = 2,
    EVENT_LEFT_CLICK = 3,
    EVENT_KEYPRESS = 7,
    EVENT_GOT_FOCUS = 8,
    EVENT_LOST_FOCUS = 9,
    EVENT_CLOSE = 11,
    EVENT_TIMER_TICK = 15,
};

// Key code delivered with EVENT_KEYPRESS (eventData1) for F12: save as image.
inline constexpr int VAL_SAVE_IMAGE_KEY = 0x1000;
// Other key codes: printable keys give their character code, Enter 0x0D, Escape 0x1B,
// Tab 0x09; any other key gives VAL_OTHER_KEY_BASE + its Qt key number (low 16 bits).
inline constexpr int VAL_OTHER_KEY_BASE = 0x10000;

using CtrlCallbackPtr = int (*)(int panel, int control, int event, void *callbackData,
                                int eventData1, int eventData2);
using PanelCallbackPtr = int (*)(int panel, int event, void *callbackData, int eventData1,
                                 int eventData2);
using MenuCallbackPtr = void (*)(int menuBar, int menuItem, void *callbackData, int panel);

// ---- Runtime ------------------------------------------------------------------------------
// Creates the Qt application object (once). Returns 1 on success, 0 on failure.
// Keeps LC_NUMERIC at "C" whatever the user's locale.
int InitUserInterface(int &argc, char **argv);
bool UserInterfaceReady();
int RunUserInterface();  // runs the event loop until QuitUserInterface
int QuitUserInterface(int code);
// Runs pending events once (tests and headless commands drive the loop with this).
void ProcessSystemEvents();

// ---- Panels -------------------------------------------------------------------------------
// file names the resource ("Vrx.uir", case ignored); resourceId selects the builder.
int LoadPanel(int parentPanel, std::string_view file, int resourceId);
int LoadMenuBar(int panel, std::string_view file, int resourceId);
int DisplayPanel(int panel);
int HidePanel(int panel);
int DiscardPanel(int panel);
bool PanelExists(int panel);
int InstallPanelCallback(int panel, PanelCallbackPtr cb, void *callbackData);
int InstallCtrlCallback(int panel, int control, CtrlCallbackPtr cb, void *callbackData);
int InstallMenuCallback(int menuBar, int menuItem, MenuCallbackPtr cb, void *callbackData);

enum PanelAttr : int {
    ATTR_TITLE = 1,
    ATTR_PANEL_VISIBLE,
    ATTR_PANEL_LEFT,
    ATTR_PANEL_TOP,
    ATTR_PANEL_WIDTH,
    ATTR_PANEL_HEIGHT,
};
int SetPanelAttribute(int panel, PanelAttr attr, int value);
int SetPanelAttribute(int panel, PanelAttr attr, std::string_view value);
int GetPanelAttribute(int panel, PanelAttr attr, int &value);
int GetPanelAttribute(int panel, PanelAttr attr, std::string &value);

// Tab controls: pages are panels of their own.
int GetPanelHandleFromTabPage(int panel, int tabControl, int pageIndex, int *tabPanel);
int SetTabPageAttribute(int panel, int tabControl, int pageIndex, PanelAttr attr,
                        std::string_view value);
// Brings a page to the front.
int SetActiveTabPage(int panel, int tabControl, int pageIndex);

// Panel state in the dialog-state file ("Vrx.ini" in the program directory): one section per
// state number, one key per control.
int SavePanelState(int panel, std::string_view file, int state);
int RecallPanelState(int panel, std::string_view file, int state);

// ---- Control values -----------------------------------------------------------------------
int SetCtrlVal(int panel, int control, int value);
int SetCtrlVal(int panel, int control, double value);
int SetCtrlVal(int panel, int control, std::string_view text);
int SetCtrlVal(int panel, int control, const char *text);
int GetCtrlVal(int panel, int control, int &value);
int GetCtrlVal(int panel, int control, double &value);
int GetCtrlVal(int panel, int control, std::string &text);
// Copies at most cap-1 characters and terminates.
int GetCtrlVal(int panel, int control, char *text, int cap);

// Rings and lists (items addressed by index from 0; -1 appends).
int SetCtrlIndex(int panel, int control, int index);
int GetCtrlIndex(int panel, int control, int &index);
int InsertListItem(int panel, int control, int index, std::string_view label, int value);
// Inserts many items at once (one update of the control), all with the same value.
int InsertListItems(int panel, int control, int index, const std::vector<std::string> &labels,
                    int value);
int ReplaceListItem(int panel, int control, int index, std::string_view label, int value);
int DeleteListItem(int panel, int control, int index, int count);  // count -1: to the end
int GetNumListItems(int panel, int control, int &count);
int GetListItemLabel(int panel, int control, int index, std::string &label);
int GetListItemValue(int panel, int control, int index, int &value);

// ---- Control attributes -------------------------------------------------------------------
enum CtrlAttr : int {
    ATTR_LABEL_TEXT = 100,
    ATTR_DIMMED,
    ATTR_VISIBLE,
    ATTR_TEXT_COLOR,
    ATTR_TEXT_BGCOLOR,
    ATTR_FRAME_COLOR,  // highlight / frame colour
    ATTR_PRECISION,
    ATTR_LEFT,
    ATTR_TOP,
    ATTR_WIDTH,
    ATTR_HEIGHT,
    ATTR_MIN_VALUE,
    ATTR_MAX_VALUE,
    ATTR_ON_TEXT,   // binary switch, on state
    ATTR_OFF_TEXT,  // binary switch, off state
    ATTR_INTERVAL,  // timer, seconds (double)
    ATTR_ENABLED,   // timer
    ATTR_MAX_ENTRY_LENGTH,
    ATTR_FIRST_VISIBLE_ROW,  // table: row (from 1) shown at the top; printing starts there
    ATTR_NUM_VISIBLE_ROWS,   // table: rows shown at a time (rows per printed page)
    ATTR_CTRL_MODE,          // VAL_HOT (user can operate it) / VAL_INDICATOR (display only)
    ATTR_INCREMENT,          // numeric: step of the arrows
    // What assistive technology (a screen reader) is told of a control: its name and
    // description (text), its value (text; a graph reports its cursor's record with it), whether
    // a text box announces each new text it is given (int), and a button's access key (text: one
    // letter of its label, pressed with Alt; empty: none).
    ATTR_ACCESSIBLE_NAME = 150,
    ATTR_ACCESSIBLE_DESCRIPTION,
    ATTR_ACCESSIBLE_VALUE,
    ATTR_ANNOUNCE_CHANGES,
    ATTR_ACCESS_KEY,
    // Graph: axis attributes act on the active axis of their direction.
    ATTR_ACTIVE_XAXIS = 200,  // VAL_BOTTOM_XAXIS / VAL_TOP_XAXIS
    ATTR_ACTIVE_YAXIS,        // VAL_LEFT_YAXIS / VAL_RIGHT_YAXIS
    ATTR_XNAME,
    ATTR_YNAME,
    ATTR_XLABEL_VISIBLE,
    ATTR_YLABEL_VISIBLE,
    ATTR_XPRECISION,
    ATTR_YPRECISION,
    ATTR_XAXIS_COLOR,  // axis line, ticks, labels and name
    ATTR_YAXIS_COLOR,
    ATTR_XAXIS_OFFSET,  // double: shown value = offset + gain * x
    ATTR_XAXIS_GAIN,    // double
    ATTR_XFORMAT,       // VAL_ABSOLUTE_TIME_FORMAT or VAL_DECIMAL_FORMAT
    ATTR_XFORMAT_TEXT,  // strftime-like text of the absolute-time labels
    ATTR_NUM_CURSORS,
    ATTR_CURSOR_COLOR,
    // The view of a graph: 1 while the user has zoomed or panned it; setting 0 returns to the
    // axes' own scaling (whole plots, or the ranges set).
    ATTR_VIEW_ZOOMED,
    // Cursor 2 (B): 1 while it is placed; setting 0 removes it (SetGraphCursor places it).
    ATTR_CURSOR2_VISIBLE,
    // Text shown in a box at the plot area's top left while cursor B is placed ("" for none).
    ATTR_CURSOR2_LABEL,
    // Texts of the graph's context menu items.
    ATTR_MENU_RESET_VIEW_TEXT,
    ATTR_MENU_PLACE_CURSOR2_TEXT,
    ATTR_MENU_REMOVE_CURSOR2_TEXT,
};
enum : int { VAL_HOT = 0, VAL_INDICATOR = 1 };
enum : int {
    VAL_BOTTOM_XAXIS = 0,
    VAL_TOP_XAXIS = 1,
    VAL_LEFT_YAXIS = 0,
    VAL_RIGHT_YAXIS = 1,
    VAL_DECIMAL_FORMAT = 0,
    VAL_ABSOLUTE_TIME_FORMAT = 1,
};
int SetCtrlAttribute(int panel, int control, CtrlAttr attr, int value);
int SetCtrlAttribute(int panel, int control, CtrlAttr attr, double value);
int SetCtrlAttribute(int panel, int control, CtrlAttr attr, std::string_view value);
int GetCtrlAttribute(int panel, int control, CtrlAttr attr, int &value);
int GetCtrlAttribute(int panel, int control, CtrlAttr attr, double &value);
int GetCtrlAttribute(int panel, int control, CtrlAttr attr, std::string &value);
int GetCtrlBoundingRect(int panel, int control, int &top, int &left, int &height, int &width);

// ATTR_MENU_ACCESS_KEY: one letter of the menu's or item's name, pressed with Alt (a menu of the
// bar) or alone (an item of an open menu); empty: none.
enum MenuAttr : int {
    ATTR_MENU_NAME = 300,
    ATTR_MENU_DIMMED,
    ATTR_MENU_CHECKED,
    ATTR_MENU_ACCESS_KEY
};
int SetMenuBarAttribute(int menuBar, int menuItem, MenuAttr attr, int value);
int SetMenuBarAttribute(int menuBar, int menuItem, MenuAttr attr, std::string_view value);
int GetMenuBarAttribute(int menuBar, int menuItem, MenuAttr attr, int &value);
int GetMenuBarAttribute(int menuBar, int menuItem, MenuAttr attr, std::string &value);

// ---- Colours (0xRRGGBB) -------------------------------------------------------------------
enum : int {
    VAL_BLACK = 0x000000,
    VAL_WHITE = 0xFFFFFF,
    VAL_RED = 0xFF0000,
    VAL_GREEN = 0x00FF00,
    VAL_BLUE = 0x0000FF,
    VAL_YELLOW = 0xFFFF00,
    VAL_CYAN = 0x00FFFF,
    VAL_MAGENTA = 0xFF00FF,
    VAL_TRANSPARENT = 0x1000000,
};

// ---- Graph --------------------------------------------------------------------------------
enum PlotLineStyle : int { VAL_SOLID = 0, VAL_DASH = 1, VAL_DOT = 2 };
enum PlotStyle : int { VAL_THIN_LINE = 0, VAL_CONNECTED_POINTS = 1, VAL_SCATTER = 2 };
enum AxisScaling : int { VAL_MANUAL = 0, VAL_AUTOSCALE = 1 };

// Plots count y values against x = 0 .. count-1 on the graph's active axis pair.
// Returns a plot handle > 0 or a negative error.
int PlotY(int panel, int control, const double *y, int count, PlotStyle style,
          PlotLineStyle lineStyle, int colour);
int PlotPoint(int panel, int control, double x, double y, int colour);
// A straight line from (x1, y1) to (x2, y2) on the active axis pair (a limit, a reference); it
// counts for the axes' own scaling but is no curve the cursors read.
int PlotLine(int panel, int control, double x1, double y1, double x2, double y2,
             PlotLineStyle lineStyle, int colour);
// A shaded band from x1 to x2 over the plot area's whole height on the active X axis, the colour
// drawn translucent behind the curves.
int PlotBand(int panel, int control, double x1, double x2, int colour);
int PlotText(int panel, int control, double x, double y, std::string_view text, int colour);
int DeleteGraphPlot(int panel, int control, int plotHandle);  // -1: all plots
int SetAxisScalingMode(int panel, int control, int axis /* VAL_LEFT_YAXIS.. */, bool yAxis,
                       AxisScaling mode, double min, double max);
int GetAxisScalingMode(int panel, int control, int axis, bool yAxis, AxisScaling &mode, double &min,
                       double &max);
// Sets the absolute-time label format (strftime-like: %Y %y %m %d %H %M %S %I %p %j %b, "\n"
// breaks the line) of the bottom X axis and switches that axis to absolute-time labels.
int SetAxisTimeFormat(int panel, int control, std::string_view format);
// The vertical cursors: 1 (A) and 2 (B); x snaps to whole record numbers. Setting cursor 2
// places it; reading it while it is not placed gives UIE_NOT_FOUND.
//
// The user moves cursor A with a left click or drag in the plot area and the arrow keys, places
// cursor B with a right click; each move is a commit event. The mouse wheel zooms the X axes
// around the pointer (with Ctrl the Y axis on the pointer's half of the plot), a middle drag, or
// a left drag outside the plot area, pans; Shift and a left drag zooms into a rectangle; a double
// click, Escape or the context menu (Ctrl and a right click, or the menu key) returns to the
// axes' own scaling. Both X axes keep in step. Deleting all plots returns to it too.
int SetGraphCursor(int panel, int control, int cursor, double x, double y);
int GetGraphCursor(int panel, int control, int cursor, double &x, double &y);
int GetNumGraphPlots(int panel, int control, int &count);

// Read-back of what a graph holds (tests, image export): one entry per plot handle.
enum GraphPlotKind : int {
    VAL_PLOT_CURVE = 0,
    VAL_PLOT_POINT = 1,
    VAL_PLOT_TEXT = 2,
    VAL_PLOT_LINE = 3,  // PlotLine: first and last are its ends
    VAL_PLOT_BAND = 4,  // PlotBand: firstX and lastX are its edges
};
struct GraphPlotInfo {
    int handle = 0;
    GraphPlotKind kind = VAL_PLOT_CURVE;
    int xAxis = VAL_BOTTOM_XAXIS;  // the axis pair the plot was drawn against
    int yAxis = VAL_LEFT_YAXIS;
    int colour = 0;  // VAL_TRANSPARENT for invisible points
    PlotStyle style = VAL_THIN_LINE;
    PlotLineStyle lineStyle = VAL_SOLID;
    int count = 0;                                        // points (1 for a point or a text)
    double firstX = 0, firstY = 0, lastX = 0, lastY = 0;  // a text's position is first = last
    std::string text;                                     // PlotText only
};
// Handles in the order the plots were made.
int GetGraphPlotHandles(int panel, int control, std::vector<int> &handles);
int GetGraphPlotInfo(int panel, int control, int plotHandle, GraphPlotInfo &info);
int GetGraphPlotData(int panel, int control, int plotHandle, std::vector<double> &x,
                     std::vector<double> &y);
// The text an axis shows for a value (time labels include offset and gain).
int GetAxisValueText(int panel, int control, int axis, bool yAxis, double value, std::string &text);

// ---- Table (rows and columns count from 1) ------------------------------------------------
int InsertTableRows(int panel, int control, int row, int count);  // row -1: append
int DeleteTableRows(int panel, int control, int row, int count);  // count -1: to the end
int GetNumTableRows(int panel, int control, int &count);
int SetTableCellVal(int panel, int control, int row, int column, double value);
int SetTableCellVal(int panel, int control, int row, int column, std::string_view text);
int GetTableCellVal(int panel, int control, int row, int column, std::string &text);
// The row the user chose (clicked, moved to with the keys): 1 .. rows, 0 when none is. Setting
// it selects that row and shows it (0: no row chosen). A table with a callback gets
// EVENT_COMMIT (eventData1: the row) when a row is double-clicked.
int GetActiveTableRow(int panel, int control, int &row);
int SetActiveTableRow(int panel, int control, int row);
// Fills one column from row `row` on with count values.
int SetTableCellRangeVals(int panel, int control, int row, int column, const double *values,
                          int count);
int SetTableCellRangeVals(int panel, int control, int row, int column, const std::string *texts,
                          int count);
int SetTableCellRangeVals(int panel, int control, int row, int column, const int *values,
                          int count);
int SetTableCellRangeVals(int panel, int control, int row, int column, const float *values,
                          int count);
// Texts stored in fixed slots of `stride` bytes each (each terminated within its slot).
int SetTableCellRangeVals(int panel, int control, int row, int column, const char *texts,
                          int stride, int count);
// A range that does not fit the rows the table holds is refused as a whole (UIE_BAD_VALUE).
enum TableColAttr : int {
    ATTR_COLUMN_LABEL = 400,
    ATTR_COLUMN_PRECISION,  // digits after the decimal point
    ATTR_COLUMN_VISIBLE,
    ATTR_COLUMN_ZERO_PADDING,  // minimum integer digits, padded with zeros (0: none)
    ATTR_COLUMN_WIDTH,         // pixels
};
int SetTableColumnAttribute(int panel, int control, int column, TableColAttr attr, int value);
int SetTableColumnAttribute(int panel, int control, int column, TableColAttr attr,
                            std::string_view value);
int GetTableColumnAttribute(int panel, int control, int column, TableColAttr attr, int &value);
int GetTableColumnAttribute(int panel, int control, int column, TableColAttr attr,
                            std::string &value);
// The table's context menu: VAL_MENU_COPY -1, VAL_MENU_SELECT_ALL -2, VAL_MENU_GOTO_ROW -3,
// VAL_MENU_FIT_COLUMNS -4.
enum : int {
    VAL_MENU_COPY = -1,
    VAL_MENU_SELECT_ALL = -2,
    VAL_MENU_GOTO_ROW = -3,
    VAL_MENU_FIT_COLUMNS = -4,
};
int HideBuiltInCtrlMenuItem(int panel, int control, int item);

// Puts a text on the desktop's clipboard.
int CopyTextToClipboard(std::string_view text);

// ---- Pop-ups, file dialogs, printing: all through the replaceable user ---------------------
int MessagePopup(std::string_view title, std::string_view text);
int ConfirmPopup(std::string_view title, std::string_view text);  // 1 yes, 0 no
// Returns 1 when a text was entered (copied into reply, cut at cap-1), 0 when cancelled.
int PromptPopup(std::string_view title, std::string_view text, char *reply, int cap);
// A prompt for a password: what is typed is not shown. 1 with the reply, 0 when cancelled.
int PasswordPopup(std::string_view title, std::string_view text, std::string &reply);
// A question answered by one of `choices` (a button each) or by the button `cancelText`: the
// index of the choice, -1 when cancelled (or when there is no choice to make).
int ChoicePopup(std::string_view title, std::string_view text,
                const std::vector<std::string> &choices, std::string_view cancelText);

enum FileSelectButton : int { VAL_OK_BUTTON = 0, VAL_SAVE_BUTTON = 1, VAL_LOAD_BUTTON = 2 };
enum : int { VAL_NO_FILE_SELECTED = 0, VAL_EXISTING_FILE_SELECTED = 1, VAL_NEW_FILE_SELECTED = 2 };
// Returns one of VAL_*_SELECTED; the chosen path goes to path (cut at cap-1).
int FileSelectPopup(std::string_view defaultDirectory, std::string_view defaultFile,
                    std::string_view typeList, std::string_view title, FileSelectButton button,
                    bool restrictDirectory, bool restrictExtension, bool allowCancel,
                    bool allowMakeDirectory, char *path, int cap);

// Printing returns 0 when done, VAL_PRINT_CANCELLED when the user cancelled the print dialog,
// another positive status when printing failed (GetUILErrorString names it). A non-empty
// file prints into that PDF file; else to ATTR_PRINT_FILE when set; else where the print
// dialog sends it (a printer, or the file the dialog names). PrintPanel prints the panel as
// shown (scaling != 0: fitted to the page); PrintCtrl of a table prints ATTR_NUM_VISIBLE_ROWS
// rows from ATTR_FIRST_VISIBLE_ROW. Each call is a printout of its own, one page, unless a
// print job is open.
enum : int { VAL_PRINT_CANCELLED = 1024, VAL_PRINT_NO_PRINTER = 1025, VAL_PRINT_FAILED = 1026 };
int PrintPanel(int panel, std::string_view file, int scaling, int whichPart, int printDialog);
int PrintCtrl(int panel, int control, std::string_view file, int scaling, int printDialog);
// A print job puts the pages of every PrintPanel and PrintCtrl between BeginPrintJob and
// EndPrintJob into one printout: one PDF file, one job on the printer. Its first page decides
// the target, the orientation and whether the print dialog is shown; the later pages follow
// it. Once a page is cancelled or fails, the later ones return the same status and print
// nothing. EndPrintJob finishes the printout (the user is told once, of all its pages) and
// returns 0, the first page's status, or VAL_PRINT_FAILED when the printout could not be
// finished. A job with no page writes nothing. Jobs do not nest (UIE_BAD_VALUE).
int BeginPrintJob();
int EndPrintJob();
const char *GetUILErrorString(int code);

enum PrintAttr : int {
    ATTR_ORIENTATION = 500,  // VAL_PORTRAIT / VAL_LANDSCAPE
    ATTR_PRINT_FILE,         // text: PDF file all printouts go to (empty: the printer)
};
enum : int { VAL_PORTRAIT = 0, VAL_LANDSCAPE = 1 };
int SetPrintAttribute(PrintAttr attr, int value);
int SetPrintAttribute(PrintAttr attr, std::string_view value);
int GetPrintAttribute(PrintAttr attr, int &value);
int GetPrintAttribute(PrintAttr attr, std::string &value);

// The displayed bitmap of a panel (control 0: the whole panel with its menu bar) or of one
// control: 24-bit RGB, rows top to bottom, 3 bytes a pixel, no palette and no mask.
struct PanelBitmap {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 24;
    bool palette = false;
    bool mask = false;
    std::vector<std::uint8_t> rgb;
};
int GetPanelDisplayBitmap(int panel, int control, PanelBitmap &bitmap);

// The user: every modal interaction goes through the installed one. The default shows Qt
// dialogs; tests install a scripted user; headless commands install a non-interactive one.
class User {
public:
    virtual ~User() = default;
    virtual void message(std::string_view title, std::string_view text) = 0;
    virtual bool confirm(std::string_view title, std::string_view text) = 0;
    virtual bool prompt(std::string_view title, std::string_view text, std::string &reply) = 0;
    // A password asked without showing it; a user that cannot ask one that way declines.
    virtual bool password(std::string_view /*title*/, std::string_view /*text*/,
                          std::string & /*reply*/) {
        return false;
    }
    // One of `choices` (its index) or -1 for the cancel button; a user that cannot ask cancels.
    virtual int choose(std::string_view /*title*/, std::string_view /*text*/,
                       const std::vector<std::string> & /*choices*/,
                       std::string_view /*cancelText*/) {
        return -1;
    }
    // Returns the chosen path, or an empty text when cancelled.
    virtual std::string selectFile(std::string_view directory, std::string_view defaultFile,
                                   std::string_view typeList, std::string_view title,
                                   bool save) = 0;
    // Returns true when printing may go ahead (print dialog accepted).
    virtual bool printDialog(std::string_view what) = 0;
    // Told after each printout (what was printed, and where); nothing to answer.
    virtual void printed(std::string_view /*what*/, std::string_view /*target*/) {}
    // Opens a document in the desktop's viewer; true when the viewer was started.
    virtual bool openDocument(std::string_view path);
};
// Installs u (not owned; null restores the default dialogs).
void SetUser(User *u);
User &CurrentUser();

// True while a modal pop-up (message, question, prompt or file dialog) is open.
bool PopupOpen();
// Runs `action` now when no pop-up is open; else once the last one has closed, from the event
// loop. An action already waiting under the same key is not queued again.
void RunWhenNoPopup(int key, void (*action)());

// ---- Utility ------------------------------------------------------------------------------
// "MM-DD-YYYY" and "HH:MM:SS" of the PC clock.
std::string DateStr();
std::string TimeStr();
// The program directory (see README): $VRX_HOME, the executable's folder when it holds
// local.ini, else ~/.local/share/varnex (created and seeded at first use).
int GetProjectDir(char *dir, int cap);
std::string ProjectDir();
int MakePathname(std::string_view dir, std::string_view name, char *path, int cap);
int CompareStrings(std::string_view a, int aIndex, std::string_view b, int bIndex,
                   bool caseSensitive);
// Opens a document in the desktop's viewer (through the current user); returns 0 on success.
int OpenDocumentInDefaultViewer(std::string_view path);
