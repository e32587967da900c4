#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

/// Type-strict readers and finite-only writers for the model's JSON records. nlohmann's own
/// get<double>() accepts booleans and get<int>() truncates 1.5, so every read goes through these.
/// Pure functions; any thread.
namespace norvane::jsonfields {

/// Throws DecodeError unless json is an object.
void requireObject(const nlohmann::json& json, std::string_view record);

/// The number under key; fallback when the key is missing or null. Integers are accepted;
/// booleans, strings and every other type throw DecodeError.
double readNumber(const nlohmann::json& object, std::string_view key, double fallback);

/// True when the key is present and not null.
bool hasValue(const nlohmann::json& object, std::string_view key);

/// The array of numbers under key; empty when the key is missing or null. A non-array, or an
/// element that is not a number (null included), throws DecodeError.
std::vector<double> readNumberList(const nlohmann::json& object, std::string_view key);

/// A JSON number for a finite value; throws EncodeError for infinity or NaN, which JSON cannot
/// represent (nlohmann would silently write null).
nlohmann::json finiteNumber(double value, std::string_view key);

} // namespace norvane::jsonfields
