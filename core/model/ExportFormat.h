#pragma once

#include "platform/EnumNames.h"

#include <array>
#include <optional>
#include <string_view>

namespace norvane {

/// The file type an export produces; stored as its raw text.
enum class ExportFormat { jpeg, png };

constexpr EnumNameTable<ExportFormat, 2> exportFormatRawValues { {
    { ExportFormat::jpeg, "jpeg" },
    { ExportFormat::png, "png" },
} };

constexpr std::array<ExportFormat, 2> allExportFormats = tableValues(exportFormatRawValues);

std::string_view rawValue(ExportFormat format); ///< "jpeg", "png"
/// Exactly "jpeg" or "png" (case-sensitive, no trimming).
std::optional<ExportFormat> exportFormatFromRawValue(std::string_view text);
std::string_view fileExtension(ExportFormat format); ///< "jpg", "png"
std::string_view title(ExportFormat format); ///< "JPG", "PNG" in every language
std::string_view utType(ExportFormat format); ///< MIME type: "image/jpeg", "image/png"

} // namespace norvane
