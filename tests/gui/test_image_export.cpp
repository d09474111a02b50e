// Windows saved as PNG images: the file dialog, the file's chunks read back (size, texts,
// gamma, resolution) and checked by pngcheck, the table window saved whole, a cancelled dialog,
// refused bitmaps, and write failures that leave no file behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "TestEnv.h"

#include "core/Commands.h"
#include "core/Vrx.h"
#include "locale/Local.h"
#include "platform/Png.h"
#include "platform/Ui.h"
#include "ui/DataTable.h"
#include "ui/PrintCommands.h"
#include "ui/panels/Panels.h"

namespace {

namespace fs = std::filesystem;

// What a PNG file holds, read chunk by chunk.
struct PngChunks {
    bool signature = false;
    std::uint32_t width = 0, height = 0;
    // -1 stands for a file without IHDR, because 0 is itself a valid colour type (greyscale).
    int bitDepth = 0, colourType = -1;
    // Wide and signed, so that any 32-bit value from the file stays distinct from -1.
    std::int64_t gamma = -1;  // gAMA, -1 when absent
    std::uint32_t ppmX = 0, ppmY = 0;
    int unit = -1;                            // pHYs
    std::map<std::string, std::string> text;  // tEXt keyword -> text
};

// PNG stores its numbers with the most significant byte first. Each char goes through unsigned
// char because a signed one from 0x80 up would spread its sign over the higher bytes. The bytes 00
// 00 0E C4 give 0x0EC4 = 3780. The caller makes sure that at + 3 lies inside the string.
std::uint32_t be32(const std::string &s, size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

// A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC. The CRC is passed over
// here, since pngcheck verifies it. Other chunk types are skipped, and a repeated chunk overwrites
// what the earlier one gave.
PngChunks readChunks(const fs::path &path) {
    const std::string bytes = vrxtest::ReadFile(path);
    PngChunks png;
    png.signature = bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
    // The 12 fixed bytes must be there before length and type are read, so an empty or short file
    // ends the loop at once.
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const std::uint32_t length = be32(bytes, at);
        const std::string type = bytes.substr(at + 4, 4);
        // A chunk cut off by the end of the file stops the walk; what was read before it is kept.
        if (at + 12 + length > bytes.size()) break;
        const std::string data = bytes.substr(at + 8, length);
        if (type == "IHDR") {
            png.width = be32(data, 0);
            png.height = be32(data, 4);
            png.bitDepth = static_cast<unsigned char>(data[8]);
            png.colourType = static_cast<unsigned char>(data[9]);
        } else if (type == "gAMA") {
            png.gamma = be32(data, 0);
        } else if (type == "pHYs") {
            png.ppmX = be32(data, 0);
            png.ppmY = be32(data, 4);
            png.unit = static_cast<unsigned char>(data[8]);
        } else if (type == "tEXt") {
            // One zero byte separates keyword and text; the text has no terminator of its own and
            // runs to the end of the chunk.
            const size_t nul = data.find('\0');
            png.text[data.substr(0, nul)] = data.substr(nul + 1);
        }
        at += 12 + length;
    }
    return png;
}

// The verdict is the exit status alone, so the output is thrown away. A machine without pngcheck
// gives a non-zero status too, and the tests then fail instead of being skipped.
bool pngcheckAccepts(const fs::path &path) {
    const std::string command = "pngcheck -q '" + path.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Files of a folder (temporary files included).
std::vector<std::string> filesIn(const fs::path &folder) {
    std::vector<std::string> names;
    // Not recursive: a subfolder counts by its name, and changes inside it go unseen.
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

class ImageExport : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // If the window fails to open, SetUp stops here and googletest does not run the test body.
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | WithTableWindow | TimerOff));
        LoggerInfo &logger = windowRecords().logger;
        // The identifier that the saved image must carry as its Title text.
        std::snprintf(logger.LoggerIdentifier, sizeof logger.LoggerIdentifier, "LAB-7");
        DisplayPanel(AppState.MainWindow);
        pump();
    }
};

