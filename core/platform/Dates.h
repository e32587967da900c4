#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvane {

/// A point in time as seconds since 2001-01-01 00:00:00 UTC (the reference date every JSON store
/// uses). Plain value; any thread.
struct Date {
    static constexpr double unixOffset = 978307200.0; ///< reference date in Unix seconds

    double timeIntervalSinceReferenceDate = 0;

    static Date fromUnix(double unixSeconds) { return Date { unixSeconds - unixOffset }; }
    static Date fromUnixNanoseconds(int64_t ns) { return fromUnix(static_cast<double>(ns) / 1e9); }
    static Date distantPast() { return Date { -63114076800.0 }; }
    static Date now();

    double timeIntervalSince1970() const { return timeIntervalSinceReferenceDate + unixOffset; }

    auto operator<=>(const Date&) const = default;
    bool operator==(const Date&) const = default;
};

/// "YYYY-MM-DDTHH:MM:SSZ" in UTC; the fraction of a second is dropped (rounded toward −∞).
/// "" for a date that is not finite or lies outside the years 0000…9999.
std::string formatISO8601(Date date);

/// Reads exactly "YYYY-MM-DDTHH:MM:SSZ" (no fraction, no offset); nullopt otherwise.
std::optional<Date> parseISO8601(std::string_view text);

} // namespace norvane
