// Control values: setting and reading what a control shows, and the items of rings and lists.
// None of these raises an event.
#include "platform/UiInternal.h"
#include "platform/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace vrxui;

// ---- Control values ---------------------------------------------------------------------

namespace {

// Items carry an int value beside their label, and the first match wins: with values {5, 7, 7},
// asking for 7 selects position 1. Without a match the selection stays as it was and UIE_NOT_FOUND
// comes back.
int selectByValue(Ctrl &c, int value) {
    for (size_t i = 0; i < c.itemValues.size(); ++i)
        if (c.itemValues[i] == value) {
            // Mutes the widget's signals until the scope ends, so a selection made by the program
            // does not reach the slots that react to the user.
            const QSignalBlocker block(c.w);
            if (c.kind == Kind::Ring)
                static_cast<QComboBox *>(c.w)->setCurrentIndex(static_cast<int>(i));
            else
                static_cast<QListWidget *>(c.w)->setCurrentRow(static_cast<int>(i));
            return 0;
        }
    return UIE_NOT_FOUND;
}

// Gives -1 when nothing is selected, which callers test for. Call it only for a ring or a list
// box: every kind but Ring is cast to QListWidget.
int currentIndex(const Ctrl &c) {
    if (c.kind == Kind::Ring) return static_cast<QComboBox *>(c.w)->currentIndex();
    return static_cast<QListWidget *>(c.w)->currentRow();
}

// The button label passes through withoutAccessKey because setText stores it through
// withAccessKey. Kinds without a text give an empty string, so callers choose by kind first.
QString textOf(const Ctrl &c) {
    switch (c.kind) {
        case Kind::Button:
            return withoutAccessKey(static_cast<QPushButton *>(c.w)->text());
        case Kind::TextMessage:
            return static_cast<QLabel *>(c.w)->text();
        case Kind::TextBox:
            return static_cast<QLineEdit *>(c.w)->text();
        default:
            return {};
    }
}

// The text path shared by the string setter and by numbers written into text kinds. Other kinds
// are refused with UIE_BAD_VALUE and stay unchanged.
int setText(Ctrl &c, const QString &t) {
    const QSignalBlocker block(c.w);
    switch (c.kind) {
        case Kind::Button:
            static_cast<QPushButton *>(c.w)->setText(withAccessKey(t, c.accessKey));
            return 0;
        case Kind::TextMessage:
            static_cast<QLabel *>(c.w)->setText(t);
            return 0;
        case Kind::TextBox: {
            auto *e = static_cast<QLineEdit *>(c.w);
            // Must be compared before setText replaces the old text, or the change could no longer
            // be seen.
            const bool changed = e->text() != t;
            e->setText(t);
            // QLineEdit leaves the cursor at the end after setText; moving it to 0 shows the start
            // of a text longer than the box.
            e->setCursorPosition(0);
            // Reads the text back instead of copying t, because a QLineEdit may shorten what it is
            // given to its maximum length.
            c.committed = e->text();
            // The widget's own signals are blocked here, so a changed text is passed on by this
            // explicit call. Writing the same text again makes no call.
            if (changed) announceText(c, e->text());
            return 0;
        }
        default:
            return UIE_BAD_VALUE;
    }
}

// Writes a number in the form the kind needs: a spin value, an item value, an on/off state, a
// colour or a text.
int setNumber(Ctrl &c, double v) {
    // NaN and infinities have to go first: clamping does not remove a NaN, and rounding one to an
    // integer has no defined result.
    if (!std::isfinite(v)) return UIE_BAD_VALUE;
    // Clamping before rounding keeps the result inside int: 1e12 becomes 2147483647. Halves round
    // away from zero, so 2.5 gives 3 and -2.5 gives -3.
    const int iv = static_cast<int>(std::lround(std::clamp(v, -2147483648.0, 2147483647.0)));
    const QSignalBlocker block(c.w);
    switch (c.kind) {
        case Kind::Numeric:
            // c.integer tells which spin box class the widget is, so the casts depend on it. Qt
            // pulls a value outside the box's range to the nearest bound, and the call still
            // returns 0.
            if (c.integer)
                static_cast<QSpinBox *>(c.w)->setValue(iv);
            else
                static_cast<QDoubleSpinBox *>(c.w)->setValue(v);
            return 0;
        case Kind::Ring:
        case Kind::ListBox:
            // For rings and lists the number is an item value, not a position; SetCtrlIndex
            // selects by position.
            return selectByValue(c, iv);
        case Kind::CheckBox:
        case Kind::Switch:
            // The test uses the rounded value, so 0.4 unchecks the box and 0.6 checks it.
            static_cast<QCheckBox *>(c.w)->setChecked(iv != 0);
            return 0;
        case Kind::Colour:
            // Keeps the low 24 bits, so 0x1FF0000 is stored as 0xFF0000. The stored copy is what
            // getNumber returns, so it must change together with the widget; the lamp state below
            // works the same way.
            c.colour = iv & 0xFFFFFF;
            static_cast<ColourButton *>(c.w)->setColour(toQColor(c.colour));
            return 0;
        case Kind::Led:
            c.ledOn = iv != 0;
            static_cast<LedWidget *>(c.w)->setOn(c.ledOn);
            return 0;
        case Kind::TextMessage:
        case Kind::TextBox:
        case Kind::Button:
            // A whole number is written without decimals, 3.0 as "3", and 2.5 as "2.5" with up to
            // 15 significant digits.
            return setText(c, c.integer || v == std::floor(v) ? QString::number(iv)
                                                              : QString::number(v, 'g', 15));
        default:
            return UIE_BAD_VALUE;
    }
}

}  // namespace

