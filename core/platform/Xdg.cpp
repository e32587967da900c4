/*
 * Finds the user's base folders: the XDG variable when it holds an absolute path, otherwise a
 * fixed folder under HOME, otherwise nullopt.
 */
#include "Xdg.h"

#include <cstdlib>
#include <string_view>

namespace norvane::xdg {

namespace {

    std::optional<std::string> absoluteVariable(const char* name)
    {
        const char* value = std::getenv(name);
        // An empty value fails here too, as its first character is the terminator.
        if (!value || value[0] != '/')
            return std::nullopt;
        std::string text(value);
        // "/data//" becomes "/data", while the size test keeps "/" itself.
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        return text;
    }

    std::optional<std::string> folder(const char* variable, std::string_view underHome)
    {
        if (auto value = absoluteVariable(variable))
            return value;
        auto home = absoluteVariable("HOME");
        if (!home)
            return std::nullopt;
        // Avoids a double slash: HOME set to "/" gives "/.config".
        if (*home == "/")
            home->clear();
        return *home + "/" + std::string(underHome);
    }

} // namespace

std::optional<std::string> dataHome() { return folder("XDG_DATA_HOME", ".local/share"); }
std::optional<std::string> cacheHome() { return folder("XDG_CACHE_HOME", ".cache"); }
std::optional<std::string> configHome() { return folder("XDG_CONFIG_HOME", ".config"); }

} // namespace norvane::xdg
