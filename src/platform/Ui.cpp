// The runtime: application object, resource registry, panels, controls, menu bars, values,
// attributes and the translation of Qt signals into numbered events.
#include "platform/Graph.h"
#include "platform/TableModel.h"
#include "platform/UiInput.h"
#include "platform/UiInternal.h"
#include "platform/Widgets.h"

#include <qcustomplot.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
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

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vrxui {

namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct Registry {
    std::map<std::pair<std::string, int>, PanelBuildFn> panels;
    std::map<std::pair<std::string, int>, MenuBarBuildFn> bars;
};
Registry &registry() {
    static Registry r;
    return r;
}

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
Runtime &rt() {
    static Runtime r;
    return r;
}

class Watcher : public QObject {
public:
    bool eventFilter(QObject *obj, QEvent *e) override;
};
Watcher &watcher() {
    static Watcher w;
    return w;
}

}  // namespace

class PanelWindow : public QWidget {
public:
    PanelWindow(int handle, QWidget *parent) : QWidget(parent), handle_(handle) {
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    void closeEvent(QCloseEvent *e) override {
        e->ignore();
        PanelData *p = findPanel(handle_);
        if (!p) return;
        if (p->cb)
            sendPanelEvent(*p, EVENT_CLOSE);
        else
            hide();
    }
    void keyPressEvent(QKeyEvent *e) override {
        PanelData *p = findPanel(handle_);
        if (p) sendPanelEvent(*p, EVENT_KEYPRESS, keyCodeOf(e->key(), e->text()), 0);
    }

private:
    int handle_;
};

namespace {

void restyle(Ctrl &c) {
    if (!c.w) return;
    QString css;
    if (c.textColour >= 0) css += QStringLiteral("color: %1;").arg(toQColor(c.textColour).name());
    if (c.bgColour >= 0)
        css += c.bgColour == VAL_TRANSPARENT
                   ? QStringLiteral("background-color: transparent;")
                   : QStringLiteral("background-color: %1;").arg(toQColor(c.bgColour).name());
    if (c.frameColour >= 0)
        css += QStringLiteral("border: 2px solid %1; border-radius: 2px; padding: 1px;")
                   .arg(toQColor(c.frameColour).name());
    if (css.isEmpty()) {
        c.w->setStyleSheet(QString());
        return;
    }
    c.w->setStyleSheet(
        QStringLiteral("%1 { %2 }").arg(QLatin1String(c.w->metaObject()->className()), css));
}

void userChanged(Ctrl &c) {
    if (sendCtrlEvent(c, EVENT_VAL_CHANGED)) sendCtrlEvent(c, EVENT_COMMIT);
}

}  // namespace

void discardPanelData(int handle);

QColor toQColor(int rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
int fromQColor(const QColor &c) { return (c.red() << 16) | (c.green() << 8) | c.blue(); }

int keyCodeOf(int qtKey, const QString &text) {
    switch (qtKey) {
        case Qt::Key_F12:
            return VAL_SAVE_IMAGE_KEY;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 0x0D;
        case Qt::Key_Escape:
            return 0x1B;
        case Qt::Key_Tab:
            return 0x09;
        default:
            break;
    }
    if (!text.isEmpty() && text.at(0).isPrint()) return text.at(0).unicode();
    return VAL_OTHER_KEY_BASE + (qtKey & 0xFFFF);
}

PanelData *findPanel(int handle) {
    auto it = rt().panels.find(handle);
    return it == rt().panels.end() ? nullptr : it->second.get();
}

Ctrl *findCtrl(int panel, int control, int &error) {
    PanelData *p = findPanel(panel);
    if (!p) {
        error = UIE_BAD_PANEL;
        return nullptr;
    }
    auto it = p->ctrls.find(control);
    if (it == p->ctrls.end()) {
        error = UIE_BAD_CONTROL;
        return nullptr;
    }
    error = 0;
    return it->second.get();
}

bool sendCtrlEvent(Ctrl &c, int event, int d1, int d2) {
    const int panel = c.panel->handle;
    if (!findPanel(panel)) return false;
    if (c.cb) c.cb(panel, c.id, event, c.cbData, d1, d2);
    return findPanel(panel) != nullptr;
}

bool sendPanelEvent(PanelData &p, int event, int d1, int d2) {
    const int handle = p.handle;
    if (!findPanel(handle)) return false;
    if (p.cb) p.cb(handle, event, p.cbData, d1, d2);
    return findPanel(handle) != nullptr;
}

namespace {

Ctrl *ctrlOfWidget(QObject *obj) {
    const QVariant pv = obj->property("vrxPanel");
    const QVariant cv = obj->property("vrxCtrl");
    if (!pv.isValid() || !cv.isValid()) return nullptr;
    int err = 0;
    return findCtrl(pv.toInt(), cv.toInt(), err);
}

bool Watcher::eventFilter(QObject *obj, QEvent *e) {
    const QEvent::Type t = e->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::KeyPress && t != QEvent::FocusIn &&
        t != QEvent::FocusOut)
        return false;
    Ctrl *c = ctrlOfWidget(obj);
    if (!c) return false;
    switch (t) {
        case QEvent::MouseButtonPress: {
            auto *me = static_cast<QMouseEvent *>(e);
            if (me->button() == Qt::LeftButton && c->outer->isEnabled()) {
                const QPoint p = me->position().toPoint();
                sendCtrlEvent(*c, EVENT_LEFT_CLICK, p.y(), p.x());
            }
            break;
        }
        case QEvent::KeyPress:
            if (obj == c->w) {
                auto *ke = static_cast<QKeyEvent *>(e);
                sendCtrlEvent(*c, EVENT_KEYPRESS, keyCodeOf(ke->key(), ke->text()), 0);
            }
            break;
        case QEvent::FocusIn:
            if (obj == c->w) sendCtrlEvent(*c, EVENT_GOT_FOCUS);
            break;
        case QEvent::FocusOut:
            if (obj == c->w) sendCtrlEvent(*c, EVENT_LOST_FOCUS);
            break;
        default:
            break;
    }
    return false;  // the widget still handles the event
}

}  // namespace

void watchCtrl(Ctrl &c) {
    auto tag = [&c](QObject *o) {
        o->setProperty("vrxPanel", c.panel->handle);
        o->setProperty("vrxCtrl", c.id);
        o->installEventFilter(&watcher());
    };
    if (!c.w) return;
    tag(c.w);
    if (auto *sa = qobject_cast<QAbstractScrollArea *>(c.w)) tag(sa->viewport());
    if (c.label) tag(c.label);
}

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

}  // namespace
}  // namespace vrxui

