/*
 * Turns numbers into text and back with std::to_chars and std::from_chars, which take no notice of
 * the locale. Both parsers first pass the text through stripPlus, then convert it, and accept the
 * result only when the conversion used up every character.
 */
#include "Numbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace norvane::numbers {

std::string formatShortest(double value)
{
    // The longest shortest-form doubles, such as "-2.2250738585072014e-308", take 24 characters,
    // so the conversion cannot run out of room.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string formatFixed(double value, int decimals, bool withPlus)
{
    if (decimals < 0)
        decimals = 0;
    // DBL_MAX has 309 integral digits; sign and point need two more.
    std::string buffer(static_cast<std::size_t>(decimals) + 320, '\0');
    auto result = std::to_chars(
        buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    // to_chars writes no terminator; result.ptr marks the end, and the unused zero bytes after it
    // are cut off.
    buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
    // The test is on the text, so -0.001 with two decimals stays "-0.00" and gets no plus.
    if (withPlus && !buffer.empty() && buffer.front() != '-')
        buffer.insert(buffer.begin(), '+');
    return buffer;
}

namespace {

    // Strips one permitted leading "+"; false when the sign is not allowed here. from_chars
    // itself accepts only "-", so "+-1" and "++1" fail there.
    bool stripPlus(std::string_view& text, bool allowPlus)
    {
        if (!text.empty() && text.front() == '+') {
            if (!allowPlus)
                return false;
            text.remove_prefix(1);
            // With the plus removed, from_chars would read the rest of "+-1" as -1, so a second
            // sign is refused here.
            if (!text.empty() && (text.front() == '+' || text.front() == '-'))
                return false;
        }
        return !text.empty();
    }

} // namespace

std::optional<double> parseDouble(std::string_view text, bool allowPlus)
{
    if (!stripPlus(text, allowPlus))
        return std::nullopt;
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // "1.5x" stops at the x and fails the pointer test. "inf" and "nan" convert without an error,
    // so only isfinite refuses them.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()
        || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int64_t> parseInteger(std::string_view text, bool allowPlus)
{
    if (!stripPlus(text, allowPlus))
        return std::nullopt;
    int64_t value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace norvane::numbers
