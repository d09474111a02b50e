// Pop-ups and file dialogs through the replaceable user; date and time texts; the program
// directory and path helpers; error texts.
#include "platform/Ui.h"
#include "platform/UiInternal.h"

#include "locale/Catalogue.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QUrl>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

// Puts questions, messages and file choices to the user, and supplies the date, path and error
// texts that go with them. The pop-up functions pass through CurrentUser(), which is either the
// object given to SetUser() or the built-in Qt dialogs, so a replacement can answer without a
// screen. Each pop-up function holds a scope object that counts open pop-ups, and work handed to
// RunWhenNoPopup() waits until that count is back to zero. The path functions build on
// ProjectDir(), which finds the program directory and fills it with installed defaults once per
// process.
QPrinter &vrxSharedPrinter();

namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Copies text into a caller's buffer, cut at cap-1 bytes on a character boundary.
bool copyOut(const std::string &s, char *out, int cap) {
    if (!out || cap <= 0) return false;
    size_t n = std::min(s.size(), static_cast<size_t>(cap - 1));
    while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
    return n == s.size();
}

// "Png files(*.png)" or "*.csv;*.txt" into Qt's filter form.
QString qtFilter(std::string_view typeList, std::string_view defaultFile) {
    QStringList filters;
    const QString def = qs(defaultFile);
    // A wildcard default goes first, because Qt starts the dialog with the first filter.
    if (def.contains(QLatin1Char('*')))
        filters << def + QStringLiteral(" (") + def + QLatin1Char(')');
    for (QString part : qs(typeList).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        const qsizetype open = part.indexOf(QLatin1Char('('));
        if (open >= 0 && part.endsWith(QLatin1Char(')'))) {
            // Takes what lies between the brackets. "Png files(*.png)" has 16 characters with the
            // bracket at 9, so 5 characters from position 10 give "*.png".
            QString patterns = part.mid(open + 1, part.size() - open - 2);
            patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
            filters << part.left(open).trimmed() + QStringLiteral(" (") + patterns +
                           QLatin1Char(')');
        } else {
            QString patterns = part;
            patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
            filters << patterns + QStringLiteral(" (") + patterns + QLatin1Char(')');
        }
    }
    filters << QStringLiteral("All files (*)");
    // The default file's pattern is often in the type list as well and would otherwise be offered
    // twice.
    filters.removeDuplicates();
    return filters.join(QStringLiteral(";;"));
}

