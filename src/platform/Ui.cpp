// The runtime's core: the application object and its event loop, the resource registry, the
// records of loaded panels and menu bars, and the translation of Qt events into numbered events.
// Builders, panels, values, attributes, graphs and tables and acting as the user each have a
// file of their own beside this one.
#include "platform/UiInternal.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include <cctype>
#include <clocale>

namespace vrxui {

namespace {

// One filter object serves all watched widgets. It keeps no state and finds the control from
// properties that watchCtrl sets on the widget.
class Watcher : public QObject {
public:
    bool eventFilter(QObject *obj, QEvent *e) override;
};
Watcher &watcher() {
    static Watcher w;
    return w;
}

}  // namespace

std::string lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values other than EOF, so each char goes through unsigned
    // char first.
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

Registry &registry() {
    static Registry r;
    return r;
}

Runtime &rt() {
    static Runtime r;
    return r;
}

void PanelWindow::closeEvent(QCloseEvent *e) {
    // Ignoring the event keeps Qt from closing the window; the panel's callback decides what
    // happens, and without one the panel is only hidden.
    e->ignore();
    PanelData *p = findPanel(handle_);
    if (!p) return;
    if (p->cb)
        sendPanelEvent(*p, EVENT_CLOSE);
    else
        hide();
}

void PanelWindow::keyPressEvent(QKeyEvent *e) {
    PanelData *p = findPanel(handle_);
    if (!p) return;
    // The keypad modifier counts as none so that the keypad's Enter reaches dialogKey too. With
    // Shift, Ctrl or Alt held, the key goes straight to the panel's callback.
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier)
        if (dialogKey(*p, e->key())) return;
    sendPanelEvent(*p, EVENT_KEYPRESS, keyCodeOf(e->key(), e->text()), 0);
}

void userChanged(Ctrl &c) {
    // The first callback may discard the panel and c with it, so the commit is sent only if the
    // panel is still there.
    if (sendCtrlEvent(c, EVENT_VAL_CHANGED)) sendCtrlEvent(c, EVENT_COMMIT);
}

// Bits above the low 24 are masked off, so VAL_TRANSPARENT comes out as black; a caller that
// accepts it must test for it first.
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
    // Function keys and most control combinations have no printable text and end here: F1
    // (0x01000030) gives 0x10030.
    return VAL_OTHER_KEY_BASE + (qtKey & 0xFFFF);
}

PanelData *findPanel(int handle) {
    auto it = rt().panels.find(handle);
    return it == rt().panels.end() ? nullptr : it->second.get();
}

// Sets error on every path: 0 with a control, otherwise the code telling whether the panel or the
// control was missing.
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

// Returns whether the panel still exists after the callback; on false, the caller must not touch c
// again. The callback's own result is ignored.
bool sendCtrlEvent(Ctrl &c, int event, int d1, int d2) {
    // The handle is copied first because the callback may destroy c, and the final lookup needs
    // it.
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

// Goes through the stored numbers rather than a pointer, so an event that arrives after the panel
// is discarded finds nothing.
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
                // The row coordinate comes first: eventData1 is y and eventData2 is x, relative to
                // the widget that was clicked.
                sendCtrlEvent(*c, EVENT_LEFT_CLICK, p.y(), p.x());
            }
            break;
        }
        case QEvent::KeyPress:
            // The viewport and the label carry the same tags as the main widget, so keys and focus
            // changes are reported for the main widget alone. Clicks count on any of them.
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

// Call this once the control's widgets, id and panel are set, since the tags are copied from them.
void watchCtrl(Ctrl &c) {
    auto tag = [&c](QObject *o) {
        o->setProperty("vrxPanel", c.panel->handle);
        o->setProperty("vrxCtrl", c.id);
        o->installEventFilter(&watcher());
    };
    if (!c.w) return;
    tag(c.w);
    // A scroll area receives its mouse events on the viewport, so watching only the outer widget
    // would miss clicks.
    if (auto *sa = qobject_cast<QAbstractScrollArea *>(c.w)) tag(sa->viewport());
    if (c.label) tag(c.label);
}

}  // namespace vrxui

using namespace vrxui;

// ---- Runtime ----------------------------------------------------------------------------

int InitUserInterface(int &argc, char **argv) {
    if (!QApplication::instance()) {
        // The object lives until the process ends; Qt keeps a reference to argc.
        auto *app = new QApplication(argc, argv);  // NOLINT: owned by Qt for the process
        (void)app;
        rt().ownApp = true;
    } else if (!qobject_cast<QApplication *>(QApplication::instance())) {
        // An application object without widget support cannot host panels, and Qt allows only one
        // per process.
        return 0;
    }
    // Qt takes the C library locale from the environment: numbers must keep their point.
    std::setlocale(LC_NUMERIC, "C");
    // Panels may all be hidden while the program goes on, so the loop ends only on an explicit
    // exit.
    QApplication::setQuitOnLastWindowClosed(false);
    return 1;
}

bool UserInterfaceReady() {
    return qobject_cast<QApplication *>(QApplication::instance()) != nullptr;
}

int RunUserInterface() {
    if (!UserInterfaceReady()) return UIE_NOT_INITIALISED;
    // QApplication::exit has no effect on a loop that is not running yet. A quit made before this
    // call is therefore remembered: QuitUserInterface(3) followed by RunUserInterface returns 3 at
    // once.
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
    // processEvents does not carry out deleteLater requests when no event loop is running, so they
    // are flushed explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