TEST_F(ImageExport, MainWindowFromTheMenuWithTextsGammaAndResolution) {
    fs::create_directories(home().path() / "images");
    std::snprintf(GeneralSettings.SaveDirectory, sizeof GeneralSettings.SaveDirectory, "%s",
                  (home().path() / "images").c_str());
    const fs::path target = home().path() / "images" / "graph.png";
    // The answer has to be in place before the callback, because the dialog runs inside that call.
    user().file(target.string());
    // The date is taken on both sides of the call, so a run across midnight still finds its
    // creation date.
    const std::string dayBefore = DateStr();
    MMenuPrintPngCallBack(AppState.MainMenuBar, 0, nullptr, AppState.MainWindow);
    const std::string dayAfter = DateStr();

    const vrxtest::Popup *dialog = user().last("file");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title, Txt("Menu12"));
    EXPECT_EQ(dialog->text, (home().path() / "images").string());
    EXPECT_EQ(dialog->extra, "*.png|Png files(*.png)|save");
    EXPECT_EQ(user().count("message"), 0u);

    ASSERT_TRUE(fs::exists(target));
    EXPECT_TRUE(pngcheckAccepts(target));
    const PngChunks png = readChunks(target);
    EXPECT_TRUE(png.signature);
    int width = 0, height = 0;
    GetPanelAttribute(AppState.MainWindow, ATTR_PANEL_WIDTH, width);
    GetPanelAttribute(AppState.MainWindow, ATTR_PANEL_HEIGHT, height);
    EXPECT_EQ(png.width, static_cast<std::uint32_t>(width));
    EXPECT_EQ(png.height, static_cast<std::uint32_t>(height));
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.colourType, 2);  // RGB
    // at() throws when the keyword is missing, which googletest reports as a failure; operator[]
    // would quietly give an empty text.
    EXPECT_EQ(png.text.at("Title"), "LAB-7");
    const std::string created = png.text.at("Creation Time");
    EXPECT_TRUE(created == dayBefore || created == dayAfter) << created;
    // gAMA holds the gamma times 100000, so this is a gamma of 1.0.
    EXPECT_EQ(png.gamma, 100000);
    // 96 dots per inch in pixels per metre.
    EXPECT_EQ(png.ppmX, 3780u);
    // 96 / 0.0254 = 3779.5, rounded to 3780; the same number on both axes means square pixels.
    EXPECT_EQ(png.ppmY, 3780u);
    // Unit 1 is the metre; 0 would reduce the two numbers to an aspect ratio.
    EXPECT_EQ(png.unit, 1);
    // The exact list also catches a temporary file left beside the image.
    EXPECT_EQ(filesIn(home().path() / "images"), std::vector<std::string>{"graph.png"});
}

TEST_F(ImageExport, TableWindowImageHoldsTheWholeWindow) {
    cDataTableCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0);
    pump();
    const fs::path target = home().path() / "table.png";
    user().file(target.string());
    pTableCallBack(AppState.TableWindow, EVENT_KEYPRESS, nullptr, VAL_SAVE_IMAGE_KEY, 0);

    ASSERT_TRUE(pngcheckAccepts(target));
    const PngChunks png = readChunks(target);
    int width = 0, height = 0;
    GetPanelAttribute(AppState.TableWindow, ATTR_PANEL_WIDTH, width);
    GetPanelAttribute(AppState.TableWindow, ATTR_PANEL_HEIGHT, height);
    EXPECT_EQ(png.width, static_cast<std::uint32_t>(width));
    EXPECT_EQ(png.height, static_cast<std::uint32_t>(height));
    int top = 0, left = 0, tableHeight = 0, tableWidth = 0;
    GetCtrlBoundingRect(AppState.TableWindow, TABLEWINDOW_DATATABLE, top, left, tableHeight,
                        tableWidth);
    // Strictly greater: an image of the table control alone would have equal sizes and fail here.
    EXPECT_GT(png.height, static_cast<std::uint32_t>(tableHeight));
    EXPECT_GT(png.width, static_cast<std::uint32_t>(tableWidth));
}

