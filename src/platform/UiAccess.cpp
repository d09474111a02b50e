// Assistive technology and the keyboard: access keys of buttons and menus, the dialog keys
// (Enter and Escape), announced texts, and the accessible interface of the graph.
#include "platform/UiInternal.h"

#include <qcustomplot.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QPushButton>

#include <algorithm>

using namespace vrxui;

namespace vrxui {

QString withAccessKey(const QString &label, QChar key) {
    QString out;
    out.reserve(label.size() + 4);
    bool marked = key.isNull();
    for (QChar ch : label) {
        if (ch == u'&') {
            out += QStringLiteral("&&");
            continue;
        }
        if (!marked && ch.toCaseFolded() == key.toCaseFolded()) {
            out += u'&';
            marked = true;
        }
        out += ch;
    }
    return out;
}

QString withoutAccessKey(const QString &marked) {
    QString out;
    out.reserve(marked.size());
    for (qsizetype i = 0; i < marked.size(); ++i) {
        if (marked[i] == u'&' && i + 1 < marked.size()) ++i;
        out += marked[i];
    }
    return out;
}

namespace {

bool usable(const QWidget *w) { return w && w->isVisible() && w->isEnabled(); }

bool press(PanelData &p, int button) {
    auto it = p.ctrls.find(button);
    if (it == p.ctrls.end() || it->second->kind != Kind::Button) return false;
    auto *b = static_cast<QPushButton *>(it->second->w);
    if (!usable(b)) return false;
    b->click();
    return true;
}

// The control of the panel whose widgets hold w (0: none).
int ctrlHolding(const PanelData &p, const QWidget *w) {
    for (const auto &[id, c] : p.ctrls)
        if (c->w && (c->w == w || c->w->isAncestorOf(w))) return id;
    return 0;
}

bool enterKey(PanelData &p) {
    if (p.enterKeys.empty()) return false;
    // The window's focus widget: the one keys go to while the window is active.
    QWidget *focus = p.window ? p.window->window()->focusWidget() : nullptr;
    if (!focus) focus = QApplication::focusWidget();
    if (auto *b = qobject_cast<QPushButton *>(focus);
        b && usable(b) && p.window && p.window->isAncestorOf(b)) {
        b->click();
        return true;
    }
    const int field = focus ? ctrlHolding(p, focus) : 0;
    int button = 0;
    for (const auto &k : p.enterKeys) {
        if (field && std::find(k.fields.begin(), k.fields.end(), field) != k.fields.end()) {
            button = k.button;
            break;
        }
        if (k.fields.empty() && !button) button = k.button;
    }
    return button && press(p, button);
}

bool escapeKey(PanelData &p) {
    if (p.escapeButton < 0) return false;
    if (p.escapeButton > 0) return press(p, p.escapeButton);
    if (p.window) p.window->window()->close();
    return true;
}

}  // namespace

bool dialogKey(PanelData &p, int qtKey) {
    const bool enter = qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter;
    if (!enter && qtKey != Qt::Key_Escape) return false;
    // A tab page first, then the panels it lies in.
    for (PanelData *at = &p; at; at = at->parentHandle ? findPanel(at->parentHandle) : nullptr) {
        if (enter ? enterKey(*at) : escapeKey(*at)) return true;
        if (!at->tabPage) break;
    }
    return false;
}

void announceText(Ctrl &c, const QString &text) {
    if (!c.announce || !c.w) return;
    // The text is the field's value and its description: screen readers speak a description
    // change of the field in focus, and the value change of any other.
    c.w->setAccessibleDescription(text);
    if (!QAccessible::isActive()) return;
    QAccessibleValueChangeEvent ev(c.w, text);
    QAccessible::updateAccessibility(&ev);
}

}  // namespace vrxui

void PanelBuilder::enterPresses(int buttonId, std::initializer_list<int> fields) {
    p_.enterKeys.push_back({buttonId, std::vector<int>(fields)});
}

void PanelBuilder::escapePresses(int buttonId) { p_.escapeButton = buttonId; }

void PanelBuilder::tabOrder(std::initializer_list<int> ids) {
    QWidget *previous = nullptr;
    for (int id : ids) {
        QWidget *w = widgetOf(id);
        if (!w) {
            p_.buildError = true;
            return;
        }
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

// ---- The graph --------------------------------------------------------------------------
// A chart whose name and description are the widget's, whose value (and text, which is how
// the desktop bus passes it on) is the record under the cursor.

namespace {

class GraphAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit GraphAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::Chart) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Value:
                return value();
            default:
                return QAccessibleWidget::text(t);
        }
    }
    void *interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // Read-only text: the cursor's record.
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override {
        const QString v = value();
        start = std::clamp(start, 0, static_cast<int>(v.size()));
        end = end < 0 ? static_cast<int>(v.size()) : std::clamp(end, start, int(v.size()));
        return v.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(value().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *start, int *end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QString value() const { return widget()->property("vrxAccessibleValue").toString(); }
};

QAccessibleInterface *graphFactory(const QString &className, QObject *object) {
    if (className == QLatin1String("QCustomPlot") && object && object->isWidgetType())
        return new GraphAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

}  // namespace

void vrxui::registerGraphAccessible() {
    static const bool once = [] {
        QAccessible::installFactory(graphFactory);
        return true;
    }();
    (void)once;
}