using namespace vrxui;

// ---- Builders ---------------------------------------------------------------------------

namespace {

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
    auto *b = new QPushButton(qs(label), p_.content);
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
    if (indicator) e->setFocusPolicy(Qt::NoFocus);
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

QWidget *PanelBuilder::ring(int id, std::string_view label, std::vector<RingItem> items,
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
    auto *b = new QCheckBox(qs(label), p_.content);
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
    c.graph = new GraphCtl(c, p_.content);
    c.w = c.outer = c.graph->widget();
    c.graph->setAttribute(ATTR_LABEL_TEXT, label);
    return finish(c);
}

QWidget *PanelBuilder::table(int id, std::string_view label,
                             std::vector<TableColumnOptions> columns, CtrlCallbackPtr cb) {
    Ctrl &c = newCtrl(p_, id, Kind::Table, cb);
    c.table = new TableCtl(c, std::move(columns), p_.content);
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
    QMenu *m = b_.bar->addMenu(qs(title));
    MenuEntry e;
    e.id = id;
    e.menu = m;
    e.action = m->menuAction();
    b_.entries.emplace(id, e);
    b_.current = m;
}

void MenuBarBuilder::item(int id, std::string_view label, MenuCallbackPtr cb,
                          std::string_view shortcut) {
    if (id <= 0 || b_.entries.count(id) || !b_.current) {
        b_.buildError = true;
        return;
    }
    QAction *a = b_.current->addAction(qs(label));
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

void RegisterPanelResource(std::string_view file, int resourceId, PanelBuildFn build) {
    registry().panels[{lower(file), resourceId}] = build;
}
void RegisterMenuBarResource(std::string_view file, int resourceId, MenuBarBuildFn build) {
    registry().bars[{lower(file), resourceId}] = build;
}

// ---- Runtime ----------------------------------------------------------------------------

int InitUserInterface(int &argc, char **argv) {
    if (!QApplication::instance()) {
        // The object lives until the process ends; Qt keeps a reference to argc.
        auto *app = new QApplication(argc, argv);  // NOLINT: owned by Qt for the process
        (void)app;
        rt().ownApp = true;
    } else if (!qobject_cast<QApplication *>(QApplication::instance())) {
        return 0;
    }
    // Qt takes the C library locale from the environment: numbers must keep their point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    return 1;
}

bool UserInterfaceReady() {
    return qobject_cast<QApplication *>(QApplication::instance()) != nullptr;
}

int RunUserInterface() {
    if (!UserInterfaceReady()) return UIE_NOT_INITIALISED;
    if (rt().quitRequested) {
        rt().quitRequested = false;
        return rt().quitCode;
    }
    QApplication::exec();
    rt().quitRequested = false;
    return rt().quitCode;
}

int QuitUserInterface(int code) {
    if (!UserInterfaceReady()) return UIE_NOT_INITIALISED;
    rt().quitCode = code;
    rt().quitRequested = true;
    QApplication::exit(code);
    return 0;
}

void ProcessSystemEvents() {
    if (!UserInterfaceReady()) return;
    QApplication::processEvents(QEventLoop::AllEvents);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- Panels -----------------------------------------------------------------------------

int LoadPanel(int parentPanel, std::string_view file, int resourceId) {
    if (!UserInterfaceReady()) return UIE_NOT_INITIALISED;
    auto it = registry().panels.find({lower(file), resourceId});
    if (it == registry().panels.end() || !it->second) return UIE_NOT_FOUND;
    PanelData *parent = nullptr;
    if (parentPanel != 0) {
        parent = findPanel(parentPanel);
        if (!parent) return UIE_BAD_PANEL;
    }
    auto p = std::make_unique<PanelData>();
    p->handle = rt().nextPanel++;
    p->file = std::string(file);
    p->resourceId = resourceId;
    p->parentHandle = parentPanel;
    auto *win = new PanelWindow(p->handle, parent ? parent->content : nullptr);
    win->hide();
    p->window = win;
    p->frameLayout = new QVBoxLayout(win);
    p->frameLayout->setContentsMargins(0, 0, 0, 0);
    p->frameLayout->setSpacing(0);
    p->content = new QWidget(win);
    p->frameLayout->addWidget(p->content);
    const int handle = p->handle;
    PanelData &ref = *p;
    rt().panels.emplace(handle, std::move(p));
    PanelBuilder b(ref);
    it->second(b);
    if (ref.buildError) {
        DiscardPanel(handle);
        return UIE_BAD_CONTROL;
    }
    // Controls placed at fixed positions: the panel is at least as large as they need.
    if (!ref.content->layout()) {
        const QRect r = ref.content->childrenRect();
        ref.content->setMinimumSize(r.right() + 8, r.bottom() + 8);
    }
    // A panel the builder gave no size gets the size its layout asks for (it would otherwise
    // shrink to it when first laid out).
    if (!win->testAttribute(Qt::WA_Resized))
        win->resize(win->sizeHint().expandedTo(QSize(120, 60)));
    return handle;
}

int LoadMenuBar(int panel, std::string_view file, int resourceId) {
    if (!UserInterfaceReady()) return UIE_NOT_INITIALISED;
    PanelData *p = findPanel(panel);
    if (!p) return UIE_BAD_PANEL;
    auto it = registry().bars.find({lower(file), resourceId});
    if (it == registry().bars.end() || !it->second) return UIE_NOT_FOUND;
    if (p->menuBar) {
        auto old = rt().bars.find(p->menuBar);
        if (old != rt().bars.end()) {
            if (old->second->bar) old->second->bar->deleteLater();
            rt().bars.erase(old);
        }
        p->menuBar = 0;
    }
    auto m = std::make_unique<MenuBarData>();
    m->handle = rt().nextBar++;
    m->panel = panel;
    m->bar = new QMenuBar(p->window);
    MenuBarData &ref = *m;
    const int handle = m->handle;
    rt().bars.emplace(handle, std::move(m));
    MenuBarBuilder b(ref);
    it->second(b);
    if (ref.buildError) {
        ref.bar->deleteLater();
        rt().bars.erase(handle);
        return UIE_BAD_CONTROL;
    }
    p->frameLayout->setMenuBar(ref.bar);
    p->menuBar = handle;
    return handle;
}

int DisplayPanel(int panel) {
    PanelData *p = findPanel(panel);
    if (!p || !p->window) return UIE_BAD_PANEL;
    if (p->tabPage) {
        PanelData *parent = findPanel(p->parentHandle);
        if (parent)
            for (auto &[id, c] : parent->ctrls)
                if (c->kind == Kind::Tab)
                    static_cast<QTabWidget *>(c->w)->setCurrentWidget(p->window);
        return 0;
    }
    p->window->show();
    p->window->raise();
    if (!p->parentHandle) p->window->activateWindow();
    return 0;
}

int HidePanel(int panel) {
    PanelData *p = findPanel(panel);
    if (!p || !p->window) return UIE_BAD_PANEL;
    if (!p->tabPage) p->window->hide();
    return 0;
}

namespace vrxui {
void discardPanelData(int handle) {
    auto it = rt().panels.find(handle);
    if (it == rt().panels.end()) return;
    std::unique_ptr<PanelData> p = std::move(it->second);
    rt().panels.erase(it);
    // Children first: tab pages and child panels live inside this panel's widget.
    std::vector<int> children;
    for (auto &[h, q] : rt().panels)
        if (q->parentHandle == handle) children.push_back(h);
    for (int h : children) discardPanelData(h);
    if (p->menuBar) rt().bars.erase(p->menuBar);
    for (auto &[id, c] : p->ctrls)
        if (c->timer) c->timer->stop();
    if (p->window && !p->tabPage && !p->parentHandle) {
        p->window->hide();
        p->window->deleteLater();
    } else if (p->window && p->parentHandle && !p->tabPage && findPanel(p->parentHandle)) {
        p->window->hide();
        p->window->deleteLater();
    }
    // Callbacks may still be running on this panel's controls: keep the records until the
    // widgets are gone.
    PanelData *raw = p.get();
    rt().graveyard.push_back(std::move(p));
    auto bury = [raw] {
        auto &g = rt().graveyard;
        for (auto i = g.begin(); i != g.end(); ++i)
            if (i->get() == raw) {
                g.erase(i);
                break;
            }
    };
    if (raw->window)
        QObject::connect(raw->window, &QObject::destroyed, bury);
    else
        bury();
}
}  // namespace vrxui

int DiscardPanel(int panel) {
    PanelData *p = findPanel(panel);
    if (!p) return UIE_BAD_PANEL;
    if (p->tabPage) return UIE_BAD_PANEL;  // pages go with their panel
    discardPanelData(panel);
    return 0;
}

bool PanelExists(int panel) { return findPanel(panel) != nullptr; }

int InstallPanelCallback(int panel, PanelCallbackPtr cb, void *callbackData) {
    PanelData *p = findPanel(panel);
    if (!p) return UIE_BAD_PANEL;
    p->cb = cb;
    p->cbData = callbackData;
    return 0;
}

int InstallCtrlCallback(int panel, int control, CtrlCallbackPtr cb, void *callbackData) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    if (!c) return err;
    c->cb = cb;
    c->cbData = callbackData;
    return 0;
}

int InstallMenuCallback(int menuBar, int menuItem, MenuCallbackPtr cb, void *callbackData) {
    auto it = rt().bars.find(menuBar);
    if (it == rt().bars.end()) return UIE_BAD_PANEL;
    auto e = it->second->entries.find(menuItem);
    if (e == it->second->entries.end() || e->second.menu) return UIE_BAD_CONTROL;
    e->second.cb = cb;
    e->second.cbData = callbackData;
    return 0;
}

int SetPanelAttribute(int panel, PanelAttr attr, int value) {
    PanelData *p = findPanel(panel);
    if (!p || !p->window) return UIE_BAD_PANEL;
    QWidget *w = p->window;
    switch (attr) {
        case ATTR_PANEL_VISIBLE:
            return value ? DisplayPanel(panel) : HidePanel(panel);
        case ATTR_PANEL_LEFT:
            w->move(value, w->y());
            return 0;
        case ATTR_PANEL_TOP:
            w->move(w->x(), value);
            return 0;
        case ATTR_PANEL_WIDTH:
            if (value < 1) return UIE_BAD_VALUE;
            w->resize(value, w->height());
            return 0;
        case ATTR_PANEL_HEIGHT:
            if (value < 1) return UIE_BAD_VALUE;
            w->resize(w->width(), value);
            return 0;
        default:
            return UIE_BAD_ATTRIBUTE;
    }
}

int SetPanelAttribute(int panel, PanelAttr attr, std::string_view value) {
    PanelData *p = findPanel(panel);
    QWidget *window = p != nullptr ? p->window.data() : nullptr;
    if (window == nullptr) return UIE_BAD_PANEL;
    if (attr != ATTR_TITLE) return UIE_BAD_ATTRIBUTE;
    if (p->tabPage) {
        // A tab page sits in the tab widget's stack, whose parent is the tab widget.
        QWidget *stack = window->parentWidget();
        QWidget *owner = stack != nullptr ? stack->parentWidget() : nullptr;
        if (auto *tw = qobject_cast<QTabWidget *>(owner)) {
            tw->setTabText(tw->indexOf(window), qs(value));
        }
    }
    window->setWindowTitle(qs(value));
    return 0;
}

int GetPanelAttribute(int panel, PanelAttr attr, int &value) {
    PanelData *p = findPanel(panel);
    if (!p || !p->window) return UIE_BAD_PANEL;
    QWidget *w = p->window;
    switch (attr) {
        case ATTR_PANEL_VISIBLE:
            value = (p->parentHandle ? !w->isHidden() : w->isVisible()) ? 1 : 0;
            return 0;
        case ATTR_PANEL_LEFT:
            value = w->x();
            return 0;
        case ATTR_PANEL_TOP:
            value = w->y();
            return 0;
        case ATTR_PANEL_WIDTH:
            value = w->width();
            return 0;
        case ATTR_PANEL_HEIGHT:
            value = w->height();
            return 0;
        default:
            return UIE_BAD_ATTRIBUTE;
    }
}

int GetPanelAttribute(int panel, PanelAttr attr, std::string &value) {
    PanelData *p = findPanel(panel);
    if (!p || !p->window) return UIE_BAD_PANEL;
    if (attr != ATTR_TITLE) return UIE_BAD_ATTRIBUTE;
    value = p->window->windowTitle().toStdString();
    return 0;
}

int GetPanelHandleFromTabPage(int panel, int tabControl, int pageIndex, int *tabPanel) {
    int err;
    Ctrl *c = findCtrl(panel, tabControl, err);
    if (!c) return err;
    if (c->kind != Kind::Tab) return UIE_BAD_CONTROL;
    if (pageIndex < 0 || pageIndex >= static_cast<int>(c->pages.size())) return UIE_BAD_VALUE;
    if (tabPanel) *tabPanel = c->pages[static_cast<size_t>(pageIndex)];
    return 0;
}

int SetTabPageAttribute(int panel, int tabControl, int pageIndex, PanelAttr attr,
                        std::string_view value) {
    int page = 0;
    const int rc = GetPanelHandleFromTabPage(panel, tabControl, pageIndex, &page);
    if (rc < 0) return rc;
    int err;
    Ctrl *c = findCtrl(panel, tabControl, err);
    if (attr != ATTR_TITLE) return UIE_BAD_ATTRIBUTE;
    static_cast<QTabWidget *>(c->w)->setTabText(pageIndex, qs(value));
    if (PanelData *p = findPanel(page)) p->window->setWindowTitle(qs(value));
    return 0;
}

// ---- Control values ---------------------------------------------------------------------

namespace {

int selectByValue(Ctrl &c, int value) {
    for (size_t i = 0; i < c.itemValues.size(); ++i)
        if (c.itemValues[i] == value) {
            const QSignalBlocker block(c.w);
            if (c.kind == Kind::Ring)
                static_cast<QComboBox *>(c.w)->setCurrentIndex(static_cast<int>(i));
            else
                static_cast<QListWidget *>(c.w)->setCurrentRow(static_cast<int>(i));
            return 0;
        }
    return UIE_NOT_FOUND;
}

int currentIndex(const Ctrl &c) {
    if (c.kind == Kind::Ring) return static_cast<QComboBox *>(c.w)->currentIndex();
    return static_cast<QListWidget *>(c.w)->currentRow();
}

QString textOf(const Ctrl &c) {
    switch (c.kind) {
        case Kind::Button:
            return static_cast<QPushButton *>(c.w)->text();
        case Kind::TextMessage:
            return static_cast<QLabel *>(c.w)->text();
        case Kind::TextBox:
            return static_cast<QLineEdit *>(c.w)->text();
        default:
            return {};
    }
}

int setText(Ctrl &c, const QString &t) {
    const QSignalBlocker block(c.w);
    switch (c.kind) {
        case Kind::Button:
            static_cast<QPushButton *>(c.w)->setText(t);
            return 0;
        case Kind::TextMessage:
            static_cast<QLabel *>(c.w)->setText(t);
            return 0;
        case Kind::TextBox: {
            auto *e = static_cast<QLineEdit *>(c.w);
            e->setText(t);
            e->setCursorPosition(0);
            c.committed = e->text();
            return 0;
        }
        default:
            return UIE_BAD_VALUE;
    }
}

int setNumber(Ctrl &c, double v) {
    if (!std::isfinite(v)) return UIE_BAD_VALUE;
    const int iv = static_cast<int>(std::lround(std::clamp(v, -2147483648.0, 2147483647.0)));
    const QSignalBlocker block(c.w);
    switch (c.kind) {
        case Kind::Numeric:
            if (c.integer)
                static_cast<QSpinBox *>(c.w)->setValue(iv);
            else
                static_cast<QDoubleSpinBox *>(c.w)->setValue(v);
            return 0;
        case Kind::Ring:
        case Kind::ListBox:
            return selectByValue(c, iv);
        case Kind::CheckBox:
        case Kind::Switch:
            static_cast<QCheckBox *>(c.w)->setChecked(iv != 0);
            return 0;
        case Kind::Colour:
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
            return setText(c, c.integer || v == std::floor(v) ? QString::number(iv)
                                                              : QString::number(v, 'g', 15));
        default:
            return UIE_BAD_VALUE;
    }
}

int getNumber(const Ctrl &c, double &v) {
    switch (c.kind) {
        case Kind::Numeric:
            v = c.integer ? static_cast<QSpinBox *>(c.w)->value()
                          : static_cast<QDoubleSpinBox *>(c.w)->value();
            return 0;
        case Kind::Ring:
        case Kind::ListBox: {
            const int i = currentIndex(c);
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

}  // namespace

int SetCtrlVal(int panel, int control, int value) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    return c ? setNumber(*c, value) : err;
}

int SetCtrlVal(int panel, int control, double value) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    if (!c) return err;
    if (c->kind == Kind::TextMessage || c->kind == Kind::TextBox)
        return setText(*c, QString::number(value, 'g', 15));
    return setNumber(*c, value);
}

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
            const int i = r->findText(qs(text));
            if (i < 0) return UIE_NOT_FOUND;
            const QSignalBlocker block(r);
            r->setCurrentIndex(i);
            return 0;
        }
        default: {
            const std::string t(text);
            char *end = nullptr;
            const double v = std::strtod(t.c_str(), &end);
            if (t.empty() || *end != '\0') return UIE_BAD_VALUE;
            return setNumber(*c, v);
        }
    }
}

