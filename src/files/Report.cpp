/*
 * Turns logger records into an A4 PDF report with libHaru. A record set in memory is first written
 * to an unnamed data file, so both public entry points end in writeReport, which reads the rows
 * line by line and draws them through Document, the owner of the PDF handle and of the current
 * page. With a record set at hand and the summary asked for, pages of statistics, excursions and
 * graphs follow the table. Page numbers and the logger's start and end go on in a second pass,
 * once the page count is known; then the document is serialised, signed if requested, and written.
 */
#include "files/Report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>

#include <hpdf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include "devices/ModelTable.h"
#include "files/DataFile.h"
#include "files/Fingerprint.h"
#include "locale/Catalogue.h"
#include "measure/Limits.h"
#include "platform/Ini.h"
#include "time/Clock.h"

namespace {

constexpr const char *kProgramTitle = "QTS Data Logger";
constexpr float kRowStep = 12;  // 9-point rows and 3 points between them
// Channel columns: the titles sit 2 points left of their values.
constexpr float kTitleX[5] = {177, 224, 279, 334, 389};
// Offsets from the table's left edge, in points; entry k belongs to channel k, so both arrays need
// kMaxFields entries.
constexpr float kValueX[5] = {179, 226, 281, 336, 391};
constexpr std::size_t kMaxFields = 5;

// Field capacities: longer fields are cut.
constexpr std::size_t kIndexCap = 5, kDateCap = 15, kValueCap = 7, kHeadCap = 15,
                      kChannelTitleCap = 19, kSummaryCap = 49, kTimeCap = 31;

// Text for the PDF's WinAnsi font: UTF-8 characters of Latin-1 as one byte, others as '?'.
std::string winAnsi(std::string_view text, std::size_t cap) {
    // The cap counts output bytes, not input bytes: a two-byte character that becomes one byte
    // uses one place of the field.
    std::string out;
    for (std::size_t i = 0; i < text.size() && out.size() < cap; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            // Joins the five payload bits of the lead byte with the six of the next: "é" is C3 A9,
            // so (0x03 << 6) | 0x29 gives 0xE9. The index moves on here, past the second byte.
            const unsigned code =
                ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3Fu);
            out += code < 0x100 ? static_cast<char>(code) : '?';
        } else if (c >= 0xC0) {
            // Longer sequences, and a two-byte lead at the very end of the text, give one '?' for
            // the whole character; the loop below swallows the continuation bytes. A stray
            // continuation byte (0x80 to 0xBF) matches no branch and is dropped.
            out += '?';
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
                ++i;
        }
    }
    return out;
}

// The fields of a data file line up to each comma.
std::vector<std::string_view> fields(std::string_view line, std::size_t count) {
    // The result has exactly `count` entries, so callers index it without a check: "a,,b" with a
    // count of 4 gives "a", "", "b", "". Text after the last wanted field is ignored. The entries
    // are views into the caller's line and die when that buffer is read into again.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // `<=` rather than `<`: after a trailing comma `start` equals the size, and the empty field
    // behind that comma still counts.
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
    // The first of the three commas closes the last value, the other two close the empty fields:
    // "1,d,t,23.5,,,Name" gives "Name". Without such a run the text is empty. The result is a view
    // into the line.
    const std::size_t at = line.find(",,,");
    return at == std::string_view::npos ? std::string_view{} : line.substr(at + 3);
}

// std::getline takes off the '\n' but leaves the '\r' of a CRLF file, which would otherwise end up
// in the last field.
std::string_view trimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

// What the library reported since the last reset. The first error is kept because later ones are
// often just its consequences; assigning {} starts afresh.
struct Errors {
    HPDF_STATUS first = HPDF_OK;
    HPDF_STATUS detail = 0;
};

// libHaru calls this with the pointer given to HPDF_New, which is the errors_ member of the
// Document. It records and returns, so drawing goes on after an error and the callers look at
// errors_ where it matters.
void onError(HPDF_STATUS error, HPDF_STATUS detail, void *data) {
    auto *errors = static_cast<Errors *>(data);
    if (errors->first == HPDF_OK) {
        errors->first = error;
        errors->detail = detail;
    }
}

