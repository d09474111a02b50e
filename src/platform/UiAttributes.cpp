// Control attributes: dimming, visibility, colours, place and size, numeric ranges, timers,
// labels; graph attributes go on to the graph control.
#include "platform/Graph.h"
#include "platform/TableModel.h"
#include "platform/UiInternal.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

#include <cmath>
#include <string>

using namespace vrxui;

// ---- Control attributes -----------------------------------------------------------------

namespace {

// Rebuilds the whole style sheet from the three colour fields, where a negative field means "not
// set". The setters therefore store their colour first and then call this, so a new text colour
// keeps the background and frame chosen earlier.
void restyle(Ctrl &c) {
    if (!c.w) return;
    QString css;
    if (c.textColour >= 0) css += QStringLiteral("color: %1;").arg(toQColor(c.textColour).name());
    // The transparent marker is compared before toQColor is reached, since it stands for a CSS
    // keyword and not for a colour.
    if (c.bgColour >= 0)
        css += c.bgColour == VAL_TRANSPARENT
                   ? QStringLiteral("background-color: transparent;")
                   : QStringLiteral("background-color: %1;").arg(toQColor(c.bgColour).name());
    if (c.frameColour >= 0)
        css += QStringLiteral("border: 2px solid %1; border-radius: 2px; padding: 1px;")
                   .arg(toQColor(c.frameColour).name());
    // With no colour set the sheet is removed, which gives the widget back its ordinary look.
    if (css.isEmpty()) {
        c.w->setStyleSheet(QString());
        return;
    }
    // The class name as selector keeps the rule off child widgets of other classes, which would
    // otherwise take on the border and background too. With only a text colour set on a QLineEdit
    // the sheet reads "QLineEdit { color: #rrggbb; }".
    c.w->setStyleSheet(
        QStringLiteral("%1 { %2 }").arg(QLatin1String(c.w->metaObject()->className()), css));
}

// A plain range test, so it relies on the order of the enum: a graph attribute has to lie between
// these two values, and an attribute for other controls must not.
bool isGraphAttr(CtrlAttr a) {
    return a >= ATTR_ACTIVE_XAXIS && a <= ATTR_MENU_REMOVE_CURSOR2_TEXT;
}

// Serves both the int and the double overload of SetCtrlAttribute. Attributes that are whole
// numbers or flags mostly use iv, rounded to nearest with halves away from zero (2.5 gives 3);
// those with a fraction use value itself. Returns 0 or a UIE_ code.
int setNumericAttr(Ctrl &c, CtrlAttr attr, double value) {
    const int iv = static_cast<int>(std::lround(value));
    // The graph gets the unrounded value. Attributes outside the graph range, such as place or
    // visibility, fall through to the switch for a graph as well.
    if (c.kind == Kind::Graph && isGraphAttr(attr)) return c.graph->setAttribute(attr, value);
    switch (attr) {
        case ATTR_DIMMED:
            // The sense is inverted: a non-zero value dims, so only 0 enables. Qt passes the
            // disabled state on to the child widgets of outer.
            c.outer->setEnabled(iv == 0);
            return 0;
        case ATTR_VISIBLE:
            c.outer->setVisible(iv != 0);
            return 0;
        case ATTR_TEXT_COLOR:
            // The mask keeps 24 bits and so keeps the field from going negative, which would read
            // as "not set". For example, -1 is stored as 0xFFFFFF.
            c.textColour = iv & 0xFFFFFF;
            restyle(c);
            return 0;
        case ATTR_TEXT_BGCOLOR:
            // The marker is tested before the mask, so that it is stored exactly and restyle can
            // still recognise it.
            c.bgColour = iv == VAL_TRANSPARENT ? iv : (iv & 0xFFFFFF);
            restyle(c);
            return 0;
        case ATTR_FRAME_COLOR:
            c.frameColour = iv & 0xFFFFFF;
            restyle(c);
            return 0;
        case ATTR_LEFT:
            c.outer->move(iv, c.outer->y());
            return 0;
        case ATTR_TOP:
            c.outer->move(c.outer->x(), iv);
            return 0;
        case ATTR_WIDTH:
            if (iv < 1) return UIE_BAD_VALUE;
            // A fixed width sets the minimum and the maximum together, so a layout cannot stretch
            // or shrink the control afterwards.
            c.outer->setFixedWidth(iv);
            return 0;
        case ATTR_HEIGHT:
            if (iv < 1) return UIE_BAD_VALUE;
            c.outer->setFixedHeight(iv);
            return 0;
        case ATTR_PRECISION:
            if (c.kind != Kind::Numeric || c.integer) return UIE_BAD_ATTRIBUTE;
            if (iv < 0 || iv > 15) return UIE_BAD_VALUE;
            // The number is kept in the control as well, because getNumericAttr answers from this
            // field and not from the spin box.
            c.precision = iv;
            static_cast<QDoubleSpinBox *>(c.w)->setDecimals(iv);
            return 0;
        case ATTR_MIN_VALUE:
        case ATTR_MAX_VALUE: {
            if (c.kind != Kind::Numeric) return UIE_BAD_ATTRIBUTE;
            // Qt moves the current value into the new range: with the value at 50, a maximum of 20
            // makes it 20. The blocker keeps that correction from sending valueChanged as if the
            // user had typed it.
            const QSignalBlocker block(c.w);
            if (c.integer) {
                auto *s = static_cast<QSpinBox *>(c.w);
                // Qt keeps minimum <= maximum by moving the other bound: a minimum of 10 set while
                // the maximum is 5 leaves both at 10. The order in which a caller sets the two
                // bounds can therefore matter.
                attr == ATTR_MIN_VALUE ? s->setMinimum(iv) : s->setMaximum(iv);
            } else {
                auto *s = static_cast<QDoubleSpinBox *>(c.w);
                attr == ATTR_MIN_VALUE ? s->setMinimum(value) : s->setMaximum(value);
            }
            return 0;
        }
        case ATTR_INCREMENT:
            if (c.kind != Kind::Numeric) return UIE_BAD_ATTRIBUTE;
            // Written as a negation so that NaN is refused too; value <= 0 would let it through.
            if (!(value > 0)) return UIE_BAD_VALUE;
            // An integer field needs a step of at least 1: 0.4 rounds to 0, which would leave the
            // arrows without effect, and is raised to 1.
            if (c.integer)
                static_cast<QSpinBox *>(c.w)->setSingleStep(std::max(1, iv));
            else
                static_cast<QDoubleSpinBox *>(c.w)->setSingleStep(value);
            return 0;
        case ATTR_INTERVAL:
            if (c.kind != Kind::Timer) return UIE_BAD_ATTRIBUTE;
            if (!(value > 0)) return UIE_BAD_VALUE;
            // Callers give seconds and QTimer takes milliseconds, so 0.25 becomes 250.
            c.timer->setInterval(static_cast<int>(std::lround(value * 1000)));
            return 0;
        case ATTR_ENABLED:
            if (c.kind != Kind::Timer) return UIE_BAD_ATTRIBUTE;
            // Starting a timer that already runs restarts its interval from zero.
            iv ? c.timer->start() : c.timer->stop();
            return 0;
        case ATTR_MAX_ENTRY_LENGTH:
            if (c.kind != Kind::TextBox) return UIE_BAD_ATTRIBUTE;
            if (iv < 1) return UIE_BAD_VALUE;
            // Qt cuts text already in the field to the new length.
            static_cast<QLineEdit *>(c.w)->setMaxLength(iv);
            return 0;
        case ATTR_FIRST_VISIBLE_ROW:
            if (c.kind != Kind::Table) return UIE_BAD_ATTRIBUTE;
            // The table checks the row itself, and its result code goes to the caller unchanged.
            return c.table->setFirstVisibleRow(iv);
        case ATTR_NUM_VISIBLE_ROWS:
            if (c.kind != Kind::Table) return UIE_BAD_ATTRIBUTE;
            return c.table->setVisibleRows(iv);
        case ATTR_ANNOUNCE_CHANGES:
            if (c.kind != Kind::TextBox) return UIE_BAD_ATTRIBUTE;
            // Tests the unrounded value, so 0.3 switches announcements on although iv would be 0.
            // announceText does nothing while this flag is off.
            c.announce = value != 0;
            return 0;
        case ATTR_CTRL_MODE:
            if (iv != VAL_HOT && iv != VAL_INDICATOR) return UIE_BAD_VALUE;
            c.indicator = iv == VAL_INDICATOR;
            // Read-only fields still let their text be selected and copied. Other kinds have no
            // such state, so the mouse is passed through them and the focus policy below keeps the
            // keyboard away. Switching back to VAL_HOT undoes both.
            if (c.kind == Kind::TextBox)
                static_cast<QLineEdit *>(c.w)->setReadOnly(c.indicator);
            else if (c.kind == Kind::Numeric)
                static_cast<QAbstractSpinBox *>(c.w)->setReadOnly(c.indicator);
            else
                c.w->setAttribute(Qt::WA_TransparentForMouseEvents, c.indicator);
            // A display-only text is still reached with Tab, to be read out.
            c.w->setFocusPolicy(!c.indicator              ? Qt::StrongFocus
                                : c.kind == Kind::TextBox ? Qt::TabFocus
                                                          : Qt::NoFocus);
            return 0;
        default:
            return UIE_BAD_ATTRIBUTE;
    }
}

// The counterpart of setNumericAttr, with the same units and inverted senses. On an error from
// this switch, value is left as it was.
int getNumericAttr(const Ctrl &c, CtrlAttr attr, double &value) {
    if (c.kind == Kind::Graph && isGraphAttr(attr)) return c.graph->getAttribute(attr, value);
    switch (attr) {
        case ATTR_DIMMED:
            value = c.outer->isEnabled() ? 0 : 1;
            return 0;
        case ATTR_VISIBLE:
            // isHidden looks at the control's own state, so a control on a panel not yet shown
            // still reads as visible; isVisible would answer 0 there.
            value = c.outer->isHidden() ? 0 : 1;
            return 0;
        case ATTR_TEXT_COLOR:
            value = c.textColour >= 0 ? c.textColour : 0;
            return 0;
        case ATTR_TEXT_BGCOLOR:
            // An unset background reads as white, and unset text and frame colours read as 0, so a
            // caller cannot tell an unset colour from one set to that value.
            value = c.bgColour >= 0 ? c.bgColour : VAL_WHITE;
            return 0;
        case ATTR_FRAME_COLOR:
            value = c.frameColour >= 0 ? c.frameColour : 0;
            return 0;
        case ATTR_LEFT:
            value = c.outer->x();
            return 0;
        case ATTR_TOP:
            value = c.outer->y();
            return 0;
        case ATTR_WIDTH:
            value = c.outer->width();
            return 0;
        case ATTR_HEIGHT:
            value = c.outer->height();
            return 0;
        case ATTR_PRECISION:
            if (c.kind != Kind::Numeric) return UIE_BAD_ATTRIBUTE;
            value = c.precision;
            return 0;
        case ATTR_MIN_VALUE:
        case ATTR_MAX_VALUE:
            if (c.kind != Kind::Numeric) return UIE_BAD_ATTRIBUTE;
            if (c.integer) {
                auto *s = static_cast<QSpinBox *>(c.w);
                value = attr == ATTR_MIN_VALUE ? s->minimum() : s->maximum();
            } else {
                auto *s = static_cast<QDoubleSpinBox *>(c.w);
                value = attr == ATTR_MIN_VALUE ? s->minimum() : s->maximum();
            }
            return 0;
        case ATTR_INCREMENT:
            if (c.kind != Kind::Numeric) return UIE_BAD_ATTRIBUTE;
            value = c.integer ? static_cast<QSpinBox *>(c.w)->singleStep()
                              : static_cast<QDoubleSpinBox *>(c.w)->singleStep();
            return 0;
        case ATTR_INTERVAL:
            if (c.kind != Kind::Timer) return UIE_BAD_ATTRIBUTE;
            // Dividing by 1000.0 keeps the fraction: 250 ms reads as 0.25, where integer division
            // would give 0.
            value = c.timer->interval() / 1000.0;
            return 0;
        case ATTR_ENABLED:
            if (c.kind != Kind::Timer) return UIE_BAD_ATTRIBUTE;
            value = c.timer->isActive() ? 1 : 0;
            return 0;
        case ATTR_MAX_ENTRY_LENGTH:
            if (c.kind != Kind::TextBox) return UIE_BAD_ATTRIBUTE;
            value = static_cast<QLineEdit *>(c.w)->maxLength();
            return 0;
        case ATTR_FIRST_VISIBLE_ROW:
            if (c.kind != Kind::Table) return UIE_BAD_ATTRIBUTE;
            value = c.table->firstVisibleRow();
            return 0;
        case ATTR_NUM_VISIBLE_ROWS:
            if (c.kind != Kind::Table) return UIE_BAD_ATTRIBUTE;
            value = c.table->visibleRows();
            return 0;
        case ATTR_CTRL_MODE:
            value = c.indicator ? VAL_INDICATOR : VAL_HOT;
            return 0;
        case ATTR_ANNOUNCE_CHANGES:
            value = c.announce ? 1 : 0;
            return 0;
        default:
            return UIE_BAD_ATTRIBUTE;
    }
}

}  // namespace

