// What assistive technology finds in the window, read through Qt's accessibility interfaces of
// the offscreen panels: a name on every visible control of every window and dialog, names and
// access keys from the language file, the graph's description and value following the record
// set and the cursor, the message line announcing each new text, and the dialog keys.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestEnv.h"

#include "archive/Archive.h"
#include "core/Vrx.h"
#include "devices/meter.h"
#include "locale/Access.h"
#include "locale/Local.h"
#include "measure/RecordStore.h"
#include "platform/Ui.h"
#include "platform/UiBuild.h"
#include "platform/UiInput.h"
#include "time/Clock.h"
#include "ui/Charts.h"
#include "ui/CommSettings.h"
#include "ui/HistoryDialog.h"
#include "ui/LoggerSettings.h"
#include "ui/WindowEvents.h"
#include "ui/panels/Panels.h"

namespace {

// Decides by role whether an element must carry a name. Roles outside the list are judged by their
// widget in the default branch, which catches custom-drawn widgets whose role says little.
bool isControl(QAccessibleInterface *a) {
    switch (a->role()) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::SpinBox:
        case QAccessible::EditableText:
        case QAccessible::Slider:
        case QAccessible::List:
        case QAccessible::Table:
        case QAccessible::Chart:
        case QAccessible::PageTab:
        case QAccessible::MenuItem:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
            return true;
        default: {
            // A widget of our own that takes the focus is a control too (not a container).
            auto *w = qobject_cast<QWidget *>(a->object());
            // An element with no widget behind it gives a null cast and counts as no control. The
            // child count keeps out focusable containers, whose children are judged on their own.
            return w && (w->focusPolicy() & Qt::TabFocus) && a->childCount() == 0;
        }
    }
}

// Whose children are parts of one control (rows, cells, items, a popup list).
bool compound(QAccessibleInterface *a) {
    // unnamed() checks such an element itself but does not go below it, so single rows or cells
    // without a name are not reported.
    switch (a->role()) {
        case QAccessible::List:
        case QAccessible::Table:
        case QAccessible::ComboBox:
        case QAccessible::SpinBox:
        case QAccessible::ScrollBar:
            return true;
        default:
            return false;
    }
}

// Text for a failure message. Elements without a QObject behind them, such as cells, are described
// by role and value alone.
std::string describe(QAccessibleInterface *a) {
    std::ostringstream s;
    s << "role " << a->role();
    if (QObject *o = a->object())
        s << " " << o->metaObject()->className() << " '" << o->objectName().toStdString() << "'";
    s << " text '" << a->text(QAccessible::Value).toStdString() << "'";
    return s.str();
}

// The visible controls of a window without a name.
std::vector<std::string> unnamed(int panel) {
    std::vector<std::string> out;
    int controls = 0;
    // A std::function rather than auto, because the lambda calls itself. An invisible element ends
    // the walk for everything below it, and the depth limit of 50 stops a tree that leads back
    // into itself.
    std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *a,
                                                                int depth) {
        if (!a || !a->isValid() || depth > 50 || a->state().invisible) return;
        if (isControl(a)) {
            ++controls;
            if (a->text(QAccessible::Name).trimmed().isEmpty()) out.push_back(describe(a));
        }
        // Comes after the name check, so the compound control is still required to have a name
        // while its parts are skipped.
        if (compound(a)) return;
        for (int i = 0; i < a->childCount(); ++i) walk(a->child(i), depth + 1);
    };
    QWidget *w = PanelWidget(panel);
    EXPECT_NE(w, nullptr);
    if (!w) return out;
    walk(QAccessible::queryAccessibleInterface(w), 0);
    // An empty result would also come from a window whose tree was not exposed. Requiring at least
    // two controls keeps such a window from passing.
    EXPECT_GT(controls, 1) << "panel " << panel << ": nothing found to check";
    return out;
}