// Owns the libHaru document and keeps a current page on which the drawing methods work. Check
// ready() first, then call newPage() before drawing anything. Positions are PDF coordinates with y
// growing upwards, except for box(), which takes a ReportBox measured from the top of the page.
class Document {
public:
    // A failed HPDF_New or font shows up in ready(). A logo that cannot be loaded leaves logo_
    // null, and the error is cleared below so that the report is still made, without the image and
    // the footer line.
    Document(const ReportOptions &options) : o_(options), doc_(HPDF_New(onError, &errors_)) {
        if (!doc_) return;
        HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL);
        font_ = HPDF_GetFont(doc_, "Helvetica", "WinAnsiEncoding");
        // One logo for the whole document.
        if (!o_.logoPath.empty()) logo_ = HPDF_LoadPngImageFromFile(doc_, o_.logoPath.c_str());
        HPDF_ResetError(doc_);
        errors_ = {};
    }
    // The document information: written as plain text in the file's Info dictionary.
    void describe(const ReportOptions &o) {
        // The conversion may leave nothing; the subject then drops the logger's name and no author
        // is written.
        const std::string author = winAnsi(o.identifier, 64);
        const std::string title = std::string(kProgramTitle) + " - Final report";
        const std::string subject =
            author.empty() ? std::string("Logger records") : "Records of logger " + author;
        HPDF_SetInfoAttr(doc_, HPDF_INFO_TITLE, title.c_str());
        HPDF_SetInfoAttr(doc_, HPDF_INFO_SUBJECT, subject.c_str());
        if (!author.empty()) HPDF_SetInfoAttr(doc_, HPDF_INFO_AUTHOR, author.c_str());
        HPDF_SetInfoAttr(doc_, HPDF_INFO_CREATOR, "Varnex " VRX_VERSION_TEXT);
        if (!o.fingerprint.empty())
            HPDF_SetInfoAttr(doc_, HPDF_INFO_KEYWORDS, o.fingerprint.c_str());
        const std::tm &t = o.printed;
        HPDF_Date date{};
        date.year = t.tm_year + 1900;
        // The clamps bring the fields into the ranges a PDF date allows; a leap second's 60, for
        // one, becomes 59.
        date.month = std::clamp(t.tm_mon + 1, 1, 12);
        date.day = std::clamp(t.tm_mday, 1, 31);
        date.hour = std::clamp(t.tm_hour, 0, 23);
        date.minutes = std::clamp(t.tm_min, 0, 59);
        date.seconds = std::clamp(t.tm_sec, 0, 59);
        // From seconds east of UTC to minutes: -12600 gives -210, written as '-', 3 hours and 30
        // minutes. The sign goes into `ind`, so the hours and minutes are taken from the absolute
        // value.
        const long offset = t.tm_gmtoff / 60;
        date.ind = offset > 0 ? '+' : offset < 0 ? '-' : 'Z';
        date.off_hour = static_cast<HPDF_INT>(std::labs(offset) / 60);
        date.off_minutes = static_cast<HPDF_INT>(std::labs(offset) % 60);
        HPDF_SetInfoDateAttr(doc_, HPDF_INFO_CREATION_DATE, date);
        // Document information is a nicety: an error in it is cleared here and does not stop the
        // report.
        HPDF_ResetError(doc_);
        errors_ = {};
    }
    ~Document() {
        if (doc_) HPDF_Free(doc_);
    }
    // Not copyable: a copy would free the same handle twice, and the library holds the address of
    // this object's errors_.
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    bool ready() const { return doc_ && font_; }
    // The size up to `size` (at least 7) at which the text is at most `width` wide.
    float fittingSize(const std::string &t, float size, float width) const {
        // Widths come in thousandths of the font size. A text of 6000 units is 72 points wide at
        // size 12; with 52 points of room it is set at 12 * 52 / 72, about 8.7. The floor of 7
        // wins over the width, so a very long text may still be too wide.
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
        // The new page becomes the current one, and its handle is kept so that onPage() can return
        // to it for the page numbers.
        page_ = HPDF_AddPage(doc_);
        pages_.push_back(page_);
        HPDF_Page_SetSize(page_, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
        // Cut to whole points (841.89 becomes 841), since the layout's boxes are in whole points
        // from the top and every y is this height less such a value.
        height_ = static_cast<float>(static_cast<int>(HPDF_Page_GetHeight(page_)));
        if (decorate() != HPDF_OK) HPDF_ResetError(doc_);
        // Cleared whether or not the decoration worked: a fault in the frame or logo must not
        // count against what is drawn next.
        errors_ = {};
    }

    // Text with its top at y (PDF coordinates), left-aligned at x, right-aligned at the right
    // edge or centred between left and right.
    void text(float x, float y, std::string_view t, float size) {
        // The 400 points are just a generous text rectangle to the right of x; textRight() uses
        // the same width to the left of its edge.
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
        // A ReportBox counts from the top while PDF wants the lower-left corner: with a page
        // height of 841, a top of 100 and a height of 50 the rectangle starts at y = 691.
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
    // `index` counts from 0 and must be below pageCount(). height_ stays as it is, which is right
    // because every page is A4.
    void onPage(int index) { page_ = pages_[static_cast<std::size_t>(index)]; }
    HPDF_Page page() const { return page_; }
    // Text in the Symbol font (its "D" is the capital delta).
    void symbol(float x, float y, std::string_view t, float size) {
        // Loaded on first use, so a report without summary pages does not carry the font. If it
        // cannot be had, the symbol is left out.
        if (!symbol_) symbol_ = HPDF_GetFont(doc_, "Symbol", nullptr);
        if (!symbol_) return;
        const std::string str(t);
        HPDF_Page_BeginText(page_);
        HPDF_Page_SetFontAndSize(page_, symbol_, size);
        // TextOut places the baseline, while y here is the top of the text as in text(); one font
        // size down brings the two roughly into line.
        HPDF_Page_TextOut(page_, x, y - size, str.c_str());
        HPDF_Page_EndText(page_);
    }
    float width(std::string_view t, float size) const {
        const HPDF_TextWidth w = HPDF_Font_TextWidth(
            font_, reinterpret_cast<const HPDF_BYTE *>(t.data()), static_cast<HPDF_UINT>(t.size()));
        return static_cast<float>(w.width) / 1000.0f * size;
    }

    // Saves as the data files are saved: to a temporary file next to the target (a link's
    // target: the link stays), with the mode of the file it replaces (a new one's from the
    // umask), synced, then renamed into place. The temporary file has no name until it is
    // complete, so a report killed half-way leaves nothing behind.
    // A signed report is signed before it is written: no unsigned copy reaches the disk.
    bool save(const std::string &path, std::string &error, const SignatureRequest *signature,
              const SignaturePlace &place) {
        // Drawing errors gathered so far are dropped: from here on errors_ tells about the
        // serialising alone.
        errors_ = {};
        if (const HPDF_STATUS status = HPDF_SaveToStream(doc_);
            status != HPDF_OK || errors_.first != HPDF_OK) {
            error = libraryError(status);
            return false;
        }
        // Room for the signature's update, so that signing appends it without a copy.
        std::string bytes;
        bytes.reserve(HPDF_GetStreamSize(doc_) + (signature ? 65536 : 0));
        bytes.resize(HPDF_GetStreamSize(doc_));
        // In and out: the room in the buffer before the read, the bytes delivered after it.
        HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
        // Rewinds the library's memory stream, so that the read starts at the first byte of the
        // document.
        HPDF_ResetStream(doc_);
        const HPDF_STATUS read =
            HPDF_ReadFromStream(doc_, reinterpret_cast<HPDF_BYTE *>(bytes.data()), &size);
        // Reaching the end of the stream is a normal result when everything is asked for at once;
        // the comparison of sizes catches a short read.
        if ((read != HPDF_OK && read != HPDF_STREAM_EOF) || size != bytes.size()) {
            error = libraryError(read);
            return false;
        }
        // A failed signature returns before replaceFile is called, so the target file stays as it
        // was.
        if (signature && !signPdf(bytes, *signature, place, error)) return false;
        return replaceFile(path, bytes, error);
    }

private:
    std::string libraryError(HPDF_STATUS status) const {
        // Taken first, because snprintf may change errno. The handler's first error is preferred
        // to the returned status, and the system's message goes in front when errno is set.
        const int saved = errno;
        char text[96];
        std::snprintf(text, sizeof text, "PDF library error 0x%04X/%u",
                      static_cast<unsigned>(errors_.first ? errors_.first : status),
                      static_cast<unsigned>(errors_.detail));
        return saved ? std::string(std::strerror(saved)) + " (" + text + ")" : text;
    }

    void put(float left, float top, float right, std::string_view t, float size,
             HPDF_TextAlignment align) {
        // A view need not end in a zero byte, and the library takes a C string.
        const std::string s(t);
        HPDF_Page_BeginText(page_);
        HPDF_Page_SetFontAndSize(page_, font_, size);
        HPDF_Page_TextRect(page_, left, top, right, top - 2 * size, s.c_str(), align, nullptr);
        HPDF_Page_EndText(page_);
    }

    // Draws the frames, titles, address, logo and footer of the current page. The single calls are
    // not checked; errors_ is looked at between the groups, and the first error ends the
    // decoration.
    HPDF_STATUS decorate() {
        const ReportLayout &l = o_.layout;
        const float H = height_;
        box(l.logo, 1);
        box(l.title, 1);
        if (errors_.first) return errors_.first;
        // Centres two 14-point lines set 16 points apart: the first starts 13 points above the
        // middle of the box, the second ends 17 below it.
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
        // Leaves 7 points free on the left and before the title box, 14 below and 4 above (14 +
        // height - 18).
        HPDF_Page_DrawImage(page_, logo_, static_cast<float>(l.logo.left + 7),
                            H - static_cast<float>(l.logo.top + l.logo.height) + 14,
                            static_cast<float>(l.title.left - l.logo.left - 14),
                            static_cast<float>(l.logo.height - 18));
        const float footer = H - static_cast<float>(l.footer.top);
        rule(static_cast<float>(l.footer.left), static_cast<float>(l.footer.left + l.footer.width),
             footer, 1);
        char printed[64];
        const std::tm &t = o_.printed;
        // Month first, without leading zeros except in the minutes; tm counts months from 0 and
        // years from 1900.
        std::snprintf(printed, sizeof printed, "Printed on %d-%d-%d (%d:%02d)", t.tm_mon + 1,
                      t.tm_mday, t.tm_year + 1900, t.tm_hour, t.tm_min);
        const float L = static_cast<float>(l.table.left);
        const float R = static_cast<float>(l.table.left + l.table.width);
        textCentred(L, R, footer - 4, printed, 9);
        textRight(R, footer - 4, kProgramTitle, 9);
        return errors_.first;
    }

    // A reference, not a copy: the options must outlive the document, as newPage() reads the
    // layout and texts each time.
    const ReportOptions &o_;
    // Must stay above doc_: members are initialised in order of declaration, and HPDF_New is given
    // this member's address. The other way round, the default initialiser would wipe an error
    // reported during the start.
    Errors errors_;
    HPDF_Doc doc_ = nullptr;
    HPDF_Font font_ = nullptr;
    HPDF_Image logo_ = nullptr;
    HPDF_Font symbol_ = nullptr;
    HPDF_Page page_ = nullptr;
    std::vector<HPDF_Page> pages_;
    float height_ = 842;
};

// ---- The summary pages ----------------------------------------------------------------------

std::string fixed(double v, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// A time code as the report's table shows it: date (settings' order) and time.
std::string timeCodeText(int64_t code) {
    char date[kDateTextCap];
    char time[kTimeTextCap];
    cRtc2Rtc(static_cast<uint32_t>(code), date, time);
    return std::string(date) + " " + time;
}

// A record's time as the report's table shows it.
std::string recordTimeText(const RecordSet &set, int record) {
    // `record` must be an index into the stored time codes; callers with a range check that it is
    // not empty before asking for `end - 1`.
    return timeCodeText(set.RecordStore.TimeCodes[record]);
}

std::string seriesName(const StatisticsColumn &c) {
    // The unit is added unless the title already names it: "Temp" with "C/min" becomes "Temp
    // (C/min)", while "Rate C/min" stays.
    const bool unit = !c.unit.empty() && c.title.find(c.unit) == std::string::npos;
    return winAnsi(c.title + (unit ? " (" + c.unit + ")" : ""), 60);
}

std::string valueText(double v, const StatisticsColumn &c) {
    return fixed(v, 2) + (c.unit.empty() ? "" : " " + winAnsi(c.unit, 12));
}

// The columns of the record set with their statistics and excursions for the report: the
// records the data file holds, the options' limits.
std::vector<StatisticsColumn> summaryColumns(const RecordSet &set, const ReportOptions &o) {
    // The options' limits must be in the columns before computeStatistics runs, since it works out
    // the time beyond the limits from them. A series without an entry in the options keeps the
    // limits statisticsColumns gave it.
    std::vector<StatisticsColumn> columns = statisticsColumns(set);
    for (StatisticsColumn &c : columns) {
        const auto limit = o.limits.find(c.series);
        if (limit != o.limits.end()) c.limits = limit->second;
    }
    // A half-open range: `first` is the first record of the data file, `end` one past its last, so
    // the statistics cover the same rows as the table.
    int first = 0, end = 0;
    dataFileRows(set, first, end);
    computeStatistics(set, columns, first, end, o.activationEnergy);
    return columns;
}

constexpr float kLineStep = 16;

// One page per series: its figures, its limits and the time beyond them, the fingerprint.
void seriesPage(Document &doc, const ReportOptions &o, const RecordSet &set,
                const StatisticsColumn &c, int first, int end) {
    const ReportLayout &l = o.layout;
    const float L = static_cast<float>(l.table.left);
    const float H = doc.height();
    // The running position of the page; each printed line moves it down, and the `line` lambda
    // changes it by reference.
    float y = H - static_cast<float>(l.table.top) - 6;
    doc.text(L + 6, y, "Summary: " + seriesName(c), 14);
    y -= 26;
    const float V = L + 190;  // the values' column
    auto line = [&](std::string_view label, const std::string &value) {
        doc.text(L + 6, y, label, 11);
        doc.text(V, y, value, 11);
        y -= kLineStep;
    };
    const SeriesStatistics &st = c.stats;
    // Without a single value the minimum, maximum and their records mean nothing, so the lines
    // below print "---" instead of reading them.
    const bool any = st.count > 0;
    line("Records",
         std::to_string(end - first) + (end > first ? "   " + recordTimeText(set, first) + " - " +
                                                          recordTimeText(set, end - 1)
                                                    : std::string()));
    line("Values", std::to_string(st.count));
    line("Minimum",
         any ? valueText(st.min, c) + " at " + recordTimeText(set, st.minRecord) : "---");
    line("Maximum",
         any ? valueText(st.max, c) + " at " + recordTimeText(set, st.maxRecord) : "---");
    line("Mean", any ? valueText(st.mean, c) : "---");
    line("Standard deviation", any ? fixed(st.stddev, 3) : "---");
    // Mean kinetic temperature makes sense for temperature series alone; other series go without
    // the line.
    if (c.temperature != TemperatureScale::None) {
        // "MKT (ΔH/R = 10000 K)": the delta from the Symbol font.
        doc.text(L + 6, y, "Mean kinetic temperature", 11);
        const std::string mkt = st.mkt ? valueText(*st.mkt, c) : "---";
        doc.text(V, y, mkt, 11);
        // The formula is put together from pieces in two fonts, so each piece starts where the
        // measured width of the one before it ends.
        float x = V + doc.width(mkt, 11) + 6;
        doc.text(x, y, "(", 11);
        x += doc.width("(", 11);
        doc.symbol(x, y, "D", 11);
        // A fixed advance: width() measures in Helvetica and cannot tell the width of the Symbol
        // character.
        x += 7;
        doc.text(x, y, "H/R = " + fixed(o.activationEnergy, 0) + " K)", 11);
        y -= kLineStep;
    }
    y -= 8;
    // Counts the excursions on one side by adding up the comparisons, each 0 or 1.
    auto count = [&c](bool high) {
        int n = 0;
        for (const Excursion &e : c.excursions) n += e.high == high;
        return n;
    };
    auto limitLine = [&](bool high) {
        const std::optional<double> &limit = high ? c.limits.high : c.limits.low;
        const std::optional<double> &time = high ? st.above : st.below;
        // A limit that is not set takes one line, "none", and the time and excursion lines are
        // left out.
        if (!limit) {
            line(high ? "High limit" : "Low limit", "none");
            return;
        }
        line(high ? "High limit" : "Low limit", valueText(*limit, c));
        line(high ? "Time above" : "Time below", durationText(time ? *time : 0.0));
        line(high ? "Excursions above" : "Excursions below", std::to_string(count(high)));
    };
    limitLine(true);
    limitLine(false);
    line("Excursions", std::to_string(c.excursions.size()));
    y -= 8;
    doc.text(L + 6, y, "Fingerprint (SHA-256)", 11);
    // The 64 hexadecimal digits of a SHA-256 are set as two lines of 32. The size is tested for
    // the second half because substr throws when its start lies past the end, as it would with an
    // empty fingerprint.
    doc.text(V, y, o.fingerprint.substr(0, 32), 11);
    y -= 14;
    doc.text(V, y, o.fingerprint.size() > 32 ? o.fingerprint.substr(32) : std::string(), 11);
}

// The excursion table over as many pages as it takes.
void excursionPages(Document &doc, const ReportOptions &o, const RecordSet &set,
                    const std::vector<StatisticsColumn> &columns) {
    const ReportLayout &l = o.layout;
    const float L = static_cast<float>(l.table.left);
    const float R = static_cast<float>(l.table.left + l.table.width);
    const float X[6] = {L + 6, L + 92, L + 152, L + 258, L + 392, L + 448};
    const float bottom = static_cast<float>(l.table.top + l.table.height);
    // The next row's distance from the top of the page, to be compared with `bottom`, which is
    // measured the same way; it is turned into a PDF y when the row is drawn.
    float offset = 0;
    // Starts a page, repeats the column titles and sets `offset` to the first row, 48 points below
    // the table's top (30 + 18).
    auto head = [&] {
        doc.newPage();
        const float H = doc.height();
        float top = static_cast<float>(l.table.top);
        doc.text(L + 6, H - top - 6, "Excursions", 14);
        top += 30;
        const char *titles[6] = {"Series", "Limit", "Start", "End", "Duration", "Peak"};
        for (int k = 0; k < 6; ++k) doc.text(X[k], H - top, titles[k], 10);
        doc.rule(L, R, H - top - 14, 1);
        offset = top + 18;
    };
    // Called once before the loop, so the page exists even when there is nothing to list.
    head();
    int rows = 0;
    for (const StatisticsColumn &c : columns)
        for (const Excursion &e : c.excursions) {
            // Tested before a row is drawn, not after, so a page that is just full starts no empty
            // one behind it. With a bottom of 712, a row at 700 still fits.
            if (offset + kRowStep > bottom) head();
            const float y = doc.height() - offset;
            // Reading the limit without a test relies on an excursion existing only on a side
            // whose limit is set.
            const std::string limit =
                (e.high ? "> " : "< ") + fixed(e.high ? *c.limits.high : *c.limits.low, 2);
            doc.text(X[0], y, winAnsi(c.title, 16), 9);
            doc.text(X[1], y, limit, 9);
            doc.text(X[2], y, recordTimeText(set, e.first), 9);
            // `first` is a record index but `end` is a time code, hence the two different
            // functions. An excursion that had not ended is marked as open.
            doc.text(X[3], y, (e.open() ? "open at " : "") + timeCodeText(e.end), 9);
            doc.text(X[4], y, durationText(e.seconds), 9);
            doc.text(X[5], y, valueText(e.peak, c), 9);
            offset += kRowStep;
            ++rows;
        }
    if (rows == 0) doc.text(X[0], doc.height() - offset, "No excursion beyond the limits.", 9);
}

// A "nice" step of about `span / count`: 1, 2 or 5 times a power of ten.
double niceStep(double span, int count) {
    // A span of 23 in 5 steps gives 4.6; the power is 1, and 5 is the first multiple not below it.
    // The span must be above 0 for the logarithm; graphPage sees to that by widening a flat range.
    const double raw = span / std::max(count, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power) return m * power;
    // Reached when rounding in log10 and pow leaves `raw` a hair above ten times the power.
    return 10.0 * power;
}

// The graph of the whole record set: one panel per series, each with its own value axis and its
// limits as dashed lines, time along the bottom.
void graphPage(Document &doc, const ReportOptions &o, const RecordSet &set,
               const std::vector<StatisticsColumn> &columns, int first, int end) {
    const ReportLayout &l = o.layout;
    doc.newPage();
    HPDF_Page page = doc.page();
    const float H = doc.height();
    const float L = static_cast<float>(l.table.left);
    const float R = static_cast<float>(l.table.left + l.table.width);
    doc.text(L + 6, H - static_cast<float>(l.table.top) - 6, "Graph of the records", 14);
    const float top = H - static_cast<float>(l.table.top) - 46;
    const float bottom = H - static_cast<float>(l.table.top + l.table.height) + 30;
    const float left = L + 48, right = R - 8;
    const int n = static_cast<int>(columns.size());
    // Leaves a page with its title alone. The code below divides by the number of series and reads
    // the last record, so both must exist.
    if (n == 0 || end <= first) return;
    const RecordStoreT &rs = set.RecordStore;
    const double t0 = rs.TimeCodes[first];
    // At least one unit after t0, so that a single record does not make xOf divide by zero.
    const double t1 = std::max(static_cast<double>(rs.TimeCodes[end - 1]), t0 + 1);
    const float gap = 24;  // room for the next panel's name above it
    // n panels have n - 1 gaps between them: 500 points for 3 series leave (500 - 48) / 3, about
    // 150 points each.
    const float panel = (top - bottom - gap * static_cast<float>(n - 1)) / static_cast<float>(n);
    const bool thousandths = modelProfile(set.logger.DeviceType).series5Thousandths;
    constexpr int kBuckets = 480;  // columns of the drawing: each draws its lowest to highest
    for (int k = 0; k < n; ++k) {
        const StatisticsColumn &c = columns[static_cast<std::size_t>(k)];
        const float ptop = top - static_cast<float>(k) * (panel + gap);
        const float pbottom = ptop - panel;
        const double *values = rs.series(c.series);
        // A series may hold fewer records than the range asks for; its line then ends early.
        const int records = std::min(end, rs.recordsIn(c.series));
        // The factor applies to the stored values alone. The axis is built from the statistics and
        // limits as they are, so those must already be in the unit shown.
        const double scale = thousandths && c.series == 5 ? 1000.0 : 1.0;
        // The axis covers the values and the limits.
        double lo = c.stats.count ? c.stats.min : 0.0, hi = c.stats.count ? c.stats.max : 1.0;
        for (const std::optional<double> &v : {c.limits.low, c.limits.high})
            if (v) {
                lo = std::min(lo, *v);
                hi = std::max(hi, *v);
            }
        // All values alike would give a span of 0; a constant 20 gets the axis 19 to 21.
        if (hi - lo < 1e-9) {
            lo -= 1;
            hi += 1;
        }
        // Widens the range to whole steps so that the ends carry labels: 18.3 to 24.1 gives a step
        // of 2 and an axis from 18 to 26.
        const double step = niceStep(hi - lo, 5);
        lo = std::floor(lo / step) * step;
        hi = std::ceil(hi / step) * step;
        auto yOf = [&](double v) {
            return pbottom + static_cast<float>((v - lo) / (hi - lo)) * (ptop - pbottom);
        };
        auto xOf = [&](double t) {
            return left + static_cast<float>((t - t0) / (t1 - t0)) * (right - left);
        };
        HPDF_Page_SetRGBStroke(page, 0, 0, 0);
        // box() wants whole points from the top of the page, so the PDF coordinates are turned
        // back here.
        doc.box({static_cast<int>(left), static_cast<int>(H - ptop), static_cast<int>(right - left),
                 static_cast<int>(ptop - pbottom)},
                0.5f);
        // Half a step of tolerance: adding `step` repeatedly gathers rounding errors, and a plain
        // `v <= hi` could lose the topmost label.
        for (double v = lo; v <= hi + step / 2; v += step) {
            const float y = yOf(v);
            doc.rule(left - 3, left, y, 0.5f);
            // Just the decimals the step needs: none for 2, one for 0.5, two for 0.05. Text is
            // placed by its top, so 4 points up centre it on the tick.
            doc.textRight(left - 5, y + 4, fixed(v, step < 1 ? (step < 0.1 ? 2 : 1) : 0), 7);
        }
        doc.text(left, ptop + 11, seriesName(c), 8);  // above its frame
        // The series: per column its lowest and highest value, joined; gaps break the line.
        HPDF_Page_SetRGBStroke(page, 0.1f, 0.3f, 0.75f);
        HPDF_Page_SetLineWidth(page, 0.6f);
        // Whether a path is open. It must be stroked before colour, width or dash change, as the
        // library refuses those while a path is being built.
        bool drawing = false;
        // Runs on through all buckets, so each record is looked at once, however long the series.
        // This counts on time codes in ascending order.
        int i = first;
        for (int b = 0; b < kBuckets && i < records; ++b) {
            const double until = t0 + (t1 - t0) * (b + 1) / kBuckets;
            double mn = 0, mx = 0;
            bool any = false, gapSeen = false;
            // The last bucket takes whatever is left, so that rounding in `until` cannot drop the
            // final records.
            for (; i < records && (rs.TimeCodes[i] <= until || b == kBuckets - 1); ++i) {
                const double v = values[i];
                if (isStatisticsGap(v)) {
                    gapSeen = true;
                    continue;
                }
                const double w = v * scale;
                if (!any || w < mn) mn = w;
                if (!any || w > mx) mx = w;
                any = true;
            }
            // A gap ends the line before this bucket's own values, which then start a new one. A
            // bucket with neither values nor a gap leaves the path open, so sparsely recorded
            // points are still joined.
            if (gapSeen && drawing) {
                HPDF_Page_Stroke(page);
                drawing = false;
            }
            if (!any) continue;
            // The middle of the bucket: all of its records share this x.
            const float x = xOf(t0 + (t1 - t0) * (b + 0.5) / kBuckets);
            if (!drawing) {
                HPDF_Page_MoveTo(page, x, yOf(mn));
                drawing = true;
            } else {
                HPDF_Page_LineTo(page, x, yOf(mn));
            }
            // The vertical stroke from lowest to highest keeps short peaks visible however many
            // records fall into one bucket. Equal values need no stroke.
            if (mx > mn) HPDF_Page_LineTo(page, x, yOf(mx));
        }
        if (drawing) HPDF_Page_Stroke(page);
        // The limits: dashed.
        HPDF_Page_SetRGBStroke(page, 0.8f, 0.1f, 0.1f);
        const HPDF_UINT16 dash[] = {4, 3};
        HPDF_Page_SetDash(page, dash, 2, 0);
        for (const std::optional<double> &v : {c.limits.low, c.limits.high})
            if (v) doc.rule(left, right, yOf(*v), 0.8f);
        // Back to solid lines and black; the dash would otherwise carry over to the next panel's
        // frame and ticks.
        HPDF_Page_SetDash(page, nullptr, 0, 0);
        HPDF_Page_SetRGBStroke(page, 0, 0, 0);
    }
    // Time along the bottom: the first, middle and last record's time.
    const float y = bottom - 4;
    doc.text(left, y, recordTimeText(set, first), 7);
    // The middle one is chosen by record number, not by time: records 0 to 100 give record 50.
    doc.textCentred(left, right, y, recordTimeText(set, (first + end - 1) / 2), 7);
    doc.textRight(right, y, recordTimeText(set, end - 1), 7);
}

// Adds one page per series, then the excursions, then the graph. writeReport puts the signature
// block on the first page added here, so a series page, or the excursions if there is no series,
// must stay in front.
void summaryPages(Document &doc, const ReportOptions &o, const RecordSet &set) {
    const std::vector<StatisticsColumn> columns = summaryColumns(set, o);
    int first = 0, end = 0;
    dataFileRows(set, first, end);
    for (const StatisticsColumn &c : columns) {
        doc.newPage();
        seriesPage(doc, o, set, c, first, end);
    }
    excursionPages(doc, o, set, columns);
    graphPage(doc, o, set, columns, first, end);
}

// Declared here because the public function below calls it before its definition.
ReportOutcome writeReport(const std::string &dataPath, const std::string &pdfPath,
                          const ReportOptions &options, const RecordSet *set);

}  // namespace

// The low byte is a mask of channels, and an unbroken run of bits from the lowest up gives the
// count directly: 0x07 is three columns. Other patterns, such as 0x05 or 0, fall back on the
// channel count, held between 0 and 5.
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

// Without a record set there is nothing to compute statistics from, so the summary pages are left
// out even if the options ask for them.
ReportOutcome writeReportFromDataFile(const std::string &dataPath, const std::string &pdfPath,
                                      const ReportOptions &options) {
    return writeReport(dataPath, pdfPath, options, nullptr);
}

namespace {

// Reads the data file once, front to back, and draws each row as it comes, so the number of pages
// is not known until the end. `set` may be null and serves the summary pages alone. On failure
// `ok` is not set and `error` holds the reason.
ReportOutcome writeReport(const std::string &dataPath, const std::string &pdfPath,
                          const ReportOptions &options, const RecordSet *set) {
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
    doc.describe(options);
    const ReportLayout &l = options.layout;
    // Held to 5, the size of the column position arrays.
    const std::size_t n = static_cast<std::size_t>(std::clamp(options.columns, 0, 5));
    const float L = static_cast<float>(l.table.left);
    const float R = static_cast<float>(l.table.left + l.table.width);
    const int T = l.table.top;
    const int rowsPerPage = std::max(l.table.height / static_cast<int>(kRowStep), 1);

    // The titles of the first line: model field, date, time and the channels.
    std::string line;
    std::getline(in, line);
    // Views into `line`, so the titles are copied out before the loop below reads the next line
    // into it. The first field is skipped: its column is headed "Index".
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
            // Up to the next title less 3 points, 44 for the first channel (224 - 177 - 3); the
            // last channel has the rest of the table's width.
            const float room = k + 1 < n ? kTitleX[k + 1] - kTitleX[k] - 3 : R - L - kTitleX[k];
            doc.text(L + kTitleX[k], y, titles[2 + k], doc.fittingSize(titles[2 + k], 12, room));
        }
    };
    // Drawn after the rows, as its height depends on their number. `counter` is the rows plus one
    // for the heading: 3 rows give 8 + 12 * 4 = 56 points.
    auto tableFrame = [&](int counter) {
        const float height = 8 + kRowStep * static_cast<float>(counter);
        ReportBox frame{l.table.left, T + 5, l.table.width, static_cast<int>(height)};
        doc.box(frame, 1);
    };

    doc.newPage();
    tableHead();
    int counter = 1;
    // The rows' distance from the top of the page; it is raised before each row, so the first one
    // stands 12 points further down.
    float offset = static_cast<float>(T + 8 + 5);
    std::string summary[5];
    std::string firstTime, lastTime;
    std::string lastDate, lastClock;
    int row = 0;
    while (std::getline(in, line)) {
        const std::string_view text = trimLineEnd(line);
        // A line of 20 characters or fewer is taken for no record and ends the table, whatever
        // follows it.
        if (text.size() <= 20) break;
        ++row;
        offset += kRowStep;
        const float y = doc.height() - offset;
        const std::vector<std::string_view> f = fields(text, 3 + n);
        const std::string date = winAnsi(f[1], kDateCap);
        const std::string clock = winAnsi(f[2], kDateCap);
        // The information texts stand in the first five rows of the file. The row is tested before
        // it is used as an index; the page test keeps the lines to those of the first page.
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
        // Starting from 1, the counter passes rowsPerPage when exactly that many rows are drawn:
        // 40 for a table 480 points high. The frame goes first, since box() draws on the current
        // page and newPage() changes it.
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
    // The signature block: under the last page's table when there is room, else on a page of
    // its own; with the summary on its first page, above the footer.
    SignaturePlace place;
    const float blockLeft = R - kSignatureBlockWidth;
    if (options.signature && !(options.summary && set)) {
        // The frame's lower edge (its top at T + 5, its height 8 + 12 per line) and 12 points of
        // space, measured from the top of the page.
        float top = static_cast<float>(T + 5 + 8) + kRowStep * static_cast<float>(counter) + 12;
        if (top + kSignatureBlockHeight > static_cast<float>(l.footer.top - 6)) {
            doc.newPage();
            top = static_cast<float>(T + 5);
        }
        // Pages count from 0 here, and the rectangle is given by its bottom edge: a page height of
        // 841 and a top of 700 put it at 841 - 700 - 58 = 83.
        place = {doc.pageCount() - 1, blockLeft, doc.height() - top - kSignatureBlockHeight,
                 kSignatureBlockWidth, kSignatureBlockHeight};
    }
    if (options.summary && set) {
        // The count before the summary is added equals the zero-based index of its first page.
        const int summaryPage = doc.pageCount();
        summaryPages(doc, options, *set);
        place = {summaryPage, blockLeft,
                 doc.height() - static_cast<float>(l.table.top + l.table.height),
                 kSignatureBlockWidth, kSignatureBlockHeight};
    }

    // Page numbers and the summary, now that the page count is known.
    const int pages = doc.pageCount();
    const float H = doc.height();
    const float footer = H - static_cast<float>(l.footer.top + 4);
    const float x0 = static_cast<float>(l.title.left + l.title.width + 4);
    const float A = H - static_cast<float>(l.title.top);
    // The second pass: every page is revisited through its stored handle, as neither the page
    // total nor the last record's time was known when it was made.
    for (int p = pages; p >= 1; --p) {
        doc.onPage(p - 1);
        char number[48];
        std::snprintf(number, sizeof number, "Page %d of %d", p, pages);
        doc.text(L, footer, number, 9);
        if (options.summary && !options.fingerprint.empty())
            doc.text(L, footer - 11, "Records SHA-256 " + shortFingerprint(options.fingerprint), 7);
        doc.text(x0, A - 3, summary[1], 9);
        doc.text(x0, A - 15, "Logger Start :", 9);
        doc.textRight(R - 4, A - 15, firstTime, 9);
        doc.text(x0, A - 27, "Logger End :", 9);
        doc.textRight(R - 4, A - 27, lastTime, 9);
        doc.text(x0, A - 39, summary[2], 9);
        doc.text(x0, A - 51, summary[3], 9);
    }
    if (!doc.save(pdfPath, outcome.error, options.signature, place)) return outcome;
    outcome.ok = true;
    outcome.pages = pages;
    return outcome;
}

}  // namespace