// findCtrl fills err only for use when it returns null. A 32-bit int fits a double exactly, so the
// shared setter loses nothing.
int SetCtrlAttribute(int panel, int control, CtrlAttr attr, int value) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    return c ? setNumericAttr(*c, attr, value) : err;
}

int SetCtrlAttribute(int panel, int control, CtrlAttr attr, double value) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    return c ? setNumericAttr(*c, attr, value) : err;
}

// Text attributes have a switch of their own: a numeric attribute given as text ends in
// UIE_BAD_ATTRIBUTE, unless the control is a graph, which decides for its own range and its label.
int SetCtrlAttribute(int panel, int control, CtrlAttr attr, std::string_view value) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    if (!c) return err;
    if (c->kind == Kind::Graph && (isGraphAttr(attr) || attr == ATTR_LABEL_TEXT))
        return c->graph->setAttribute(attr, value);
    switch (attr) {
        case ATTR_LABEL_TEXT:
            // A separate label widget comes first, then text the control draws itself, then a
            // frame's title. Tables and list boxes also take the text as accessible name, since
            // the label beside them is a different widget.
            if (c->label) {
                c->label->setText(qs(value));
                if (c->kind == Kind::Table || c->kind == Kind::ListBox)
                    c->w->setAccessibleName(qs(value));
            } else if (c->kind == Kind::Button || c->kind == Kind::CheckBox) {
                // The stored key is applied again, so a new label keeps its shortcut. "Save &
                // quit" with key q becomes "Save && &quit": the real ampersand is doubled and the
                // q marked.
                static_cast<QAbstractButton *>(c->w)->setText(
                    withAccessKey(qs(value), c->accessKey));
            } else if (c->kind == Kind::Frame) {
                static_cast<QGroupBox *>(c->w)->setTitle(qs(value));
            } else {
                // Nothing here shows this text; the property lets GetCtrlAttribute hand it back.
                c->w->setProperty("vrxLabel", qs(value));
            }
            return 0;
        case ATTR_ON_TEXT:
        case ATTR_OFF_TEXT:
            if (c->kind != Kind::Switch) return UIE_BAD_ATTRIBUTE;
            (attr == ATTR_ON_TEXT ? c->onLabel : c->offLabel)->setText(qs(value));
            return 0;
        case ATTR_ACCESSIBLE_NAME:
            if (!c->w) return UIE_BAD_ATTRIBUTE;
            c->w->setAccessibleName(qs(value));
            return 0;
        case ATTR_ACCESSIBLE_DESCRIPTION:
            if (!c->w) return UIE_BAD_ATTRIBUTE;
            c->w->setAccessibleDescription(qs(value));
            return 0;
        case ATTR_ACCESSIBLE_VALUE: {
            if (!c->w) return UIE_BAD_ATTRIBUTE;
            const QString before = c->w->property("vrxAccessibleValue").toString();
            const QString now = qs(value);
            // An unchanged value ends here, so setting the same text repeatedly does not make a
            // screen reader repeat it.
            if (before == now) return 0;
            // Stored before the events go out, because a screen reader may answer them by asking
            // for the value, and GraphAccessible reads it from this property.
            c->w->setProperty("vrxAccessibleValue", now);
            if (QAccessible::isActive()) {
                // Two events, as the graph offers the record both as a value and as text. The
                // second one reports the whole old text, from offset 0, as replaced by the new
                // one.
                QAccessibleValueChangeEvent changed(c->w, now);
                QAccessible::updateAccessibility(&changed);
                QAccessibleTextUpdateEvent text(c->w, 0, before, now);
                QAccessible::updateAccessibility(&text);
            }
            return 0;
        }
        case ATTR_ACCESS_KEY: {
            if (c->kind != Kind::Button) return UIE_BAD_ATTRIBUTE;
            const QString key = qs(value);
            // An empty string is allowed and removes the key.
            if (key.size() > 1) return UIE_BAD_VALUE;
            auto *b = static_cast<QAbstractButton *>(c->w);
            // The old mark must come off first, because withAccessKey doubles each ampersand it
            // meets. "&Save" with the new key v goes through "Save" to "Sa&ve"; without this step
            // it would become "&&Sa&ve" and show a stray ampersand.
            const QString label = withoutAccessKey(b->text());
            c->accessKey = key.isEmpty() ? QChar() : key[0];
            b->setText(withAccessKey(label, c->accessKey));
            return 0;
        }
        default:
            return UIE_BAD_ATTRIBUTE;
    }
}

