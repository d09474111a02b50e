#include "TestEnv.h"

#include "platform/Ui.h"
#include "platform/UiInput.h"
#include "ui/WindowEvents.h"
#include "ui/panels/Panels.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace vrxtest {

void StartUi() {
    if (!UserInterfaceReady()) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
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

TempHome::TempHome() {
    static int serial = 0;
    const fs::path base = fs::temp_directory_path();
    std::error_code ec;
    for (;;) {
        path_ = base / ("vrx-home-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        if (fs::create_directory(path_, ec)) break;
        if (ec) {
            ADD_FAILURE() << "cannot create " << path_ << ": " << ec.message();
            break;
        }
    }
    for (const auto &entry : fs::directory_iterator(VRX_RESOURCES_DIR, ec))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), path_ / entry.path().filename(), ec);
    if (const char *old = std::getenv("VRX_HOME")) {
        previous_ = old;
        hadPrevious_ = true;
    }
    ::setenv("VRX_HOME", path_.c_str(), 1);
}

TempHome::~TempHome() {
    if (hadPrevious_)
        ::setenv("VRX_HOME", previous_.c_str(), 1);
    else
        ::unsetenv("VRX_HOME");
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempHome::read(std::string_view name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void TempHome::write(std::string_view name, std::string_view content) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

void Pump(int ms) {
    if (!UserInterfaceReady()) return;
    ProcessSystemEvents();
    if (ms > 0) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ProcessSystemEvents();
}

void UiTest::SetUp() {
    StartUi();
    home_ = std::make_unique<TempHome>();
    user_ = std::make_unique<ScriptedUser>();
}

void UiTest::TearDown() {
    DiscardAllPanels();
    EXPECT_EQ(user_->pendingAnswers(), 0u) << "scripted answers were never asked for";
    user_.reset();
    home_.reset();
}

}  // namespace vrxtest
