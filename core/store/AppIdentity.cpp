/*
 * Builds the data and cache paths by joining fixed names to the XDG base folders, passing a
 * missing base on as nullopt. Only supportDirectory creates anything on disk, and supportFilePath
 * calls it first, so asking for a file's path can create the folder.
 */
#include "store/AppIdentity.h"

#include "platform/Files.h"
#include "platform/Xdg.h"

#include <exception>

namespace norvane {

namespace {

    std::string appending(std::string folder, std::string_view name)
    {
        // "/a" and "/a/" both give "/a/name"; an empty folder gives "/name".
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        return folder.append(name);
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
        // Callers cannot tell this from a missing data home, so supportFilePath then asks for the
        // bare path.
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> AppIdentity::supportFilePath(std::string_view fileName)
{
    auto folder = supportDirectory();
    if (!folder)
        folder = supportDirectoryPath(); // not creatable: the first save reports it
    if (!folder)
        return std::nullopt;
    return appending(*folder, fileName);
}

std::optional<std::string> AppIdentity::cachesDirectory()
{
    auto cacheHome = xdg::cacheHome();
    if (!cacheHome)
        return std::nullopt;
    return appending(*cacheHome, cacheDirectoryName);
}

} // namespace norvane
