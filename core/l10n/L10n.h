#pragma once

#include "l10n/AppLanguage.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace norvane {

/// Every user-visible text is looked up by its Chinese wording. Thread-safe: any thread.
class L10n {
public:
    /// The language every lookup uses from now on, on every thread; Chinese until the first call.
    /// The application model sets it from its settings.
    static void setLanguage(AppLanguage language);
    static AppLanguage language();

    /// The key itself in Chinese; the table's English in English, or the key when it has no row.
    static std::string t(std::string_view key);

    /// t(key) with each "%@" replaced by the next argument, left to right; an argument that
    /// itself contains "%@" is not searched again. Missing arguments leave "%@" in place.
    static std::string format(std::string_view key, std::initializer_list<std::string_view> args);

    /// "1 folder" / "N folders"; "N 个文件夹".
    static std::string folderCount(int64_t count);

    /// Decimal file-size text: "Zero KB", "1 byte", "999 bytes", "2 KB", "1.5 MB", "1.25 GB".
    static std::string byteCount(int64_t bytes);

    /// Number of rows in the table (for integrity tests).
    static std::size_t tableSize();

    /// One row of the built-in table: the Chinese key and its English text.
    struct Row {
        std::string_view key;
        std::string_view english;
    };

    /// Every row of the table, in its constant order (for integrity tests).
    static std::span<const Row> rows();

    /// Key of the About card's maker line ("制作人：" and the name), passed to t() whole.
    static constexpr std::string_view makerLineKey = "制作人：林野";
};

} // namespace norvane
