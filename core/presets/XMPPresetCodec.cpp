/*
 * Reads XMP preset text into an XMPPreset and writes a PhotoEdit as XMP text. For reading, expat's
 * callbacks fill one Parser with a flat map of values and the names each outermost Description
 * gives itself; editFrom then scales and limits the values, and read picks name and group. The
 * callbacks run inside XML_Parse, so they leave flags that read checks after the call. For
 * writing, exportData turns the edit into attribute texts and joins the document by hand. Both
 * directions share the band names and prefixes.
 */
#include "presets/XMPPresetCodec.h"

#include "platform/Files.h"
#include "platform/Numbers.h"
#include "presets/XMPPresetError.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace norvane {

namespace {

    // The position here is also the index into the hue, saturation and luminance lists of
    // HSLMixer, for reading and writing alike. Reordering the names would move values to other
    // colours.
    constexpr std::array<std::string_view, 8> bandNames { "Red", "Orange", "Yellow", "Green",
        "Aqua", "Blue", "Purple", "Magenta" };
    // Joined with a band name these give the setting keys, such as "LuminanceAdjustmentAqua".
    constexpr std::string_view huePrefix = "HueAdjustment";
    constexpr std::string_view saturationPrefix = "SaturationAdjustment";
    constexpr std::string_view luminancePrefix = "LuminanceAdjustment";

    // ---- UTF-8 -------------------------------------------------------------------------------

    constexpr char32_t invalidCodePoint = 0xFFFFFFFF;

