// Expected texts written with catalogue keys: "{Sensor-1-M}  |  {Sensor-2-M}".
#pragma once

#include <string>
#include <string_view>

#include "locale/Local.h"

// The pattern with each {key} replaced by the catalogue text of key.
inline std::string expand(const char *pattern) {
    std::string out;
    for (const char *p = pattern; *p; ++p) {
        if (*p != '{') {
            out += *p;
            continue;
        }
        const char *end = p;
        while (*end && *end != '}') ++end;
        out += Txt(std::string_view(p + 1, static_cast<std::size_t>(end - p - 1)));
        if (!*end) break;
        p = end;
    }
    return out;
}