int SetCtrlVal(int panel, int control, const char *text) {
    return SetCtrlVal(panel, control, std::string_view(text ? text : ""));
}

int GetCtrlVal(int panel, int control, int &value) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    if (!c) return err;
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
            getNumber(*c, v);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*f", c->integer ? 0 : c->precision, v);
            text = buf;
            return 0;
        }
        default: {
            double v = 0;
            const int rc = getNumber(*c, v);
            if (rc < 0) return rc;
            text = std::to_string(static_cast<long long>(v));
            return 0;
        }
    }
}

int GetCtrlVal(int panel, int control, char *text, int cap) {
    if (!text || cap <= 0) return UIE_BAD_VALUE;
    std::string s;
    const int rc = GetCtrlVal(panel, control, s);
    if (rc < 0) {
        text[0] = '\0';
        return rc;
    }
    size_t n = std::min(s.size(), static_cast<size_t>(cap - 1));
    // Never cut a UTF-8 sequence in half.
    while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    std::memcpy(text, s.data(), n);
    text[n] = '\0';
    return 0;
}

namespace {
Ctrl *listCtrl(int panel, int control, int &err) {
    Ctrl *c = findCtrl(panel, control, err);
    if (c && c->kind != Kind::Ring && c->kind != Kind::ListBox) {
        err = UIE_BAD_CONTROL;
        return nullptr;
    }
    return c;
}
int itemCount(const Ctrl &c) { return static_cast<int>(c.itemValues.size()); }
}  // namespace

