#include "DomainTest.h"

#include <unistd.h>

#include <cstdlib>

#include "measure/RecordStore.h"

namespace fs = std::filesystem;

namespace vrxtest {

namespace {
std::string text(const char *t) { return t ? t : "(null)"; }
}  // namespace

void RecordedEvents::showMessage(const char *t) { lines.push_back("message: " + text(t)); }
void RecordedEvents::redrawRecords() { lines.push_back("redraw"); }
void RecordedEvents::refreshPanelLayout() { lines.push_back("layout"); }
void RecordedEvents::showPopup(const char *title, const char *t) {
    lines.push_back("popup: " + text(title) + " | " + text(t));
}
void RecordedEvents::showScheduleText(const char *t) { lines.push_back("schedule: " + text(t)); }

void DomainTest::SetUp() {
    static int serial = 0;
    std::error_code ec;
    for (;;) {
        home_ = fs::temp_directory_path() /
                ("vrx-domain-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        if (fs::create_directory(home_, ec)) break;
        ASSERT_FALSE(ec) << "cannot create " << home_ << ": " << ec.message();
    }
    for (const auto &entry : fs::directory_iterator(VRX_RESOURCES_DIR, ec))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), home_ / entry.path().filename(), ec);
    if (const char *old = std::getenv("VRX_HOME")) {
        previousHome_ = old;
        hadPreviousHome_ = true;
    }
    ::setenv("VRX_HOME", home_.c_str(), 1);

    savedState_ = AppState;
    savedSettings_ = GeneralSettings;
    block_ = std::make_unique<unsigned char[]>(kSampleBufferBytes);
    AppState = AppStateRecord{};
    AppState.SampleBuffer = block_.get();
    placeRecordSeries();
    localInit();
    setDomainEvents(&events_);
}

void DomainTest::TearDown() {
    setDomainEvents(nullptr);
    AppState = savedState_;
    GeneralSettings = savedSettings_;
    if (hadPreviousHome_)
        ::setenv("VRX_HOME", previousHome_.c_str(), 1);
    else
        ::unsetenv("VRX_HOME");
    std::error_code ec;
    fs::remove_all(home_, ec);
}

void DomainTest::loadCatalogue() {
    ASSERT_TRUE(readGeneralSettings(home_.string()));
    ASSERT_TRUE(loadTextCatalogue(home_.string()));
}

}  // namespace vrxtest
