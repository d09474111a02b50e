/*
 * Gives each domain test its own program directory and reset globals, and records the domain's
 * events as text lines. SetUp works in order: a TempHome that points VRX_HOME at the new folder,
 * the globals, a new record set, then the recorder as event receiver. TearDown detaches the
 * recorder first and removes the folder last. VRX_HOME and the globals belong to the whole
 * process, so fixtures must run one after another within it.
 */
#include "DomainTest.h"

#include "devices/meter.h"
#include "files/DataFile.h"
#include "locale/Catalogue.h"
#include "measure/RecordStore.h"

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>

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

TempHome::TempHome() {
    static int serial = 0;
    const fs::path base = fs::temp_directory_path();
    std::error_code ec;
    // create_directory returns false without an error when the directory already exists, so the
    // loop goes on to the next serial; a real error fails the test and ends the loop.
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
        // Copied because setenv may invalidate the pointer from getenv. The flag tells a variable
        // set to nothing from one that was not set.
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

std::string TempHome::read(std::string_view name) const { return ReadFile(path_ / name); }

void TempHome::write(std::string_view name, std::string_view content) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void ResetProgramState() {
    GeneralSettings = GeneralSettingsRecord{};
    resetTextCatalogue();
    setDataFileDateSource(nullptr);
}

void DomainTest::SetUp() {
    home_ = std::make_unique<TempHome>();
    ResetProgramState();
    records_ = std::make_unique<RecordSet>();
    getDeviceAttributes(records_->logger, false);
    events_.lines.clear();
    setDomainEvents(&events_);
}

void DomainTest::TearDown() {
    // events_ is a member of the fixture, so the domain must let go of it before the fixture is
    // destroyed.
    setDomainEvents(nullptr);
    ResetProgramState();
    records_.reset();
    home_.reset();
}

void DomainTest::loadCatalogue() {
    // A failed ASSERT leaves only this function; the calling test runs on unless it checks
    // HasFatalFailure().
    ASSERT_TRUE(readGeneralSettings(home_->path().string()));
    ASSERT_TRUE(loadTextCatalogue(home_->path().string()));
}

}  // namespace vrxtest