int SetCtrlIndex(int panel, int control, int index) {
    int err;
    Ctrl *c = listCtrl(panel, control, err);
    if (!c) return err;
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
    index = currentIndex(*c);
    return 0;
}

int InsertListItem(int panel, int control, int index, std::string_view label, int value) {
    int err;
    Ctrl *c = listCtrl(panel, control, err);
    if (!c) return err;
    const int n = itemCount(*c);
    if (index == -1) index = n;
    if (index < 0 || index > n) return UIE_BAD_VALUE;
    const QSignalBlocker block(c->w);
    if (c->kind == Kind::Ring) {
        auto *r = static_cast<QComboBox *>(c->w);
        r->insertItem(index, qs(label));
        if (r->currentIndex() < 0) r->setCurrentIndex(0);
    } else {
        static_cast<QListWidget *>(c->w)->insertItem(index, qs(label));
    }
    c->itemValues.insert(c->itemValues.begin() + index, value);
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
    if (n == 0 && count == -1 && index == 0) return 0;
    if (index < 0 || index >= n) return UIE_BAD_VALUE;
    if (count == -1 || index + count > n) count = n - index;
    if (count < 0) return UIE_BAD_VALUE;
    const QSignalBlocker block(c->w);
    if (c->kind == Kind::Ring) {
        auto *r = static_cast<QComboBox *>(c->w);
        for (int i = 0; i < count; ++i) r->removeItem(index);
    } else {
        auto *l = static_cast<QListWidget *>(c->w);
        if (index == 0 && count == n) {
            l->clear();
        } else {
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

// ---- Control attributes -----------------------------------------------------------------

namespace {

bool isGraphAttr(CtrlAttr a) { return a >= ATTR_ACTIVE_XAXIS && a <= ATTR_CURSOR_COLOR; }

int setNumericAttr(Ctrl &c, CtrlAttr attr, double value) {
    const int iv = static_cast<int>(std::lround(value));
    if (c.kind == Kind::Graph && isGraphAttr(attr)) return c.graph->setAttribute(attr, value);
    switch (attr) {
        case ATTR_DIMMED:
            c.outer->setEnabled(iv == 0);
            return 0;
        case ATTR_VISIBLE:
            c.outer->setVisible(iv != 0);
            return 0;
        case ATTR_TEXT_COLOR:
            c.textColour = iv & 0xFFFFFF;
            restyle(c);
            return 0;
        case ATTR_TEXT_BGCOLOR:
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
            c.outer->setFixedWidth(iv);
            return 0;
        case ATTR_HEIGHT:
            if (iv < 1) return UIE_BAD_VALUE;
            c.outer->setFixedHeight(iv);
            return 0;
        case ATTR_PRECISION:
            if (c.kind != Kind::Numeric || c.integer) return UIE_BAD_ATTRIBUTE;
            if (iv < 0 || iv > 15) return UIE_BAD_VALUE;
            c.precision = iv;
            static_cast<QDoubleSpinBox *>(c.w)->setDecimals(iv);
            return 0;
        case ATTR_MIN_VALUE:
        case ATTR_MAX_VALUE: {
            if (c.kind != Kind::Numeric) return UIE_BAD_ATTRIBUTE;
            const QSignalBlocker block(c.w);
            if (c.integer) {
                auto *s = static_cast<QSpinBox *>(c.w);
                attr == ATTR_MIN_VALUE ? s->setMinimum(iv) : s->setMaximum(iv);
            } else {
                auto *s = static_cast<QDoubleSpinBox *>(c.w);
                attr == ATTR_MIN_VALUE ? s->setMinimum(value) : s->setMaximum(value);
            }
            return 0;
        }
        case ATTR_INCREMENT:
            if (c.kind != Kind::Numeric) return UIE_BAD_ATTRIBUTE;
            if (!(value > 0)) return UIE_BAD_VALUE;
            if (c.integer)
                static_cast<QSpinBox *>(c.w)->setSingleStep(std::max(1, iv));
            else
                static_cast<QDoubleSpinBox *>(c.w)->setSingleStep(value);
            return 0;
        case ATTR_INTERVAL:
            if (c.kind != Kind::Timer) return UIE_BAD_ATTRIBUTE;
            if (!(value > 0)) return UIE_BAD_VALUE;
            c.timer->setInterval(static_cast<int>(std::lround(value * 1000)));
            return 0;
        case ATTR_ENABLED:
            if (c.kind != Kind::Timer) return UIE_BAD_ATTRIBUTE;
            iv ? c.timer->start() : c.timer->stop();
            return 0;
        case ATTR_MAX_ENTRY_LENGTH:
            if (c.kind != Kind::TextBox) return UIE_BAD_ATTRIBUTE;
            if (iv < 1) return UIE_BAD_VALUE;
            static_cast<QLineEdit *>(c.w)->setMaxLength(iv);
            return 0;
        case ATTR_FIRST_VISIBLE_ROW:
            if (c.kind != Kind::Table) return UIE_BAD_ATTRIBUTE;
            return c.table->setFirstVisibleRow(iv);
        case ATTR_NUM_VISIBLE_ROWS:
            if (c.kind != Kind::Table) return UIE_BAD_ATTRIBUTE;
            return c.table->setVisibleRows(iv);
        case ATTR_CTRL_MODE:
            if (iv != VAL_HOT && iv != VAL_INDICATOR) return UIE_BAD_VALUE;
            c.indicator = iv == VAL_INDICATOR;
            if (c.kind == Kind::TextBox)
                static_cast<QLineEdit *>(c.w)->setReadOnly(c.indicator);
            else if (c.kind == Kind::Numeric)
                static_cast<QAbstractSpinBox *>(c.w)->setReadOnly(c.indicator);
            else
                c.w->setAttribute(Qt::WA_TransparentForMouseEvents, c.indicator);
            c.w->setFocusPolicy(c.indicator ? Qt::NoFocus : Qt::StrongFocus);
            return 0;
        default:
            return UIE_BAD_ATTRIBUTE;
    }
}

int getNumericAttr(const Ctrl &c, CtrlAttr attr, double &value) {
    if (c.kind == Kind::Graph && isGraphAttr(attr)) return c.graph->getAttribute(attr, value);
    switch (attr) {
        case ATTR_DIMMED:
            value = c.outer->isEnabled() ? 0 : 1;
            return 0;
        case ATTR_VISIBLE:
            value = c.outer->isHidden() ? 0 : 1;
            return 0;
        case ATTR_TEXT_COLOR:
            value = c.textColour >= 0 ? c.textColour : 0;
            return 0;
        case ATTR_TEXT_BGCOLOR:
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
        default:
            return UIE_BAD_ATTRIBUTE;
    }
}

}  // namespace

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

int SetCtrlAttribute(int panel, int control, CtrlAttr attr, std::string_view value) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    if (!c) return err;
    if (c->kind == Kind::Graph && (isGraphAttr(attr) || attr == ATTR_LABEL_TEXT))
        return c->graph->setAttribute(attr, value);
    switch (attr) {
        case ATTR_LABEL_TEXT:
            if (c->label) {
                c->label->setText(qs(value));
            } else if (c->kind == Kind::Button || c->kind == Kind::CheckBox) {
                static_cast<QAbstractButton *>(c->w)->setText(qs(value));
            } else if (c->kind == Kind::Frame) {
                static_cast<QGroupBox *>(c->w)->setTitle(qs(value));
            } else {
                c->w->setProperty("vrxLabel", qs(value));
            }
            return 0;
        case ATTR_ON_TEXT:
        case ATTR_OFF_TEXT:
            if (c->kind != Kind::Switch) return UIE_BAD_ATTRIBUTE;
            (attr == ATTR_ON_TEXT ? c->onLabel : c->offLabel)->setText(qs(value));
            return 0;
        default:
            return UIE_BAD_ATTRIBUTE;
    }
}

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
            if (c->label)
                value = c->label->text().toStdString();
            else if (c->kind == Kind::Button || c->kind == Kind::CheckBox)
                value = static_cast<QAbstractButton *>(c->w)->text().toStdString();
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
        default:
            return UIE_BAD_ATTRIBUTE;
    }
}

