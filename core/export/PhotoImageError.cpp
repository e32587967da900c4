/*
 * Builds the translated message for each kind of export failure and keeps it in step with the
 * interface language. The named factories pair a kind with the path it concerns, and the
 * constructor stores both, so the text can be built again later. what() caches that text with its
 * language, while message() builds a fresh string on each call and leaves the cache alone.
 */
#include "export/PhotoImageError.h"

#include "l10n/L10n.h"
#include "platform/Files.h"

namespace norvane {

namespace {

    std::string describe(PhotoImageError::Kind kind, const std::string& path)
    {
        switch (kind) {
        case PhotoImageError::Kind::cannotOpen:
            return L10n::format("无法读取图片：%@", { files::lastPathComponent(path) });
        case PhotoImageError::Kind::cannotWrite:
            return L10n::format("无法写入：%@", { files::lastPathComponent(path) });
        case PhotoImageError::Kind::tooLargeForJPEG:
            return L10n::format(
                "图片太大，JPEG 格式无法容纳：%@", { files::lastPathComponent(path) });
        case PhotoImageError::Kind::tooLargeForMemory:
            return L10n::format("图片太大，内存不足以导出：%@", { files::lastPathComponent(path) });
        // Has no path to name, so it leaves the switch for the fixed text below.
        case PhotoImageError::Kind::cannotRender:
            break;
        }
        return L10n::t("无法渲染图片");
    }

} // namespace

// The base is initialised first, so describe reads path before it is moved into m_path.
PhotoImageError::PhotoImageError(Kind kind, std::string path)
    : Error(describe(kind, path))
    , m_kind(kind)
    , m_path(std::move(path))
    , m_language(L10n::language())
    , m_text(Error::what())
{
}

PhotoImageError PhotoImageError::cannotOpen(const std::string& sourcePath)
{
    return PhotoImageError(Kind::cannotOpen, sourcePath);
}

PhotoImageError PhotoImageError::cannotWrite(const std::string& destinationPath)
{
    return PhotoImageError(Kind::cannotWrite, destinationPath);
}

PhotoImageError PhotoImageError::cannotRender() { return PhotoImageError(Kind::cannotRender, {}); }

PhotoImageError PhotoImageError::tooLargeForJPEG(const std::string& destinationPath)
{
    return PhotoImageError(Kind::tooLargeForJPEG, destinationPath);
}

PhotoImageError PhotoImageError::tooLargeForMemory(const std::string& sourcePath)
{
    return PhotoImageError(Kind::tooLargeForMemory, sourcePath);
}

std::string PhotoImageError::message() const { return describe(m_kind, m_path); }

// The pointer stays good until a later call rebuilds the text or the error is destroyed.
const char* PhotoImageError::what() const noexcept
{
    try {
        const AppLanguage now = L10n::language();
        if (now != m_language) {
            // Text before language: if describe throws, m_language keeps its old value and the
            // next read tries again.
            m_text = describe(m_kind, m_path);
            m_language = now;
        }
    } catch (...) {
        // Out of memory while translating: the text of the last read is still a fair message.
    }
    return m_text.c_str();
}

} // namespace norvane
