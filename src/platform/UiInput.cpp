// Acting as the user: clicks, keys, focus, values, selections, the close box and menu items
// go through the widgets, so callbacks get the events a person at the screen would cause.
#include "platform/UiInput.h"
#include "platform/Graph.h"
#include "platform/TableModel.h"
#include "platform/UiInternal.h"
#include "platform/Widgets.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTableView>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vrxui;

// ---- Acting as the user -----------------------------------------------------------------

int UserClick(int panel, int control) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    if (!c) return err;
    if (!c->outer->isEnabled() || c->w->testAttribute(Qt::WA_TransparentForMouseEvents))
        return UIE_BAD_VALUE;  // a dimmed or display-only control takes no clicks
    QWidget *target = c->w;
    // Scrolling widgets, such as lists and tables, take their mouse events on the viewport, so an
    // event sent to the outer widget would miss the items.
    if (auto *sa = qobject_cast<QAbstractScrollArea *>(target)) target = sa->viewport();
    // The click lands in the middle: a target 101 wide and 20 high gets it at (50.5, 10).
    const QPointF pos(target->width() / 2.0, target->height() / 2.0);
    const QPointF global = target->mapToGlobal(pos);
    QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // A callback run by the press may have discarded the panel. Its control must not be used after
    // that, and the click counts as done.
    if (!PanelExists(panel)) return 0;
    if (auto *b = qobject_cast<QAbstractButton *>(c->w)) {
        // The press above reported the click; the button's own click commits or toggles.
        b->click();
        return 0;
    }
    QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    return 0;
}

int UserKey(int panel, int control, int keyCode) {
    PanelData *p = findPanel(panel);
    if (!p) return UIE_BAD_PANEL;
    QWidget *target = p->window;
    if (control != 0) {
        int err;
        Ctrl *c = findCtrl(panel, control, err);
        if (!c) return err;
        target = c->w;
    }
    // Named codes are tested before the ranges: Return, Escape and Tab lie below 0x10000 and would
    // otherwise go out as characters. Qt marks its non-character keys with bit 0x01000000, so
    // VAL_OTHER_KEY_BASE + 0x12 becomes 0x01000012, which is Qt::Key_Left.
    int key = 0;
    QString text;
    if (keyCode == VAL_SAVE_IMAGE_KEY)
        key = Qt::Key_F12;
    else if (keyCode == 0x0D)
        key = Qt::Key_Return;
    else if (keyCode == 0x1B)
        key = Qt::Key_Escape;
    else if (keyCode == 0x09)
        key = Qt::Key_Tab;
    else if (keyCode >= VAL_OTHER_KEY_BASE)
        key = (keyCode - VAL_OTHER_KEY_BASE) | 0x01000000;
    else if (keyCode > 0 && keyCode < 0x10000) {
        // Qt names letter keys by their capital, while the text keeps the case typed: 'a' (97)
        // goes out as key 65 with the text "a".
        text = QString(QChar(keyCode));
        key = QChar(keyCode).toUpper().unicode();
    } else
        return UIE_BAD_VALUE;
    // Qt hands a key the widget ignores on to its parents, up to the panel.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    return 0;
}

int UserFocus(int panel, int control) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    if (!c) return err;
    // Offscreen windows are never active, so Qt would send no focus events: send them here.
    QWidget *old = c->w->window()->focusWidget();
    // A window in which nothing has had the focus yet names no widget. The application's focus
    // widget, perhaps in another panel, is then the one that loses it.
    if (!old) old = QApplication::focusWidget();
    if (old == c->w) return 0;
    if (old) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(old, &out);
    }
    // In an inactive window this only records the control as the window's focus widget, which is
    // how the next call finds the one to send FocusOut to.
    c->w->setFocus(Qt::TabFocusReason);
    // When Qt did move the focus it has sent FocusIn itself, and a second one would report the
    // change twice. The callbacks run so far may also have discarded the panel.
    if (PanelExists(panel) && QApplication::focusWidget() != c->w) {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(c->w, &in);
    }
    return 0;
}

int UserSetValue(int panel, int control, double value) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    if (!c) return err;
    if (!c->outer->isEnabled() || c->indicator) return UIE_BAD_VALUE;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. For a check box 0.4 therefore
    // counts as 0, unchecked.
    const int iv = static_cast<int>(std::lround(value));
    switch (c->kind) {
        case Kind::Numeric: {
            // A spin box signals only when its value changes, so the values before and after are
            // compared. With a maximum of 10 and 10 showing, entering 12 leaves 10, and the events
            // are raised by hand below.
            double before = 0;
            getNumber(*c, before);
            if (c->integer)
                static_cast<QSpinBox *>(c->w)->setValue(iv);
            else
                static_cast<QDoubleSpinBox *>(c->w)->setValue(value);
            double after = 0;
            getNumber(*c, after);
            if (after == before) userChanged(*c);  // the widget raised nothing: the user still did
            return 0;
        }
        case Kind::Ring:
        case Kind::ListBox:
            // The first match wins: with item values 5, 7, 7 the value 7 selects index 1.
            for (size_t i = 0; i < c->itemValues.size(); ++i)
                if (c->itemValues[i] == iv)
                    return UserSelectIndex(panel, control, static_cast<int>(i));
            return UIE_NOT_FOUND;
        case Kind::CheckBox:
        case Kind::Switch: {
            // click() flips the state, so it is used only when the state differs from the one
            // wanted. Otherwise it would turn the box the wrong way, and just the events are
            // raised.
            auto *b = static_cast<QCheckBox *>(c->w);
            if (b->isChecked() != (iv != 0))
                b->click();
            else
                userChanged(*c);
            return 0;
        }
        case Kind::Colour:
            static_cast<ColourButton *>(c->w)->pick(toQColor(iv));
            return 0;
        case Kind::TextBox:
            // Fifteen significant digits keep 0.1 as "0.1" instead of showing its binary rounding
            // error.
            return UserSetText(panel, control, QString::number(value, 'g', 15).toStdString());
        default:
            return UIE_BAD_CONTROL;
    }
}