    // Decodes one strictly valid UTF-8 sequence at text[at]; invalidCodePoint with length 1 for
    // anything else (stray continuation, overlong form, surrogate, beyond U+10FFFF, truncation).
    std::pair<char32_t, std::size_t> decodeAt(std::string_view text, std::size_t at)
    {
        // char may be signed, so a byte such as 0xC3 is made unsigned before it is compared and
        // masked. The caller must pass `at` below text.size(), because the lead byte is read
        // without a check.
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
        unsigned char lead = byte(at);
        if (lead < 0x80)
            return { lead, 1 };
        std::size_t length = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        // The high bits of the lead byte give the length and its low bits the first part of the
        // code; `minimum` is the smallest code that needs this length. For C3 A9 the lead leaves
        // 0x03, and the second byte makes (0x03 << 6) | 0x29 = 0xE9.
        if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, minimum = 0x10000;
        } else {
            return { invalidCodePoint, 1 };
        }
        // Comes before the loop so that a sequence cut off by the end of the text reads no byte
        // beyond it.
        if (at + length > text.size())
            return { invalidCodePoint, 1 };
        for (std::size_t i = 1; i < length; ++i) {
            unsigned char next = byte(at + i);
            if ((next & 0xC0) != 0x80)
                return { invalidCodePoint, 1 };
            code = (code << 6) | (next & 0x3F);
        }
        // C0 80 passes the bit tests but decodes to 0, below its minimum of 0x80, and is refused
        // here as overlong.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return { invalidCodePoint, 1 };
        return { code, length };
    }

    // Writes the one to four bytes that decodeAt reads back as the same code. It tests nothing, so
    // the caller must pass a valid code point. U+00E9 gives 0xC0 | 0x03 and 0x80 | 0x29, the bytes
    // C3 A9.
    void appendUtf8(std::string& out, char32_t code)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // White space and line breaks in the Unicode sense: the separators (Zs, Zl, Zp), the
    // controls U+0009 to U+000D, and U+0085.
    bool isWhitespaceOrNewline(char32_t code)
    {
        switch (code) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            // invalidCodePoint lies outside this range, so a byte that is not UTF-8 counts as text
            // and is not trimmed away.
            return code >= 0x2000 && code <= 0x200A;
        }
    }

    // Keeps inner spaces and invalid bytes as they are. For white space alone `begin` reaches the
    // end and the result is empty.
    std::string trimmed(std::string_view text)
    {
        std::size_t begin = 0;
        while (begin < text.size()) {
            auto [code, length] = decodeAt(text, begin);
            if (!isWhitespaceOrNewline(code))
                break;
            begin += length;
        }
        // Scan forward and remember where the last non-space character ended, so multi-byte
        // characters are never cut.
        std::size_t end = begin;
        // An inner space is taken in when the next letter moves `end` past it, while trailing
        // spaces never are: for "a b " `end` stops at 3.
        for (std::size_t at = begin; at < text.size();) {
            auto [code, length] = decodeAt(text, at);
            at += length;
            if (!isWhitespaceOrNewline(code))
                end = at;
        }
        return std::string(text.substr(begin, end - begin));
    }

    // Characters XML 1.0 cannot carry, even as references: the C0 controls other than tab, line
    // feed and carriage return, and U+FFFE/U+FFFF. Bytes that are not UTF-8 become U+FFFD.
    std::string xmlSafe(std::string_view text)
    {
        std::string out;
        out.reserve(text.size());
        for (std::size_t at = 0; at < text.size();) {
            auto [code, length] = decodeAt(text, at);
            at += length;
            // An invalid byte has length 1, so each bad byte becomes one replacement character and
            // decoding goes on at the next byte.
            if (code == invalidCodePoint)
                code = 0xFFFD;
            if ((code < 0x20 && code != 0x09 && code != 0x0A && code != 0x0D) || code == 0xFFFE
                || code == 0xFFFF)
                continue;
            appendUtf8(out, code);
        }
        return out;
    }

    // Works in a single pass, so the & of an entity just written is not escaped again. Going byte
    // by byte is enough, because the four characters are ASCII and longer UTF-8 sequences use only
    // bytes from 0x80 up. The single quote can stay, since attribute values are written in double
    // quotes.
    std::string escaped(std::string_view text)
    {
        std::string out;
        out.reserve(text.size());
        for (char c : text) {
            switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
            }
        }
        return out;
    }

    // ---- Names -------------------------------------------------------------------------------

    // The last non-empty segment between colons; a name without one is returned as it is.
    std::string localName(std::string_view qualified)
    {
        // For "crs:Tint" the segments are "crs" and "Tint", and the last one wins. An empty
        // segment does not replace the one before it, so "crs:" gives "crs", while ":" has no
        // segment and comes back whole.
        std::string_view last;
        std::size_t start = 0;
        while (start <= qualified.size()) {
            std::size_t colon = qualified.find(':', start);
            std::size_t end = colon == std::string_view::npos ? qualified.size() : colon;
            if (end > start)
                last = qualified.substr(start, end - start);
            if (colon == std::string_view::npos)
                break;
            start = colon + 1;
        }
        return std::string(last.empty() ? qualified : last);
    }

    // Decides which names make a file a preset; store keeps other names too, but they do not
    // count. The listed names must match as a whole, the band settings only by their prefix.
    bool isSetting(std::string_view name)
    {
        static constexpr std::array<std::string_view, 10> settings { "Exposure2012", "Contrast2012",
            "Highlights2012", "Shadows2012", "Temperature", "IncrementalTemperature", "Tint",
            "IncrementalTint", "Vibrance", "Saturation" };
        if (std::find(settings.begin(), settings.end(), name) != settings.end())
            return true;
        return name.starts_with(huePrefix) || name.starts_with(saturationPrefix)
            || name.starts_with(luminancePrefix);
    }

    // ---- Numbers -----------------------------------------------------------------------------

    // For decimal text that the strict reader refused: infinity when it overflows, zero when it
    // underflows, nullopt when it is no decimal number at all.
    std::optional<double> outOfRangeValue(std::string_view text)
    {
        // Finds only the decimal exponent of the first significant digit, which is enough to tell
        // overflow from underflow. "1e400" has one integer digit, so the magnitude is 400 + 0 and
        // the result infinity. "0.001e-400" has two zeros leading the fraction, so it is -400 - 3
        // = -403 and the result zero.
        bool negative = false;
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
            negative = text.front() == '-';
            text.remove_prefix(1);
        }
        std::size_t at = 0;
        long long magnitude = 0; // decimal exponent of the first significant digit
        bool seenDigit = false, seenSignificant = false, inFraction = false;
        long long integerDigits = 0, leadingFractionZeros = 0;
        for (; at < text.size(); ++at) {
            char c = text[at];
            if (c == '.' && !inFraction) {
                inFraction = true;
            } else if (c >= '0' && c <= '9') {
                seenDigit = true;
                // Set before the two counters below look at it, so the first nonzero digit counts
                // as an integer digit and not as a leading zero. Zeros before it in the integer
                // part are not counted at all.
                if (c != '0' && !seenSignificant)
                    seenSignificant = true;
                if (!inFraction && seenSignificant)
                    ++integerDigits;
                if (inFraction && !seenSignificant)
                    ++leadingFractionZeros;
            } else {
                break;
            }
        }
        if (!seenDigit)
            return std::nullopt;
        long long exponent = 0;
        if (at < text.size()) {
            if (text[at] != 'e' && text[at] != 'E')
                return std::nullopt;
            ++at;
            bool negativeExponent = false;
            if (at < text.size() && (text[at] == '+' || text[at] == '-'))
                negativeExponent = text[at++] == '-';
            if (at == text.size())
                return std::nullopt;
            for (; at < text.size(); ++at) {
                if (text[at] < '0' || text[at] > '9')
                    return std::nullopt;
                // Capped at every step so that a long row of digits cannot overflow. The cap still
                // outweighs the digit counts of a text held to maxFileSize.
                exponent = std::min<long long>(exponent * 10 + (text[at] - '0'), 1'000'000'000);
            }
            if (negativeExponent)
                exponent = -exponent;
        }
        // With no digit but zero the value is zero whatever the exponent, so "0e999" does not
        // become infinity.
        if (!seenSignificant)
            return negative ? -0.0 : 0.0;
        magnitude
            = exponent + (integerDigits > 0 ? integerDigits - 1 : -(leadingFractionZeros + 1));
        double value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -value : value;
    }

    // A number written as a whole: optional sign, digits, point, exponent ("+0.50", "-15", "12").
    // Non-finite forms are kept as such; the caller turns them into 0.
    std::optional<double> parseNumber(std::string_view raw)
    {
        std::string text = trimmed(raw);
        if (text.empty())
            return std::nullopt;
        // The strict reader goes first, so the forms below are tried only for text it refused.
        if (auto value = numbers::parseDouble(text, true))
            return value;
        std::string_view body = text;
        bool negative = false;
        if (body.front() == '+' || body.front() == '-') {
            negative = body.front() == '-';
            body.remove_prefix(1);
        }
        // Lowered by hand for ASCII only, so the result does not depend on the locale.
        std::string lower(body);
        for (char& c : lower)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (lower == "inf" || lower == "infinity")
            return negative ? -std::numeric_limits<double>::infinity()
                            : std::numeric_limits<double>::infinity();
        if (lower == "nan")
            return std::numeric_limits<double>::quiet_NaN();
        return outOfRangeValue(text);
    }

    // Limits a value to -limit...limit. A non-finite value gives 0 and not the nearest limit, so a
    // contrast that overflowed becomes neutral instead of full. NaN has to be caught first,
    // because std::clamp would pass it through.
    double clamped(double value, double limit)
    {
        if (!std::isfinite(value))
            return 0;
        return std::clamp(value, -limit, limit);
    }

    std::string integerText(int64_t value)
    {
        // The longest int64_t takes 20 characters with its sign. std::to_chars ignores the locale
        // and writes no terminator, so the length comes from result.ptr.
        char buffer[32];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    }

    // Rounded with halves away from zero; the edit model keeps values finite and in range, the
    // guard only keeps a broken value from becoming undefined behaviour.
    int64_t roundedInteger(double value)
    {
        // std::round takes 12.5 to 13 and -12.5 to -13. The limit of 1e15 lies well inside
        // int64_t, so the cast below is defined.
        double rounded = std::round(value);
        if (!std::isfinite(rounded))
            return 0;
        return static_cast<int64_t>(std::clamp(rounded, -1e15, 1e15));
    }

    // Turns the model's fraction into a whole percentage, which drops finer steps: 0.254 is
    // written as 25 and reads back as 0.25.
    int64_t percentInteger(double value) { return roundedInteger(value * 100); }

    // Only a positive value gets a plus sign: "+15", "0", "-15".
    std::string signedInt(int64_t value)
    {
        // Appended apart: "literal" + a temporary string trips gcc 12's -Wrestrict at -O3.
        return value > 0 ? std::string("+").append(integerText(value)) : integerText(value);
    }

    // ---- Parsing -----------------------------------------------------------------------------

    // What one outermost rdf:Description (or the document outside any) says about itself. A
    // preset names itself on the Description that holds its settings; a Description nested in
    // it (the profile of a crs:Look, the parameters of a mask) carries names of its own, which
    // are not the preset's.
    struct Scope {
        // Elements and attributes are kept apart because read prefers the element. An element is
        // stored only when its trimmed text is not empty, while an attribute may be blank.
        std::optional<std::string> nameElement;
        std::optional<std::string> nameAttribute;
        std::optional<std::string> groupElement;
        std::optional<std::string> groupAttribute;
        // Also set by a setting in a nested Description, because scope() still returns the
        // outermost one there.
        bool hasSetting = false;
    };

    // The state that the expat callbacks share through the user data pointer. startElement stores
    // an element's attributes, characters gathers its text and endElement stores that text.
    // `outside` collects what stands outside every Description, `current` what the open outermost
    // one says, and `chosen` outlives both for read.
    struct Parser {
        XML_Parser xml = nullptr;
        // Keyed by local name, so the namespace prefix a file uses does not matter. std::less<>
        // lets value() search with a string_view without building a string.
        std::map<std::string, std::string, std::less<>> values;
        bool foundAnySetting = false;
        std::string textBuffer;
        bool refusedEntity = false;
        bool failed = false; // an exception inside a callback; it must not cross the C library

        // Counters only, so a deeply nested hostile file costs no stack.
        long elementDepth = 0;
        // Counts nested ones as well: a scope opens when this goes from 0 to 1 and closes when it
        // returns to 0.
        long openDescriptions = 0;
        long outerDepth = 0; // element depth of the open outermost Description
        Scope outside;
        Scope current;
        std::optional<Scope> chosen; // the first outermost Description that held a setting

        Scope& scope() { return openDescriptions > 0 ? current : outside; }

        void store(const std::string& key, std::string value)
        {
            if (isSetting(key)) {
                foundAnySetting = true;
                scope().hasSetting = true;
            }
            // Replaces an earlier value of the same key, so the last one met wins. Attributes are
            // met at the start tag, element text at the end tag.
            values[key] = std::move(value);
        }

        // The scope whose name and group a file gives: its Description's own, never a nested one.
        const Scope& namingScope() const { return chosen ? *chosen : outside; }

        void abort()
        {
            failed = true;
            // XML_FALSE makes the stop final, so XML_Parse returns an error to read, which then
            // looks at the flags.
            XML_StopParser(xml, XML_FALSE);
        }

        static void XMLCALL startElement(
            void* data, const XML_Char* qualified, const XML_Char** attributes)
        {
            auto* self = static_cast<Parser*>(data);
            try {
                // Text before a child's tag is dropped here and the child's own in endElement, so
                // an element's text is what follows its last child.
                self->textBuffer.clear();
                ++self->elementDepth;
                bool opensOuter = false;
                if (localName(qualified) == "Description") {
                    // Tested before the counter rises, so it is true only when no Description is
                    // open yet. outerDepth then marks the level from which endElement measures.
                    opensOuter = self->openDescriptions == 0;
                    ++self->openDescriptions;
                    if (opensOuter) {
                        self->outerDepth = self->elementDepth;
                        self->current = Scope {};
                    }
                }
                // A document without any Description is named by any of its elements.
                const bool own = opensOuter || self->openDescriptions == 0;
                // expat passes names and values in turn and ends the list with a null, hence the
                // step of two. The parser is created without namespace handling, so names arrive
                // with their prefix and localName removes it.
                for (const XML_Char** pair = attributes; pair && pair[0]; pair += 2) {
                    std::string key = localName(pair[0]);
                    std::string value = pair[1] ? pair[1] : "";
                    if (own && key == "Name")
                        self->scope().nameAttribute = value;
                    else if (own && key == "Group")
                        self->scope().groupAttribute = value;
                    // Comes last because it moves away the value that name and group were copied
                    // from.
                    self->store(key, std::move(value));
                }
            } catch (...) {
                self->abort();
            }
        }

        static void XMLCALL endElement(void* data, const XML_Char* qualified)
        {
            auto* self = static_cast<Parser*>(data);
            try {
                std::string text = trimmed(self->textBuffer);
                std::string key = localName(qualified);
                if (!text.empty()) {
                    // elementDepth still includes the closing element. With x:xmpmeta at 1,
                    // rdf:RDF at 2 and the Description at 3, a crs:Name directly inside stands at
                    // 4, which is outerDepth + 1, and counts; one at 5 or deeper does not.
                    const bool own
                        = self->openDescriptions == 0 || self->elementDepth == self->outerDepth + 1;
                    Scope& scope = self->scope();
                    if (own && key == "Name") {
                        // The first element with text wins, whereas a later attribute in the same
                        // scope replaces an earlier one.
                        if (!scope.nameElement)
                            scope.nameElement = text;
                    } else if (own && key == "Group") {
                        if (!scope.groupElement)
                            scope.groupElement = text;
                    }
                    self->store(key, std::move(text));
                }
                // The decrement is part of the condition: it happens for every closing
                // Description, while the block runs only when the outermost one closes. A later
                // Description does not replace `chosen`, though its settings are still in
                // `values`.
                if (key == "Description" && self->openDescriptions > 0
                    && --self->openDescriptions == 0) {
                    if (!self->chosen && self->current.hasSetting)
                        self->chosen = std::move(self->current);
                    self->current = Scope {};
                }
                --self->elementDepth;
                self->textBuffer.clear();
            } catch (...) {
                self->abort();
            }
        }

        // Also receives the content of CDATA sections; expat has already checked it is UTF-8.
        static void XMLCALL characters(void* data, const XML_Char* text, int length)
        {
            auto* self = static_cast<Parser*>(data);
            try {
                // expat may deliver one run of text in several pieces, so they are joined here and
                // used only at the end tag.
                self->textBuffer.append(text, static_cast<std::size_t>(length));
            } catch (...) {
                self->abort();
            }
        }

        // Presets never declare entities. Refusing every declaration keeps external entities
        // from being fetched and internal ones from being expanded into a flood.
        static void XMLCALL entityDeclaration(void* data, const XML_Char*, int, const XML_Char*,
            int, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
        {
            auto* self = static_cast<Parser*>(data);
            self->refusedEntity = true;
            XML_StopParser(self->xml, XML_FALSE);
        }

        // A missing key and a text that is no number both give nullopt, so editFrom treats them
        // alike.
        std::optional<double> value(std::string_view key) const
        {
            auto it = values.find(key);
            if (it == values.end())
                return std::nullopt;
            return parseNumber(it->second);
        }
    };

    // Lets unique_ptr free the expat parser on every way out of read, exceptions included.
    struct ParserDeleter {
        void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
    };

    PhotoEdit editFrom(const Parser& parser)
    {
        // "+25" gives 0.25, "250" gives 2.5 and is limited to 1, and a missing or unreadable
        // setting gives 0.
        const auto percent = [&](std::string_view key) {
            auto value = parser.value(key);
            return value ? clamped(*value / 100, 1) : 0.0;
        };

        PhotoEdit edit;
        // Exposure is not a percentage, so it is not divided: "+0.50" gives 0.5, and "-5" is
        // limited to -3.
        if (auto exposure = parser.value("Exposure2012"))
            edit.exposure = clamped(*exposure, 3);
        edit.contrast = percent("Contrast2012");
        edit.highlights = percent("Highlights2012");
        edit.shadows = percent("Shadows2012");
        edit.saturation = percent("Saturation");
        edit.vibrance = percent("Vibrance");

        // A file of ours carries both; the incremental value wins unless it is zero, so a tiny
        // temperature whose percentage rounds to 0 still comes back through the absolute one.
        double temperature = 0;
        // An incremental "+20" gives 0.2. If it is missing, unreadable or about zero, the absolute
        // value decides: 7800 gives 1300 / 6500 = 0.2, and 50 gives 0.5.
        auto incremental = parser.value("IncrementalTemperature");
        if (incremental && std::abs(*incremental) > 0.0001) {
            temperature = *incremental / 100;
        } else if (auto absolute = parser.value("Temperature")) {
            // Absolute values are kelvins; small ones are already the -100...100 scale.
            temperature = *absolute >= 1000 ? (*absolute - 6500) / 6500 : *absolute / 100;
        }
        edit.temperature = clamped(temperature, 1);

        // Unlike the temperature, a Tint of zero stands; IncrementalTint is asked only when Tint
        // is missing or no number.
        auto tint = parser.value("Tint");
        if (!tint)
            tint = parser.value("IncrementalTint");
        edit.tint = tint ? clamped(*tint / 100, 1) : 0.0;

        HSLMixer mixer;
        for (std::size_t band = 0; band < bandNames.size(); ++band) {
            const std::string bandName(bandNames[band]);
            // Indexing by band needs the lists of a default HSLMixer to have an entry for each
            // band name.
            mixer.hue[band] = percent(std::string(huePrefix) + bandName);
            mixer.saturation[band] = percent(std::string(saturationPrefix) + bandName);
            mixer.luminance[band] = percent(std::string(luminancePrefix) + bandName);
        }
        edit.hsl = mixer;
        return edit;
    }

} // namespace