int GetCtrlBoundingRect(int panel, int control, int &top, int &left, int &height, int &width) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    if (!c) return err;
    if (!c->outer) return UIE_BAD_CONTROL;
    const QPoint p = c->outer->mapTo(c->panel->content, QPoint(0, 0));
    top = p.y();
    left = p.x();
    height = c->outer->height();
    width = c->outer->width();
    return 0;
}

// ---- Menu bars --------------------------------------------------------------------------

namespace {
MenuEntry *findEntry(int menuBar, int menuItem, int &err) {
    auto it = rt().bars.find(menuBar);
    if (it == rt().bars.end()) {
        err = UIE_BAD_PANEL;
        return nullptr;
    }
    auto e = it->second->entries.find(menuItem);
    if (e == it->second->entries.end()) {
        err = UIE_BAD_CONTROL;
        return nullptr;
    }
    return &e->second;
}
}  // namespace

int SetMenuBarAttribute(int menuBar, int menuItem, MenuAttr attr, int value) {
    int err;
    MenuEntry *e = findEntry(menuBar, menuItem, err);
    if (!e) return err;
    switch (attr) {
        case ATTR_MENU_DIMMED:
            e->action->setEnabled(value == 0);
            return 0;
        case ATTR_MENU_CHECKED:
            e->action->setCheckable(true);
            e->action->setChecked(value != 0);
            return 0;
        default:
            return UIE_BAD_ATTRIBUTE;
    }
}

