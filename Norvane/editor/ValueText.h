#pragma once

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace norvane::valuetext {

/// Rounds halves away from zero.
double roundHalfAway(double value);

/// Converts a whole text as a C-locale real number: an optional sign ("+" included), digits with
/// "." as the decimal point and an optional exponent. Nothing for text that does not convert
/// completely, for hexadecimal, out-of-range and non-finite results, and for an empty text or a
/// bare sign.
std::optional<double> parseReal(const QString& text);

/// A typed slider value: trimmed, "°" and "%" removed, "EV" removed in any case, every word of
/// `words` removed as it stands (case matters), the minus sign U+2212 and the full-width plus
/// read as ASCII signs, trimmed of blanks again, then converted whole (parseReal).
std::optional<double> parseNumber(const QString& text, const std::vector<QString>& words = {});

/// A typed whole number of the mixer: "%" and "°" removed, the Unicode signs read as ASCII,
/// trimmed, converted whole and rounded halves away from zero.
std::optional<double> parseSignedInteger(const QString& text);

/// "+n" for n ≥ 1, else the plain decimal form ("0", "-12").
QString signedNumber(long long n);

/// "%+.1f" of the value, with a value that rounds to zero shown as "+0.0", never "-0.0".
QString signedOneDecimal(double value);

/// The value × 100 rounded halves away from zero, as signedNumber() writes it; huge values are
/// held at the integer limits.
long long percentOf(double value);
QString percentText(double value);

} // namespace norvane::valuetext
