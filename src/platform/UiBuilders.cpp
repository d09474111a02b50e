// Building panels and menu bars in code: each PanelBuilder call creates one numbered control,
// each MenuBarBuilder call one menu entry; and the registry of builders by resource.
#include "platform/Graph.h"
#include "platform/TableModel.h"
#include "platform/UiInternal.h"
#include "platform/Widgets.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace vrxui;

// ---- Builders ---------------------------------------------------------------------------

namespace {

QLabel *makeLabel(std::string_view text, QWidget *parent) {
    auto *l = new QLabel(qs(text), parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Puts a label and a widget into one container, which becomes the control's outer widget.
QWidget *wrap(Ctrl &c, QWidget *content, std::string_view label, LabelSide side) {
    if (side == LabelSide::None && label.empty()) {
        c.outer = c.w;
        return c.outer;
    }
    auto *box = new QWidget(content);
    QBoxLayout *lay = side == LabelSide::Above ? static_cast<QBoxLayout *>(new QVBoxLayout(box))
                                               : static_cast<QBoxLayout *>(new QHBoxLayout(box));
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(side == LabelSide::Above ? 2 : 6);
    c.label = makeLabel(label, box);
    if (side == LabelSide::None) c.label->hide();
    c.w->setParent(box);
    // The label names its field for assistive technology (and moves focus to it); lists and
    // tables take no name from a buddy, so theirs is set.
    c.label->setBuddy(c.w);
    if (c.kind == Kind::Table || c.kind == Kind::ListBox) c.w->setAccessibleName(qs(label));
    if (side == LabelSide::Right) {
        lay->addWidget(c.w);
        lay->addWidget(c.label, 1);
    } else {
        lay->addWidget(c.label);
        lay->addWidget(c.w, 1);
    }
    c.outer = box;
    return box;
}

Ctrl &newCtrl(PanelData &p, int id, Kind kind, CtrlCallbackPtr cb) {
    auto c = std::make_unique<Ctrl>();
    c->id = id;
    c->kind = kind;
    c->panel = &p;
    c->cb = cb;
    if (id <= 0 || p.ctrls.count(id)) {
        // A builder mistake: keep the control out of the panel and fail the load.
        p.buildError = true;
        static std::vector<std::unique_ptr<Ctrl>> orphans;
        orphans.push_back(std::move(c));
        return *orphans.back();
    }
    Ctrl &ref = *c;
    p.ctrls.emplace(id, std::move(c));
    return ref;
}

QWidget *finish(Ctrl &c) {
    watchCtrl(c);
    return c.outer;
}

}  // namespace

QWidget *PanelBuilder::content() { return p_.content; }
void PanelBuilder::title(std::string_view text) {
    if (p_.window) p_.window->setWindowTitle(qs(text));
}
void PanelBuilder::size(int width, int height) {
    if (p_.window) p_.window->resize(width, height);
}
void PanelBuilder::panelCallback(PanelCallbackPtr cb, void *data) {
    p_.cb = cb;
    p_.cbData = data;
}

QWidget *PanelBuilder::button(int id, std::string_view label, CtrlCallbackPtr cb) {
    Ctrl &c = newCtrl(p_, id, Kind::Button, cb);
    auto *b = new QPushButton(withAccessKey(qs(label), QChar()), p_.content);
    b->setAutoDefault(false);
    c.w = c.outer = b;
    QObject::connect(b, &QPushButton::clicked, b, [&c] { sendCtrlEvent(c, EVENT_COMMIT); });
    return finish(c);
}

QWidget *PanelBuilder::textMessage(int id, std::string_view text, CtrlCallbackPtr cb) {
    Ctrl &c = newCtrl(p_, id, Kind::TextMessage, cb);
    auto *l = makeLabel(text, p_.content);
    c.w = c.outer = l;
    return finish(c);
}

QWidget *PanelBuilder::textBox(int id, std::string_view label, int maxLength, bool indicator,
                               CtrlCallbackPtr cb, LabelSide side) {
    Ctrl &c = newCtrl(p_, id, Kind::TextBox, cb);
    auto *e = new QLineEdit(p_.content);
    if (maxLength > 0) e->setMaxLength(maxLength);
    c.indicator = indicator;
    e->setReadOnly(indicator);
    // A display-only text is still reached with Tab, to be read out; a click leaves it alone.
    if (indicator) e->setFocusPolicy(Qt::TabFocus);
    c.w = e;
    QObject::connect(e, &QLineEdit::textEdited, e, [&c] { sendCtrlEvent(c, EVENT_VAL_CHANGED); });
    QObject::connect(e, &QLineEdit::editingFinished, e, [&c, e] {
        if (e->text() == c.committed) return;
        c.committed = e->text();
        sendCtrlEvent(c, EVENT_COMMIT);
    });
    wrap(c, p_.content, label, side);
    return finish(c);
}

QWidget *PanelBuilder::numeric(int id, std::string_view label, const NumericOptions &opt,
                               CtrlCallbackPtr cb, LabelSide side) {
    Ctrl &c = newCtrl(p_, id, Kind::Numeric, cb);
    c.integer = opt.integer;
    c.precision = opt.integer ? 0 : opt.precision;
    if (opt.integer) {
        auto *s = new QSpinBox(p_.content);
        s->setRange(static_cast<int>(opt.min), static_cast<int>(opt.max));
        s->setSingleStep(std::max(1, static_cast<int>(opt.increment)));
        s->setValue(static_cast<int>(opt.value));
        s->setKeyboardTracking(false);
        QObject::connect(s, &QSpinBox::valueChanged, s, [&c] { userChanged(c); });
        c.w = s;
    } else {
        auto *s = new QDoubleSpinBox(p_.content);
        s->setLocale(QLocale::c());
        s->setDecimals(opt.precision);
        s->setRange(opt.min, opt.max);
        s->setSingleStep(opt.increment);
        s->setValue(opt.value);
        s->setKeyboardTracking(false);
        QObject::connect(s, &QDoubleSpinBox::valueChanged, s, [&c] { userChanged(c); });
        c.w = s;
    }
    wrap(c, p_.content, label, side);
    return finish(c);
}

QWidget *PanelBuilder::ring(int id, std::string_view label, const std::vector<RingItem> &items,
                            int selectedIndex, CtrlCallbackPtr cb, LabelSide side) {
    Ctrl &c = newCtrl(p_, id, Kind::Ring, cb);
    auto *r = new QComboBox(p_.content);
    for (auto &it : items) {
        r->addItem(qs(it.label));
        c.itemValues.push_back(it.value);
    }
    if (selectedIndex >= 0 && selectedIndex < r->count()) r->setCurrentIndex(selectedIndex);
    QObject::connect(r, &QComboBox::activated, r, [&c] { userChanged(c); });
    c.w = r;
    wrap(c, p_.content, label, side);
    return finish(c);
}

QWidget *PanelBuilder::listBox(int id, std::string_view label, CtrlCallbackPtr cb) {
    Ctrl &c = newCtrl(p_, id, Kind::ListBox, cb);
    auto *l = new QListWidget(p_.content);
    l->setUniformItemSizes(true);
    QObject::connect(l, &QListWidget::currentRowChanged, l, [&c] { userChanged(c); });
    QObject::connect(l, &QListWidget::itemActivated, l, [&c] { sendCtrlEvent(c, EVENT_COMMIT); });
    c.w = l;
    wrap(c, p_.content, label, LabelSide::Above);
    return finish(c);
}

QWidget *PanelBuilder::checkBox(int id, std::string_view label, bool on, CtrlCallbackPtr cb) {
    Ctrl &c = newCtrl(p_, id, Kind::CheckBox, cb);
    auto *b = new QCheckBox(withAccessKey(qs(label), QChar()), p_.content);
    b->setChecked(on);
    QObject::connect(b, &QCheckBox::clicked, b, [&c] { userChanged(c); });
    c.w = c.outer = b;
    return finish(c);
}

QWidget *PanelBuilder::binarySwitch(int id, std::string_view label, std::string_view offText,
                                    std::string_view onText, bool on, CtrlCallbackPtr cb) {
    Ctrl &c = newCtrl(p_, id, Kind::Switch, cb);
    auto *box = new QWidget(p_.content);
    auto *lay = new QHBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    c.label = makeLabel(label, box);
    if (label.empty()) c.label->hide();
    c.offLabel = makeLabel(offText, box);
    auto *b = new QCheckBox(box);
    c.label->setBuddy(b);
    b->setChecked(on);
    c.onLabel = makeLabel(onText, box);
    lay->addWidget(c.label);
    lay->addWidget(c.offLabel);
    lay->addWidget(b);
    lay->addWidget(c.onLabel);
    lay->addStretch(1);
    QObject::connect(b, &QCheckBox::clicked, b, [&c] { userChanged(c); });
    c.w = b;
    c.outer = box;
    return finish(c);
}

QWidget *PanelBuilder::colourSelector(int id, std::string_view label, int colour,
                                      CtrlCallbackPtr cb, LabelSide side) {
    Ctrl &c = newCtrl(p_, id, Kind::Colour, cb);
    auto *b = new ColourButton(p_.content);
    c.colour = colour & 0xFFFFFF;
    b->setColour(toQColor(c.colour));
    QObject::connect(b, &ColourButton::picked, b, [&c](QColor col) {
        c.colour = fromQColor(col);
        userChanged(c);
    });
    c.w = b;
    wrap(c, p_.content, label, side);
    return finish(c);
}

QWidget *PanelBuilder::led(int id, std::string_view label, int onColour, CtrlCallbackPtr cb) {
    Ctrl &c = newCtrl(p_, id, Kind::Led, cb);
    auto *l = new LedWidget(p_.content);
    c.onColour = onColour;
    l->setOnColour(toQColor(onColour));
    c.w = l;
    wrap(c, p_.content, label, LabelSide::Right);
    return finish(c);
}

QWidget *PanelBuilder::frame(int id, std::string_view label) {
    Ctrl &c = newCtrl(p_, id, Kind::Frame, nullptr);
    auto *g = new QGroupBox(qs(label), p_.content);
    c.w = c.outer = g;
    return finish(c);
}

void PanelBuilder::timer(int id, double intervalSeconds, CtrlCallbackPtr cb) {
    Ctrl &c = newCtrl(p_, id, Kind::Timer, cb);
    c.timer = new QTimer(p_.window);
    c.timer->setInterval(static_cast<int>(std::lround(std::max(0.001, intervalSeconds) * 1000)));
    QObject::connect(c.timer, &QTimer::timeout, c.timer,
                     [&c] { sendCtrlEvent(c, EVENT_TIMER_TICK); });
    c.timer->start();
}

QWidget *PanelBuilder::graph(int id, std::string_view label, CtrlCallbackPtr cb) {
    Ctrl &c = newCtrl(p_, id, Kind::Graph, cb);
    registerGraphAccessible();
    c.graph = new GraphCtl(c, p_.content);
    c.w = c.outer = c.graph->widget();
    c.graph->setAttribute(ATTR_LABEL_TEXT, label);
    return finish(c);
}

QWidget *PanelBuilder::table(int id, std::string_view label,
                             const std::vector<TableColumnOptions> &columns, CtrlCallbackPtr cb) {
    Ctrl &c = newCtrl(p_, id, Kind::Table, cb);
    c.table = new TableCtl(c, columns, p_.content);
    c.w = c.table->view();
    wrap(c, p_.content, label, LabelSide::Above);
    QFont f = c.label->font();
    f.setBold(true);
    c.label->setFont(f);
    return finish(c);
}

QWidget *PanelBuilder::tabControl(int id, CtrlCallbackPtr cb) {
    Ctrl &c = newCtrl(p_, id, Kind::Tab, cb);
    auto *t = new QTabWidget(p_.content);
    c.w = c.outer = t;
    return finish(c);
}

void PanelBuilder::tabPage(int tabId, std::string_view title, void (*build)(PanelBuilder &)) {
    auto it = p_.ctrls.find(tabId);
    if (it == p_.ctrls.end() || it->second->kind != Kind::Tab) {
        p_.buildError = true;
        return;
    }
    Ctrl &tab = *it->second;
    auto *tw = static_cast<QTabWidget *>(tab.w);
    auto page = std::make_unique<PanelData>();
    page->handle = rt().nextPanel++;
    page->file = p_.file;
    page->resourceId = p_.resourceId;
    page->parentHandle = p_.handle;
    page->tabPage = true;
    auto *win = new PanelWindow(page->handle, tw);
    page->window = win;
    page->frameLayout = new QVBoxLayout(win);
    page->frameLayout->setContentsMargins(6, 6, 6, 6);
    page->content = new QWidget(win);
    page->frameLayout->addWidget(page->content);
    tw->addTab(win, qs(title));
    tab.pages.push_back(page->handle);
    PanelData &ref = *page;
    rt().panels.emplace(page->handle, std::move(page));
    PanelBuilder pb(ref);
    if (build) build(pb);
    if (ref.buildError) p_.buildError = true;
}

void PanelBuilder::callback(int id, CtrlCallbackPtr cb, void *data) {
    auto it = p_.ctrls.find(id);
    if (it == p_.ctrls.end()) {
        p_.buildError = true;
        return;
    }
    it->second->cb = cb;
    it->second->cbData = data;
}

QWidget *PanelBuilder::widgetOf(int id) {
    auto it = p_.ctrls.find(id);
    return it == p_.ctrls.end() ? nullptr : it->second->w;
}

void MenuBarBuilder::menu(int id, std::string_view title) {
    if (id <= 0 || b_.entries.count(id) || !b_.bar) {
        b_.buildError = true;
        return;
    }
    QMenu *m = b_.bar->addMenu(withAccessKey(qs(title), QChar()));
    MenuEntry e;
    e.id = id;
    e.menu = m;
    e.action = m->menuAction();
    b_.entries.emplace(id, e);
    b_.current = m;
    b_.parent = nullptr;
}

void MenuBarBuilder::item(int id, std::string_view label, MenuCallbackPtr cb,
                          std::string_view shortcut) {
    if (id <= 0 || b_.entries.count(id) || !b_.current) {
        b_.buildError = true;
        return;
    }
    QAction *a = b_.current->addAction(withAccessKey(qs(label), QChar()));
    if (!shortcut.empty()) a->setShortcut(QKeySequence(qs(shortcut)));
    MenuEntry e;
    e.id = id;
    e.action = a;
    e.cb = cb;
    b_.entries.emplace(id, e);
    const int bar = b_.handle;
    QObject::connect(a, &QAction::triggered, a, [bar, id] {
        auto it = rt().bars.find(bar);
        if (it == rt().bars.end()) return;
        auto en = it->second->entries.find(id);
        if (en == it->second->entries.end() || !en->second.cb) return;
        en->second.cb(bar, id, en->second.cbData, it->second->panel);
    });
}

void MenuBarBuilder::checkItem(int id, std::string_view label, MenuCallbackPtr cb, bool checked) {
    item(id, label, cb);
    const auto e = b_.entries.find(id);
    if (e == b_.entries.end() || e->second.cb != cb) return;
    e->second.action->setCheckable(true);
    e->second.action->setChecked(checked);
}

void MenuBarBuilder::separator(int id) {
    if (!b_.current || (id > 0 && b_.entries.count(id))) {
        b_.buildError = true;
        return;
    }
    QAction *a = b_.current->addSeparator();
    if (id > 0) {
        MenuEntry e;
        e.id = id;
        e.action = a;
        b_.entries.emplace(id, e);
    }
}

void MenuBarBuilder::submenu(int id, std::string_view title) {
    if (id <= 0 || b_.entries.count(id) || !b_.current || b_.parent) {
        b_.buildError = true;
        return;
    }
    QMenu *m = b_.current->addMenu(withAccessKey(qs(title), QChar()));
    MenuEntry e;
    e.id = id;
    e.menu = m;
    e.action = m->menuAction();
    b_.entries.emplace(id, e);
    b_.parent = b_.current;
    b_.current = m;
}

void MenuBarBuilder::endSubmenu() {
    if (!b_.parent) {
        b_.buildError = true;
        return;
    }
    b_.current = b_.parent;
    b_.parent = nullptr;
}

void RegisterPanelResource(std::string_view file, int resourceId, PanelBuildFn build) {
    registry().panels[{lower(file), resourceId}] = build;
}
void RegisterMenuBarResource(std::string_view file, int resourceId, MenuBarBuildFn build) {
    registry().bars[{lower(file), resourceId}] = build;
}