int SetMenuBarAttribute(int menuBar, int menuItem, MenuAttr attr, std::string_view value) {
    int err;
    MenuEntry *e = findEntry(menuBar, menuItem, err);
    if (!e) return err;
    if (attr != ATTR_MENU_NAME) return UIE_BAD_ATTRIBUTE;
    if (e->menu)
        e->menu->setTitle(qs(value));
    else
        e->action->setText(qs(value));
    return 0;
}

int GetMenuBarAttribute(int menuBar, int menuItem, MenuAttr attr, int &value) {
    int err;
    MenuEntry *e = findEntry(menuBar, menuItem, err);
    if (!e) return err;
    switch (attr) {
        case ATTR_MENU_DIMMED:
            value = e->action->isEnabled() ? 0 : 1;
            return 0;
        case ATTR_MENU_CHECKED:
            value = e->action->isChecked() ? 1 : 0;
            return 0;
        default:
            return UIE_BAD_ATTRIBUTE;
    }
}

int GetMenuBarAttribute(int menuBar, int menuItem, MenuAttr attr, std::string &value) {
    int err;
    MenuEntry *e = findEntry(menuBar, menuItem, err);
    if (!e) return err;
    if (attr != ATTR_MENU_NAME) return UIE_BAD_ATTRIBUTE;
    value = (e->menu ? e->menu->title() : e->action->text()).toStdString();
    return 0;
}

