// Panel states in the dialog-state file: one section "[State n]" per state number, a key
// "Panel" naming the resource, then one key per control number holding its value. Numbers
// are written with a decimal point; texts escape backslash, carriage return and line feed.
#include "platform/Graph.h"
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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;
using namespace vrxui;

namespace {

struct Section {
    std::string name;
    std::vector<std::string> lines;  // raw lines after the header
};

std::string trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return std::string(s.substr(a, b - a));
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

fs::path statePath(std::string_view file) {
    fs::path p{std::string(file)};
    if (p.is_absolute()) return p;
    return fs::path(ProjectDir()) / p;
}

// Reads the file into sections; lines before the first section go to an unnamed one.
bool readSections(const fs::path &path, std::vector<Section> &out) {
    out.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.push_back({});
    std::string line;
    while (std::getline(in, line)) {
        const std::string t = trim(line);
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            out.push_back({trim(std::string_view(t).substr(1, t.size() - 2)), {}});
            continue;
        }
        out.back().lines.push_back(line);
    }
    return true;
}

std::string escape(const QString &q) {
    std::string out;
    for (char c : q.toStdString()) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

QString unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char n = s[++i];
            out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out += s[i];
        }
    }
    return QString::fromStdString(out);
}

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
    char *end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0') return;
    if (c.kind == Kind::Tab) {
        auto *t = static_cast<QTabWidget *>(c.w);
        const int i = static_cast<int>(v);
        if (i >= 0 && i < t->count()) t->setCurrentIndex(i);
        return;
    }
    SetCtrlVal(c.panel->handle, c.id, v);
}

}  // namespace

int SavePanelState(int panel, std::string_view file, int state) {
    PanelData *p = findPanel(panel);
    if (!p) return UIE_BAD_PANEL;
    if (file.empty()) return UIE_BAD_VALUE;
    const fs::path path = statePath(file);
    std::vector<Section> sections;
    if (!readSections(path, sections)) sections.assign(1, Section{});

    Section mine;
    mine.name = "State " + std::to_string(state);
    mine.lines.push_back("Panel = " + std::to_string(p->resourceId));
    for (const auto &[id, c] : p->ctrls) {
        std::string v;
        if (stateOf(*c, v)) mine.lines.push_back(std::to_string(id) + " = " + v);
    }
    mine.lines.emplace_back();
    bool replaced = false;
    for (Section &s : sections)
        if (!s.name.empty() && sameName(s.name, mine.name)) {
            s = mine;
            replaced = true;
            break;
        }
    if (!replaced) {
        if (!sections.back().lines.empty() && !trim(sections.back().lines.back()).empty())
            sections.back().lines.emplace_back();
        sections.push_back(mine);
    }

    std::ostringstream out;
    for (const Section &s : sections) {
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
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return UIE_IO;
        }
        done += static_cast<size_t>(n);
    }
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
    std::vector<Section> sections;
    if (!readSections(statePath(file), sections)) return UIE_NOT_FOUND;
    const std::string name = "State " + std::to_string(state);
    for (const Section &s : sections) {
        if (s.name.empty() || !sameName(s.name, name)) continue;
        std::vector<std::pair<int, std::string>> values;
        for (const std::string &line : s.lines) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = trim(std::string_view(line).substr(0, eq));
            std::string value = line.substr(eq + 1);
            // Keep a text's own blanks: drop only the one blank the writer puts after '='.
            if (!value.empty() && value.front() == ' ') value.erase(0, 1);
            if (!value.empty() && value.back() == '\r') value.pop_back();
            if (sameName(key, "Panel")) {
                // A state saved from another panel is not applied here.
                if (std::atoi(value.c_str()) != p->resourceId) return UIE_NOT_FOUND;
                continue;
            }
            char *end = nullptr;
            const long id = std::strtol(key.c_str(), &end, 10);
            if (key.empty() || *end != '\0') continue;
            values.emplace_back(static_cast<int>(id), value);
        }
        for (const auto &[id, value] : values) {
            auto it = p->ctrls.find(id);
            if (it != p->ctrls.end()) restore(*it->second, value);
        }
        return 0;
    }
    return UIE_NOT_FOUND;
}
