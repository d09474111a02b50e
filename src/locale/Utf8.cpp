#include "locale/Utf8.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at `at`, or 0 with `bad` the bytes of the maximal
// invalid sequence there (the lead byte and the continuation bytes that still fitted).
std::size_t sequenceAt(std::string_view text, std::size_t at, std::size_t &bad) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    bad = 1;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong form
        if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong form
        if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;  // a continuation byte alone, C0, C1, F5 .. FF
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= text.size()) return 0;
        const unsigned char c = byte(at + k);
        const bool fits = k == 1 ? c >= low && c <= high : c >= 0x80 && c <= 0xBF;
        if (!fits) return 0;
        bad = k + 1;
    }
    return length;
}

}  // namespace

std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t bad = 0;
        const std::size_t n = sequenceAt(text, at, bad);
        if (n > 0) {
            out.append(text.substr(at, n));
            at += n;
        } else {
            out.append(kReplacement);
            at += bad;
        }
    }
    return out;
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t bad = 0;
        const std::size_t n = sequenceAt(text, at, bad);
        if (n == 0) return false;
        at += n;
    }
    return true;
}
