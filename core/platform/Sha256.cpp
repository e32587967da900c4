/*
 * Hashes a whole buffer in one EVP_Digest call; hexDigest spells out the raw bytes from digest, so
 * a failure in OpenSSL reaches the callers of both as an Error.
 */
#include "Sha256.h"

#include "Error.h"
#include "Hex.h"

#include <openssl/evp.h>

namespace norvane {

std::array<uint8_t, 32> Sha256::digest(std::string_view bytes)
{
    std::array<uint8_t, 32> result {};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), result.data(), &length, EVP_sha256(), nullptr) != 1
        || length != result.size())
        throw Error("SHA-256 is not available");
    return result;
}

std::string Sha256::hexDigest(std::string_view bytes)
{
    auto raw = digest(bytes);
    std::string text;
    // 32 bytes at two digits each.
    text.reserve(64);
    for (uint8_t byte : raw)
        hex::appendByte(text, byte);
    return text;
}

} // namespace norvane
