// Building panels and menu bars in code.
//
// A resource file (such as "Vrx.uir") is a table of builders registered by resource number.
// LoadPanel finds the builder, gives it a PanelBuilder and returns the new panel's handle.
// Each builder call creates one numbered control and returns the widget that holds it (its
// label included), for the builder to place with Qt layouts or at a fixed position.
#pragma once

#include "platform/Ui.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace vrxui {
struct PanelData;
struct MenuBarData;
}  // namespace vrxui

enum class LabelSide { Above, Left, Right, None };

struct RingItem {
    std::string label;
    int value;
};

struct NumericOptions {
    bool integer = true;
    double min = 0;
    double max = 100;
    double value = 0;
    double increment = 1;
    int precision = 0;  // digits after the decimal point (double numerics)
};

enum class TableCellKind { Integer, Number, Text };
struct TableColumnOptions {
    std::string label;
    TableCellKind kind = TableCellKind::Number;
    int precision = 1;
    int width = 90;
};

class PanelBuilder {
public:
    explicit PanelBuilder(vrxui::PanelData &panel) : p_(panel) {}

    // The panel's client area: put the widgets returned below into its layout.
    QWidget *content();
    void title(std::string_view text);
    void size(int width, int height);
    void panelCallback(PanelCallbackPtr cb, void *data = nullptr);

    QWidget *button(int id, std::string_view label, CtrlCallbackPtr cb = nullptr);
    // A text message: its value is the text shown; it has no separate label.
    QWidget *textMessage(int id, std::string_view text, CtrlCallbackPtr cb = nullptr);
    // A one-line text; indicator = display only.
    QWidget *textBox(int id, std::string_view label, int maxLength, bool indicator,
                     CtrlCallbackPtr cb = nullptr, LabelSide side = LabelSide::Above);
    QWidget *numeric(int id, std::string_view label, const NumericOptions &opt,
                     CtrlCallbackPtr cb = nullptr, LabelSide side = LabelSide::Above);
    QWidget *ring(int id, std::string_view label, const std::vector<RingItem> &items,
                  int selectedIndex, CtrlCallbackPtr cb = nullptr,
                  LabelSide side = LabelSide::Above);
    QWidget *listBox(int id, std::string_view label, CtrlCallbackPtr cb = nullptr);
    QWidget *checkBox(int id, std::string_view label, bool on, CtrlCallbackPtr cb = nullptr);
    QWidget *binarySwitch(int id, std::string_view label, std::string_view offText,
                          std::string_view onText, bool on, CtrlCallbackPtr cb = nullptr);
    QWidget *colourSelector(int id, std::string_view label, int colour,
                            CtrlCallbackPtr cb = nullptr, LabelSide side = LabelSide::None);
    QWidget *led(int id, std::string_view label, int onColour, CtrlCallbackPtr cb = nullptr);
    // A passive frame: drawn, shown, hidden and dimmed, nothing more.
    QWidget *frame(int id, std::string_view label = {});
    // A timer ticks (EVENT_TIMER_TICK) from the moment the panel is loaded.
    void timer(int id, double intervalSeconds, CtrlCallbackPtr cb);
    QWidget *graph(int id, std::string_view label, CtrlCallbackPtr cb = nullptr);
    QWidget *table(int id, std::string_view label, const std::vector<TableColumnOptions> &columns,
                   CtrlCallbackPtr cb = nullptr);
    QWidget *tabControl(int id, CtrlCallbackPtr cb = nullptr);
    // Adds a page to a tab control; the page is a panel of its own, built by `build`.
    void tabPage(int tabId, std::string_view title, void (*build)(PanelBuilder &));

    // Keys of a dialog: Enter in one of `fields` (none: anywhere in the panel, unless a field has
    // its own) presses button `buttonId`; Enter on a focused button presses that button.
    void enterPresses(int buttonId, std::initializer_list<int> fields = {});
    // Escape presses button `buttonId`; 0: Escape closes the panel as its close box does.
    void escapePresses(int buttonId);

    // The order Tab moves the focus in, through these controls (others keep their places).
    void tabOrder(std::initializer_list<int> ids);

    // Control callbacks may also be bound after creation.
    void callback(int id, CtrlCallbackPtr cb, void *data = nullptr);
    // The working widget of a control (to set fonts, sizes, tool tips); null if unknown.
    QWidget *widgetOf(int id);

private:
    vrxui::PanelData &p_;
};

class MenuBarBuilder {
public:
    explicit MenuBarBuilder(vrxui::MenuBarData &bar) : b_(bar) {}
    // Starts a menu; the items that follow go into it.
    void menu(int id, std::string_view title);
    void item(int id, std::string_view label, MenuCallbackPtr cb, std::string_view shortcut = {});
    void separator(int id);
    // Starts a menu inside the current one; the items that follow go into it until endSubmenu.
    void submenu(int id, std::string_view title);
    void endSubmenu();
    // An item that is checked or not, each choice toggling it before its callback runs.
    void checkItem(int id, std::string_view label, MenuCallbackPtr cb, bool checked);

private:
    vrxui::MenuBarData &b_;
};

using PanelBuildFn = void (*)(PanelBuilder &);
using MenuBarBuildFn = void (*)(MenuBarBuilder &);

// Registers a builder under a resource file name (case ignored) and resource number;
// a later registration of the same pair replaces the earlier one.
void RegisterPanelResource(std::string_view file, int resourceId, PanelBuildFn build);
void RegisterMenuBarResource(std::string_view file, int resourceId, MenuBarBuildFn build);
