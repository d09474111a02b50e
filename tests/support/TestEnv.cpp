/*
 * Brings up the Qt side of the tests and layers two fixtures on DomainTest: LinkTest resets the
 * window's state and link, and UiTest adds the running interface and a scripted user. Each SetUp
 * runs its base's SetUp before its own resets, and each TearDown does its own cleanup before the
 * base's. The Qt application outlives the single test, while panels, ports and the user are
 * cleared after each.
 */
#include "TestEnv.h"

#include "core/Vrx.h"
#include "locale/Local.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "platform/UiInput.h"
#include "ui/Charts.h"
#include "ui/WindowEvents.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdlib>

namespace vrxtest {

void StartUi() {
    if (!UserInterfaceReady()) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Static because Qt keeps referring to argc and argv for as long as the application object
        // lives.
        static int argc = 1;
        static char name[] = "vrx-test";
        static char *argv[] = {name, nullptr};
        if (!InitUserInterface(argc, argv)) {
            ADD_FAILURE() << "the user interface could not be started";
            return;
        }
    }
    RegisterVrxResources();
    useWindowEvents();
}

void Pump(int ms) {
    if (!UserInterfaceReady()) return;
    ProcessSystemEvents();
    if (ms > 0) {
        // The single-shot timer ends this local loop, so other timers and events are served while
        // it waits.
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ProcessSystemEvents();
}

void LinkTest::SetUp() {
    DomainTest::SetUp();
    resetWindowState();
    windowLink().setTransport(nullptr);
    useWindowLinkListener();
}

void LinkTest::TearDown() {
    windowLink().setTransport(nullptr);
    useWindowLinkListener();
    resetWindowState();
    DomainTest::TearDown();
}

void UiTest::SetUp() {
    StartUi();
    LinkTest::SetUp();
    // DomainTest::SetUp has just made its recorder the event receiver, undoing what StartUi set,
    // so the window's events are installed again.
    useWindowEvents();
    YAxisSetting = YAxisSettings{};
    user_ = std::make_unique<ScriptedUser>();
}

void UiTest::TearDown() {
    for (int port = 1; port <= kMaxComPorts; ++port) {
        CloseCom(port);
        SetComPortMapping(port, "");
    }
    DiscardAllPanels();
    // Must come before user_.reset(), which destroys the queue being checked.
    EXPECT_EQ(user_->pendingAnswers(), 0u) << "scripted answers were never asked for";
    user_.reset();
    YAxisSetting = YAxisSettings{};
    LinkTest::TearDown();
}

void UiTest::openMainWindow(unsigned parts) {
    AppState.MainWindow = LoadPanel(0, VRX_UIR, MAINWINDOW);
    ASSERT_GT(AppState.MainWindow, 0);
    if (parts & WithMenuBar) {
        AppState.MainMenuBar = LoadMenuBar(AppState.MainWindow, VRX_UIR, MAINMENUBAR);
        ASSERT_GT(AppState.MainMenuBar, 0);
    }
    if (parts & TimerOff)
        SetCtrlAttribute(AppState.MainWindow, MAINWINDOW_TICKTIMER, ATTR_ENABLED, 0);
    if (parts & WithTableWindow) {
        AppState.TableWindow = LoadPanel(0, VRX_UIR, TABLEWINDOW);
        ASSERT_GT(AppState.TableWindow, 0);
    }
    // The window and the parts asked for are loaded by now; only the settings and texts are left
    // out.
    if (parts & PanelsOnly) return;
    localInit();
    localized();
    localMainWindow();
}

}  // namespace vrxtest
