#pragma once

#include "l10n/AppLanguage.h"
#include "platform/Error.h"

#include <string>

namespace norvane {

/// The imaging error of an export: a source that cannot be read, a destination that cannot be
/// written, a render that produced nothing, a picture too large for the JPEG format or for the
/// memory the batch has. what() is the user-facing message, built in the
/// interface language of the moment it is read.
///
/// Thread safety: a thrown error is read by one thread at a time (what() refreshes its cached text
/// when the language has changed since the last read).
class PhotoImageError : public Error {
public:
    enum class Kind { cannotOpen, cannotWrite, cannotRender, tooLargeForJPEG, tooLargeForMemory };

    /// "无法读取图片：%@" with the source's file name.
    static PhotoImageError cannotOpen(const std::string& sourcePath);
    /// "无法写入：%@" with the destination's file name.
    static PhotoImageError cannotWrite(const std::string& destinationPath);
    /// "无法渲染图片".
    static PhotoImageError cannotRender();
    /// "图片太大，JPEG 格式无法容纳：%@" with the destination's file name.
    static PhotoImageError tooLargeForJPEG(const std::string& destinationPath);
    /// "图片太大，内存不足以导出：%@" with the source's file name.
    static PhotoImageError tooLargeForMemory(const std::string& sourcePath);

    Kind kind() const { return m_kind; }
    /// The file the error is about; empty for cannotRender.
    const std::string& path() const { return m_path; }

    /// The message in the current interface language.
    std::string message() const;
    const char* what() const noexcept override;

private:
    PhotoImageError(Kind kind, std::string path);

    Kind m_kind;
    std::string m_path;
    mutable AppLanguage m_language;
    mutable std::string m_text;
};

} // namespace norvane