// The base class is initialised first and only copies from parserMessage, so the member below can
// still move the text out. The base must not take it by move.
XMPPresetCodec::ParseError::ParseError(std::string parserMessage, long line)
    : DecodeError(
        "The XMP file could not be read: " + parserMessage + " (line " + integerText(line) + ").")
    , m_parserMessage(std::move(parserMessage))
    , m_line(line)
{
}

XMPPreset XMPPresetCodec::read(const std::string& path)
{
    std::string data = files::readFile(path, maxFileSize);
    std::string fallback = files::lastPathComponent(path);
    std::string extension = files::pathExtension(fallback);
    // Takes off the extension and its dot: "Warm.xmp" has 8 characters, and 8 - 3 - 1 leaves
    // "Warm". Without an extension the name stays whole.
    if (!extension.empty())
        fallback.resize(fallback.size() - extension.size() - 1);
    return read(data, fallback);
}

XMPPreset XMPPresetCodec::read(
    std::string_view data, const std::optional<std::string>& fallbackName)
{
    // Covers callers that pass bytes directly, and keeps the size within the int that XML_Parse
    // takes.
    if (data.size() > maxFileSize)
        throw DecodeError("The XMP file is larger than 4 MiB and is not a preset.");

    // Declared before the expat parser and therefore destroyed after it, since expat holds its
    // address as user data.
    Parser parser;
    std::unique_ptr<XML_ParserStruct, ParserDeleter> xml(XML_ParserCreate(nullptr));
    if (!xml)
        throw std::bad_alloc();
    // The callbacks stop the parse through this handle, so it must be set before XML_Parse runs.
    parser.xml = xml.get();
    XML_SetUserData(xml.get(), &parser);
    XML_SetElementHandler(xml.get(), &Parser::startElement, &Parser::endElement);
    XML_SetCharacterDataHandler(xml.get(), &Parser::characters);
    XML_SetEntityDeclHandler(xml.get(), &Parser::entityDeclaration);
    // No external entity handler is installed, so nothing outside the bytes is ever read.
    XML_SetParamEntityParsing(xml.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    // The whole text goes in with one call, and XML_TRUE marks its end, so an empty or unfinished
    // document is an error and not a partial result.
    if (XML_Parse(xml.get(), data.data(), static_cast<int>(data.size()), XML_TRUE)
        != XML_STATUS_OK) {
        long line = static_cast<long>(XML_GetCurrentLineNumber(xml.get()));
        // A stop made by a callback appears in expat only as an aborted parse, so the flags are
        // asked first to tell the cause.
        if (parser.refusedEntity)
            throw ParseError("entity declarations are not allowed", line);
        if (parser.failed)
            throw ParseError("out of memory", line);
        XML_Error code = XML_GetErrorCode(xml.get());
        const XML_LChar* message = XML_ErrorString(code);
        if (!message)
            throw XMPPresetError::notAPreset();
        throw ParseError(message, line);
    }
    // Well-formed XML without one known setting is no preset. A setting attribute whose value is
    // no number still counts as found.
    if (!parser.foundAnySetting)
        throw XMPPresetError::notAPreset();

    PhotoEdit edit = editFrom(parser);

    const Scope& own = parser.namingScope();
    std::optional<std::string> name;
    // The element goes before the attribute. A blank attribute counts as no name, which leaves the
    // choice to fallbackName, and that may itself be nullopt.
    if (auto text = own.nameElement ? own.nameElement : own.nameAttribute) {
        if (std::string value = trimmed(*text); !value.empty())
            name = std::move(value);
    }
    if (!name)
        name = fallbackName;

    // There is no fallback here, and a blank group attribute stays an empty string instead of
    // becoming nullopt.
    std::optional<std::string> group = own.groupElement ? own.groupElement : own.groupAttribute;
    if (group)
        group = trimmed(*group);

    return XMPPreset(std::move(name), std::move(group), edit);
}

// Takes a new random UUID at each call, so two exports of one edit differ; the overload with a
// UUID lets the caller fix it.
std::string XMPPresetCodec::exportData(std::string_view name, const PhotoEdit& edit)
{
    return exportData(name, edit, Uuid::random());
}

std::string XMPPresetCodec::exportData(
    std::string_view name, const PhotoEdit& edit, const Uuid& uuid)
{
    std::string uuidDigits;
    for (char c : uuid.uuidString()) {
        if (c != '-')
            uuidDigits += c;
    }

    // -0 would print as "-0.00"; it is the same exposure as +0.
    double exposure = edit.exposure == 0 ? 0.0 : edit.exposure;
    // Absolute and incremental temperature are both written. For 0.5 they are 4000 * 0.5 + 6500 =
    // 8500 and "+50", and editFrom takes the second one back to 0.5.
    std::string temperature = integerText(roundedInteger(4000 * edit.temperature + 6500));
    std::string tint = signedInt(percentInteger(edit.tint));

    // The entries not worked out from the edit are stored by read but not used by editFrom.
    std::vector<std::pair<std::string, std::string>> attributes {
        { "crs:PresetType", "Normal" },
        { "crs:Cluster", "" },
        { "crs:UUID", uuidDigits },
        { "crs:SupportsAmount", "True" },
        { "crs:SupportsColor", "True" },
        { "crs:SupportsMonochrome", "True" },
        { "crs:SupportsHighDynamicRange", "True" },
        { "crs:SupportsNormalDynamicRange", "True" },
        { "crs:SupportsSceneReferred", "True" },
        { "crs:SupportsOutputReferred", "True" },
        { "crs:CameraModelRestriction", "" },
        { "crs:Version", "16.5" },
        { "crs:ProcessVersion", "15.4" },
        { "crs:HasSettings", "True" },
        { "crs:WhiteBalance", "Custom" },
        { "crs:Temperature", temperature },
        { "crs:IncrementalTemperature", signedInt(percentInteger(edit.temperature)) },
        { "crs:Tint", tint },
        { "crs:IncrementalTint", tint },
        { "crs:Exposure2012", numbers::formatFixed(exposure, 2, true) },
        { "crs:Contrast2012", signedInt(percentInteger(edit.contrast)) },
        { "crs:Highlights2012", signedInt(percentInteger(edit.highlights)) },
        { "crs:Shadows2012", signedInt(percentInteger(edit.shadows)) },
        { "crs:Vibrance", signedInt(percentInteger(edit.vibrance)) },
        { "crs:Saturation", signedInt(percentInteger(edit.saturation)) },
    };
    // Bands beyond the end of a shorter list count as 0, so all of them are written whatever the
    // edit holds.
    const auto bandValue = [](const std::vector<double>& list, std::size_t band) {
        return band < list.size() ? list[band] : 0.0;
    };
    for (std::size_t band = 0; band < bandNames.size(); ++band) {
        const std::string bandName(bandNames[band]);
        attributes.emplace_back("crs:" + std::string(huePrefix) + bandName,
            signedInt(percentInteger(bandValue(edit.hsl.hue, band))));
        attributes.emplace_back("crs:" + std::string(saturationPrefix) + bandName,
            signedInt(percentInteger(bandValue(edit.hsl.saturation, band))));
        attributes.emplace_back("crs:" + std::string(luminancePrefix) + bandName,
            signedInt(percentInteger(bandValue(edit.hsl.luminance, band))));
    }

    std::string out;
    out += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core\">\n";
    out += " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
    out += "  <rdf:Description rdf:about=\"\"\n";
    out += "    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n";
    // The last attribute also closes the start tag, so the list must not be empty.
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        out += "      ";
        out += attributes[i].first;
        out += "=\"";
        out += escaped(attributes[i].second);
        out += '"';
        out += i + 1 == attributes.size() ? ">\n" : "\n";
    }
    // A name with characters XML cannot hold would make a file that no reader accepts.
    out += "   <crs:Name>" + escaped(xmlSafe(name)) + "</crs:Name>\n";
    // Name and group are written as direct children of the Description, the level at which
    // endElement accepts them, so read finds them again.
    out += "   <crs:Group>Norvane</crs:Group>\n";
    out += "  </rdf:Description>\n";
    out += " </rdf:RDF>\n";
    out += "</x:xmpmeta>";
    return out;
}

// The preset's id and creation date are not exported.
std::string XMPPresetCodec::exportData(const PhotoPreset& preset)
{
    return exportData(preset.name, preset.edit);
}

void XMPPresetCodec::write(const PhotoPreset& preset, const std::string& path)
{
    // The text is complete before the file function is called, so an exception while building it
    // leaves the path untouched.
    files::writeFileAtomically(path, exportData(preset));
}

} // namespace norvane
