/*
 * Turns a record set into one canonical text and hands it out in pieces, which are either joined
 * into a string or fed to SHA-256, so both results rest on the same bytes. An identity block comes
 * first, then one line per record from forEachDataFileRow. Changing the order or spelling of a
 * piece changes the fingerprint of the same records.
 */
#include "files/Fingerprint.h"

#include <cstdio>
#include <cstring>

#include "files/DataFile.h"
#include "files/Sha256.h"
#include "time/Clock.h"

namespace {

std::string identityText(const RecordSet &set) {
    const LoggerInfo &logger = set.logger;
    std::string id(logger.LoggerIdentifier,
                   strnlen(logger.LoggerIdentifier, sizeof logger.LoggerIdentifier));
    for (char &c : id)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    const std::size_t b = id.find_first_not_of(" \t");
    // Blanks alone give an empty identifier; " AB " keeps 2 - 1 + 1 = 2 characters.
    id = b == std::string::npos ? std::string() : id.substr(b, id.find_last_not_of(" \t") - b + 1);
    int first = 0, end = 0;
    // The same range that forEachDataFileRow walks, so the count agrees with the lines that
    // follow.
    dataFileRows(set, first, end);
    return "varnex-records 1\nmodel " + std::to_string(logger.DeviceType) + "\nidentifier " + id +
           "\nunit " + (imperialUnit(logger.LoggerUnit) ? "imperial" : "metric") + "\nrecords " +
           std::to_string(end - first) + "\n";
}

// Feeds the canonical text to `sink` in pieces.
template <typename Sink>
void canonical(const RecordSet &set, Sink &&sink) {
    sink(identityText(set));
    const uint32_t *codes = set.RecordStore.TimeCodes;
    std::string line;
    forEachDataFileRow(set, [&](int record, std::string_view values) {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        cRtc2BRtc(codes[record], year, month, day, hour, minute, second);
        // "YYYY-MM-DDTHH:MM:SS," written digit by digit: this runs once per record.
        char time[20] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0',
                         'T', '0', '0', ':', '0', '0', ':', '0', '0', ','};
        auto digits = [&time](int at, int width, int v) {
            // Fills from the right: 7 in width 2 writes '7', then '0'.
            for (int d = width - 1; d >= 0; --d, v /= 10)
                time[at + d] = static_cast<char>('0' + v % 10);
        };
        const auto twoDigits = [](int v) { return v >= 0 && v <= 99; };
        // The fixed buffer has room only for these ranges; other values take the slower snprintf,
        // which can widen a field.
        if (year < 0 || year > 9999 || !twoDigits(month) || !twoDigits(day) || !twoDigits(hour) ||
            !twoDigits(minute) || !twoDigits(second)) {
            char wide[32];
            std::snprintf(wide, sizeof wide, "%04d-%02d-%02dT%02d:%02d:%02d,", year, month, day,
                          hour, minute, second);
            line.assign(wide);
        } else {
            digits(0, 4, year);
            digits(5, 2, month);
            digits(8, 2, day);
            digits(11, 2, hour);
            digits(14, 2, minute);
            digits(17, 2, second);
            // The array has no terminating null, so its length is passed.
            line.assign(time, sizeof time);
        }
        line.append(values);
        line += '\n';
        sink(line);
    });
}

}  // namespace

std::string recordsCanonicalText(const RecordSet &set) {
    std::string text;
    canonical(set, [&text](std::string_view piece) { text.append(piece); });
    return text;
}

std::string recordsFingerprint(const RecordSet &set) {
    Sha256 sha;
    canonical(set, [&sha](std::string_view piece) { sha.update(piece); });
    return sha.hexDigest();
}
