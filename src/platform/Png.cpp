// PNG images of panels and controls: libpng behind the texts, parameters and the save.
#include "platform/Png.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A text and how to store it. An empty text means no chunk at all, so there is no separate flag
// for "not set".
struct PngText {
    std::string text;
    bool compressed = false;
};

// Values are kept in the form libpng takes, already converted and checked by Png_SetParameters.
// The defaults apply to images saved before any setter is called.
struct PngSettings {
    PngText title;
    PngText creationTime;
    png_fixed_point gamma = 0;  // 0: no gamma chunk
    bool interlace = false;
    png_uint_32 pixelsPerMetre = 0;  // 0: no resolution chunk
    int level = Z_DEFAULT_COMPRESSION;
    bool unfiltered = false;
};

// One set of values for the whole process, built at first use. A save reads it by reference and
// its text chunks point into these strings, so it must not change while an image is being written.
PngSettings &settings() {
    static PngSettings s;
    return s;
}

bool plainAscii(const std::string &s) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
    // pass as ASCII.
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// libpng reports errors by a long jump out of the writing; the message is kept for the caller.
struct WriteErrors {
    char message[160] = {};
};

// libpng requires that an error handler does not return. The message is copied, cut to 159
// characters, before the jump because libpng may have built it in a local buffer that the jump
// abandons.
void onPngError(png_structp png, png_const_charp message) {
    auto *errors = static_cast<WriteErrors *>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", message ? message : "");
    png_longjmp(png, 1);
}

// An empty handler keeps warnings quiet; with a null pointer libpng would print them to stderr.
void onPngWarning(png_structp, png_const_charp) {}

// Writes the image to an open stream. Nothing with a destructor lives in this function: an error
// leaves it by a long jump back to the setjmp.
bool writeImage(FILE *out, png_uint_32 width, png_uint_32 height, png_bytepp rows,
                const PngSettings &s, png_textp texts, int textCount, WriteErrors &errors) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, onPngError, onPngWarning);
    if (!png) {
        std::snprintf(errors.message, sizeof errors.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(errors.message, sizeof errors.message, "out of memory");
        return false;
    }
    // setjmp gives 0 on the first pass and 1 when onPngError jumps back here. Both pointers are
    // set before this point and not changed until the end, so they are still valid for the
    // cleanup.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    // Eight bits in three channels means libpng reads width * 3 bytes from each row, which is the
    // layout Png_SaveBitmapToFile checks for.
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB,
                 s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, s.level);
    if (s.unfiltered) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    if (s.gamma > 0) png_set_gAMA_fixed(png, info, s.gamma);
    if (s.pixelsPerMetre > 0)
        png_set_pHYs(png, info, s.pixelsPerMetre, s.pixelsPerMetre, PNG_RESOLUTION_METER);
    // Texts set before png_write_info are written ahead of the image data; libpng copies them into
    // info here.
    if (textCount > 0) png_set_text(png, info, texts, textCount);
    png_write_info(png, info);
    // Takes all rows at once because Adam7 goes over the image in seven passes; libpng runs these
    // passes itself.
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// One text chunk; the strings must outlive the png_text.
png_text textChunk(char *key, const PngText &t) {
    // Zeroed so that the language fields of an international text are null, which libpng writes as
    // empty.
    png_text chunk{};
    chunk.key = key;
    chunk.text = const_cast<char *>(t.text.c_str());
    chunk.text_length = t.text.size();
    // The tEXt and zTXt chunks are defined as Latin-1, so UTF-8 beyond ASCII has to go into an
    // iTXt chunk, whose length has a field of its own.
    if (plainAscii(t.text)) {
        chunk.compression = t.compressed ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
    } else {
        chunk.compression = t.compressed ? PNG_ITXT_COMPRESSION_zTXt : PNG_ITXT_COMPRESSION_NONE;
        chunk.itxt_length = t.text.size();
        chunk.text_length = 0;
    }
    return chunk;
}

// Used for the error message only: "graph.png" gives ".", "/graph.png" gives "/" and
// "/home/me/graph.png" gives "/home/me".
std::string folderOf(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates a new file next to path that no one else uses; -1 with errno on failure.
int createTemporary(const std::string &path, std::string &tempPath) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For "/tmp/a.png" and process 1234 the first try is "/tmp/.a.png.1234.0.tmp". It has to
        // be in the target's folder because rename works only within one file system.
        tempPath = folder + "." + name + "." + std::to_string(getpid()) + "." +
                   std::to_string(attempt) + ".tmp";
        // O_EXCL makes the call fail when the name exists, so a file of another process is never
        // overwritten. The umask narrows the 0666.
        const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try; any other error, such as a missing
        // folder, would repeat. After 100 taken names errno is still EEXIST.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Stores the reason if the caller wants one and hands the code back, so that an error exit is a
// single return statement.
int failed(std::string *reason, int code, std::string why) {
    if (reason) *reason = std::move(why);
    return code;
}

}  // namespace

int Png_SetTextTitle(std::string_view text, int compressed) {
    settings().title = PngText{std::string(text), compressed != 0};
    return 0;
}

int Png_SetTextCreationTime(std::string_view text, int compressed) {
    settings().creationTime = PngText{std::string(text), compressed != 0};
    return 0;
}

