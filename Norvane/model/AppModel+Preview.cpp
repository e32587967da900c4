#include "AppModel.h"

#include <algorithm>

namespace norvane {

void AppModel::resetPreviewRenderer()
{
    m_previewRenderTask.supersede();
    m_previewRenderRequested = false;
    m_previewColorCacheBaseID.reset();
    m_previewColorCacheEdit.reset();
    m_previewColorCacheImage = Image();
}

void AppModel::loadPreview(const std::string& photoID)
{
    auto photo = std::find_if(m_photos.begin(), m_photos.end(),
        [&photoID](const PhotoItem& item) { return item.id == photoID; });
    if (photo == m_photos.end()) {
        clearSelection();
        return;
    }
    m_previewLoadTask.supersede();
    resetPreviewRenderer();
    if (!m_previewBaseImage.isNull()) {
        m_previewBaseImage = Image();
        emit previewBaseImageChanged();
    }
    m_previewBasePhotoID.reset();
    if (!m_previewImage.isNull()) {
        m_previewImage = Image();
        emit previewImageChanged();
    }
    assign(m_previewMetadata, std::nullopt, &AppModel::previewMetadataChanged);
    assign(m_isPreviewLoading, true, &AppModel::isPreviewLoadingChanged);
    startPreviewLoadTask(*photo);
}

void AppModel::startPreviewLoadTask(const PhotoItem& photo)
{
    // Decoding the preview and reading its metadata need the image loader and the metadata
    // reader, which the model does not use yet; the preview stays loading.
    (void)photo;
}

void AppModel::startPreviewRenderTaskIfNeeded()
{
    // Rendering needs the render pipeline, which the model does not use yet; the request stays
    // raised for the render loop.
}

} // namespace norvane