TEST_F(ImageExport, CancelledDialogWritesNothing) {
    user().cancelFile();
    EXPECT_EQ(pngSaveFile(AppState.MainWindow), 0);
    EXPECT_EQ(user().count("message"), 0u);
    // No path was chosen, so a stray image could lie anywhere; the whole home folder is searched.
    for (const auto &entry : fs::recursive_directory_iterator(home().path()))
        if (entry.path().filename() != "pdf_Company_Logo.png") {  // the program's own
            EXPECT_NE(entry.path().extension(), ".png") << entry.path();
        }
}

TEST_F(ImageExport, WriteFailuresAreReportedAndLeaveNoFile) {
    struct Case {
        const char *name;
        fs::path target;
        fs::path folder;  // must hold nothing but what it held before
    };
    // A folder in the way of the file: the image is written, then cannot take its place.
    fs::create_directories(home().path() / "busy" / "shot.png" / "inside");
    // The folder compared is the one where a leftover would show: home itself in the first case,
    // so that creating "missing" on the way is noticed, and "busy" in the second, where a
    // temporary file would sit beside the target.
    const Case cases[] = {
        {"missing folder", home().path() / "missing" / "shot.png", home().path()},
        {"a folder of that name", home().path() / "busy" / "shot.png", home().path() / "busy"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = filesIn(c.folder);
        // Drops the pop-ups of the case before, so that the count below belongs to this case
        // alone.
        user().clear();
        user().file(c.target.string());
        EXPECT_EQ(pngSaveFile(AppState.MainWindow), PNG_ERR_WRITE);
        ASSERT_EQ(user().count("message"), 1u);
        const vrxtest::Popup *popup = user().last("message");
        EXPECT_EQ(popup->title, Txt("WARN6"));
        // rfind limited to position 0 is a starts-with test: the text is the path, a newline and
        // then the reason.
        EXPECT_EQ(popup->text.rfind(c.target.string() + "\n", 0), 0u) << popup->text;
        EXPECT_GT(popup->text.size(), c.target.string().size() + 1);  // and why
        EXPECT_EQ(filesIn(c.folder), before);
        // Not exists(): in the second case a folder of that name is there by design.
        EXPECT_FALSE(fs::is_regular_file(c.target));
    }
}

TEST_F(ImageExport, FormerFileStaysUntilTheNewOneIsComplete) {
    const fs::path target = home().path() / "shot.png";
    home().write("shot.png", "former");
    PanelBitmap refused;
    refused.width = refused.height = 2;
    // 2 x 2 pixels of 3 bytes make 12, so the size is right and only the format can be refused.
    refused.rgb.assign(12, 0);
    struct Case {
        const char *name;
        int bitsPerPixel;
        bool palette, mask;
    };
    const Case cases[] = {
        {"8 bits", 8, false, false}, {"palette", 24, true, false}, {"mask", 24, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        user().clear();
        refused.bitsPerPixel = c.bitsPerPixel;
        refused.palette = c.palette;
        refused.mask = c.mask;
        EXPECT_EQ(Png_SaveBitmapToFile(refused, target.string()), PNG_ERR_FORMAT);
        ASSERT_EQ(user().count("message"), 1u);
        EXPECT_EQ(user().last("message")->title, "PNG Error");
        EXPECT_EQ(home().read("shot.png"), "former");
    }
    // The loop leaves the mask flag set, so the format is put right first. One byte short, 11 of
    // 12, then leads to the bitmap error and not to the format error.
    PanelBitmap incomplete = refused;
    incomplete.bitsPerPixel = 24;
    incomplete.palette = incomplete.mask = false;
    incomplete.rgb.resize(11);
    EXPECT_EQ(Png_SaveBitmapToFile(incomplete, target.string()), PNG_ERR_BITMAP);
    EXPECT_EQ(home().read("shot.png"), "former");

    user().clear();
    user().file(target.string());
    EXPECT_EQ(pngSaveFile(AppState.MainWindow), PNG_OK);
    // The text "former" is no PNG, so acceptance shows that the file was replaced.
    EXPECT_TRUE(pngcheckAccepts(target));
    EXPECT_EQ(user().count("message"), 0u);
}

}  // namespace
