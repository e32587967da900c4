/*
 * Wraps nlohmann's parser and writer with stricter rules. Reading first scans the raw text against
 * the limits and only then builds a document; failure comes back as an empty optional. Writing
 * first walks the document for numbers JSON cannot hold; failure there is thrown as EncodeError.
 */
#include "store/JsonText.h"

#include "platform/Error.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace norvane::jsontext {

namespace {

    bool allNumbersFinite(const nlohmann::json& value)
    {
        // Iterative, so that a deep document cannot exhaust the stack.
        std::vector<const nlohmann::json*> pending { &value };
        while (!pending.empty()) {
            const nlohmann::json* current = pending.back();
            pending.pop_back();
            if (current->is_number_float()) {
                if (!std::isfinite(current->get<double>()))
                    return false;
            } else if (current->is_structured()) {
                // Iterating an object gives its member values, so keys are not visited. The stored
                // pointers stay valid because the document is not modified during the walk.
                for (const auto& child : *current)
                    pending.push_back(&child);
            }
        }
        return true;
    }

    // Counts without building anything, so a refused text costs no memory for a tree. For
    // "[{},{}]" the depth peaks at 2 and the count reaches 4: three opening brackets and one
    // comma.
    bool withinLimits(std::string_view text, const Limits& limits)
    {
        std::size_t depth = 0;
        std::size_t values = 0;
        bool inString = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            // Brackets and commas inside a string are content, so a file name such as "a[1],b"
            // adds nothing to either count.
            if (inString) {
                if (c == '\\')
                    ++i; // the escaped character cannot end the string
                else if (c == '"')
                    inString = false;
                continue;
            }
            switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                // The counters rise before the comparison, so a value equal to a limit still
                // passes: with maxDepth 64, level 64 is accepted and level 65 refused.
                if (++depth > limits.maxDepth || ++values > limits.maxValues)
                    return false;
                break;
            case ']':
            case '}':
                if (depth > 0)
                    --depth; // an unbalanced text is the parser's to refuse
                break;
            case ',':
                if (++values > limits.maxValues)
                    return false;
                break;
            default:
                break;
            }
        }
        return true;
    }

} // namespace

std::optional<nlohmann::json> parse(std::string_view text, const Limits& limits)
{
    if (!withinLimits(text, limits))
        return std::nullopt;
    nlohmann::json document = nlohmann::json::parse(text.begin(), text.end(), nullptr,
        /*allow_exceptions=*/false);
    if (document.is_discarded())
        return std::nullopt;
    return document;
}

std::optional<int64_t> integer(const nlohmann::json& value)
{
    // nlohmann also reports unsigned numbers as integers; they are excluded here because they need
    // the range check below.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<int64_t>();
    if (value.is_number_unsigned()) {
        uint64_t number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(INT64_MAX))
            return std::nullopt;
        return static_cast<int64_t>(number);
    }
    // Accepts 2.0 or 1e3 as 2 and 1000; 2.5 differs from its floor and falls through to nullopt.
    if (value.is_number_float()) {
        double number = value.get<double>();
        // 2^63 is exactly representable; every double below it in magnitude that is integral
        // converts without loss.
        if (std::isfinite(number) && std::floor(number) == number
            && number >= -9223372036854775808.0 && number < 9223372036854775808.0)
            return static_cast<int64_t>(number);
    }
    return std::nullopt;
}

std::string dump(const nlohmann::json& value, int indent)
{
    if (!allNumbersFinite(value))
        throw EncodeError("A value to be saved is not a finite number.");
    try {
        return value.dump(indent);
    } catch (const nlohmann::json::exception&) {
        // type_error 316: a text with invalid UTF-8 (a file name from a non-UTF-8 file system).
        throw EncodeError("A name to be saved is not valid UTF-8 text.");
    }
}

} // namespace norvane::jsontext