// ---- Graph ------------------------------------------------------------------------------

namespace {
// The control when it is of the given kind; otherwise null with err set.
Ctrl *ctrlOfKind(int panel, int control, Kind kind, int &err) {
    Ctrl *c = findCtrl(panel, control, err);
    if (c && c->kind != kind) {
        err = UIE_BAD_CONTROL;
        return nullptr;
    }
    return c;
}

GraphCtl *graphOf(int panel, int control, int &err) {
    Ctrl *c = ctrlOfKind(panel, control, Kind::Graph, err);
    return c ? c->graph : nullptr;
}
}  // namespace

#define VRX_GRAPH_OR_RETURN(g)                   \
    int err_ = 0;                                \
    GraphCtl *g = graphOf(panel, control, err_); \
    if (!g) return err_

int PlotY(int panel, int control, const double *y, int count, PlotStyle style,
          PlotLineStyle lineStyle, int colour) {
    VRX_GRAPH_OR_RETURN(g);
    return g->plotY(y, count, style, lineStyle, colour);
}
int PlotPoint(int panel, int control, double x, double y, int colour) {
    VRX_GRAPH_OR_RETURN(g);
    return g->plotPoint(x, y, colour);
}
int PlotText(int panel, int control, double x, double y, std::string_view text, int colour) {
    VRX_GRAPH_OR_RETURN(g);
    return g->plotText(x, y, text, colour);
}
int DeleteGraphPlot(int panel, int control, int plotHandle) {
    VRX_GRAPH_OR_RETURN(g);
    return g->deletePlot(plotHandle);
}
int SetAxisScalingMode(int panel, int control, int axis, bool yAxis, AxisScaling mode, double min,
                       double max) {
    VRX_GRAPH_OR_RETURN(g);
    return g->setScaling(axis, yAxis, mode, min, max);
}
int GetAxisScalingMode(int panel, int control, int axis, bool yAxis, AxisScaling &mode, double &min,
                       double &max) {
    VRX_GRAPH_OR_RETURN(g);
    return g->getScaling(axis, yAxis, mode, min, max);
}
int SetAxisTimeFormat(int panel, int control, std::string_view format) {
    VRX_GRAPH_OR_RETURN(g);
    return g->setTimeFormat(format);
}
int SetGraphCursor(int panel, int control, int cursor, double x, double y) {
    VRX_GRAPH_OR_RETURN(g);
    return g->setCursor(cursor, x, y);
}
int GetGraphCursor(int panel, int control, int cursor, double &x, double &y) {
    VRX_GRAPH_OR_RETURN(g);
    return g->getCursor(cursor, x, y);
}
int GetNumGraphPlots(int panel, int control, int &count) {
    VRX_GRAPH_OR_RETURN(g);
    count = g->numPlots();
    return 0;
}
int GetGraphPlotHandles(int panel, int control, std::vector<int> &handles) {
    VRX_GRAPH_OR_RETURN(g);
    return g->handles(handles);
}
int GetGraphPlotInfo(int panel, int control, int plotHandle, GraphPlotInfo &info) {
    VRX_GRAPH_OR_RETURN(g);
    return g->info(plotHandle, info);
}
int GetGraphPlotData(int panel, int control, int plotHandle, std::vector<double> &x,
                     std::vector<double> &y) {
    VRX_GRAPH_OR_RETURN(g);
    return g->data(plotHandle, x, y);
}
int GetAxisValueText(int panel, int control, int axis, bool yAxis, double value,
                     std::string &text) {
    VRX_GRAPH_OR_RETURN(g);
    return g->valueText(axis, yAxis, value, text);
}

// ---- Table ------------------------------------------------------------------------------

namespace {
TableCtl *tableOf(int panel, int control, int &err) {
    Ctrl *c = ctrlOfKind(panel, control, Kind::Table, err);
    return c ? c->table : nullptr;
}
}  // namespace

#define VRX_TABLE_OR_RETURN(t)                   \
    int err_ = 0;                                \
    TableCtl *t = tableOf(panel, control, err_); \
    if (!t) return err_

int InsertTableRows(int panel, int control, int row, int count) {
    VRX_TABLE_OR_RETURN(t);
    return t->model()->insertRowsAt(row, count);
}
int DeleteTableRows(int panel, int control, int row, int count) {
    VRX_TABLE_OR_RETURN(t);
    return t->model()->deleteRowsAt(row, count);
}
int GetNumTableRows(int panel, int control, int &count) {
    VRX_TABLE_OR_RETURN(t);
    count = t->model()->rows();
    return 0;
}
int SetTableCellVal(int panel, int control, int row, int column, double value) {
    VRX_TABLE_OR_RETURN(t);
    return t->model()->setCell(row, column, value);
}
int SetTableCellVal(int panel, int control, int row, int column, std::string_view text) {
    VRX_TABLE_OR_RETURN(t);
    return t->model()->setCell(row, column, text);
}
int GetTableCellVal(int panel, int control, int row, int column, std::string &text) {
    VRX_TABLE_OR_RETURN(t);
    return t->model()->cellText(row, column, text);
}

namespace {
template <typename V>
int fillNumbers(TableCtl *t, int row, int column, const V *values, int count) {
    if (count > 0 && !values) return UIE_BAD_VALUE;
    TableModel::Column *c = t->model()->column(column);
    if (!c) return UIE_BAD_VALUE;
    return t->model()->setRange(
        row, column, count, [values](int i, TableModel::Column &col, int r) {
            const double v = static_cast<double>(values[i]);
            if (col.kind == TableCellKind::Text)
                col.text[static_cast<size_t>(r)] = QString::number(v, 'g', 15).toStdString();
            else
                col.num[static_cast<size_t>(r)] = v;
            return 0;
        });
}
}  // namespace