namespace vrxui {

// The reverse of setNumber. Without a usable selection v is left alone, but for text kinds v may
// already be overwritten when an error is returned.
int getNumber(const Ctrl &c, double &v) {
    switch (c.kind) {
        case Kind::Numeric:
            v = c.integer ? static_cast<QSpinBox *>(c.w)->value()
                          : static_cast<QDoubleSpinBox *>(c.w)->value();
            return 0;
        case Kind::Ring:
        case Kind::ListBox: {
            const int i = currentIndex(c);
            // Catches both the -1 of an empty selection and a position with no stored value.
            if (i < 0 || i >= static_cast<int>(c.itemValues.size())) return UIE_NOT_FOUND;
            v = c.itemValues[static_cast<size_t>(i)];
            return 0;
        }
        case Kind::CheckBox:
        case Kind::Switch:
            v = static_cast<QCheckBox *>(c.w)->isChecked() ? 1 : 0;
            return 0;
        case Kind::Colour:
            v = c.colour;
            return 0;
        case Kind::Led:
            v = c.ledOn ? 1 : 0;
            return 0;
        case Kind::TextMessage:
        case Kind::TextBox:
        case Kind::Button: {
            // Surrounding blanks are dropped, then the whole text must be a number: " 12.5 " gives
            // 12.5, while "12 V" is refused because strtod stops before the V.
            const std::string t = textOf(c).trimmed().toStdString();
            char *end = nullptr;
            v = std::strtod(t.c_str(), &end);
            if (t.empty() || *end != '\0') return UIE_BAD_VALUE;
            return 0;
        }
        default:
            return UIE_BAD_VALUE;
    }
}

}  // namespace vrxui

int SetCtrlVal(int panel, int control, int value) {
    // Read only when findCtrl returns null; the same pattern runs through the functions below.
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    return c ? setNumber(*c, value) : err;
}

int SetCtrlVal(int panel, int control, double value) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    if (!c) return err;
    // Labels and text boxes skip setNumber, which would send whole numbers through int: 1e10 is
    // written here as "10000000000" instead of being clamped.
    if (c->kind == Kind::TextMessage || c->kind == Kind::TextBox)
        return setText(*c, QString::number(value, 'g', 15));
    return setNumber(*c, value);
}

// Reads the text according to the kind: as the new text, as the label of a ring item, or as a
// number. A list box takes the last way, so its text must be an item value, not a label.
int SetCtrlVal(int panel, int control, std::string_view text) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    if (!c) return err;
    switch (c->kind) {
        case Kind::Button:
        case Kind::TextMessage:
        case Kind::TextBox:
            return setText(*c, qs(text));
        case Kind::Ring: {
            auto *r = static_cast<QComboBox *>(c->w);
            // With its default flags findText wants the exact label, including case, and gives -1
            // if there is none.
            const int i = r->findText(qs(text));
            if (i < 0) return UIE_NOT_FOUND;
            const QSignalBlocker block(r);
            r->setCurrentIndex(i);
            return 0;
        }
        default: {
            // strtod needs a terminating NUL, which a string_view does not promise, hence the
            // copy. Nothing is trimmed here: leading blanks pass, but "5 " is refused.
            const std::string t(text);
            char *end = nullptr;
            const double v = std::strtod(t.c_str(), &end);
            if (t.empty() || *end != '\0') return UIE_BAD_VALUE;
            return setNumber(*c, v);
        }
    }
}

