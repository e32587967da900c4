#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norvane {

/// The names the application is known by on disk. Pure; any thread.
struct AppIdentity {
    /// Folder under $XDG_DATA_HOME that holds catalog.json, luminance.json and presets.json.
    static constexpr const char* supportDirectoryName = "Norvane";
    /// Names the caches folder under $XDG_CACHE_HOME and prefixes queue labels.
    static constexpr const char* bundleIdentifier = "org.norvane.Norvane";
    /// The caches folder's name; the same text as bundleIdentifier.
    static constexpr const char* cacheDirectoryName = bundleIdentifier;

    /// $XDG_DATA_HOME/Norvane, created when missing; nullopt when there is no data home or the
    /// folder cannot be created. Shared by the three stores.
    static std::optional<std::string> supportDirectory();
    /// $XDG_DATA_HOME/Norvane without touching the disk; nullopt only when there is no data home.
    /// Lets a store keep its file location when the folder cannot be created, so that a later
    /// write reports the failure.
    static std::optional<std::string> supportDirectoryPath();
    /// fileName inside supportDirectory() (the folder is created), or inside
    /// supportDirectoryPath() when it cannot be; nullopt only when there is no data home. The
    /// default location of each store's file.
    static std::optional<std::string> supportFilePath(std::string_view fileName);
    /// $XDG_CACHE_HOME/org.norvane.Norvane (not created); nullopt without a cache home.
    static std::optional<std::string> cachesDirectory();
};

} // namespace norvane
