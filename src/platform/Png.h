// PNG images of panels and controls, written with libpng.
//
// The texts and parameters set here go into every following image until they are set again:
//
//   Png_SetTextTitle("LAB-7", 0);
//   Png_SetTextCreationTime(DateStr(), 0);
//   Png_SetParameters(1.0, 0, 96, 1, 0);
//   std::string reason;
//   if (Png_SavePanelControlToFile(panel, 0, "/home/me/graph.png", &reason) < 0) ...
//
// A file is written next to its target under a temporary name and renamed over the target
// once it is complete: a failure leaves no partial file and keeps an earlier file of that name.
#pragma once

#include <string>
#include <string_view>

#include "platform/Ui.h"

enum PngResult : int {
    PNG_OK = 0,
    PNG_ERR_BITMAP = -1,  // the panel or control gave no bitmap
    PNG_ERR_FORMAT = -2,  // fewer than 16 bits a pixel, a palette or a mask: refused
    PNG_ERR_WRITE = -3,   // the file could not be written
};

// The texts stored under the keywords "Title" and "Creation Time" (empty: none). compressed 0
// stores them as plain text, any other value compressed. Texts that are not plain ASCII are
// stored as international (UTF-8) text.
int Png_SetTextTitle(std::string_view text, int compressed);
int Png_SetTextCreationTime(std::string_view text, int compressed);

// gamma: stored as the image gamma (<= 0: none). interlace: 0 none, 1 Adam7. dotsPerInch:
// stored in pixels per metre, rounded (<= 0: none). level: zlib compression level 0 .. 9, any
// other value the library's default. filter: 0 the library's choice of row filters, 1 none.
int Png_SetParameters(double gamma, int interlace, int dotsPerInch, int level, int filter);

// Writes a bitmap as an RGB image of 8 bits a channel. A bitmap with fewer than 16 bits a
// pixel, a palette or a mask is refused with a pop-up titled "PNG Error" (PNG_ERR_FORMAT).
// On failure, reason (when given) tells why.
int Png_SaveBitmapToFile(const PanelBitmap &bitmap, std::string_view path,
                         std::string *reason = nullptr);

// The displayed bitmap of a control, or of the whole panel when control is 0
// (GetPanelDisplayBitmap), written as by Png_SaveBitmapToFile.
int Png_SavePanelControlToFile(int panel, int control, std::string_view path,
                               std::string *reason = nullptr);