// Maps a control number to its Qt widget through the accessible name. The result is null when the
// panel is missing, the name is empty or no widget bears it; among widgets with equal names the
// first found is taken.
QWidget *widgetOf(int panel, int control) {
    QWidget *top = PanelWidget(panel);
    if (!top) return nullptr;
    // The working widget is the one with the accessible name the runtime gives it.
    std::string name;
    GetCtrlAttribute(panel, control, ATTR_ACCESSIBLE_NAME, name);
    for (QWidget *w : top->findChildren<QWidget *>())
        if (!name.empty() && w->accessibleName() == QString::fromStdString(name)) return w;
    return nullptr;
}

// Reads a text attribute. A failing read marks the test as failed but lets it go on.
std::string attr(int panel, int control, CtrlAttr a) {
    std::string v;
    EXPECT_EQ(GetCtrlAttribute(panel, control, a, v), 0);
    return v;
}

// Opens the main window with its menu bar and table window and with the timer off, so the tests
// drive the window themselves through callbacks and simulated input.
class Accessibility : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | WithTableWindow | TimerOff));
    }
    void TearDown() override {
        // Closes a logger settings dialog that a test left open through its own Cancel callback,
        // before the base class tears down the rest. The name test ends with that dialog open.
        if (AppState.LoggerSetWindow > 0 && PanelExists(AppState.LoggerSetWindow))
            cCancelLogCallBack(AppState.TabPage3, TABPAGE3_SCHEDULECANCELBUTTON, EVENT_COMMIT,
                               nullptr, 0, 0);
        UiTest::TearDown();
    }

    // n records of model 2 (temperature and humidity), one a minute from time code t0.
    static void records(int n, uint32_t t0 = 1000) {
        LoggerInfo &logger = windowRecords().logger;
        logger.DeviceType = 2;
        // Needs DeviceType set first, since it fills in the attributes that belong to that model.
        getDeviceAttributes(logger, false);
        logger.DataSelection = 0x03;
        logger.SampleInterval = 60;
        RecordStoreT &rs = windowRecords().RecordStore;
        // With the default t0, record 4 gets time code 1240, temperature 22.0 and humidity 56.0;
        // the graph test expects figures derived from these.
        for (int i = 0; i < n; ++i) {
            rs.TimeCodes[i] = t0 + static_cast<uint32_t>(60 * i);
            rs.series(1)[i] = 20.0 + 0.5 * i;
            rs.series(2)[i] = 60.0 - i;
        }
        rs.RecordCount = n;
    }
    // Uses the program's own conversion, so expected texts follow whatever date and time format it
    // writes.
    static std::string dateTime(uint32_t code) {
        char date[kDateTextCap];
        char time[kTimeTextCap];
        cRtc2Rtc(code, date, time);
        return std::string(date) + " " + time;
    }
};

// Opens the windows one after another and walks each. Comparing with an empty vector, rather than
// testing for emptiness, makes a failure print the description of each unnamed control.
TEST_F(Accessibility, EveryVisibleControlOfEveryWindowHasAName) {
    const int main = AppState.MainWindow;
    DisplayPanel(main);
    EXPECT_EQ(unnamed(main), std::vector<std::string>{}) << "main window";

    localTableWindow();
    DisplayPanel(AppState.TableWindow);
    EXPECT_EQ(unnamed(AppState.TableWindow), std::vector<std::string>{}) << "table window";

    ASSERT_EQ(cSettingCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0), 0);
    EXPECT_EQ(unnamed(AppState.CommSetWindow), std::vector<std::string>{}) << "port dialog";

    ASSERT_EQ(cSetYaxisCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0), 0);
    EXPECT_EQ(unnamed(AppState.YAxisWindow), std::vector<std::string>{}) << "Y-axis dialog";

    const int cut = LoadPanel(0, VRX_UIR, CUTWINDOW);
    ASSERT_GT(cut, 0);
    DisplayPanel(cut);
    EXPECT_EQ(unnamed(cut), std::vector<std::string>{}) << "range dialog";

    // The settings dialog is about the logger on the link, so the model goes into the link's info
    // and not into the record set.
    windowLink().info().DeviceType = 2;
    getDeviceAttributes(windowLink().info(), false);
    ASSERT_EQ(cSetLoggerCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0), 0);
    for (int page :
         {LOGGERSETWINDOW_PAGE_CLOCK, LOGGERSETWINDOW_PAGE_ALARM, LOGGERSETWINDOW_PAGE_SCHEDULE}) {
        // The walk skips invisible elements, so each page has to be made the active one before its
        // controls can be checked.
        SetActiveTabPage(AppState.LoggerSetWindow, LOGGERSETWINDOW_TAB, page);
        EXPECT_EQ(unnamed(AppState.LoggerSetWindow), std::vector<std::string>{})
            << "logger settings, page " << page;
    }

    // The history dialog, on an archive with nothing in it yet.
    {
        // The block ends the Archive's lifetime, so the test's own handle on the file is gone
        // before the dialog is opened.
        archive::Archive db;
        ASSERT_TRUE(db.open(ProjectDir() + "/archive.db")) << db.error();
    }
    ASSERT_EQ(UserChooseMenuItem(AppState.MainMenuBar, MAINMENUBAR_FILE_HISTORY), 0);
    ASSERT_GT(historyWindow(), 0);
    EXPECT_EQ(unnamed(historyWindow()), std::vector<std::string>{}) << "history dialog";
    UserClosePanel(historyWindow());

    // Menus and their items, closed as they are, by their actions.
    auto *bar = PanelWidget(main)->findChild<QMenuBar *>();
    ASSERT_NE(bar, nullptr);
    for (QAction *menu : bar->actions()) {
        EXPECT_FALSE(menu->text().isEmpty());
        for (QAction *item : menu->menu()->actions())
            if (!item->isSeparator()) {
                EXPECT_FALSE(item->text().isEmpty());
            }
    }
}