int SetCtrlVal(int panel, int control, const char *text) {
    // A null pointer counts as empty text: it clears a text box and is refused by kinds that
    // expect a number.
    return SetCtrlVal(panel, control, std::string_view(text ? text : ""));
}

int GetCtrlVal(int panel, int control, int &value) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    if (!c) return err;
    // Read into a local first, so the caller's value stays untouched on failure. The result is
    // clamped and rounded as in setNumber.
    double v = 0;
    const int rc = getNumber(*c, v);
    if (rc < 0) return rc;
    value = static_cast<int>(std::lround(std::clamp(v, -2147483648.0, 2147483647.0)));
    return 0;
}

int GetCtrlVal(int panel, int control, double &value) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    return c ? getNumber(*c, value) : err;
}

int GetCtrlVal(int panel, int control, std::string &text) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    if (!c) return err;
    switch (c->kind) {
        case Kind::Button:
        case Kind::TextMessage:
        case Kind::TextBox:
            text = textOf(*c).toStdString();
            return 0;
        case Kind::Ring: {
            // Checked first because currentText is empty without a selection and could not be told
            // from an item with an empty label.
            if (currentIndex(*c) < 0) return UIE_NOT_FOUND;
            text = static_cast<QComboBox *>(c->w)->currentText().toStdString();
            return 0;
        }
        case Kind::ListBox: {
            auto *l = static_cast<QListWidget *>(c->w);
            if (!l->currentItem()) return UIE_NOT_FOUND;
            text = l->currentItem()->text().toStdString();
            return 0;
        }
        case Kind::Numeric: {
            double v = 0;
            // The result needs no check, as the Numeric branch of getNumber has no failing path.
            getNumber(*c, v);
            char buf[64];
            // Shows the decimals of the control: 1.5 with precision 3 reads "1.500", and integer
            // controls get none.
            std::snprintf(buf, sizeof buf, "%.*f", c->integer ? 0 : c->precision, v);
            text = buf;
            return 0;
        }
        default: {
            double v = 0;
            const int rc = getNumber(*c, v);
            if (rc < 0) return rc;
            // The kinds that get here hold 0, 1 or a colour, so the cast loses nothing. Colours
            // read in decimal: 0xFF0000 gives "16711680".
            text = std::to_string(static_cast<long long>(v));
            return 0;
        }
    }
}

// cap counts the terminating NUL. A failed read leaves an empty string in the buffer; a null
// buffer or a cap below 1 is refused before anything is written.
int GetCtrlVal(int panel, int control, char *text, int cap) {
    if (!text || cap <= 0) return UIE_BAD_VALUE;
    std::string s;
    const int rc = GetCtrlVal(panel, control, s);
    if (rc < 0) {
        text[0] = '\0';
        return rc;
    }
    // Leaves one byte for the NUL. With "aé" (3 bytes) and cap 3, n starts at 2, where the second
    // byte of é stands, so it steps back to 1 and the result is "a".
    size_t n = std::min(s.size(), static_cast<size_t>(cap - 1));
    // Never cut a UTF-8 sequence in half.
    while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    std::memcpy(text, s.data(), n);
    text[n] = '\0';
    return 0;
}

namespace vrxui {
// Gatekeeper for the item functions: past it, a control that is not a Ring is surely a ListBox,
// which their casts rely on.
Ctrl *listCtrl(int panel, int control, int &err) {
    Ctrl *c = findCtrl(panel, control, err);
    if (c && c->kind != Kind::Ring && c->kind != Kind::ListBox) {
        err = UIE_BAD_CONTROL;
        return nullptr;
    }
    return c;
}
// Counts the stored values, which insertion and deletion keep in step with the widget's rows, so
// an index below this count fits both.
int itemCount(const Ctrl &c) { return static_cast<int>(c.itemValues.size()); }
}  // namespace vrxui

int SetCtrlIndex(int panel, int control, int index) {
    int err;
    Ctrl *c = listCtrl(panel, control, err);
    if (!c) return err;
    // -1 is refused too, so this function cannot clear a selection.
    if (index < 0 || index >= itemCount(*c)) return UIE_BAD_VALUE;
    const QSignalBlocker block(c->w);
    if (c->kind == Kind::Ring)
        static_cast<QComboBox *>(c->w)->setCurrentIndex(index);
    else
        static_cast<QListWidget *>(c->w)->setCurrentRow(index);
    return 0;
}

int GetCtrlIndex(int panel, int control, int &index) {
    int err;
    Ctrl *c = listCtrl(panel, control, err);
    if (!c) return err;
    // No selection is not an error here: index becomes -1 and the call returns 0.
    index = currentIndex(*c);
    return 0;
}

