#include "files/Report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>

#include <hpdf.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include "files/DataFile.h"
#include "locale/Catalogue.h"

namespace {

// Mode a new file gets from the umask.
mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A file in `dir` without a name (gone with the process should it die), or -1.
int unnamedFile(const std::string &dir) {
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // A file system without unnamed files: a named one, unlinked at once.
    std::string temp = dir + "/.report-XXXXXX";
    fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd >= 0) unlink(temp.c_str());
    return fd;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Replaces `path` (a link: its target) with `bytes`, as described at save().
bool replaceFile(const std::string &path, std::string_view bytes, std::string &error) {
    const std::string target = writeTarget(path);
    struct stat st {};
    const bool exists = stat(target.c_str(), &st) == 0;
    const std::size_t slash = target.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : target.substr(0, slash);
    const int fd = unnamedFile(dir);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = fchmod(fd, exists ? (st.st_mode & 07777) : newFileMode()) == 0 &&
              writeAll(fd, bytes) && fsync(fd) == 0;
    // Named next to the target only now, complete, then renamed over it.
    std::string temp;
    if (ok) {
        char proc[64];
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
        for (int attempt = 0; attempt < 100 && temp.empty(); ++attempt) {
            char name[64];
            std::snprintf(name, sizeof name, "/.report-%d-%d", static_cast<int>(getpid()), attempt);
            if (linkat(AT_FDCWD, proc, AT_FDCWD, (dir + name).c_str(), AT_SYMLINK_FOLLOW) == 0)
                temp = dir + name;
            else if (errno != EEXIST)
                break;
        }
        ok = !temp.empty();
    }
    const int saved = errno;
    close(fd);
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
        error = std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    if (!ok) {
        error = std::strerror(saved ? saved : EIO);
        return false;
    }
    const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

constexpr const char *kProgramTitle = "QTS Data Logger";
constexpr float kRowStep = 12;  // 9-point rows and 3 points between them
// Channel columns: the titles sit 2 points left of their values.
constexpr float kTitleX[5] = {177, 224, 279, 334, 389};
constexpr float kValueX[5] = {179, 226, 281, 336, 391};
constexpr std::size_t kMaxFields = 5;

// Field capacities: longer fields are cut.
constexpr std::size_t kIndexCap = 5, kDateCap = 15, kValueCap = 7, kHeadCap = 15,
                      kChannelTitleCap = 19, kSummaryCap = 49, kTimeCap = 31;

// Text for the PDF's WinAnsi font: UTF-8 characters of Latin-1 as one byte, others as '?'.
std::string winAnsi(std::string_view text, std::size_t cap) {
    std::string out;
    for (std::size_t i = 0; i < text.size() && out.size() < cap; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            const unsigned code =
                ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3Fu);
            out += code < 0x100 ? static_cast<char>(code) : '?';
        } else if (c >= 0xC0) {
            out += '?';
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
                ++i;
        }
    }
    return out;
}