// Reads through a double and rounds, so fractions are lost: a timer interval of 0.25 s arrives as
// 0, and the double overload is the one to use for it. On failure the caller's variable is not
// touched.
int GetCtrlAttribute(int panel, int control, CtrlAttr attr, int &value) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    if (!c) return err;
    double v = 0;
    const int rc = getNumericAttr(*c, attr, v);
    if (rc < 0) return rc;
    value = static_cast<int>(std::lround(v));
    return 0;
}

int GetCtrlAttribute(int panel, int control, CtrlAttr attr, double &value) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    return c ? getNumericAttr(*c, attr, value) : err;
}

int GetCtrlAttribute(int panel, int control, CtrlAttr attr, std::string &value) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    if (!c) return err;
    if (c->kind == Kind::Graph && (isGraphAttr(attr) || attr == ATTR_LABEL_TEXT))
        return c->graph->getAttribute(attr, value);
    switch (attr) {
        case ATTR_LABEL_TEXT:
            // Searches the same places in the same order as the setter, so a label reads back as
            // it was given. Access key marks are taken out: "Save && &quit" returns "Save & quit".
            if (c->label)
                value = c->label->text().toStdString();
            else if (c->kind == Kind::Button || c->kind == Kind::CheckBox)
                value =
                    withoutAccessKey(static_cast<QAbstractButton *>(c->w)->text()).toStdString();
            else if (c->kind == Kind::Frame)
                value = static_cast<QGroupBox *>(c->w)->title().toStdString();
            else
                value = c->w ? c->w->property("vrxLabel").toString().toStdString() : std::string();
            return 0;
        case ATTR_ON_TEXT:
        case ATTR_OFF_TEXT:
            if (c->kind != Kind::Switch) return UIE_BAD_ATTRIBUTE;
            value = (attr == ATTR_ON_TEXT ? c->onLabel : c->offLabel)->text().toStdString();
            return 0;
        case ATTR_ACCESSIBLE_NAME:
            value = c->w ? c->w->accessibleName().toStdString() : std::string();
            return 0;
        case ATTR_ACCESSIBLE_DESCRIPTION:
            value = c->w ? c->w->accessibleDescription().toStdString() : std::string();
            return 0;
        case ATTR_ACCESSIBLE_VALUE:
            value = c->w ? c->w->property("vrxAccessibleValue").toString().toStdString()
                         : std::string();
            return 0;
        case ATTR_ACCESS_KEY:
            // The null test is needed because a QString made from a null QChar holds one NUL
            // character and is not empty.
            value = c->accessKey.isNull() ? std::string() : QString(c->accessKey).toStdString();
            return 0;
        default:
            return UIE_BAD_ATTRIBUTE;
    }
}

// Gives the place relative to the panel's content widget, whereas ATTR_LEFT and ATTR_TOP are
// relative to the direct parent. A control at x = 10 in a container that sits at x = 100 of the
// content yields left = 110. The four outputs are written only on success.
int GetCtrlBoundingRect(int panel, int control, int &top, int &left, int &height, int &width) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    if (!c) return err;
    if (!c->outer) return UIE_BAD_CONTROL;
    // mapTo requires the content widget to be an ancestor of outer.
    const QPoint p = c->outer->mapTo(c->panel->content, QPoint(0, 0));
    top = p.y();
    left = p.x();
    height = c->outer->height();
    width = c->outer->width();
    return 0;
}
