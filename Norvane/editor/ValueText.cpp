/*
 * Reads numbers from typed text and writes numbers as signed display text. Parsing strips units
 * and the caller's words, turns typographic signs into ASCII and hands the rest to one shared
 * parser, with an empty optional for text that is no number. Formatting rounds first and picks the
 * sign afterwards, so the sign fits the digits shown.
 */
#include "ValueText.h"

#include "platform/Numbers.h"

#include <QByteArray>

#include <cmath>
#include <limits>

namespace norvane::valuetext {

namespace {

    // isSpace() is true for these as well, so trimBlanks() needs this test to stop at them.
    bool isLineBreak(QChar c)
    {
        const char16_t u = c.unicode();
        return u == '\n' || u == '\r' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028
            || u == 0x2029;
    }

    /// Trims white space at both ends, leaving line breaks where they are.
    QString trimBlanks(const QString& text)
    {
        qsizetype start = 0;
        qsizetype end = text.size();
        while (start < end && text[start].isSpace() && !isLineBreak(text[start]))
            ++start;
        while (end > start && text[end - 1].isSpace() && !isLineBreak(text[end - 1]))
            --end;
        return text.mid(start, end - start);
    }

    QString asciiSigns(QString text)
    {
        // U+2212 is the typographic minus and U+FF0B the full-width plus.
        text.replace(QChar(0x2212), QLatin1Char('-'));
        text.replace(QChar(0xFF0B), QLatin1Char('+'));
        return text;
    }

} // namespace

// Halves go away from zero: 2.5 gives 3 and −2.5 gives −3.
double roundHalfAway(double value) { return std::round(value); }

std::optional<double> parseReal(const QString& text)
{
    if (text.isEmpty() || text == QLatin1String("+") || text == QLatin1String("-"))
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    return numbers::parseDouble(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), true);
}

std::optional<double> parseNumber(const QString& text, const std::vector<QString>& words)
{
    QString s = text.trimmed();
    s.remove(QChar(0x00B0));
    s.remove(QLatin1Char('%'));
    s.remove(QLatin1String("EV"), Qt::CaseInsensitive);
    for (const QString& word : words) {
        if (!word.isEmpty())
            s.remove(word, Qt::CaseSensitive);
    }
    // Trimmed again because a removed unit leaves its blank behind: "−12 %" becomes "−12 " and
    // then "-12".
    return parseReal(trimBlanks(asciiSigns(s)));
}

std::optional<double> parseSignedInteger(const QString& text)
{
    QString s = text;
    s.remove(QLatin1Char('%'));
    s.remove(QChar(0x00B0));
    const std::optional<double> value = parseReal(asciiSigns(s).trimmed());
    if (!value)
        return std::nullopt;
    // "12.5%" gives 13; the result is whole but stays a double.
    return roundHalfAway(*value);
}

QString signedNumber(long long n)
{
    return n >= 1 ? QStringLiteral("+%1").arg(n) : QString::number(n);
}

QString signedOneDecimal(double value)
{
    // Snapping near zero or typing "-0.04" gives a negative zero after rounding to one decimal.
    double shown = std::round(value * 10) / 10;
    // Negative zero compares equal to 0, so the assignment drops its sign; infinities and NaN are
    // shown as 0 too.
    if (shown == 0 || !std::isfinite(shown))
        shown = 0;
    return QString::fromStdString(numbers::formatFixed(shown, 1, true));
}

long long percentOf(double value)
{
    const double p = roundHalfAway(value * 100);
    if (!std::isfinite(p))
        return 0;
    // Just below the largest long long, about 9.22e18, so the final cast cannot overflow; larger
    // values take the nearest end of the range.
    constexpr double limit = 9.0e18;
    if (p >= limit)
        return std::numeric_limits<long long>::max();
    if (p <= -limit)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(p);
}

// 0.256 gives "+26", 0 gives "0".
QString percentText(double value) { return signedNumber(percentOf(value)); }

} // namespace norvane::valuetext
