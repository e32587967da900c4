/*
 * Reads and checks JSON fields for the stored records, turning wrong shapes into DecodeError with
 * a message that names the field. The read functions accept an absent or null field and give a
 * fallback or an empty list; the require functions throw for it. finiteNumber() is the check on
 * the writing side and throws EncodeError.
 */
#include "model/JsonFields.h"

#include "platform/Error.h"

#include <cmath>

namespace norvane::jsonfields {

namespace {

    std::string quoted(std::string_view key) { return "“" + std::string(key) + "”"; }

    bool isStrictNumber(const nlohmann::json& value)
    {
        // is_number() is false for booleans in nlohmann, but say so explicitly: a boolean must
        // never be read as 0 or 1.
        return value.is_number() && !value.is_boolean();
    }

    double toDouble(const nlohmann::json& value)
    {
        // Unsigned comes first because is_number_integer() is true for unsigned values too, and
        // reading one above the signed 64-bit maximum as signed would make it negative.
        if (value.is_number_unsigned())
            return static_cast<double>(value.get<nlohmann::json::number_unsigned_t>());
        if (value.is_number_integer())
            return static_cast<double>(value.get<nlohmann::json::number_integer_t>());
        return value.get<double>();
    }

} // namespace

void requireObject(const nlohmann::json& json, std::string_view record)
{
    if (!json.is_object())
        throw DecodeError("The stored " + std::string(record) + " is not a JSON object.");
}

bool hasValue(const nlohmann::json& object, std::string_view key)
{
    // A key holding null counts as having no value, just as in the read functions.
    auto it = object.find(key);
    return it != object.end() && !it->is_null();
}

double readNumber(const nlohmann::json& object, std::string_view key, double fallback)
{
    // On a value that is not an object, find() reports nothing found and the fallback would hide
    // the mistake, so callers run requireObject() first.
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return fallback;
    // Only absence earns the fallback; a present value of the wrong type, such as "1" in quotes,
    // throws.
    if (!isStrictNumber(*it))
        throw DecodeError("The stored value for " + quoted(key) + " is not a number.");
    return toDouble(*it);
}

std::vector<double> readNumberList(const nlohmann::json& object, std::string_view key)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (!it->is_array())
        throw DecodeError("The stored value for " + quoted(key) + " is not a list of numbers.");
    std::vector<double> values;
    values.reserve(it->size());
    for (const auto& element : *it) {
        // One bad element rejects the whole list. Skipping it would shift the later values to
        // other positions.
        if (!isStrictNumber(element))
            throw DecodeError(
                "The stored list " + quoted(key) + " holds a value that is not a number.");
        values.push_back(toDouble(element));
    }
    return values;
}

// Returns a reference into the given object, which must outlive its use and stay unchanged
// meanwhile; requireArray() passes the same reference on.
const nlohmann::json& requireKey(
    const nlohmann::json& object, std::string_view key, std::string_view record)
{
    // Checked before the lookup, so a wrong container is not reported as a missing key.
    if (!object.is_object())
        throw DecodeError(std::string(record) + " is not a JSON object");
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        throw DecodeError(std::string(record) + " has no \"" + std::string(key) + "\"");
    return *it;
}

double requireNumber(const nlohmann::json& object, std::string_view key, std::string_view record)
{
    const nlohmann::json& value = requireKey(object, key, record);
    if (!isStrictNumber(value))
        throw DecodeError(std::string(record) + " \"" + std::string(key) + "\" is not a number");
    return toDouble(value);
}

std::string requireString(
    const nlohmann::json& object, std::string_view key, std::string_view record)
{
    const nlohmann::json& value = requireKey(object, key, record);
    if (!value.is_string())
        throw DecodeError(std::string(record) + " \"" + std::string(key) + "\" is not a string");
    return value.get<std::string>();
}

const nlohmann::json& requireArray(
    const nlohmann::json& object, std::string_view key, std::string_view record)
{
    const nlohmann::json& value = requireKey(object, key, record);
    if (!value.is_array())
        throw DecodeError(std::string(record) + " \"" + std::string(key) + "\" is not an array");
    return value;
}

Uuid requireUuid(const nlohmann::json& object, std::string_view key, std::string_view record)
{
    // Absent, not a string and not a UUID each throw with their own message; the first two come
    // from the nested calls.
    auto uuid = Uuid::parse(requireString(object, key, record));
    if (!uuid)
        throw DecodeError(std::string(record) + " \"" + std::string(key) + "\" is not a UUID");
    return *uuid;
}

nlohmann::json finiteNumber(double value, std::string_view key)
{
    // JSON has no NaN or infinity, and nlohmann writes them as null, which readNumber() would
    // later take for an absent field and replace with its fallback.
    if (!std::isfinite(value))
        throw EncodeError(
            "The value for " + quoted(key) + " is not a finite number and cannot be saved.");
    return value;
}

} // namespace norvane::jsonfields