// Checks the shipped English texts first, then rewrites the language file in the test's directory
// and has the window take the new texts, to show that names and keys are read from the file and
// not built in.
TEST_F(Accessibility, NamesAndAccessKeysComeFromTheLanguageFile) {
    const int main = AppState.MainWindow;
    // The English file as shipped.
    EXPECT_EQ(attr(main, MAINWINDOW_IDENTIFIERTEXT, ATTR_ACCESSIBLE_NAME), "Logger identifier");
    EXPECT_EQ(attr(main, MAINWINDOW_MESSAGELINE, ATTR_ACCESSIBLE_NAME), "Message line");
    EXPECT_EQ(attr(main, MAINWINDOW_STARTBUTTON, ATTR_ACCESS_KEY), "S");

    // A translated file: names, a pattern with the series' label put in as it is, access keys.
    const std::string path = ProjectDir() + "/" + GeneralSettings.LanguageFile;
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    // Changes the first occurrence of an entry. The assertion names the entry when the shipped
    // file no longer contains it, which would otherwise show up later as a puzzling mismatch.
    auto replace = [&](const std::string &from, const std::string &to) {
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("ACC1 = Logger identifier", "ACC1 = Kennung des Loggers");
    // The literal percent sign after the placeholder has to survive the substitution of %1.
    replace("ACC4 = Colour of %1", "ACC4 = Farbe: %1 (100%)");
    // The new keys, t here and i for the File menu, are not the first letters of their labels, so
    // the mark has to be placed by searching the label.
    replace("ACC31 = S", "ACC31 = t");
    replace("ACC44 = F", "ACC44 = i");
    replace("CMDStart = Start", "CMDStart = Start & Go");
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before localMainWindow runs.
    std::ofstream(path, std::ios::trunc) << text;
    localMainWindow();

    EXPECT_EQ(attr(main, MAINWINDOW_IDENTIFIERTEXT, ATTR_ACCESSIBLE_NAME), "Kennung des Loggers");
    std::string label;
    GetCtrlAttribute(main, MAINWINDOW_CHANNELVALUE[2], ATTR_LABEL_TEXT, label);
    EXPECT_EQ(attr(main, MAINWINDOW_SERIESCOLOUR[2], ATTR_ACCESSIBLE_NAME),
              "Farbe: " + label + " (100%)");
    // A label that itself looks like a format string must come out unchanged: the inserted text
    // may not be expanded a second time.
    nameSeriesColour(3, "50%1 %s %d");
    EXPECT_EQ(attr(main, MAINWINDOW_SERIESCOLOUR[3], ATTR_ACCESSIBLE_NAME),
              "Farbe: 50%1 %s %d (100%)");

    // The access key marks the first matching letter; an '&' of the text stays one.
    auto *start = qobject_cast<QPushButton *>(widgetOf(main, MAINWINDOW_STARTBUTTON));
    // If the lookup by accessible name finds no push button, the button is sought by the "Go" in
    // its new label.
    if (!start) {
        for (auto *b : PanelWidget(main)->findChildren<QPushButton *>())
            if (b->text().contains(QStringLiteral("Go"))) start = b;
    }
    ASSERT_NE(start, nullptr);
    // The first t of "Start & Go" is its second letter, hence "S&tart". Qt takes a single
    // ampersand as the access key mark, so the one in the text is doubled.
    EXPECT_EQ(start->text(), QStringLiteral("S&tart && Go"));
    EXPECT_EQ(start->shortcut(), QKeySequence(Qt::ALT | Qt::Key_T));
    // The attribute still returns the label as it was given, without the mark or the doubling that
    // the widget needs.
    EXPECT_EQ(attr(main, MAINWINDOW_STARTBUTTON, ATTR_LABEL_TEXT), "Start & Go");
    // A new label (Start becomes Stop while monitoring) keeps the key where it can.
    SetCtrlAttribute(main, MAINWINDOW_STARTBUTTON, ATTR_LABEL_TEXT, "Stop");
    // The key t is searched again in the new text and is found as the second letter of "Stop".
    EXPECT_EQ(start->text(), QStringLiteral("S&top"));
    std::string menu;
    GetMenuBarAttribute(AppState.MainMenuBar, MAINMENUBAR_FILE, ATTR_MENU_NAME, menu);
    // As with buttons, the attribute gives the plain name while the action's text carries the
    // mark: key i turns "File" into "F&ile".
    EXPECT_EQ(menu, "File");
    auto *bar = PanelWidget(main)->findChild<QMenuBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->actions().at(0)->text(), QStringLiteral("F&ile"));
}