// The fields of a data file line up to each comma.
std::vector<std::string_view> fields(std::string_view line, std::size_t count) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (out.size() < count && start <= line.size()) {
        const std::size_t comma = line.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
        out.push_back(line.substr(start, end - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    while (out.size() < count) out.emplace_back();
    return out;
}

// The information text of a row: the rest of the line after its two empty fields.
std::string_view infoText(std::string_view line) {
    const std::size_t at = line.find(",,,");
    return at == std::string_view::npos ? std::string_view{} : line.substr(at + 3);
}

std::string_view trimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

struct Errors {
    HPDF_STATUS first = HPDF_OK;
    HPDF_STATUS detail = 0;
};

void onError(HPDF_STATUS error, HPDF_STATUS detail, void *data) {
    auto *errors = static_cast<Errors *>(data);
    if (errors->first == HPDF_OK) {
        errors->first = error;
        errors->detail = detail;
    }
}

class Document {
public:
    Document(const ReportOptions &options) : o_(options), doc_(HPDF_New(onError, &errors_)) {
        if (!doc_) return;
        HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL);
        font_ = HPDF_GetFont(doc_, "Helvetica", "WinAnsiEncoding");
        // One logo for the whole document.
        if (!o_.logoPath.empty()) logo_ = HPDF_LoadPngImageFromFile(doc_, o_.logoPath.c_str());
        HPDF_ResetError(doc_);
        errors_ = {};
    }
    ~Document() {
        if (doc_) HPDF_Free(doc_);
    }
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    bool ready() const { return doc_ && font_; }
    // The size up to `size` (at least 7) at which the text is at most `width` wide.
    float fittingSize(const std::string &t, float size, float width) const {
        const HPDF_TextWidth w =
            HPDF_Font_TextWidth(font_, reinterpret_cast<const HPDF_BYTE *>(t.c_str()),
                                static_cast<HPDF_UINT>(t.size()));
        const float wide = static_cast<float>(w.width) / 1000.0f * size;
        return wide <= width ? size : std::max(7.0f, size * width / wide);
    }
    float height() const { return height_; }
    int pageCount() const { return static_cast<int>(pages_.size()); }

    // Adds and decorates a page; the decoration stops at the first library error.
    void newPage() {
        page_ = HPDF_AddPage(doc_);
        pages_.push_back(page_);
        HPDF_Page_SetSize(page_, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
        height_ = static_cast<float>(static_cast<int>(HPDF_Page_GetHeight(page_)));
        if (decorate() != HPDF_OK) HPDF_ResetError(doc_);
        errors_ = {};
    }

    // Text with its top at y (PDF coordinates), left-aligned at x, right-aligned at the right
    // edge or centred between left and right.
    void text(float x, float y, std::string_view t, float size) {
        put(x, y, x + 400, t, size, HPDF_TALIGN_LEFT);
    }
    void textRight(float right, float y, std::string_view t, float size) {
        put(right - 400, y, right, t, size, HPDF_TALIGN_RIGHT);
    }
    void textCentred(float left, float right, float y, std::string_view t, float size) {
        put(left, y, right, t, size, HPDF_TALIGN_CENTER);
    }
    void box(const ReportBox &b, float lineWidth) {
        HPDF_Page_SetLineWidth(page_, lineWidth);
        HPDF_Page_SetLineJoin(page_, HPDF_ROUND_JOIN);
        HPDF_Page_Rectangle(page_, static_cast<float>(b.left),
                            height_ - static_cast<float>(b.top + b.height),
                            static_cast<float>(b.width), static_cast<float>(b.height));
        HPDF_Page_Stroke(page_);
    }
    void rule(float x0, float x1, float y, float lineWidth) {
        HPDF_Page_SetLineWidth(page_, lineWidth);
        HPDF_Page_MoveTo(page_, x0, y);
        HPDF_Page_LineTo(page_, x1, y);
        HPDF_Page_Stroke(page_);
    }
    void onPage(int index) { page_ = pages_[static_cast<std::size_t>(index)]; }

    // Saves as the data files are saved: to a temporary file next to the target (a link's
    // target: the link stays), with the mode of the file it replaces (a new one's from the
    // umask), synced, then renamed into place. The temporary file has no name until it is
    // complete, so a report killed half-way leaves nothing behind.
    bool save(const std::string &path, std::string &error) {
        errors_ = {};
        if (const HPDF_STATUS status = HPDF_SaveToStream(doc_);
            status != HPDF_OK || errors_.first != HPDF_OK) {
            error = libraryError(status);
            return false;
        }
        std::string bytes(HPDF_GetStreamSize(doc_), '\0');
        HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
        HPDF_ResetStream(doc_);
        const HPDF_STATUS read =
            HPDF_ReadFromStream(doc_, reinterpret_cast<HPDF_BYTE *>(bytes.data()), &size);
        if ((read != HPDF_OK && read != HPDF_STREAM_EOF) || size != bytes.size()) {
            error = libraryError(read);
            return false;
        }
        return replaceFile(path, bytes, error);
    }

private:
    std::string libraryError(HPDF_STATUS status) const {
        const int saved = errno;
        char text[96];
        std::snprintf(text, sizeof text, "PDF library error 0x%04X/%u",
                      static_cast<unsigned>(errors_.first ? errors_.first : status),
                      static_cast<unsigned>(errors_.detail));
        return saved ? std::string(std::strerror(saved)) + " (" + text + ")" : text;
    }

    void put(float left, float top, float right, std::string_view t, float size,
             HPDF_TextAlignment align) {
        const std::string s(t);
        HPDF_Page_BeginText(page_);
        HPDF_Page_SetFontAndSize(page_, font_, size);
        HPDF_Page_TextRect(page_, left, top, right, top - 2 * size, s.c_str(), align, nullptr);
        HPDF_Page_EndText(page_);
    }

    HPDF_STATUS decorate() {
        const ReportLayout &l = o_.layout;
        const float H = height_;
        box(l.logo, 1);
        box(l.title, 1);
        if (errors_.first) return errors_.first;
        const float titleTop =
            H - static_cast<float>(l.title.top) - static_cast<float>(l.title.height) / 2 + 13;
        const float titleLeft = static_cast<float>(l.title.left);
        const float titleRight = static_cast<float>(l.title.left + l.title.width);
        textCentred(titleLeft, titleRight, titleTop, kProgramTitle, 14);
        textCentred(titleLeft, titleRight, titleTop - 16, "Final report", 14);
        put(titleLeft - 148, H - static_cast<float>(l.title.top + l.title.height) + 15, titleRight,
            winAnsi(o_.address, 80), 13, HPDF_TALIGN_LEFT);
        if (errors_.first) return errors_.first;
        if (!logo_) return HPDF_OK;  // no logo: no footer line either
        HPDF_Page_DrawImage(page_, logo_, static_cast<float>(l.logo.left + 7),
                            H - static_cast<float>(l.logo.top + l.logo.height) + 14,
                            static_cast<float>(l.title.left - l.logo.left - 14),
                            static_cast<float>(l.logo.height - 18));
        const float footer = H - static_cast<float>(l.footer.top);
        rule(static_cast<float>(l.footer.left), static_cast<float>(l.footer.left + l.footer.width),
             footer, 1);
        char printed[64];
        const std::tm &t = o_.printed;
        std::snprintf(printed, sizeof printed, "Printed on %d-%d-%d (%d:%02d)", t.tm_mon + 1,
                      t.tm_mday, t.tm_year + 1900, t.tm_hour, t.tm_min);
        const float L = static_cast<float>(l.table.left);
        const float R = static_cast<float>(l.table.left + l.table.width);
        textCentred(L, R, footer - 4, printed, 9);
        textRight(R, footer - 4, kProgramTitle, 9);
        return errors_.first;
    }

    const ReportOptions &o_;
    Errors errors_;
    HPDF_Doc doc_ = nullptr;
    HPDF_Font font_ = nullptr;
    HPDF_Image logo_ = nullptr;
    HPDF_Page page_ = nullptr;
    std::vector<HPDF_Page> pages_;
    float height_ = 842;
};

}  // namespace

int reportColumnCount(int dataSelection, int channelCount) {
    switch (dataSelection & 0xFF) {
        case 0x01:
            return 1;
        case 0x03:
            return 2;
        case 0x07:
            return 3;
        case 0x0F:
            return 4;
        case 0x1F:
            return 5;
        default:
            return std::clamp(channelCount, 0, static_cast<int>(kMaxFields));
    }
}

ReportOutcome writeReportFromDataFile(const std::string &dataPath, const std::string &pdfPath,
                                      const ReportOptions &options) {
    ReportOutcome outcome;
    std::ifstream in(dataPath, std::ios::binary);
    if (!in) {
        outcome.error = dataPath + ": " + std::strerror(errno);
        return outcome;
    }
    Document doc(options);
    if (!doc.ready()) {
        outcome.error = "the PDF library cannot start";
        return outcome;
    }
    const ReportLayout &l = options.layout;
    const std::size_t n = static_cast<std::size_t>(std::clamp(options.columns, 0, 5));
    const float L = static_cast<float>(l.table.left);
    const float R = static_cast<float>(l.table.left + l.table.width);
    const int T = l.table.top;
    const int rowsPerPage = std::max(l.table.height / static_cast<int>(kRowStep), 1);

    // The titles of the first line: model field, date, time and the channels.
    std::string line;
    std::getline(in, line);
    const std::vector<std::string_view> head = fields(trimLineEnd(line), 3 + n);
    std::vector<std::string> titles;
    titles.push_back(winAnsi(head[1], kHeadCap));
    titles.push_back(winAnsi(head[2], kHeadCap));
    for (std::size_t k = 0; k < n; ++k) titles.push_back(winAnsi(head[3 + k], kChannelTitleCap));

    auto tableHead = [&] {
        const float H = doc.height();
        doc.rule(L, R, H - static_cast<float>(T) - 22, 1);
        const float y = H - static_cast<float>(T + 8);
        doc.text(L + 6, y, "Index", 12);
        doc.text(L + 51, y, titles[0], 12);
        doc.text(L + 114, y, titles[1], 12);
        // A channel title wider than its column is set smaller, so that it does not run into
        // the next one.
        for (std::size_t k = 0; k < n; ++k) {
            const float room = k + 1 < n ? kTitleX[k + 1] - kTitleX[k] - 3 : R - L - kTitleX[k];
            doc.text(L + kTitleX[k], y, titles[2 + k], doc.fittingSize(titles[2 + k], 12, room));
        }
    };
    auto tableFrame = [&](int counter) {
        const float height = 8 + kRowStep * static_cast<float>(counter);
        ReportBox frame{l.table.left, T + 5, l.table.width, static_cast<int>(height)};
        doc.box(frame, 1);
    };

    doc.newPage();
    tableHead();
    int counter = 1;
    float offset = static_cast<float>(T + 8 + 5);
    std::string summary[5];
    std::string firstTime, lastTime;
    std::string lastDate, lastClock;
    int row = 0;
    while (std::getline(in, line)) {
        const std::string_view text = trimLineEnd(line);
        if (text.size() <= 20) break;
        ++row;
        offset += kRowStep;
        const float y = doc.height() - offset;
        const std::vector<std::string_view> f = fields(text, 3 + n);
        const std::string date = winAnsi(f[1], kDateCap);
        const std::string clock = winAnsi(f[2], kDateCap);
        if (doc.pageCount() == 1 && row <= 5)
            summary[row - 1] = winAnsi(infoText(text), kSummaryCap);
        if (doc.pageCount() == 1 && row == 1)
            firstTime = (date + "(" + clock + ")").substr(0, kTimeCap);
        doc.text(L + 6, y, winAnsi(f[0], kIndexCap), 9);
        doc.text(L + 51, y, date, 9);
        doc.text(L + 114, y, clock, 9);
        for (std::size_t k = 0; k < n; ++k)
            doc.text(L + kValueX[k], y, winAnsi(f[3 + k], kValueCap), 9);
        lastDate = date;
        lastClock = clock;
        if (++counter > rowsPerPage) {
            tableFrame(counter);
            doc.newPage();
            counter = 1;
            tableHead();
            offset = static_cast<float>(T + 8 + 5);
        }
    }
    if (row > 0) lastTime = (lastDate + "(" + lastClock + ")").substr(0, kTimeCap);
    tableFrame(counter);

    // Page numbers and the summary, now that the page count is known.
    const int pages = doc.pageCount();
    const float H = doc.height();
    const float footer = H - static_cast<float>(l.footer.top + 4);
    const float x0 = static_cast<float>(l.title.left + l.title.width + 4);
    const float A = H - static_cast<float>(l.title.top);
    for (int p = pages; p >= 1; --p) {
        doc.onPage(p - 1);
        char number[48];
        std::snprintf(number, sizeof number, "Page %d of %d", p, pages);
        doc.text(L, footer, number, 9);
        doc.text(x0, A - 3, summary[1], 9);
        doc.text(x0, A - 15, "Logger Start :", 9);
        doc.textRight(R - 4, A - 15, firstTime, 9);
        doc.text(x0, A - 27, "Logger End :", 9);
        doc.textRight(R - 4, A - 27, lastTime, 9);
        doc.text(x0, A - 39, summary[2], 9);
        doc.text(x0, A - 51, summary[3], 9);
    }
    if (!doc.save(pdfPath, outcome.error)) return outcome;
    outcome.ok = true;
    outcome.pages = pages;
    return outcome;
}

ReportOutcome writeRecordSetReport(const RecordSet &set, const std::string &pdfPath,
                                   const ReportOptions &options) {
    ReportOutcome outcome;
    // The records as a data file without a name, next to the output (else in $TMPDIR): nothing
    // is left behind whatever ends the program, and the program directory may be read-only.
    const std::size_t slash = pdfPath.find_last_of('/');
    const std::string outDir = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : pdfPath.substr(0, slash);
    int fd = unnamedFile(outDir);
    if (fd < 0) {
        const char *tmp = std::getenv("TMPDIR");
        fd = unnamedFile(tmp && *tmp ? tmp : "/tmp");
    }
    if (fd < 0) {
        outcome.error = outDir + ": " + std::strerror(errno);
        return outcome;
    }
    std::FILE *file = fdopen(fd, "w+");
    if (!file) {
        outcome.error = outDir + ": " + std::strerror(errno);
        close(fd);
        return outcome;
    }
    const int written = temp_SaveFile(set, file);
    if (std::fflush(file) != 0 || written != DataFileOk) {
        outcome.error = outDir + ": " + std::strerror(errno ? errno : EIO);
        std::fclose(file);
        return outcome;
    }
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fileno(file));
    outcome = writeReportFromDataFile(proc, pdfPath, options);
    std::fclose(file);
    return outcome;
}

ReportOptions currentReportOptions(const RecordSet &set, const std::string &programDir) {
    ReportOptions o;
    o.logoPath = programDir + "/pdf_Company_Logo.png";
    o.address = GeneralSettings.ReportAddress;
    o.columns = reportColumnCount(set.logger.DataSelection, set.logger.ChannelCount);
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &o.printed);
    return o;
}
