#pragma once

#include <optional>
#include <string>

namespace norvane {

/// The names the application is known by on disk. Pure; any thread.
struct AppIdentity {
    /// Folder under $XDG_DATA_HOME that holds catalog.json, luminance.json and presets.json.
    static constexpr const char* supportDirectoryName = "Norvane";
    /// Names the caches folder under $XDG_CACHE_HOME and prefixes queue labels.
    static constexpr const char* bundleIdentifier = "org.norvane.Norvane";

    /// $XDG_DATA_HOME/Norvane, created when missing; nullopt when there is no data home or the
    /// folder cannot be created. Shared by the three stores.
    static std::optional<std::string> supportDirectory();
    /// $XDG_CACHE_HOME/org.norvane.Norvane (not created); nullopt without a cache home.
    static std::optional<std::string> cachesDirectory();
};

} // namespace norvane
