// Inside the user-interface runtime: panels, controls and menu bars as Qt objects.
#pragma once

#include "platform/Ui.h"
#include "platform/UiBuild.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QLabel;
class QMenuBar;
class QMenu;
class QAction;
class QCloseEvent;
class QKeyEvent;
class QTimer;
class QVBoxLayout;

namespace vrxui {

class GraphCtl;
class TableCtl;

enum class Kind {
    Button,
    TextMessage,
    TextBox,
    Numeric,
    Ring,
    ListBox,
    CheckBox,
    Switch,
    Colour,
    Led,
    Frame,
    Timer,
    Graph,
    Table,
    Tab,
};

struct Ctrl {
    int id = 0;
    Kind kind = Kind::Button;
    PanelData *panel = nullptr;
    QWidget *outer = nullptr;  // what is shown, hidden, dimmed and placed
    QLabel *label = nullptr;   // separate label, when the kind has one
    QWidget *w = nullptr;      // the working widget
    CtrlCallbackPtr cb = nullptr;
    void *cbData = nullptr;

    // numeric
    bool integer = true;
    int precision = 0;
    // rings and lists
    std::vector<int> itemValues;
    // switch
    QLabel *offLabel = nullptr;
    QLabel *onLabel = nullptr;
    // colour selector, LED
    int colour = 0;
    int onColour = 0x00C000;
    bool ledOn = false;
    // timer
    QTimer *timer = nullptr;
    // colours set through attributes (-1: style default)
    int textColour = -1;
    int bgColour = -1;
    int frameColour = -1;
    int fontSize = 0;  // builder's choice, kept when colours change
    bool bold = false;
    bool indicator = false;
    // text box: text at the last commit
    QString committed;
    // assistive technology: announce each new text (text box); access key (button)
    bool announce = false;
    QChar accessKey;

    GraphCtl *graph = nullptr;
    TableCtl *table = nullptr;
    std::vector<int> pages;  // tab control: page panel handles
};

struct PanelData {
    int handle = 0;
    std::string file;
    int resourceId = 0;
    int parentHandle = 0;  // 0: top level
    bool tabPage = false;
    QPointer<QWidget> window;    // the top-level or child widget of the panel
    QWidget *content = nullptr;  // where builders put controls
    QVBoxLayout *frameLayout = nullptr;
    std::map<int, std::unique_ptr<Ctrl>> ctrls;
    PanelCallbackPtr cb = nullptr;
    void *cbData = nullptr;
    int menuBar = 0;
    bool buildError = false;
    std::vector<std::unique_ptr<PanelData>> pendingPages;  // pages built with the panel
    // Dialog keys: Enter presses a button (fields empty: the panel's default), Escape presses
    // escapeButton (0: closes the panel, -1: nothing).
    struct EnterKey {
        int button = 0;
        std::vector<int> fields;
    };
    std::vector<EnterKey> enterKeys;
    int escapeButton = -1;
};

struct MenuEntry {
    int id = 0;
    QChar accessKey;
    QAction *action = nullptr;
    QMenu *menu = nullptr;  // set for a menu
    MenuCallbackPtr cb = nullptr;
    void *cbData = nullptr;
};

struct MenuBarData {
    int handle = 0;
    int panel = 0;
    QPointer<QMenuBar> bar;
    QMenu *current = nullptr;
    QMenu *parent = nullptr;  // the menu a submenu being built belongs to
    std::map<int, MenuEntry> entries;
    bool buildError = false;
};

// Builders by resource file name (in lower case) and resource number.
struct Registry {
    std::map<std::pair<std::string, int>, PanelBuildFn> panels;
    std::map<std::pair<std::string, int>, MenuBarBuildFn> bars;
};
Registry &registry();

// Every loaded panel and menu bar, and the state of the event loop.
struct Runtime {
    std::map<int, std::unique_ptr<PanelData>> panels;
    std::map<int, std::unique_ptr<MenuBarData>> bars;
    std::vector<std::unique_ptr<PanelData>> graveyard;  // discarded, widgets not yet deleted
    int nextPanel = 1;
    int nextBar = 1;
    int quitCode = 0;
    bool quitRequested = false;
    bool ownApp = false;
};
Runtime &rt();

// The widget of a panel or tab page: its close box and keys become panel events.
class PanelWindow : public QWidget {
public:
    PanelWindow(int handle, QWidget *parent) : QWidget(parent), handle_(handle) {
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    int handle_;
};

inline QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string lower(std::string_view s);

// Lookup used by the parts of the runtime.
PanelData *findPanel(int handle);
Ctrl *findCtrl(int panel, int control, int &error);
// Dispatches an event to a control's callback; false when the panel went away meanwhile.
bool sendCtrlEvent(Ctrl &c, int event, int d1 = 0, int d2 = 0);
bool sendPanelEvent(PanelData &p, int event, int d1 = 0, int d2 = 0);
// Watches a control's widgets for clicks, keys and focus.
void watchCtrl(Ctrl &c);
int keyCodeOf(int qtKey, const QString &text);

// A change the user made: EVENT_VAL_CHANGED, then EVENT_COMMIT if the panel is still there.
void userChanged(Ctrl &c);
// Removes a panel with its tab pages and child panels; its widgets are deleted later.
void discardPanelData(int handle);

// A button's or menu's label with its access key marked: '&' before the first letter that
// matches the key (case ignored), every other '&' doubled so it shows as itself.
QString withAccessKey(const QString &label, QChar key);
// The label as read: the marks taken out again.
QString withoutAccessKey(const QString &marked);
// Dialog keys (Enter, Escape) of a panel and the panels it lies in; true when one was used.
bool dialogKey(PanelData &p, int qtKey);
// Tells assistive technology of a control's new text (a text box that announces its changes).
void announceText(Ctrl &c, const QString &text);
// The accessible interface of the graph (registered once).
void registerGraphAccessible();

QColor toQColor(int rgb);
int fromQColor(const QColor &c);

// A control's value as a number (rings and lists: the selected item's value).
int getNumber(const Ctrl &c, double &v);
// The control when it is a ring or a list box; otherwise null with err set.
Ctrl *listCtrl(int panel, int control, int &err);
int itemCount(const Ctrl &c);
MenuEntry *findEntry(int menuBar, int menuItem, int &err);
// The graph of a graph control; otherwise null with err set.
GraphCtl *graphOf(int panel, int control, int &err);

}  // namespace vrxui
