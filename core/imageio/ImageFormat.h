#pragma once

#include <string_view>

namespace norvane {

/// The container a photo file is decoded as. It is chosen from the file's first bytes, never from
/// its name (a PNG named ".jpg" is png); raw covers every camera RAW format LibRaw reads. HEIC and
/// the other HEIF brands are all heif.
enum class ImageFormat { jpeg, png, tiff, webp, bmp, heif, raw };

/// "jpeg", "png", "tiff", "webp", "bmp", "heif", "raw".
std::string_view rawValue(ImageFormat format);

/// True for the camera RAW extensions whose files start like a TIFF but need LibRaw: dng, cr2,
/// cr3, nef, nrw, arw, raf, orf, rw2, srw, x3f, pef. Case-insensitive, without the dot.
bool isRawExtension(std::string_view extension);

} // namespace norvane
