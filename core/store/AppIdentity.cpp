#include "store/AppIdentity.h"

#include "platform/Files.h"
#include "platform/Xdg.h"

#include <exception>

namespace norvane {

namespace {

    std::string appending(std::string folder, const char* name)
    {
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        return folder + name;
    }

} // namespace

std::optional<std::string> AppIdentity::supportDirectoryPath()
{
    auto dataHome = xdg::dataHome();
    if (!dataHome)
        return std::nullopt;
    return appending(*dataHome, supportDirectoryName);
}

std::optional<std::string> AppIdentity::supportDirectory()
{
    auto path = supportDirectoryPath();
    if (!path)
        return std::nullopt;
    try {
        files::createDirectories(*path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> AppIdentity::cachesDirectory()
{
    auto cacheHome = xdg::cacheHome();
    if (!cacheHome)
        return std::nullopt;
    return appending(*cacheHome, cacheDirectoryName);
}

} // namespace norvane
