/*
 * Reads the clock and converts dates to and from a fixed 20-character UTC text. Formatting drops
 * the fraction of a second, so parsing the text gives back the whole second and not the exact
 * date.
 */
#include "Dates.h"

#include <cmath>
#include <ctime>

namespace norvane {

Date Date::now()
{
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return fromUnix(static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9);
}

namespace {

    // Fills from the right with leading zeros: 7 at width 2 gives "07". The value must not be
    // negative and the width at most 8, the size of the buffer.
    void appendDigits(std::string& out, long value, int width)
    {
        char digits[8];
        for (int i = width - 1; i >= 0; --i) {
            digits[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        out.append(digits, static_cast<std::size_t>(width));
    }

    // Years the four-digit form can hold, as Unix seconds: 0000-01-01 … 9999-12-31T23:59:59.
    constexpr double firstFormattable = -62167219200.0;
    constexpr double lastFormattable = 253402300799.0;

} // namespace

std::string formatISO8601(Date date)
{
    // Floor, not a cast, which would round toward zero: -0.5 has to become -1,
    // 1969-12-31T23:59:59, and not 0, the first second of 1970.
    double unix = std::floor(date.timeIntervalSince1970());
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. It
    // also keeps the cast to time_t and the four-digit year within range.
    if (!(unix >= firstFormattable && unix <= lastFormattable))
        return {};
    time_t seconds = static_cast<time_t>(unix);
    tm parts {};
    if (!gmtime_r(&seconds, &parts))
        return {};
    std::string out;
    out.reserve(20);
    appendDigits(out, parts.tm_year + 1900L, 4);
    out.push_back('-');
    appendDigits(out, parts.tm_mon + 1, 2);
    out.push_back('-');
    appendDigits(out, parts.tm_mday, 2);
    out.push_back('T');
    appendDigits(out, parts.tm_hour, 2);
    out.push_back(':');
    appendDigits(out, parts.tm_min, 2);
    out.push_back(':');
    appendDigits(out, parts.tm_sec, 2);
    out.push_back('Z');
    return out;
}

std::optional<Date> parseISO8601(std::string_view text)
{
    // Layout "YYYY-MM-DDTHH:MM:SSZ": every other position is a digit.
    static constexpr std::string_view layout = "0000-00-00T00:00:00Z";
    if (text.size() != layout.size())
        return std::nullopt;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        // A '0' in the layout stands for any digit; other characters must match exactly, so a
        // lower-case "z" fails.
        bool digitWanted = layout[i] == '0';
        bool isDigit = text[i] >= '0' && text[i] <= '9';
        if (digitWanted ? !isDigit : text[i] != layout[i])
            return std::nullopt;
    }
    auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    tm parts {};
    // tm counts years from 1900 and months from 0: 2024-03 becomes 124 and 2.
    parts.tm_year = number(0, 4) - 1900;
    parts.tm_mon = number(5, 2) - 1;
    parts.tm_mday = number(8, 2);
    parts.tm_hour = number(11, 2);
    parts.tm_min = number(14, 2);
    parts.tm_sec = number(17, 2);
    // Hour, minute and second need no lower check, being built from digits only. A leap second,
    // written as 60, is refused.
    if (parts.tm_mon < 0 || parts.tm_mon > 11 || parts.tm_mday < 1 || parts.tm_mday > 31
        || parts.tm_hour > 23 || parts.tm_min > 59 || parts.tm_sec > 59)
        return std::nullopt;
    // timegm rewrites its argument, so the fields as read are kept for the comparison.
    const tm wanted = parts;
    time_t seconds = timegm(&parts);
    // timegm normalises 02-30 to 03-02; a changed field means the day does not exist.
    if (parts.tm_year != wanted.tm_year || parts.tm_mon != wanted.tm_mon
        || parts.tm_mday != wanted.tm_mday || parts.tm_hour != wanted.tm_hour
        || parts.tm_min != wanted.tm_min || parts.tm_sec != wanted.tm_sec)
        return std::nullopt;
    return Date::fromUnix(static_cast<double>(seconds));
}

} // namespace norvane
