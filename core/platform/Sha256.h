#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace norvane {

/// SHA-256 through OpenSSL's EVP interface. Pure functions; any thread.
struct Sha256 {
    static std::array<uint8_t, 32> digest(std::string_view bytes);
    static std::string hexDigest(std::string_view bytes); ///< 64 lower-case hex digits
};

} // namespace norvane
