/*
 * Makes, parses, prints and hashes 16-byte identifiers. The dashes sit before bytes 4, 6, 8 and
 * 10, which are characters 8, 13, 18 and 23 of the text, so the positions in parse and uuidString
 * have to agree.
 */
#include "Uuid.h"

#include "Error.h"
#include "Hex.h"

#include <cstring>
#include <openssl/rand.h>

namespace norvane {

Uuid Uuid::random()
{
    Uuid uuid;
    if (RAND_bytes(uuid.bytes.data(), static_cast<int>(uuid.bytes.size())) != 1)
        throw Error("No random numbers are available for a new identifier");
    // Both masks keep the remaining random bits: 0xA7 becomes 0x47 here, and 0xFF becomes 0xBF in
    // byte 8.
    uuid.bytes[6] = static_cast<uint8_t>((uuid.bytes[6] & 0x0F) | 0x40); // version 4
    uuid.bytes[8] = static_cast<uint8_t>((uuid.bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return uuid;
}

namespace {

    bool isDashPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

} // namespace

std::optional<Uuid> Uuid::parse(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    Uuid uuid;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (isDashPosition(i)) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        // Between the dashes the digits come in whole pairs, the last at 34 and 35, so i + 1 stays
        // inside the text and the 32 digits fill exactly 16 bytes.
        const int value = hex::byteValue(text[i], text[i + 1]);
        if (value < 0 || isDashPosition(i + 1))
            return std::nullopt;
        uuid.bytes[byte++] = static_cast<uint8_t>(value);
        i += 2;
    }
    return uuid;
}

std::string Uuid::uuidString() const
{
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        hex::appendByte(text, bytes[i], hex::Letters::upper);
    }
    return text;
}

} // namespace norvane

std::size_t std::hash<norvane::Uuid>::operator()(const norvane::Uuid& uuid) const noexcept
{
    uint64_t high = 0;
    uint64_t low = 0;
    std::memcpy(&high, uuid.bytes.data(), 8);
    std::memcpy(&low, uuid.bytes.data() + 8, 8);
    // Without the multiplication, an identifier with two equal halves would hash to 0.
    return static_cast<std::size_t>(high ^ (low * 0x9E3779B97F4A7C15ull));
}
