// Loading, showing, hiding and discarding panels and menu bars; their callbacks; panel, tab
// page and menu bar attributes.
#include "platform/UiInternal.h"

#include <QMenuBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace vrxui;

// ---- Panels -----------------------------------------------------------------------------

int LoadPanel(int parentPanel, std::string_view file, int resourceId) {
    if (!UserInterfaceReady()) return UIE_NOT_INITIALISED;
    // The file name is lowered to match the registry's keys, so "Main" and "MAIN" find the same
    // builder. An entry with an empty builder counts as not found.
    auto it = registry().panels.find({lower(file), resourceId});
    if (it == registry().panels.end() || !it->second) return UIE_NOT_FOUND;
    PanelData *parent = nullptr;
    if (parentPanel != 0) {
        parent = findPanel(parentPanel);
        if (!parent) return UIE_BAD_PANEL;
    }
    auto p = std::make_unique<PanelData>();
    // Handles count up from 1, which leaves 0 free to mean "no parent".
    p->handle = rt().nextPanel++;
    p->file = std::string(file);
    p->resourceId = resourceId;
    p->parentHandle = parentPanel;
    // A child panel's widget lives inside the parent's content, so Qt deletes it together with the
    // parent's widgets.
    auto *win = new PanelWindow(p->handle, parent ? parent->content : nullptr);
    // Without an explicit hide, Qt would show a child panel as soon as its parent is shown, before
    // DisplayPanel is called.
    win->hide();
    p->window = win;
    p->frameLayout = new QVBoxLayout(win);
    p->frameLayout->setContentsMargins(0, 0, 0, 0);
    p->frameLayout->setSpacing(0);
    p->content = new QWidget(win);
    p->frameLayout->addWidget(p->content);
    const int handle = p->handle;
    // The reference outlives the move below: the map takes over the pointer, and the record itself
    // stays at the same address.
    PanelData &ref = *p;
    // The panel is registered before its builder runs, so its handle can already be looked up, and
    // a failed build can be undone through DiscardPanel.
    rt().panels.emplace(handle, std::move(p));
    PanelBuilder b(ref);
    it->second(b);
    if (ref.buildError) {
        DiscardPanel(handle);
        return UIE_BAD_CONTROL;
    }
    // Controls placed at fixed positions: the panel is at least as large as they need.
    if (!ref.content->layout()) {
        // Without a layout Qt derives no minimum size from the children. QRect::right() is the
        // last pixel covered, so a control ending at 199 gives a minimum width of 207.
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
    // A panel has one menu bar. The old one goes before the new one is built, so a failed build
    // leaves the panel with none.
    if (p->menuBar) {
        auto old = rt().bars.find(p->menuBar);
        if (old != rt().bars.end()) {
            // Deletion waits for the event loop because this call may come from a callback of that
            // very menu.
            if (old->second->bar) old->second->bar->deleteLater();
            rt().bars.erase(old);
        }
        p->menuBar = 0;
    }
    auto m = std::make_unique<MenuBarData>();
    m->handle = rt().nextBar++;
    m->panel = panel;
    // The panel's window owns the bar widget; the record only watches it through a QPointer.
    m->bar = new QMenuBar(p->window);
    MenuBarData &ref = *m;
    const int handle = m->handle;
    // As with panels, the record is in the map before the builder runs, and ref stays valid after
    // the move.
    rt().bars.emplace(handle, std::move(m));
    MenuBarBuilder b(ref);
    it->second(b);
    if (ref.buildError) {
        ref.bar->deleteLater();
        rt().bars.erase(handle);
        return UIE_BAD_CONTROL;
    }
    // Only a completely built bar is attached. The layout keeps it above the content, outside the
    // space the controls use.
    p->frameLayout->setMenuBar(ref.bar);
    p->menuBar = handle;
    return handle;
}

int DisplayPanel(int panel) {
    PanelData *p = findPanel(panel);
    if (!p || !p->window) return UIE_BAD_PANEL;
    // A page is shown by making it the current tab. Its record does not say which tab control
    // holds it, so each one of the parent is asked; one that does not contain the page ignores the
    // request.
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
    // Only a top-level window can become the active one; a child panel is just raised among its
    // siblings.
    if (!p->parentHandle) p->window->activateWindow();
    return 0;
}

int HidePanel(int panel) {
    PanelData *p = findPanel(panel);
    if (!p || !p->window) return UIE_BAD_PANEL;
    // For a tab page this succeeds without doing anything, since the tab control decides which
    // page is seen.
    if (!p->tabPage) p->window->hide();
    return 0;
}

namespace vrxui {
void discardPanelData(int handle) {
    auto it = rt().panels.find(handle);
    if (it == rt().panels.end()) return;
    // The record leaves the map before anything else is torn down, so a callback or a nested call
    // no longer finds this handle. Ownership stays in p until the graveyard takes it.
    std::unique_ptr<PanelData> p = std::move(it->second);
    rt().panels.erase(it);
    // Children first: tab pages and child panels live inside this panel's widget.
    std::vector<int> children;
    // The children's handles are gathered before recursing, because each recursive call erases
    // from this map.
    for (auto &[h, q] : rt().panels)
        if (q->parentHandle == handle) children.push_back(h);
    // This panel is already out of the map, so a child finds no parent and leaves its widget
    // alone. With panel 2 inside panel 1, only the widget of 1 is queued for deletion, and Qt
    // deletes that of 2 with it.
    for (int h : children) discardPanelData(h);
    // Only the record is erased here; the bar widget belongs to the window and goes with it.
    if (p->menuBar) rt().bars.erase(p->menuBar);
    // The widgets live on until the event loop deletes them, and a timer left running could still
    // fire for a discarded panel in the meantime.
    for (auto &[id, c] : p->ctrls)
        if (c->timer) c->timer->stop();
    // A top-level panel, or a child panel whose parent is still there (a tab page goes with
    // its tab control).
    if (p->window && !p->tabPage && (!p->parentHandle || findPanel(p->parentHandle))) {
        // deleteLater() waits for the event loop, so the panel is hidden now to vanish from the
        // screen at once.
        p->window->hide();
        p->window->deleteLater();
    }
    // Callbacks may still be running on this panel's controls: keep the records until the
    // widgets are gone.
    PanelData *raw = p.get();
    rt().graveyard.push_back(std::move(p));
    // The pointer serves only to recognise the record. A stored position would not do, as other
    // burials shift the entries of the vector.
    auto bury = [raw] {
        auto &g = rt().graveyard;
        for (auto i = g.begin(); i != g.end(); ++i)
            if (i->get() == raw) {
                // Erasing invalidates the iterator, so the loop must stop here.
                g.erase(i);
                break;
            }
    };
    // The QPointer is null when the widget is already gone. No destroyed signal would come then,
    // and the record would stay in the graveyard, so it is removed immediately.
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
    // A panel holds one callback; installing another replaces it along with its data.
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
    // Menu headings are refused like unknown items: only an item that can be chosen takes a
    // callback here.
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
            // Visibility goes through the same calls as showing and hiding directly, so the rule
            // for tab pages holds: 1 makes the page current, 0 changes nothing.
            return value ? DisplayPanel(panel) : HidePanel(panel);
        case ATTR_PANEL_LEFT:
            // move() takes both coordinates, so the other one is passed back unchanged. For a
            // child panel they count from the parent's content, for a top-level one from the
            // screen.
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
        // Each step up may be null, and the cast also fails when the page is not in a tab widget.
        // Then only the window title below is set.
        QWidget *owner = stack != nullptr ? stack->parentWidget() : nullptr;
        if (auto *tw = qobject_cast<QTabWidget *>(owner)) {
            tw->setTabText(tw->indexOf(window), qs(value));
        }
    }
    // The title is stored on the window for tab pages too, because GetPanelAttribute reads it from
    // there.
    window->setWindowTitle(qs(value));
    return 0;
}

int GetPanelAttribute(int panel, PanelAttr attr, int &value) {
    PanelData *p = findPanel(panel);
    if (!p || !p->window) return UIE_BAD_PANEL;
    QWidget *w = p->window;
    switch (attr) {
        case ATTR_PANEL_VISIBLE:
            // A child counts as visible unless it was itself hidden, even while its parent is not
            // on screen; isVisible() would report 0 in that case. A top-level panel has no parent
            // to wait for.
            value = (p->parentHandle ? !w->isHidden() : w->isVisible()) ? 1 : 0;
            return 0;
        // For a top-level window x() and y() include the window frame, while width() and height()
        // leave it out.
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
    // Pages count from 0: with three pages, 0 to 2 are accepted.
    if (pageIndex < 0 || pageIndex >= static_cast<int>(c->pages.size())) return UIE_BAD_VALUE;
    // The output pointer may be null, which makes the call a plain check that the page exists.
    if (tabPanel) *tabPanel = c->pages[static_cast<size_t>(pageIndex)];
    return 0;
}

int SetTabPageAttribute(int panel, int tabControl, int pageIndex, PanelAttr attr,
                        std::string_view value) {
    int page = 0;
    // This also proves that the control exists and is a tab control, so the lookup and the cast
    // below need no checks of their own.
    const int rc = GetPanelHandleFromTabPage(panel, tabControl, pageIndex, &page);
    if (rc < 0) return rc;
    int err;
    Ctrl *c = findCtrl(panel, tabControl, err);
    if (attr != ATTR_TITLE) return UIE_BAD_ATTRIBUTE;
    static_cast<QTabWidget *>(c->w)->setTabText(pageIndex, qs(value));
    // The page's window title follows the tab text, so reading the page's own title gives the same
    // answer.
    if (PanelData *p = findPanel(page)) p->window->setWindowTitle(qs(value));
    return 0;
}

int SetActiveTabPage(int panel, int tabControl, int pageIndex) {
    int page = 0;
    // The index is checked first so that a bad one returns an error; the tab widget itself would
    // ignore it silently.
    const int rc = GetPanelHandleFromTabPage(panel, tabControl, pageIndex, &page);
    if (rc < 0) return rc;
    int err;
    Ctrl *c = findCtrl(panel, tabControl, err);
    static_cast<QTabWidget *>(c->w)->setCurrentIndex(pageIndex);
    return 0;
}

// ---- Menu bars --------------------------------------------------------------------------

namespace vrxui {
// An unknown bar gives UIE_BAD_PANEL, an unknown item UIE_BAD_CONTROL. The pointer returned leads
// into the bar's map: adding entries does not move it, but it dies with the bar.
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
}  // namespace vrxui

int SetMenuBarAttribute(int menuBar, int menuItem, MenuAttr attr, int value) {
    int err;
    MenuEntry *e = findEntry(menuBar, menuItem, err);
    if (!e) return err;
    switch (attr) {
        case ATTR_MENU_DIMMED:
            // Dimmed is the reverse of Qt's enabled: 1 disables the action, 0 enables it.
            e->action->setEnabled(value == 0);
            return 0;
        case ATTR_MENU_CHECKED:
            // Qt ignores setChecked(true) on an action that is not checkable, so this comes first.
            // The action stays checkable after a 0.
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
    QString name;
    if (attr == ATTR_MENU_NAME) {
        name = qs(value);
    } else if (attr == ATTR_MENU_ACCESS_KEY) {
        const QString key = qs(value);
        // An access key is a single character; an empty text removes it.
        if (key.size() > 1) return UIE_BAD_VALUE;
        // The old marks must come out before new ones go in, or they would be doubled as ordinary
        // text: "&File" with the key i would become "&&F&ile" and show a stray '&'.
        name = withoutAccessKey(e->menu ? e->menu->title() : e->action->text());
        e->accessKey = key.isEmpty() ? QChar() : key[0];
    } else {
        return UIE_BAD_ATTRIBUTE;
    }
    // Both attributes end here, so a new name keeps the stored key: "Save" with the key v becomes
    // "Sa&ve".
    if (e->menu)
        e->menu->setTitle(withAccessKey(name, e->accessKey));
    else
        e->action->setText(withAccessKey(name, e->accessKey));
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
    if (attr == ATTR_MENU_ACCESS_KEY) {
        // A null character means no key. Converted as it is, it would give a string of one zero
        // character instead of an empty one.
        value = e->accessKey.isNull() ? std::string() : QString(e->accessKey).toStdString();
        return 0;
    }
    if (attr != ATTR_MENU_NAME) return UIE_BAD_ATTRIBUTE;
    // The name is returned as it was set, without marks: "Sa&ve" reads back as "Save".
    value = withoutAccessKey(e->menu ? e->menu->title() : e->action->text()).toStdString();
    return 0;
}
