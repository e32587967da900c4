#pragma once

#include "model/CropAdjustment.h"
#include "model/PhotoEdit.h"
#include "platform/Image.h"
#include "render/RenderImage.h"

#include <optional>
#include <string>

/// Applies a PhotoEdit to a picture and renders the result as an 8-bit RGBA sRGB bitmap.
///
/// An edit is applied in two halves: the light and colour (temperature, tint, exposure, tone
/// curve, vibrance, contrast and saturation, the HSL mixer), worked in linear light except the
/// mixer, which looks its colour cube up in sRGB values; then the geometry (perspective, rotation
/// with its cover zoom, zoom pan, black backdrop, crop back to the frame). Applying builds a
/// recipe (RenderImage); render() runs it. Steps that are not in use add nothing, so the neutral
/// edit returns its input recipe itself and renders to the very source bitmap.
///
/// Thread safety: every operation may be called from any number of threads at once; the only
/// shared state is the render thread pool. The photo file is never changed.
namespace norvane::PhotoPipeline {

/// applyNonCrop, then applyCrop with the edit's crop unless CropAdjustment::isNeutral.
RenderImage apply(const PhotoEdit& edit, const RenderImage& image);

/// The light-and-colour half (the edit's crop is ignored); the image itself when no step is in
/// use.
RenderImage applyNonCrop(const PhotoEdit& edit, const RenderImage& image);

/// The geometric half for the image's size. The result is opaque and keeps the input's size
/// (an empty image comes back unchanged).
RenderImage applyCrop(const CropAdjustment& crop, const RenderImage& image);

/// Renders a recipe into a bitmap of its whole extent, using at most `threads` cores (≤ 0: all;
/// an export worker passes 1). A recipe without steps gives its source bitmap itself. Nothing
/// when the recipe is null or the memory for the result cannot be had.
std::optional<Image> render(const RenderImage& image, int threads = 0);

/// render() for a caller that gives its recipe up: when the recipe is colour work alone and
/// holds the only reference to its source bitmap, the colour is applied in that bitmap's memory
/// and the bitmap itself is the result, so a full-size picture is not allocated twice (the export
/// does not need the decoded photo afterwards). Otherwise the same as render().
std::optional<Image> renderConsuming(RenderImage&& image, int threads = 0);

/// Decodes the file at a reduced size (longer side at most maxPixelSize, orientation applied,
/// never its embedded thumbnail), applies the edit and renders it. Nothing when the file cannot
/// be decoded.
std::optional<Image> renderPreview(
    const std::string& source, const PhotoEdit& edit, int maxPixelSize);

/// The whole edit applied to a bitmap and rendered.
std::optional<Image> renderPreview(const Image& base, const PhotoEdit& edit);

/// Only the light-and-colour half of the edit, rendered; the crop is ignored.
std::optional<Image> renderColorPreview(const Image& base, const PhotoEdit& edit);

/// Only the geometric half, on a bitmap that already carries the colour work. A neutral crop
/// gives colorBase itself, not rendered again.
std::optional<Image> renderCropPreview(const Image& colorBase, const CropAdjustment& crop);

/// Releases what rendering left behind: freed buffers are handed back to the system. May run
/// while other threads render.
void clearRenderCaches();

} // namespace norvane::PhotoPipeline