// Writes the set as a data file and has writeReport read it back, so the table follows the same
// path as a report from a stored file, with the set passed along for the summary.
ReportOutcome writeRecordSetReport(const RecordSet &set, const std::string &pdfPath,
                                   const ReportOptions &options) {
    ReportOutcome outcome;
    // The records as a data file without a name, next to the output (else in $TMPDIR): nothing
    // is left behind whatever ends the program, and the program directory may be read-only.
    const std::size_t slash = pdfPath.find_last_of('/');
    const std::string outDir = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : pdfPath.substr(0, slash);
    // A directory that takes no such file is no failure yet; the temporary directory is tried
    // next, with an empty TMPDIR treated as unset.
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
        // The message is built before close(), which may change errno. Once fdopen has succeeded
        // the stream owns the descriptor, and fclose alone closes it.
        outcome.error = outDir + ": " + std::strerror(errno);
        close(fd);
        return outcome;
    }
    const int written = temp_SaveFile(set, file);
    // The flush comes first and is always carried out: writeReport opens the file anew and would
    // not see what is still in this stream's buffer.
    if (std::fflush(file) != 0 || written != DataFileOk) {
        outcome.error = outDir + ": " + std::strerror(errno ? errno : EIO);
        std::fclose(file);
        return outcome;
    }
    char proc[64];
    // Opening this path gives a new file position at the start, so no rewind is needed. The stream
    // must stay open until writeReport returns, as the descriptor is the one way to reach the
    // file.
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fileno(file));
    // A copy, so that the missing fingerprint and identifier can be filled in from the set without
    // touching the caller's options.
    ReportOptions o = options;
    if (o.fingerprint.empty()) o.fingerprint = recordsFingerprint(set);
    if (o.identifier.empty())
        o.identifier.assign(
            set.logger.LoggerIdentifier,
            strnlen(set.logger.LoggerIdentifier, sizeof set.logger.LoggerIdentifier));
    outcome = writeReport(proc, pdfPath, o, &set);
    std::fclose(file);
    return outcome;
}

