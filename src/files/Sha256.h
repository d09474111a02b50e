// SHA-256 (FIPS 180-4): the digest of a byte stream fed in pieces, as 64 lower-case hex digits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class Sha256 {
public:
    Sha256();
    // Adds bytes to the message.
    void update(std::string_view bytes);
    // Ends the message: its digest. The object is then spent (start a new one for another).
    std::array<uint8_t, 32> digest();
    // The digest as 64 lower-case hex digits.
    std::string hexDigest();

private:
    void block(const uint8_t *p);

    std::array<uint32_t, 8> h_;
    std::array<uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    uint64_t length_ = 0;  // bytes so far
};

// The hex digest of a whole text.
std::string sha256Hex(std::string_view bytes);
