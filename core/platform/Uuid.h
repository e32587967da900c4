#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace norvane {

/// A 128-bit identifier. Plain value; any thread.
struct Uuid {
    std::array<uint8_t, 16> bytes {};

    /// A random version-4 UUID (OpenSSL RAND_bytes).
    static Uuid random();
    /// "8-4-4-4-12" hex digits in any case; nullopt for anything else.
    static std::optional<Uuid> parse(std::string_view text);
    /// Upper-case "8-4-4-4-12" form.
    std::string uuidString() const;

    auto operator<=>(const Uuid&) const = default;
    bool operator==(const Uuid&) const = default;
};

} // namespace norvane

template <> struct std::hash<norvane::Uuid> {
    std::size_t operator()(const norvane::Uuid& uuid) const noexcept;
};