// Gathers the options from the general settings, the settings file and the set. Fingerprint and
// identifier are not set here; writeRecordSetReport supplies them when they are empty.
ReportOptions currentReportOptions(const RecordSet &set, const std::string &programDir) {
    ReportOptions o;
    o.logoPath = programDir + "/pdf_Company_Logo.png";
    o.address = GeneralSettings.ReportAddress;
    o.columns = reportColumnCount(set.logger.DataSelection, set.logger.ChannelCount);
    const std::time_t now = std::time(nullptr);
    // Local time, together with its offset from UTC, which describe() needs for the creation date.
    localtime_r(&now, &o.printed);
    o.activationEnergy = GeneralSettings.ActivationEnergy;
    IniText ini;
    // If the settings file cannot be read, `summary` keeps its default; a missing entry counts as
    // "0".
    if (ini.readFile(GeneralSettings.SettingsPath)) {
        const std::string summary = ini.value("Report", "Summary").value_or("0");
        o.summary =
            summary == "1" || IniNameEquals(summary, "yes") || IniNameEquals(summary, "true");
    }
    const LoggerLimitSettings limits = readLoggerLimitSettings(
        GeneralSettings.SettingsPath,
        std::string_view(set.logger.LoggerIdentifier,
                         strnlen(set.logger.LoggerIdentifier, sizeof set.logger.LoggerIdentifier)));
    for (const StatisticsColumn &c : statisticsColumns(set)) {
        const StatisticsLimits l = limitsOf(limits, c);
        // A series with neither limit gets no entry, and summaryColumns then leaves that column's
        // limits alone.
        if (l.low || l.high) o.limits[c.series] = l;
    }
    return o;
}