// Buttons and menu titles share one map, because both answer to Alt and a letter in the same
// window. Items get a new set for each menu, so the same letter may serve in two different menus.
TEST_F(Accessibility, MainWindowButtonsAndMenusHaveDistinctAccessKeys) {
    const int main = AppState.MainWindow;
    std::map<int, std::string> used;  // Alt+key: what it presses
    for (auto *b : PanelWidget(main)->findChildren<QPushButton *>()) {
        const QKeySequence key = b->shortcut();
        EXPECT_FALSE(key.isEmpty()) << b->text().toStdString();
        // Missing keys have been reported by the line above; key[0] below needs a sequence that is
        // not empty.
        if (key.isEmpty()) continue;
        // emplace returns false in second when the letter is already taken, and the map then still
        // holds the earlier owner, which the message names.
        EXPECT_TRUE(used.emplace(key[0].toCombined(), b->text().toStdString()).second)
            << b->text().toStdString() << " and " << used[key[0].toCombined()];
    }
    auto *bar = PanelWidget(main)->findChild<QMenuBar *>();
    ASSERT_NE(bar, nullptr);
    for (QAction *m : bar->actions()) {
        const QKeySequence key = QKeySequence::mnemonic(m->text());
        EXPECT_FALSE(key.isEmpty()) << m->text().toStdString();
        if (key.isEmpty()) continue;
        EXPECT_TRUE(used.emplace(key[0].toCombined(), m->text().toStdString()).second)
            << m->text().toStdString() << " and " << used[key[0].toCombined()];
        std::set<int> items;
        for (QAction *item : m->menu()->actions()) {
            if (item->isSeparator()) continue;
            const QKeySequence k = QKeySequence::mnemonic(item->text());
            EXPECT_FALSE(k.isEmpty()) << item->text().toStdString();
            // The test for an empty key comes first, so k[0] is not read from an empty sequence
            // and a missing key is reported once, not twice.
            EXPECT_TRUE(k.isEmpty() || items.insert(k[0].toCombined()).second)
                << item->text().toStdString();
        }
    }
}

