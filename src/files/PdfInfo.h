// Reads an entry of a PDF's document information (the Info dictionary) without a PDF library:
// the reports write it as a plain dictionary, never inside a compressed stream.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// A report larger than this is refused unread: no report of this program comes near it.
inline constexpr long long kPdfInfoMaxBytes = 256ll * 1024 * 1024;

// The text of entry `key` ("Keywords") of the document's information: the last one in the file
// (an updated document appends its new dictionary). Literal strings with their escapes and hex
// strings are read; a UTF-16 text keeps its ASCII characters. Nothing when the file has no
// such entry; `error` says why not when the file cannot be read, is no regular file or is larger
// than kPdfInfoMaxBytes.
std::optional<std::string> pdfInfoEntry(const std::string &path, std::string_view key,
                                        std::string &error);

// Reads a whole PDF file into `pdf`: opened without waiting, read only when it is a regular
// file of at most kPdfInfoMaxBytes that begins as a PDF; false with the reason in `error`.
bool readPdfFile(const std::string &path, std::string &pdf, std::string &error);

// The same for a document already in memory.
std::optional<std::string> pdfInfoEntryOf(std::string_view pdf, std::string_view key);