int SetTableCellRangeVals(int panel, int control, int row, int column, const double *values,
                          int count) {
    VRX_TABLE_OR_RETURN(t);
    return fillNumbers(t, row, column, values, count);
}
int SetTableCellRangeVals(int panel, int control, int row, int column, const int *values,
                          int count) {
    VRX_TABLE_OR_RETURN(t);
    return fillNumbers(t, row, column, values, count);
}
int SetTableCellRangeVals(int panel, int control, int row, int column, const float *values,
                          int count) {
    VRX_TABLE_OR_RETURN(t);
    return fillNumbers(t, row, column, values, count);
}

int SetTableCellRangeVals(int panel, int control, int row, int column, const std::string *texts,
                          int count) {
    VRX_TABLE_OR_RETURN(t);
    if (count > 0 && !texts) return UIE_BAD_VALUE;
    TableModel::Column *c = t->model()->column(column);
    if (!c) return UIE_BAD_VALUE;
    if (c->kind != TableCellKind::Text) {
        // Numbers given as text: every one must read as a number.
        for (int i = 0; i < count; ++i) {
            char *end = nullptr;
            std::strtod(texts[i].c_str(), &end);
            if (!texts[i].empty() && *end != '\0') return UIE_BAD_VALUE;
        }
    }
    return t->model()->setRange(row, column, count, [texts](int i, TableModel::Column &col, int r) {
        if (col.kind == TableCellKind::Text)
            col.text[static_cast<size_t>(r)] = texts[i];
        else
            col.num[static_cast<size_t>(r)] =
                texts[i].empty() ? std::nan("") : std::strtod(texts[i].c_str(), nullptr);
        return 0;
    });
}

int SetTableCellRangeVals(int panel, int control, int row, int column, const char *texts,
                          int stride, int count) {
    VRX_TABLE_OR_RETURN(t);
    if ((count > 0 && !texts) || stride < 1) return UIE_BAD_VALUE;
    TableModel::Column *c = t->model()->column(column);
    if (!c || c->kind != TableCellKind::Text) return UIE_BAD_VALUE;
    return t->model()->setRange(row, column, count,
                                [texts, stride](int i, TableModel::Column &col, int r) {
                                    const char *s = texts + static_cast<std::ptrdiff_t>(i) * stride;
                                    col.text[static_cast<size_t>(r)] =
                                        std::string(s, strnlen(s, static_cast<size_t>(stride)));
                                    return 0;
                                });
}

int SetTableColumnAttribute(int panel, int control, int column, TableColAttr attr, int value) {
    VRX_TABLE_OR_RETURN(t);
    return t->setColumnAttribute(column, attr, value);
}
int SetTableColumnAttribute(int panel, int control, int column, TableColAttr attr,
                            std::string_view value) {
    VRX_TABLE_OR_RETURN(t);
    return t->setColumnAttribute(column, attr, value);
}
int GetTableColumnAttribute(int panel, int control, int column, TableColAttr attr, int &value) {
    VRX_TABLE_OR_RETURN(t);
    return t->getColumnAttribute(column, attr, value);
}
int GetTableColumnAttribute(int panel, int control, int column, TableColAttr attr,
                            std::string &value) {
    VRX_TABLE_OR_RETURN(t);
    return t->getColumnAttribute(column, attr, value);
}
int HideBuiltInCtrlMenuItem(int panel, int control, int item) {
    VRX_TABLE_OR_RETURN(t);
    return t->hideMenuItem(item);
}

// ---- Acting as the user -----------------------------------------------------------------

int UserClick(int panel, int control) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    if (!c) return err;
    if (!c->outer->isEnabled() || c->w->testAttribute(Qt::WA_TransparentForMouseEvents))
        return UIE_BAD_VALUE;  // a dimmed or display-only control takes no clicks
    QWidget *target = c->w;
    if (auto *sa = qobject_cast<QAbstractScrollArea *>(target)) target = sa->viewport();
    const QPointF pos(target->width() / 2.0, target->height() / 2.0);
    const QPointF global = target->mapToGlobal(pos);
    QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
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
    if (!old) old = QApplication::focusWidget();
    if (old == c->w) return 0;
    if (old) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(old, &out);
    }
    c->w->setFocus(Qt::TabFocusReason);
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
    const int iv = static_cast<int>(std::lround(value));
    switch (c->kind) {
        case Kind::Numeric: {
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
            for (size_t i = 0; i < c->itemValues.size(); ++i)
                if (c->itemValues[i] == iv)
                    return UserSelectIndex(panel, control, static_cast<int>(i));
            return UIE_NOT_FOUND;
        case Kind::CheckBox:
        case Kind::Switch: {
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
        e->setText(qs(text));
        if (!sendCtrlEvent(*c, EVENT_VAL_CHANGED)) return 0;
        emit e->editingFinished();
        return 0;
    }
    const std::string t(text);
    char *end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (t.empty() || *end != '\0') return UIE_BAD_VALUE;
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
            const QSignalBlocker block(r);
            r->setCurrentIndex(index);
        }
        emit r->activated(index);
    } else {
        auto *l = static_cast<QListWidget *>(c->w);
        if (l->currentRow() == index)
            userChanged(*c);
        else
            l->setCurrentRow(index);
    }
    return 0;
}

int UserMoveGraphCursor(int panel, int control, double x) {
    VRX_GRAPH_OR_RETURN(g);
    g->userMoveCursor(x);
    return 0;
}

int UserClosePanel(int panel) {
    PanelData *p = findPanel(panel);
    if (!p || !p->window) return UIE_BAD_PANEL;
    QCloseEvent e;
    QApplication::sendEvent(p->window, &e);
    return 0;
}

int UserChooseMenuItem(int menuBar, int menuItem) {
    int err;
    MenuEntry *e = findEntry(menuBar, menuItem, err);
    if (!e) return err;
    if (e->menu || !e->action->isEnabled()) return UIE_BAD_VALUE;
    e->action->trigger();
    return 0;
}

void DiscardAllPanels() {
    std::vector<int> top;
    for (auto &[h, p] : rt().panels)
        if (!p->parentHandle) top.push_back(h);
    for (int h : top) discardPanelData(h);
    rt().bars.clear();
    ProcessSystemEvents();
}

QWidget *PanelWidget(int panel) {
    PanelData *p = findPanel(panel);
    return p ? p->window.data() : nullptr;
}