int UserSetText(int panel, int control, std::string_view text) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    if (!c) return err;
    if (!c->outer->isEnabled() || c->indicator) return UIE_BAD_VALUE;
    if (c->kind == Kind::TextBox) {
        auto *e = static_cast<QLineEdit *>(c->w);
        // setText() does not emit textEdited, Qt's signal for typing, so the change event is sent
        // explicitly next. If its callback discards the panel, the commit is dropped.
        e->setText(qs(text));
        if (!sendCtrlEvent(*c, EVENT_VAL_CHANGED)) return 0;
        emit e->editingFinished();
        return 0;
    }
    // strtod needs a terminated string, which a string_view does not promise.
    const std::string t(text);
    char *end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // The whole text must be a number: "1e3" gives 1000, while "12x" is refused.
    if (t.empty() || *end != '\0') return UIE_BAD_VALUE;
    // This cannot loop: UserSetValue comes back here only for text boxes, which have returned
    // above.
    return UserSetValue(panel, control, v);
}

int UserSelectIndex(int panel, int control, int index) {
    int err;
    Ctrl *c = listCtrl(panel, control, err);
    if (!c) return err;
    if (!c->outer->isEnabled()) return UIE_BAD_VALUE;
    if (index < 0 || index >= itemCount(*c)) return UIE_BAD_VALUE;
    if (c->kind == Kind::Ring) {
        auto *r = static_cast<QComboBox *>(c->w);
        {
            // Signals are blocked while the index moves, so that activated, Qt's signal for a
            // choice by the user, is the only report. It is emitted even when the item was already
            // selected.
            const QSignalBlocker block(r);
            r->setCurrentIndex(index);
        }
        emit r->activated(index);
    } else {
        auto *l = static_cast<QListWidget *>(c->w);
        // Setting the current row again emits nothing, so choosing the same item raises the events
        // directly.
        if (l->currentRow() == index)
            userChanged(*c);
        else
            l->setCurrentRow(index);
    }
    return 0;
}

int UserActivateTableRow(int panel, int control, int row) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    if (!c) return err;
    if (c->kind != Kind::Table) return UIE_BAD_CONTROL;
    if (!c->outer->isEnabled()) return UIE_BAD_VALUE;
    auto *view = c->table->view();
    // Rows count from 1 here and from 0 in the model: row 3 is model index 2. An empty table
    // refuses every row.
    if (row < 1 || row > c->table->model()->rows()) return UIE_BAD_VALUE;
    // The first click of the two chooses the row; the second is the double click.
    c->table->setActiveRow(row);
    emit view->doubleClicked(c->table->model()->index(row - 1, 0));
    return 0;
}

int UserMoveGraphCursor(int panel, int control, double x) {
    int err = 0;
    GraphCtl *g = graphOf(panel, control, err);
    if (!g) return err;
    g->userMoveCursor(x);
    return 0;
}

int UserClosePanel(int panel) {
    PanelData *p = findPanel(panel);
    if (!p || !p->window) return UIE_BAD_PANEL;
    QCloseEvent e;
    // Sending the event alone leaves the outcome to the panel's handler; QWidget::close() would
    // also hide the window once the event is accepted.
    QApplication::sendEvent(p->window, &e);
    return 0;
}

int UserChooseMenuItem(int menuBar, int menuItem) {
    int err;
    MenuEntry *e = findEntry(menuBar, menuItem, err);
    if (!e) return err;
    // An entry with a menu is a heading that opens, not an item to choose.
    if (e->menu || !e->action->isEnabled()) return UIE_BAD_VALUE;
    e->action->trigger();
    return 0;
}

void DiscardAllPanels() {
    // Handles are collected first because discarding erases from the map being walked. Child
    // panels are left out, as they go with their parents.
    std::vector<int> top;
    for (auto &[h, p] : rt().panels)
        if (!p->parentHandle) top.push_back(h);
    for (int h : top) discardPanelData(h);
    rt().bars.clear();
    // Discarding only queues the widgets for deletion, so events are processed before returning.
    ProcessSystemEvents();
}

QWidget *PanelWidget(int panel) {
    PanelData *p = findPanel(panel);
    return p ? p->window.data() : nullptr;
}