TEST_F(Accessibility, GraphDescriptionAndValueFollowTheRecordsAndTheCursor) {
    const int main = AppState.MainWindow;
    constexpr int G = MAINWINDOW_MAINGRAPH;
    auto *graph = PanelWidget(main)->findChild<QWidget *>();
    // The plot widget is recognised by its class name. If none is found, graph remains an
    // arbitrary child and the role check below fails.
    for (QWidget *w : PanelWidget(main)->findChildren<QWidget *>())
        if (QString(w->metaObject()->className()) == QLatin1String("QCustomPlot")) graph = w;
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(graph);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Chart);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Graph of the records"));

    records(5);
    updateMonitorCharts();
    const std::string d = a->text(QAccessible::Description).toStdString();
    // Five records a minute apart from code 1000 end at 1000 + 4 * 60 = 1240.
    EXPECT_NE(d.find("5 records from " + dateTime(1000) + " to " + dateTime(1240) + "."),
              std::string::npos)
        << d;
    std::string t1;
    GetCtrlAttribute(main, MAINWINDOW_CHANNELVALUE[1], ATTR_LABEL_TEXT, t1);
    // The first series runs from 20.0 to 20.0 + 0.5 * 4 = 22, and is written under the label shown
    // in the window.
    EXPECT_NE(d.find(t1 + " from 20 to 22."), std::string::npos) << d;
    // Before any key press the value describes the first record.
    EXPECT_EQ(
        a->text(QAccessible::Value).toStdString().rfind("Record 1 of 5, " + dateTime(1000), 0), 0u);

    // A key press on the graph: the cursor's record is the value, announced.
    ASSERT_EQ(UserKey(main, G, VAL_OTHER_KEY_BASE + (Qt::Key_Right & 0xFFFF)), 0);
    const std::string v = a->text(QAccessible::Value).toStdString();
    // One press of the right arrow moves the cursor by one record, to time code 1000 + 60 = 1060.
    EXPECT_EQ(v.rfind("Record 2 of 5, " + dateTime(1060), 0), 0u) << v;
    std::string shown;
    GetCtrlVal(main, MAINWINDOW_CHANNELVALUE[1], shown);
    // The window's field may pad its number with leading spaces, which the spoken value leaves
    // out, so they are cut before the comparison.
    EXPECT_NE(v.find("; " + t1 + " " + shown.substr(shown.find_first_not_of(' '))),
              std::string::npos)
        << v;
    ASSERT_NE(a->textInterface(), nullptr);
    // An end offset of -1 asks for the text up to its end: the text interface must offer the same
    // string as the value.
    EXPECT_EQ(a->textInterface()->text(0, -1).toStdString(), v);

    // Another record set, then none.
    records(3, 5000);
    // The same interface object is read again without a new query, so the description must follow
    // the records and not be a copy from the first set.
    updateMonitorCharts();
    EXPECT_NE(a->text(QAccessible::Description).toStdString().find("3 records from"),
              std::string::npos);
    records(0);
    updateMonitorCharts();
    // With no records there is nothing under the cursor, so the description says so and the value
    // is empty.
    EXPECT_EQ(a->text(QAccessible::Description).toStdString().rfind("No records.", 0), 0u);
    EXPECT_EQ(a->text(QAccessible::Value), QString());
}

// (The events themselves reach only a desktop bridge: the offscreen platform has none. The
// client on the accessibility bus, tests/e2e/atspi, reads them there.)
TEST_F(Accessibility, MessageLineIsNamedAndDescribedByItsText) {
    const int main = AppState.MainWindow;
    QWidget *line = widgetOf(main, MAINWINDOW_MESSAGELINE);
    ASSERT_NE(line, nullptr);
    int announce = 0;
    GetCtrlAttribute(main, MAINWINDOW_MESSAGELINE, ATTR_ANNOUNCE_CHANGES, announce);
    EXPECT_EQ(announce, 1);
    // The new text goes into the widget's description while its name stays fixed, so a reader can
    // still tell which field is speaking. An empty message clears the description again.
    WindowEvents().showMessage("Download complete.");
    EXPECT_EQ(line->accessibleDescription(), QStringLiteral("Download complete."));
    EXPECT_EQ(line->accessibleName(), QStringLiteral("Message line"));
    WindowEvents().showMessage("");
    EXPECT_EQ(line->accessibleDescription(), QString());
}