class QtUser : public User {
public:
    void message(std::string_view title, std::string_view text) override {
        QMessageBox::information(QApplication::activeWindow(), qs(title), qs(text));
    }
    bool confirm(std::string_view title, std::string_view text) override {
        return QMessageBox::question(QApplication::activeWindow(), qs(title), qs(text),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    // The text already in reply is offered for editing, and a cancel leaves reply unchanged.
    bool prompt(std::string_view title, std::string_view text, std::string &reply) override {
        bool ok = false;
        const QString r = QInputDialog::getText(QApplication::activeWindow(), qs(title), qs(text),
                                                QLineEdit::Normal, qs(reply), &ok);
        if (ok) reply = r.toStdString();
        return ok;
    }
    // Unlike prompt(), the field starts empty, so text already in reply is not offered.
    bool password(std::string_view title, std::string_view text, std::string &reply) override {
        bool ok = false;
        const QString r = QInputDialog::getText(QApplication::activeWindow(), qs(title), qs(text),
                                                QLineEdit::Password, QString(), &ok);
        if (ok) reply = r.toStdString();
        return ok;
    }
    // Returns the index of the chosen button, or -1 for the cancel button. Escape and closing the
    // box count as cancel too.
    int choose(std::string_view title, std::string_view text,
               const std::vector<std::string> &choices, std::string_view cancelText) override {
        QMessageBox box(QMessageBox::Question, qs(title), qs(text), QMessageBox::NoButton,
                        QApplication::activeWindow());
        std::vector<QAbstractButton *> buttons;
        for (const std::string &c : choices)
            buttons.push_back(box.addButton(qs(c), QMessageBox::AcceptRole));
        QAbstractButton *cancel = box.addButton(qs(cancelText), QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
        if (!buttons.empty()) box.setDefaultButton(qobject_cast<QPushButton *>(buttons.front()));
        box.exec();
        for (std::size_t k = 0; k < buttons.size(); ++k)
            if (box.clickedButton() == buttons[k]) return static_cast<int>(k);
        return -1;
    }
    std::string selectFile(std::string_view directory, std::string_view defaultFile,
                           std::string_view typeList, std::string_view title, bool save) override {
        QFileDialog d(QApplication::activeWindow(), qs(title), qs(directory),
                      qtFilter(typeList, defaultFile));
        if (save) {
            d.setAcceptMode(QFileDialog::AcceptSave);
            d.setFileMode(QFileDialog::AnyFile);
        } else {
            d.setAcceptMode(QFileDialog::AcceptOpen);
            d.setFileMode(QFileDialog::ExistingFile);
        }
        // A name with a wildcard is a filter, not a file, so only a plain name is preselected.
        if (!qs(defaultFile).contains(QLatin1Char('*')) && !defaultFile.empty())
            d.selectFile(qs(defaultFile));
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
        return d.selectedFiles().first().toStdString();
    }
    // The dialog works on the shared printer itself, so the user's choices are in place when
    // startPrinting() goes on after it.
    bool printDialog(std::string_view what) override {
        QPrintDialog d(&vrxSharedPrinter(), QApplication::activeWindow());
        d.setWindowTitle(QStringLiteral("Print ") + qs(what));
        return d.exec() == QDialog::Accepted;
    }
};

QtUser &qtUser() {
    static QtUser u;
    return u;
}
// Not owned: whoever calls SetUser() keeps the object alive until it is replaced. Null selects the
// Qt dialogs.
User *g_user = nullptr;

}  // namespace

bool User::openDocument(std::string_view path) {
    if (!UserInterfaceReady()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(qs(path)));
}

void SetUser(User *u) { g_user = u; }
User &CurrentUser() { return g_user ? *g_user : qtUser(); }

namespace {

// A count rather than a flag, since one pop-up can open while another is shown. Neither this nor
// g_deferred is locked, so both must be used from one thread.
int g_popupDepth = 0;
std::vector<std::pair<int, void (*)()>> g_deferred;

void runDeferred() {
    if (g_popupDepth > 0) return;  // another pop-up came first: its closing runs them
    std::vector<std::pair<int, void (*)()>> actions;
    // The list is emptied before the calls, so an action that opens a pop-up can queue new work
    // without changing the vector being walked.
    actions.swap(g_deferred);
    for (const auto &[key, action] : actions) action();
}

// Open while a modal pop-up is shown; its end runs what waited for it, from the event loop
// (after the code that raised the pop-up has finished).
struct PopupScope {
    PopupScope() { ++g_popupDepth; }
    ~PopupScope() {
        // With pop-ups nested, the inner one takes the depth from 2 to 1 and returns here; only
        // the outermost goes on to the waiting actions.
        if (--g_popupDepth > 0 || g_deferred.empty()) return;
        // Without an application object there is no event loop to fire the timer, so the actions
        // run at once.
        if (QCoreApplication::instance())
            QTimer::singleShot(0, [] { runDeferred(); });
        else
            runDeferred();
    }
    PopupScope(const PopupScope &) = delete;
    PopupScope &operator=(const PopupScope &) = delete;
};

}  // namespace

bool PopupOpen() { return g_popupDepth > 0; }

// Runs the action now if no pop-up is open, otherwise keeps it for later. The key prevents
// duplicates: if a timer asks five times with one key during a message, the first action is kept
// and runs once.
void RunWhenNoPopup(int key, void (*action)()) {
    if (!action) return;
    if (g_popupDepth == 0) {
        action();
        return;
    }
    for (const auto &waiting : g_deferred)
        if (waiting.first == key) return;
    g_deferred.emplace_back(key, action);
}

int CopyTextToClipboard(std::string_view text) {
    if (!UserInterfaceReady()) return UIE_NOT_INITIALISED;
    QApplication::clipboard()->setText(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return 0;
}

int MessagePopup(std::string_view title, std::string_view text) {
    const PopupScope scope;
    CurrentUser().message(title, text);
    return 0;
}

int ConfirmPopup(std::string_view title, std::string_view text) {
    const PopupScope scope;
    return CurrentUser().confirm(title, text) ? 1 : 0;
}

// Returns 1 with the reply, or 0 with an empty reply on cancel. A reply longer than the buffer is
// cut at a character boundary and still counts as given.
int PromptPopup(std::string_view title, std::string_view text, char *reply, int cap) {
    if (!reply || cap <= 0) return UIE_BAD_VALUE;
    const PopupScope scope;
    std::string r;
    if (!CurrentUser().prompt(title, text, r)) {
        reply[0] = '\0';
        return 0;
    }
    copyOut(r, reply, cap);
    return 1;
}

int PasswordPopup(std::string_view title, std::string_view text, std::string &reply) {
    const PopupScope scope;
    // Cleared first so that a cancel does not leave an earlier password in the caller's string.
    reply.clear();
    return CurrentUser().password(title, text, reply) ? 1 : 0;
}

int ChoicePopup(std::string_view title, std::string_view text,
                const std::vector<std::string> &choices, std::string_view cancelText) {
    if (choices.empty()) return -1;
    const PopupScope scope;
    const int chosen = CurrentUser().choose(title, text, choices, cancelText);
    // A replaced user may return any number, so an index outside the list is treated as a cancel.
    return chosen >= 0 && chosen < static_cast<int>(choices.size()) ? chosen : -1;
}

// The checks run in a fixed order: the extension is added first, then the directory is compared,
// then the path is copied. The existence test comes last and uses the completed name, so the
// result describes the path the caller receives.
int FileSelectPopup(std::string_view defaultDirectory, std::string_view defaultFile,
                    std::string_view typeList, std::string_view title, FileSelectButton button,
                    bool restrictDirectory, bool restrictExtension, bool allowCancel,
                    bool allowMakeDirectory, char *path, int cap) {
    (void)allowMakeDirectory;
    if (!path || cap <= 0) return UIE_BAD_VALUE;
    // Emptied before the dialog, so the returns that select nothing leave an empty path.
    path[0] = '\0';
    // allowCancel only matters to the dialog's buttons; a cancel always selects nothing.
    (void)allowCancel;
    const PopupScope scope;
    const std::string chosen = CurrentUser().selectFile(defaultDirectory, defaultFile, typeList,
                                                        title, button != VAL_LOAD_BUTTON);
    if (chosen.empty()) return VAL_NO_FILE_SELECTED;
    QString p = qs(chosen);
    const QString pattern = qs(defaultFile);
    if (restrictExtension && pattern.startsWith(QStringLiteral("*."))) {
        // Drops the star: "*.csv" gives ".csv", so "run1" becomes "run1.csv" while "RUN1.CSV"
        // stays, as case is ignored.
        const QString ext = pattern.mid(1);
        if (!p.endsWith(ext, Qt::CaseInsensitive)) p += ext;
    }
    if (restrictDirectory && !defaultDirectory.empty()) {
        const QString dir = QFileInfo(qs(defaultDirectory)).absoluteFilePath();
        // The file must lie directly in the directory; one in a subdirectory is refused as well.
        if (QFileInfo(p).absolutePath() != dir) return VAL_NO_FILE_SELECTED;
    }
    // A path that does not fit the caller's buffer would name another file: refuse it.
    if (!copyOut(p.toStdString(), path, cap)) {
        path[0] = '\0';
        return UIE_BAD_VALUE;
    }
    return QFileInfo::exists(p) ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED;
}

// Interface errors and print statuses share this switch, so their codes must all differ. The texts
// are literals, and the caller must not free them.
const char *GetUILErrorString(int code) {
    switch (code) {
        case UIE_NO_ERROR:
            return "No error.";
        case UIE_BAD_PANEL:
            return "The panel handle is invalid.";
        case UIE_BAD_CONTROL:
            return "The control is not on this panel or is of the wrong kind.";
        case UIE_BAD_ATTRIBUTE:
            return "The attribute does not apply to this control.";
        case UIE_BAD_VALUE:
            return "The value is out of range or of the wrong kind.";
        case UIE_NOT_FOUND:
            return "Resource, file or item not found.";
        case UIE_NOT_INITIALISED:
            return "The user interface has not been started.";
        case UIE_IO:
            return "File input or output failed.";
        case VAL_PRINT_CANCELLED:
            return "Printing was cancelled.";
        case VAL_PRINT_NO_PRINTER:
            return "No printer is available.";
        case VAL_PRINT_FAILED:
            return "The printout could not be produced.";
        default:
            return "Unknown error.";
    }
}

// ---- Utility ----------------------------------------------------------------------------

std::string DateStr() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[40];
    // tm_mon counts from 0 and tm_year from 1900, so month 0, day 5, year 124 gives "01-05-2024".
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
    return buf;
}

std::string TimeStr() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

namespace {

// Follows the Linux link to the running program; an empty path means it could not be read.
fs::path executableDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

// Copies the installed defaults the program directory lacks (all of them on a first start).
// A language file it already has gains the texts a newer version added; the user's own texts
// stay as they are.
void seed(const fs::path &dir) {
    const fs::path exeDir = executableDir();
    const fs::path candidates[] = {exeDir / "../share/varnex", "/usr/local/share/varnex",
                                   "/usr/share/varnex"};
    for (const fs::path &src : candidates) {
        std::error_code ec;
        // The first candidate holding local.ini counts as the installed set, and the later ones
        // are then not looked at.
        if (!fs::is_regular_file(src / "local.ini", ec)) continue;
        for (const auto &entry : fs::directory_iterator(src, ec)) {
            if (!entry.is_regular_file(ec)) continue;
            const fs::path target = dir / entry.path().filename();
            // Only a missing file is copied. An existing local.ini is left alone, while other .ini
            // files go through addMissingTexts().
            if (!fs::exists(target, ec))
                fs::copy_file(entry.path(), target, ec);
            else if (entry.path().extension() == ".ini" && entry.path().filename() != "local.ini")
                addMissingTexts(entry.path().string(), target.string());
        }
        return;
    }
}

}  // namespace

// The first match wins: VRX_HOME, then the program's own directory if it holds local.ini, then a
// "varnex" directory under the user's data directory. An empty variable counts as unset. With just
// HOME=/home/user set, the result is /home/user/.local/share/varnex.
std::string ProjectDir() {
    // Returned as it is: this directory is neither created nor given the defaults.
    if (const char *home = std::getenv("VRX_HOME"); home && *home) return home;
    std::error_code ec;
    const fs::path exeDir = executableDir();
    if (!exeDir.empty() && fs::is_regular_file(exeDir / "local.ini", ec)) return exeDir.string();
    fs::path base;
    if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char *h = std::getenv("HOME"); h && *h)
        base = fs::path(h) / ".local/share";
    else
        base = "/tmp";
    const fs::path dir = base / "varnex";
    fs::create_directories(dir, ec);
    static std::once_flag seeded;
    // Seeding runs once per process, and other threads that arrive meanwhile wait for it, so none
    // gets the directory half filled.
    std::call_once(seeded, [&] { seed(dir); });
    return dir.string();
}

int GetProjectDir(char *dir, int cap) {
    if (!dir || cap <= 0) return UIE_BAD_VALUE;
    // A cut path would name another directory, so the buffer is emptied and the call fails.
    if (!copyOut(ProjectDir(), dir, cap)) {
        dir[0] = '\0';
        return UIE_BAD_VALUE;
    }
    return 0;
}

int MakePathname(std::string_view dir, std::string_view name, char *path, int cap) {
    if (!path || cap <= 0) return UIE_BAD_VALUE;
    std::string p(dir);
    // Adds a slash only where one is needed: "/data" and "/data/" both give "/data/x.csv" for
    // "x.csv". An empty dir gives the name alone, which stays relative.
    if (!p.empty() && p.back() != '/') p += '/';
    p.append(name);
    if (!copyOut(p, path, cap)) {
        path[0] = '\0';
        return UIE_BAD_VALUE;
    }
    return 0;
}

// Compares the two texts from their start indexes and returns -1, 0 or 1. Ignoring case, "abc"
// from 1 against "ABD" from 1 finds b equal to b and c below d, so the result is -1.
int CompareStrings(std::string_view a, int aIndex, std::string_view b, int bIndex,
                   bool caseSensitive) {
    // An index that is negative or past the end gives an empty text, since substr() would throw
    // beyond the end.
    const std::string_view x = aIndex >= 0 && static_cast<size_t>(aIndex) <= a.size()
                                   ? a.substr(static_cast<size_t>(aIndex))
                                   : std::string_view();
    const std::string_view y = bIndex >= 0 && static_cast<size_t>(bIndex) <= b.size()
                                   ? b.substr(static_cast<size_t>(bIndex))
                                   : std::string_view();
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        // The unsigned step keeps bytes above 127 positive, as std::tolower requires, and sorts
        // them after ASCII.
        int cx = static_cast<unsigned char>(x[i]);
        int cy = static_cast<unsigned char>(y[i]);
        if (!caseSensitive) {
            cx = std::tolower(cx);
            cy = std::tolower(cy);
        }
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    // All shared bytes are equal here, so the shorter text comes first.
    if (x.size() == y.size()) return 0;
    return x.size() < y.size() ? -1 : 1;
}

int OpenDocumentInDefaultViewer(std::string_view path) {
    std::error_code ec;
    // A missing file is reported as such before the viewer is asked, which keeps it apart from a
    // viewer that fails to open.
    if (!fs::exists(fs::path(std::string(path)), ec)) return UIE_NOT_FOUND;
    return CurrentUser().openDocument(path) ? 0 : UIE_IO;
}
