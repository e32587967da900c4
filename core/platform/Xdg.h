#pragma once

#include <optional>
#include <string>

/// The XDG base folders, read from the environment at every call (tests redirect them).
/// A variable that is unset, empty or not absolute falls back to the default under $HOME; with
/// no usable $HOME the result is nullopt. Thread-safe as long as nobody calls setenv concurrently.
namespace norvane::xdg {

std::optional<std::string> dataHome(); ///< $XDG_DATA_HOME or ~/.local/share
std::optional<std::string> cacheHome(); ///< $XDG_CACHE_HOME or ~/.cache
std::optional<std::string> configHome(); ///< $XDG_CONFIG_HOME or ~/.config

} // namespace norvane::xdg