// What Tab reaches, in order: each enabled, visible control that takes the focus.
std::vector<std::string> tabChain(int panel) {
    QWidget *top = PanelWidget(panel);
    std::vector<std::string> names;
    if (!top) return names;
    QWidget *w = top;
    // The focus chain is a ring, so the walk ends on coming back to the panel. The guard bounds it
    // should the panel not be met again.
    for (int guard = 0; guard < 1000; ++guard) {
        w = w->nextInFocusChain();
        if (w == top) break;
        // A widget with a focus proxy hands its focus to another widget, so it is passed over and
        // the proxy is left to appear in its own place.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(top) || !w->isEnabled() ||
            w->focusProxy())
            continue;
        // A control is known by its name; a list of choices, which the desktop names by its
        // choice, by its label.
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        // The placeholder keeps the position in the list, so a control without an accessible
        // interface shows up in a comparison instead of vanishing.
        if (!a) {
            names.push_back("?");
            continue;
        }
        const auto labels = a->relations(QAccessible::Label);
        const bool byLabel = a->role() == QAccessible::ComboBox && !labels.isEmpty();
        names.push_back(
            (byLabel ? labels.first().first->text(QAccessible::Name) : a->text(QAccessible::Name))
                .toStdString());
    }
    return names;
}

TEST_F(Accessibility, TabFollowsTheWindowAsItReads) {
    const int main = AppState.MainWindow;
    DisplayPanel(main);
    const std::vector<std::string> chain = tabChain(main);
    // An ordered selection, not the whole chain: other controls may stand between these names, but
    // these must come in this sequence.
    const char *const order[] = {"Logger identifier",
                                 "Identify",
                                 "Date of the computer",
                                 "Time of the computer",
                                 "Logging schedule",
                                 "Graph of the records",
                                 "Date at the cursor",
                                 "Time at the cursor",
                                 "Start",
                                 "Stop Logger",
                                 "Exit",
                                 "Chart offset",
                                 "Chart gain",
                                 "Y Axes...",
                                 "Message line"};
    std::size_t at = 0;
    for (const char *name : order) {
        const auto it = std::find(chain.begin() + static_cast<std::ptrdiff_t>(at), chain.end(),
                                  std::string(name));
        ASSERT_NE(it, chain.end())
            << name << " not reached in order; chain: " << ::testing::PrintToString(chain);
        // The next search starts just after the match, so a name that is present but comes too
        // early counts as not reached.
        at = static_cast<std::size_t>(it - chain.begin()) + 1;
    }
    for (const std::string &n : chain) EXPECT_FALSE(n.empty());

    ASSERT_EQ(cSettingCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0), 0);
    // The port dialog is small enough to be compared in full, so here an additional or missing
    // stop also fails.
    EXPECT_EQ(tabChain(AppState.CommSetWindow),
              (std::vector<std::string>{"Port", "Baud rate", "Data bits", "Parity", "Stop bits",
                                        "OK", "Cancel"}));
}

// ---- Dialog keys, on a panel of their own -------------------------------------------------

std::vector<int> pressed;
// Shared callback of the test buttons. It notes commits alone, so focus and other events do not
// appear in pressed.
int recordPress(int, int control, int event, void *, int, int) {
    if (event == EVENT_COMMIT) pressed.push_back(control);
    return 0;
}
int closes = 0;
// Panel callback that counts close requests, for the case where Escape has no button to press.
int recordClose(int, int event, void *, int, int) {
    if (event == EVENT_CLOSE) ++closes;
    return 0;
}
// Control numbers shared by the test panels. None of them is 0, which leaves 0 free to mean "no
// button" in the table of cases and in escapePresses.
enum { kField1 = 2, kField2, kOk1, kOk2, kCancel, kTab };
void buildPage(PanelBuilder &b) {
    auto *l = new QVBoxLayout(b.content());
    l->addWidget(b.textBox(kField1, "Field", 10, false));
    b.enterPresses(kOk1);
}
// Has two Enter rules side by side: kOk1 is bound to the first field alone, and kOk2 is the
// default for the rest of the panel.
void buildKeys(PanelBuilder &b) {
    b.panelCallback(recordClose);
    auto *l = new QVBoxLayout(b.content());
    l->addWidget(b.textBox(kField1, "First", 10, false));
    l->addWidget(b.textBox(kField2, "Second", 10, false));
    l->addWidget(b.button(kOk1, "OK 1", recordPress));
    l->addWidget(b.button(kOk2, "OK 2", recordPress));
    l->addWidget(b.button(kCancel, "Cancel", recordPress));
    b.enterPresses(kOk1, {kField1});
    b.enterPresses(kOk2);
    b.escapePresses(kCancel);
}
void buildTabs(PanelBuilder &b) {
    b.panelCallback(recordClose);
    auto *l = new QVBoxLayout(b.content());
    l->addWidget(b.tabControl(kTab));
    b.tabPage(kTab, "Page", buildPage);
    // No button is named for Escape, so the key is expected to arrive as a close event at the
    // panel's callback.
    b.escapePresses(0);
}

