/*
 * Validates, trims and normalizes UTF-8 text with ICU. Trimming and normalization both call
 * isValidUTF8 first and return a plain copy when it fails, so the code after that check can rely
 * on well-formed sequences and on a length that fits int32_t.
 */
#include "platform/UnicodeText.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace norvane::unicodetext {

bool isValidUTF8(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    // ICU indexes with int32_t. A longer text does not survive the cast there and back, and so
    // counts as invalid.
    if (static_cast<std::size_t>(length) != text.size())
        return false;
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT has already moved i past the sequence; a negative c is its mark for an
        // ill-formed one.
        if (c < 0)
            return false;
    }
    return true;
}

std::string trimmingWhitespaceAndNewlines(std::string_view text)
{
    if (!isValidUTF8(text))
        return std::string(text);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (!u_isUWhiteSpace(c))
            break;
        start = next;
    }
    int32_t end = length;
    // The bound is start, not 0: in a text of white space only, start has reached length, so the
    // loop is skipped and the result is empty.
    while (end > start) {
        // Back to the start of the last character, then read it forwards (the text is valid).
        int32_t previous = end;
        U8_BACK_1(bytes, 0, previous);
        int32_t at = previous;
        UChar32 c;
        U8_NEXT(bytes, at, end, c);
        if (!u_isUWhiteSpace(c))
            break;
        end = previous;
    }
    return std::string(
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

std::string nfc(std::string_view text)
{
    if (!isValidUTF8(text))
        return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !normalizer)
        return std::string(text);
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    if (normalizer->isNormalized(source, status) && U_SUCCESS(status))
        return std::string(text);
    // isNormalized may have left a failure in status, and ICU functions do nothing when they are
    // handed one.
    status = U_ZERO_ERROR;
    const icu::UnicodeString normalized = normalizer->normalize(source, status);
    if (U_FAILURE(status))
        return std::string(text);
    std::string result;
    normalized.toUTF8String(result);
    return result;
}

} // namespace norvane::unicodetext
