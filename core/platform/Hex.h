#pragma once

#include <cstdint>
#include <string>

/// Hexadecimal digits, for identifiers, digests and percent escapes. Pure; any thread.
namespace norvane::hex {

enum class Letters { lower, upper };

/// The value 0…15 of a hexadecimal digit in either case; -1 for any other character.
constexpr int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// The byte two digits spell, the high one first; -1 when either is not a digit.
constexpr int byteValue(char high, char low)
{
    const int h = digitValue(high);
    const int l = digitValue(low);
    return h < 0 || l < 0 ? -1 : h << 4 | l;
}

/// The digit of the low four bits of `value`.
constexpr char digit(unsigned value, Letters letters = Letters::lower)
{
    const char* digits = letters == Letters::upper ? "0123456789ABCDEF" : "0123456789abcdef";
    return digits[value & 0xF];
}

/// Appends `byte` as two digits, the high one first.
inline void appendByte(std::string& text, uint8_t byte, Letters letters = Letters::lower)
{
    text.push_back(digit(byte >> 4u, letters));
    text.push_back(digit(byte, letters));
}

} // namespace norvane::hex
