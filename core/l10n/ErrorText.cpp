/*
 * Turns exceptions and errno values into text in the interface language. A file error made from
 * its parts is put together again: its English operation picks a sentence key, whose placeholders
 * take the file's name and the cause. Without a key, a cause falls back to the system's text and
 * an exception to its own what().
 */
#include "l10n/ErrorText.h"

#include "l10n/L10n.h"
#include "platform/Error.h"
#include "platform/Files.h"

#include <cerrno>
#include <new>

namespace norvane {

namespace {

    /// The table key of a file operation as FileError names it, "%@" standing for the file's
    /// name and then the cause; empty for an operation without one.
    std::string_view operationKey(std::string_view operation)
    {
        struct Operation {
            std::string_view english;
            std::string_view key;
        };
        // The English texts must equal the operation a FileError carries, character for character;
        // one that differs is shown through what() instead.
        static constexpr Operation operations[] = {
            { "Could not read", "无法读取「%@」：%@" },
            { "Could not write", "无法写入「%@」：%@" },
            { "Could not create folder", "无法创建文件夹「%@」：%@" },
            { "Could not remove", "无法删除「%@」：%@" },
            { "Could not set aside", "无法移开「%@」：%@" },
        };
        for (const Operation& known : operations) {
            if (known.english == operation)
                return known.key;
        }
        return {};
    }

    /// The file error among `error`'s kinds that was made from its parts, or null.
    const FileError* structuredFileError(const std::exception& error)
    {
        const auto* file = dynamic_cast<const FileError*>(&error);
        return file && !file->operation().empty() ? file : nullptr;
    }

} // namespace

std::string_view errorCauseKey(int code)
{
    switch (code) {
    case ENOENT:
        return "没有这个文件或文件夹";
    case EACCES:
    case EPERM:
        return "没有权限";
    case EROFS:
        return "文件系统是只读的";
    case ENOSPC:
    case EDQUOT:
        return "磁盘空间不足";
    case ENOTDIR:
        return "不是文件夹";
    case EISDIR:
        return "是一个文件夹";
    case EEXIST:
        return "已有同名的文件";
    case ENOMEM:
        return "内存不足";
    default:
        return {};
    }
}

std::string errorCause(int code)
{
    const std::string_view key = errorCauseKey(code);
    return key.empty() ? systemErrorText(code) : L10n::t(key);
}

std::string errorMessage(const std::exception& error)
{
    // Tested first so that running out of memory reads the same as the ENOMEM cause.
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return L10n::t("内存不足");
    if (const FileError* file = structuredFileError(error)) {
        const std::string_view key = operationKey(file->operation());
        if (!key.empty())
            return L10n::format(
                key, { files::lastPathComponent(file->path()), errorCause(file->code()) });
    }
    return error.what();
}

std::string errorReason(const std::exception& error)
{
    // The operation's name is not looked up here, so even one missing from the table gives its
    // cause alone.
    if (const FileError* file = structuredFileError(error))
        return errorCause(file->code());
    return errorMessage(error);
}

} // namespace norvane