int Png_SetParameters(double gamma, int interlace, int dotsPerInch, int level, int filter) {
    PngSettings &s = settings();
    // The chunk holds the gamma times 100000 in 31 bits.
    const double scaled = std::round(gamma * 100000.0);
    // 1.0 becomes 100000 and 0.45455 becomes 45455. Zero, negative, NaN or too large values (above
    // about 21474) give 0, which leaves the chunk out.
    s.gamma =
        gamma > 0 && scaled >= 1 && scaled <= INT_MAX ? static_cast<png_fixed_point>(scaled) : 0;
    s.interlace = interlace == 1;
    // An inch is 0.0254 m: 96 dots per inch are 3779.5 per metre, stored as 3780.
    s.pixelsPerMetre =
        dotsPerInch > 0 ? static_cast<png_uint_32>(std::lround(dotsPerInch / 0.0254)) : 0;
    s.level = level >= 0 && level <= 9 ? level : Z_DEFAULT_COMPRESSION;
    s.unfiltered = filter == 1;
    return 0;
}

int Png_SaveBitmapToFile(const PanelBitmap &bitmap, std::string_view pathView,
                         std::string *reason) {
    if (bitmap.bitsPerPixel < 16 || bitmap.palette || bitmap.mask) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "The image has %d bits per pixel%s%s. Only images of 16 bits per pixel or "
                      "more, without a palette or a mask, are saved.",
                      bitmap.bitsPerPixel, bitmap.palette ? ", a palette" : "",
                      bitmap.mask ? ", a mask" : "");
        MessagePopup("PNG Error", text);
        return failed(reason, PNG_ERR_FORMAT, text);
    }
    // A negative width counts as 0 so that it cannot turn into a huge unsigned size. At 640 x 480
    // a row has 1920 bytes and rgb must hold exactly 921600, without padding between rows.
    const size_t rowBytes = static_cast<size_t>(bitmap.width > 0 ? bitmap.width : 0) * 3;
    if (bitmap.width < 1 || bitmap.height < 1 ||
        bitmap.rgb.size() != rowBytes * static_cast<size_t>(bitmap.height))
        return failed(reason, PNG_ERR_BITMAP, "the image is empty or incomplete");
    const std::string path(pathView);
    if (path.empty() || path.back() == '/') return failed(reason, PNG_ERR_WRITE, "no file name");

    std::string tempPath;
    const int fd = createTemporary(path, tempPath);
    if (fd < 0)
        return failed(reason, PNG_ERR_WRITE,
                      "cannot create a file in " + folderOf(path) + ": " + std::strerror(errno));
    // From here the stream owns the descriptor and fclose closes it too. Only when fdopen fails
    // must it be closed by hand.
    FILE *out = fdopen(fd, "wb");
    if (!out) {
        // Saved first, since close and unlink may change errno.
        const int error = errno;
        close(fd);
        unlink(tempPath.c_str());
        return failed(reason, PNG_ERR_WRITE, std::strerror(error));
    }

    std::vector<png_bytep> rows(static_cast<size_t>(bitmap.height));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(bitmap.rgb.data() + y * rowBytes);
    const PngSettings &s = settings();
    char titleKey[] = "Title";
    char timeKey[] = "Creation Time";
    png_text texts[2];
    int textCount = 0;
    if (!s.title.text.empty()) texts[textCount++] = textChunk(titleKey, s.title);
    if (!s.creationTime.text.empty()) texts[textCount++] = textChunk(timeKey, s.creationTime);

    WriteErrors errors;
    // Cleared so that a value found after the writing comes from the writing and not from some
    // earlier call.
    errno = 0;
    bool ok = writeImage(out, static_cast<png_uint_32>(bitmap.width),
                         static_cast<png_uint_32>(bitmap.height), rows.data(), s, texts, textCount,
                         errors);
    int error = errno;
    // The data must be on the disk before the rename; otherwise a crash could leave an incomplete
    // file under the target's name.
    if (ok && (std::fflush(out) != 0 || fsync(fileno(out)) != 0)) {
        ok = false;
        error = errno;
    }
    // Closes the stream in either case, but a close error counts only if nothing failed before, so
    // the first cause is the one reported.
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(tempPath.c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        unlink(tempPath.c_str());
        return failed(reason, PNG_ERR_WRITE,
                      std::string("cannot replace the file: ") + std::strerror(renameError));
    }
    if (!ok) {
        unlink(tempPath.c_str());
        std::string why = errors.message;
        // Joins both sources, for example "Write Error: No space left on device". Either part may
        // be missing.
        if (error) why += (why.empty() ? "" : ": ") + std::string(std::strerror(error));
        return failed(reason, PNG_ERR_WRITE, why.empty() ? "write error" : why);
    }
    return PNG_OK;
}

int Png_SavePanelControlToFile(int panel, int control, std::string_view path, std::string *reason) {
    PanelBitmap bitmap;
    const int status = GetPanelDisplayBitmap(panel, control, bitmap);
    if (status != 0)
        return failed(reason, PNG_ERR_BITMAP,
                      std::string("no image of the window: ") + GetUILErrorString(status));
    return Png_SaveBitmapToFile(bitmap, path, reason);
}
