#include "files/PdfInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/DataFile.h"

namespace {

bool isPdfSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}
bool isDelimiter(char c) { return isPdfSpace(c) || std::strchr("()<>[]{}/%", c) != nullptr; }
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A literal string from just after its opening parenthesis. A string open at `unclosed` (the
// position of its parenthesis) was found to run to the end: a string that reaches that
// parenthesis is inside it at depth one or more there, so it never closes either.
std::optional<std::string> literal(std::string_view pdf, std::size_t at, std::size_t unclosed) {
    std::string out;
    int depth = 1;
    for (std::size_t i = at; i < pdf.size(); ++i) {
        if (i >= unclosed) return std::nullopt;
        const char c = pdf[i];
        if (c == '\\') {
            if (++i >= pdf.size()) return std::nullopt;
            const char e = pdf[i];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case '\r':  // a line continued
                    if (i + 1 < pdf.size() && pdf[i + 1] == '\n') ++i;
                    break;
                case '\n':
                    break;
                default:
                    if (e >= '0' && e <= '7') {
                        int code = e - '0';
                        for (int k = 0;
                             k < 2 && i + 1 < pdf.size() && pdf[i + 1] >= '0' && pdf[i + 1] <= '7';
                             ++k)
                            code = code * 8 + (pdf[++i] - '0');
                        out += static_cast<char>(code & 0xFF);
                    } else {
                        out += e;  // \( \) \\ and any other character stand for themselves
                    }
            }
        } else if (c == '(') {
            ++depth;
            out += c;
        } else if (c == ')') {
            if (--depth == 0) return out;
            out += c;
        } else {
            out += c;
        }
    }
    return std::nullopt;  // not closed
}

// A hex string from just after its '<'.
std::optional<std::string> hexString(std::string_view pdf, std::size_t at) {
    std::string out;
    int high = -1;
    for (std::size_t i = at; i < pdf.size(); ++i) {
        const char c = pdf[i];
        if (c == '>') {
            if (high >= 0) out += static_cast<char>(high << 4);
            return out;
        }
        if (isPdfSpace(c)) continue;
        const int v = hexValue(c);
        if (v < 0) return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            out += static_cast<char>(high << 4 | v);
            high = -1;
        }
    }
    return std::nullopt;
}

// A text with the UTF-16BE mark: its ASCII characters, '?' for the others.
std::string plainText(const std::string &bytes) {
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFE ||
        static_cast<unsigned char>(bytes[1]) != 0xFF)
        return bytes;
    std::string out;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        out +=
            bytes[i] == 0 && static_cast<unsigned char>(bytes[i + 1]) < 0x80 ? bytes[i + 1] : '?';
    return out;
}

}  // namespace

std::optional<std::string> pdfInfoEntryOf(std::string_view pdf, std::string_view key) {
    const std::string name = "/" + std::string(key);
    // Each entry is tried from the last one back; an unclosed string remembers where it began, so
    // the strings of earlier entries are read only up to there and the whole is read once.
    std::size_t unclosed = pdf.size();
    for (std::size_t at = pdf.rfind(name); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : pdf.rfind(name, at - 1)) {
        std::size_t i = at + name.size();
        // The whole name, not the start of a longer one.
        if (i < pdf.size() && !isDelimiter(pdf[i])) continue;
        while (i < pdf.size() && isPdfSpace(pdf[i])) ++i;
        if (i >= pdf.size()) continue;
        std::optional<std::string> text;
        if (pdf[i] == '(') {
            text = literal(pdf, i + 1, unclosed);
            if (!text) unclosed = i;
        } else if (pdf[i] == '<' && (i + 1 >= pdf.size() || pdf[i + 1] != '<'))
            text = hexString(pdf, i + 1);
        if (text) return plainText(*text);
    }
    return std::nullopt;
}

bool readPdfFile(const std::string &path, std::string &pdf, std::string &error) {
    pdf.clear();
    // Opened once, without waiting (a FIFO would block), and read only when it is a regular file
    // of a size a report can have.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = std::string("it is ") + fileKindName(st.st_mode) + ", not a report";
        ::close(fd);
        return false;
    }
    const std::string tooLarge = "larger than " + std::to_string(kPdfInfoMaxBytes / (1024 * 1024)) +
                                 " MB: no report of this program is that large";
    if (st.st_size > kPdfInfoMaxBytes) {
        ::close(fd);
        error = tooLarge;
        return false;
    }
    pdf.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        pdf.append(buffer, static_cast<std::size_t>(n));
        // A file that grows while it is read stops at the limit all the same.
        if (static_cast<long long>(pdf.size()) > kPdfInfoMaxBytes) {
            ::close(fd);
            error = tooLarge;
            return false;
        }
    }
    ::close(fd);
    if (pdf.compare(0, 5, "%PDF-") != 0) {
        pdf.clear();
        error = "not a PDF file";
        return false;
    }
    error.clear();
    return true;
}

std::optional<std::string> pdfInfoEntry(const std::string &path, std::string_view key,
                                        std::string &error) {
    std::string pdf;
    if (!readPdfFile(path, pdf, error)) return std::nullopt;
    return pdfInfoEntryOf(pdf, key);
}
