/*
 * Converts an export format to and from its stored text through one shared table, and chooses its
 * extension, title and MIME type by treating any value but png as JPEG.
 */
#include "model/ExportFormat.h"

namespace norvane {

std::string_view rawValue(ExportFormat format) { return nameOf(exportFormatRawValues, format); }

std::optional<ExportFormat> exportFormatFromRawValue(std::string_view text)
{
    return valueNamed(exportFormatRawValues, text);
}

std::string_view fileExtension(ExportFormat format)
{
    return format == ExportFormat::png ? "png" : "jpg";
}

std::string_view title(ExportFormat format) { return format == ExportFormat::png ? "PNG" : "JPG"; }

std::string_view utType(ExportFormat format)
{
    return format == ExportFormat::png ? "image/png" : "image/jpeg";
}

} // namespace norvane
