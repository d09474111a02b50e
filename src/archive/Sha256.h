// SHA-256 (FIPS 180-4) of a byte stream: the archive's fingerprint of a download's records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace archive {

class Sha256 {
public:
    Sha256();
    void add(const void *data, std::size_t size);
    void add(std::string_view text) { add(text.data(), text.size()); }
    // The digest as 64 lower-case hex digits; the object is spent afterwards.
    std::string hex();

private:
    void block(const unsigned char *p);
    std::array<uint32_t, 8> h_;
    unsigned char buffer_[64];
    std::size_t used_ = 0;
    uint64_t bytes_ = 0;
};

// The digest of a whole text.
std::string sha256Hex(std::string_view text);

}  // namespace archive