TEST_F(Accessibility, EnterPressesTheDefaultButtonAndEscapeCancels) {
    // Registers the builders under a resource name of the test's own, so LoadPanel can create
    // these panels like the program's.
    RegisterPanelResource("Keys.uir", 1, buildKeys);
    RegisterPanelResource("Keys.uir", 2, buildTabs);
    const int p = LoadPanel(0, "Keys.uir", 1);
    ASSERT_GT(p, 0);
    DisplayPanel(p);
    struct {
        int control;
        int key;
        int expected;  // button pressed, 0: none
    } cases[] = {
        {kField1, 0x0D, kOk1},     // the field's own button
        {kField2, 0x0D, kOk2},     // the panel's default
        {kCancel, 0x0D, kCancel},  // a focused button presses itself
        {kField1, 0x1B, kCancel},  // Escape
        {kField2, 'a', 0},         // other keys: nothing
    };
    // Each case starts with an empty list and focuses its control first, because the button
    // pressed depends on where the focus is.
    for (const auto &c : cases) {
        // Puts control and key into one number for the failure trace: the first field with Enter
        // reads 2013.
        SCOPED_TRACE(c.control * 1000 + c.key);
        pressed.clear();
        UserFocus(p, c.control);
        ASSERT_EQ(UserKey(p, c.control, c.key), 0);
        EXPECT_EQ(pressed, c.expected ? std::vector<int>{c.expected} : std::vector<int>{});
    }
    // A dimmed default is not pressed.
    SetCtrlAttribute(p, kOk2, ATTR_DIMMED, 1);
    pressed.clear();
    UserFocus(p, kField2);
    UserKey(p, kField2, 0x0D);
    // Enter in the second field would press kOk2, which is dimmed. It must not fall back to
    // another button either.
    EXPECT_TRUE(pressed.empty());

    // On a tab page: Enter is the page's, Escape closes the panel the page lies in.
    const int t = LoadPanel(0, "Keys.uir", 2);
    ASSERT_GT(t, 0);
    DisplayPanel(t);
    int page = 0;
    // Focus and key go to the page's own handle, not to the panel's. buildPage installs no panel
    // callback, so the close counted below comes from the outer panel.
    ASSERT_EQ(GetPanelHandleFromTabPage(t, kTab, 0, &page), 0);
    closes = 0;
    UserFocus(page, kField1);
    UserKey(page, kField1, 0x1B);
    EXPECT_EQ(closes, 1);
}

TEST_F(Accessibility, EscapeClosesThePortDialog) {
    ASSERT_EQ(cSettingCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0), 0);
    // The handle is kept in a local variable, so the wait below asks about this very dialog
    // whatever AppState holds by then.
    const int dialog = AppState.CommSetWindow;
    UserFocus(dialog, COMMSETWINDOW_BAUDSELECTOR);
    UserKey(dialog, COMMSETWINDOW_BAUDSELECTOR, 0x1B);
    // Waits for the panel to disappear instead of checking at once, so the dialog may also close a
    // little after the key press has been handled.
    EXPECT_TRUE(waitFor([&] { return !PanelExists(dialog); }));
}

}  // namespace
