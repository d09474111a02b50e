// Panel states in the dialog-state file (its text format: platform/StateFile.h): the controls'
// values saved to and recalled from their "[State n]" section.
#include "platform/Graph.h"
#include "platform/StateFile.h"
#include "platform/UiInternal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;
using namespace vrxui;

namespace {

// Saves the control values of a panel as text lines in a named section of a state file, and puts
// them back later. Saving reads the whole file, replaces or appends its own section and writes
// everything again, so the sections of other states are carried over. Recalling looks up the
// values for the state and panel and sets the controls it still finds. stateOf() and restore() are
// a pair: what one writes for a kind of control, the other must be able to read. A relative file
// name is taken from the program directory.
fs::path statePath(std::string_view file) {
    fs::path p{std::string(file)};
    if (p.is_absolute()) return p;
    return fs::path(ProjectDir()) / p;
}

std::string escape(const QString &q) { return escapeStateText(q.toStdString()); }

QString unescape(std::string_view s) { return QString::fromStdString(unescapeStateText(s)); }

// Seventeen significant digits bring a double back unchanged; 0.1 is stored as
// 0.10000000000000001.
std::string number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The value of one control as stored; false when the control holds no state.
bool stateOf(const Ctrl &c, std::string &value) {
    switch (c.kind) {
        case Kind::Numeric:
            value = c.integer ? number(static_cast<QSpinBox *>(c.w)->value())
                              : number(static_cast<QDoubleSpinBox *>(c.w)->value());
            return true;
        case Kind::Ring:
        case Kind::ListBox: {
            const int i = c.kind == Kind::Ring ? static_cast<QComboBox *>(c.w)->currentIndex()
                                               : static_cast<QListWidget *>(c.w)->currentRow();
            // No selection gives index -1, and the control then gets no line in the file.
            // Otherwise the item's value is stored, not its position.
            if (i < 0 || i >= static_cast<int>(c.itemValues.size())) return false;
            value = number(c.itemValues[static_cast<size_t>(i)]);
            return true;
        }
        case Kind::CheckBox:
        case Kind::Switch:
            value = static_cast<QCheckBox *>(c.w)->isChecked() ? "1" : "0";
            return true;
        case Kind::Colour:
            value = number(c.colour);
            return true;
        case Kind::TextBox:
            value = escape(static_cast<QLineEdit *>(c.w)->text());
            return true;
        case Kind::Tab:
            value = number(static_cast<QTabWidget *>(c.w)->currentIndex());
            return true;
        default:
            return false;
    }
}

void restore(Ctrl &c, const std::string &value) {
    if (c.kind == Kind::TextBox) {
        SetCtrlVal(c.panel->handle, c.id, unescape(value).toStdString());
        return;
    }
    // Text that is not a number leaves the control as it is.
    const std::optional<double> v = stateNumber(value);
    if (!v) return;
    if (c.kind == Kind::Tab) {
        auto *t = static_cast<QTabWidget *>(c.w);
        // The panel may have fewer pages now than when it was saved, so the stored index is
        // checked against the present count.
        if (const std::optional<int> i = statePageIndex(*v, t->count())) t->setCurrentIndex(*i);
        return;
    }
    SetCtrlVal(c.panel->handle, c.id, *v);
}

}  // namespace

int SavePanelState(int panel, std::string_view file, int state) {
    PanelData *p = findPanel(panel);
    if (!p) return UIE_BAD_PANEL;
    if (file.empty()) return UIE_BAD_VALUE;
    const fs::path path = statePath(file);
    std::vector<StateSection> sections;
    // A file that cannot be read counts as new. The one unnamed section gives sections.back()
    // below something to refer to.
    if (!readStateSections(path, sections)) sections.assign(1, StateSection{});

    StateSection mine;
    mine.name = "State " + std::to_string(state);
    mine.lines.push_back("Panel = " + std::to_string(p->resourceId));
    for (const auto &[id, c] : p->ctrls) {
        std::string v;
        if (stateOf(*c, v)) mine.lines.push_back(std::to_string(id) + " = " + v);
    }
    // An empty last line keeps this section apart from the one that follows.
    mine.lines.emplace_back();
    bool replaced = false;
    // The first section of the same name is replaced where it stands, which keeps the order of the
    // file.
    for (StateSection &s : sections)
        if (!s.name.empty() && sameStateName(s.name, mine.name)) {
            s = mine;
            replaced = true;
            break;
        }
    if (!replaced) {
        if (!sections.back().lines.empty() && !trimStateText(sections.back().lines.back()).empty())
            sections.back().lines.emplace_back();
        sections.push_back(mine);
    }

    std::ostringstream out;
    for (const StateSection &s : sections) {
        if (!s.name.empty()) out << '[' << s.name << "]\n";
        for (const std::string &l : s.lines) out << l << '\n';
    }
    // Write beside the target and rename over it: a failed write leaves the old file intact.
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const std::string tmp = path.string() + ".tmp";
    const std::string text = out.str();
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return UIE_IO;
    size_t done = 0;
    // write() may take only part of the text, so the loop goes on from the bytes already written.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return UIE_IO;
        }
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the real name on an
    // incomplete file.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(tmp.c_str());
        return UIE_IO;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return UIE_IO;
    }
    return 0;
}

int RecallPanelState(int panel, std::string_view file, int state) {
    PanelData *p = findPanel(panel);
    if (!p) return UIE_BAD_PANEL;
    if (file.empty()) return UIE_BAD_VALUE;
    std::vector<StateSection> sections;
    if (!readStateSections(statePath(file), sections)) return UIE_NOT_FOUND;
    const auto values = stateValues(sections, state, p->resourceId);
    if (!values) return UIE_NOT_FOUND;
    // Controls without a stored value keep their present one, and stored ids the panel does not
    // have are skipped.
    for (const auto &[id, value] : *values) {
        auto it = p->ctrls.find(id);
        if (it != p->ctrls.end()) restore(*it->second, value);
    }
    return 0;
}