int InsertListItem(int panel, int control, int index, std::string_view label, int value) {
    return InsertListItems(panel, control, index, {std::string(label)}, value);
}

// Inserts the labels as one block, and each of them gets the same value.
int InsertListItems(int panel, int control, int index, const std::vector<std::string> &labels,
                    int value) {
    int err;
    Ctrl *c = listCtrl(panel, control, err);
    if (!c) return err;
    const int n = itemCount(*c);
    // -1 appends. With 3 items it becomes 3, which is also accepted directly, while 4 is refused.
    if (index == -1) index = n;
    if (index < 0 || index > n) return UIE_BAD_VALUE;
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(labels.size()));
    for (const std::string &label : labels) texts.push_back(QString::fromStdString(label));
    const QSignalBlocker block(c->w);
    if (c->kind == Kind::Ring) {
        auto *r = static_cast<QComboBox *>(c->w);
        r->insertItems(index, texts);
        // A ring that has items but no selection moves to its first one; a list box gets no such
        // default.
        if (r->currentIndex() < 0 && r->count() > 0) r->setCurrentIndex(0);
    } else {
        static_cast<QListWidget *>(c->w)->insertItems(index, texts);
    }
    // Goes in at the same position as the labels, so that row i and itemValues[i] stay a pair.
    c->itemValues.insert(c->itemValues.begin() + index, labels.size(), value);
    return 0;
}

int ReplaceListItem(int panel, int control, int index, std::string_view label, int value) {
    int err;
    Ctrl *c = listCtrl(panel, control, err);
    if (!c) return err;
    if (index < 0 || index >= itemCount(*c)) return UIE_BAD_VALUE;
    const QSignalBlocker block(c->w);
    if (c->kind == Kind::Ring)
        static_cast<QComboBox *>(c->w)->setItemText(index, qs(label));
    else
        static_cast<QListWidget *>(c->w)->item(index)->setText(qs(label));
    c->itemValues[static_cast<size_t>(index)] = value;
    return 0;
}

int DeleteListItem(int panel, int control, int index, int count) {
    int err;
    Ctrl *c = listCtrl(panel, control, err);
    if (!c) return err;
    const int n = itemCount(*c);
    // Emptying an empty list counts as success; the range check below would refuse index 0 when n
    // is 0.
    if (n == 0 && count == -1 && index == 0) return 0;
    if (index < 0 || index >= n) return UIE_BAD_VALUE;
    // -1 means up to the end, and a count that is too large is cut: 5 items, index 3 and count 10
    // delete 2.
    if (count == -1 || index + count > n) count = n - index;
    if (count < 0) return UIE_BAD_VALUE;
    const QSignalBlocker block(c->w);
    if (c->kind == Kind::Ring) {
        auto *r = static_cast<QComboBox *>(c->w);
        // The index stays the same because the following items move up after each removal.
        for (int i = 0; i < count; ++i) r->removeItem(index);
    } else {
        auto *l = static_cast<QListWidget *>(c->w);
        if (index == 0 && count == n) {
            l->clear();
        } else {
            // takeItem only detaches the item and hands it to the caller, who must delete it.
            for (int i = 0; i < count; ++i) delete l->takeItem(index);
        }
    }
    c->itemValues.erase(c->itemValues.begin() + index, c->itemValues.begin() + index + count);
    return 0;
}

int GetNumListItems(int panel, int control, int &count) {
    int err;
    Ctrl *c = listCtrl(panel, control, err);
    if (!c) return err;
    count = itemCount(*c);
    return 0;
}

int GetListItemLabel(int panel, int control, int index, std::string &label) {
    int err;
    Ctrl *c = listCtrl(panel, control, err);
    if (!c) return err;
    // The check also protects the list branch, where item() gives null for a row that does not
    // exist.
    if (index < 0 || index >= itemCount(*c)) return UIE_BAD_VALUE;
    label = c->kind == Kind::Ring
                ? static_cast<QComboBox *>(c->w)->itemText(index).toStdString()
                : static_cast<QListWidget *>(c->w)->item(index)->text().toStdString();
    return 0;
}

int GetListItemValue(int panel, int control, int index, int &value) {
    int err;
    Ctrl *c = listCtrl(panel, control, err);
    if (!c) return err;
    if (index < 0 || index >= itemCount(*c)) return UIE_BAD_VALUE;
    value = c->itemValues[static_cast<size_t>(index)];
    return 0;
}
