#include "AppModel.h"

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    void publishImage(
        Image& field, const Image& image, AppModel& model, void (AppModel::*changed)())
    {
        if (field.isSameAs(image))
            return;
        field = image;
        (model.*changed)();
    }

} // namespace

// Loading.

void AppModel::cancelPreviewLoad()
{
    m_previewLoadTask.supersede();
    if (ModelServices::CancelRequest cancel = std::exchange(m_previewLoadCancel, nullptr))
        cancel();
}

void AppModel::resetPreviewRenderer()
{
    m_previewRenderTask.supersede();
    m_previewFrameTimer.cancel();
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
    cancelPreviewLoad();
    resetPreviewRenderer();
    clearPreviewImages();
    assign(m_isPreviewLoading, true, &AppModel::isPreviewLoadingChanged);
    startPreviewLoadTask(*photo);
}

void AppModel::clearPreviewImages()
{
    publishImage(m_previewBaseImage, Image(), *this, &AppModel::previewBaseImageChanged);
    m_previewBasePhotoID.reset();
    publishImage(m_previewImage, Image(), *this, &AppModel::previewImageChanged);
    assign(m_previewMetadata, std::nullopt, &AppModel::previewMetadataChanged);
}

void AppModel::startPreviewLoadTask(const PhotoItem& photo)
{
    // Each load carries its own ticket. The current photo alone does not tell loads apart: a
    // cancelled load answers "no image", and after A → B → A that answer for the first A would
    // otherwise mark a good photo as undecodable.
    const TaskLane::Ticket ticket = m_previewLoadTask.begin();
    ModelServices::PreviewCompletion completion
        = [runtime = m_runtime, model = QPointer<AppModel>(this), metadata = m_services.metadata,
              id = photo.id, url = photo.url, ticket](std::optional<Image> image) {
              if (ticket.token.stop_requested())
                  return;
              // The loader answers on its own worker; the metadata is read elsewhere so that the
              // next preview's decoding is not held up.
              runtime->runInBackground(ModelRuntime::Lane::pool,
                  [runtime, model, metadata, id, url, ticket, image = std::move(image)] {
                      std::optional<PhotoMetadata> facts;
                      if (!ticket.token.stop_requested()) {
                          try {
                              facts = metadata(url);
                          } catch (...) {
                              // Unreadable facts are no facts.
                          }
                      }
                      hop(runtime, model, [id, ticket, image, facts](AppModel& self) {
                          if (!self.m_previewLoadTask.isCurrent(ticket.generation)
                              || self.m_selectedPhotoID != id)
                              return;
                          self.finishPreviewLoad(id, image, facts);
                      });
                  });
          };
    try {
        m_previewLoadCancel = m_services.loadPreview(photo.url, previewMaxPixelSize, completion);
    } catch (...) {
        completion(std::nullopt);
    }
}

void AppModel::finishPreviewLoad(const std::string& photoID, const std::optional<Image>& image,
    const std::optional<PhotoMetadata>& metadata)
{
    m_previewLoadTask.finish();
    m_previewLoadCancel = nullptr;
    publishImage(
        m_previewBaseImage, image.value_or(Image()), *this, &AppModel::previewBaseImageChanged);
    m_previewBasePhotoID = photoID;
    assign(m_previewMetadata, metadata, &AppModel::previewMetadataChanged);
    assign(m_isPreviewLoading, false, &AppModel::isPreviewLoadingChanged);
    schedulePreviewRender();
}

// The render loop.

bool AppModel::previewBaseIsCurrent() const
{
    return !m_previewBaseImage.isNull() && m_previewBasePhotoID && m_selectedPhotoID
        && *m_previewBasePhotoID == *m_selectedPhotoID;
}

void AppModel::startPreviewRenderTaskIfNeeded()
{
    if (m_previewRenderTask.isRunning() || !m_previewRenderRequested || !previewBaseIsCurrent())
        return;
    const TaskLane::Ticket ticket = m_previewRenderTask.begin();
    renderNextPreviewFrame(ticket.generation);
}

void AppModel::renderNextPreviewFrame(uint64_t generation)
{
    if (!m_previewRenderTask.isCurrent(generation))
        return;
    if (!m_previewRenderRequested || !previewBaseIsCurrent()) {
        // Nothing more to draw: the loop ends, and the next request starts a new one.
        m_previewRenderTask.finish();
        return;
    }
    // Consumed here, so every request made until now is served by this frame.
    m_previewRenderRequested = false;

    PreviewFrameJob job;
    job.base = m_previewBaseImage;
    job.photoID = *m_previewBasePhotoID;
    job.edit = edit(job.photoID);
    job.snapshot = job.edit.presetSnapshot();
    if (m_previewColorCacheBaseID == job.photoID && m_previewColorCacheEdit == job.snapshot
        && !m_previewColorCacheImage.isNull())
        job.cachedColor = m_previewColorCacheImage;

    m_runtime->runInBackground(ModelRuntime::Lane::pool,
        [runtime = m_runtime, model = QPointer<AppModel>(this),
            renderColor = m_services.renderColor, renderCrop = m_services.renderCrop,
            job = std::move(job), generation]() mutable {
            const Date start = runtime->now();
            std::optional<Image> color = job.cachedColor;
            const bool rendered = !color;
            if (rendered) {
                try {
                    color = renderColor(job.base, job.edit);
                } catch (...) {
                    color.reset();
                }
            }
            std::optional<Image> image;
            if (color && !color->isNull()) {
                try {
                    image = renderCrop(*color, job.edit.crop);
                } catch (...) {
                    image.reset();
                }
            }
            hop(runtime, model,
                [job = std::move(job), color, rendered, image, start, generation](AppModel& self) {
                    self.finishPreviewFrame(generation, job, color, rendered, image, start);
                });
        });
}

void AppModel::finishPreviewFrame(uint64_t generation, const PreviewFrameJob& job,
    const std::optional<Image>& color, bool colorRendered, const std::optional<Image>& image,
    Date start)
{
    if (!m_previewRenderTask.isCurrent(generation))
        return;
    if (!color || color->isNull() || !image || image->isNull()) {
        // No frame, no pause: the next request tries again.
        renderNextPreviewFrame(generation);
        return;
    }
    if (m_selectedPhotoID == job.photoID && m_previewBasePhotoID == job.photoID) {
        if (colorRendered && edit(job.photoID).presetSnapshot() == job.snapshot) {
            m_previewColorCacheBaseID = job.photoID;
            m_previewColorCacheEdit = job.snapshot;
            m_previewColorCacheImage = *color;
        }
        publishImage(m_previewImage, *image, *this, &AppModel::previewImageChanged);
    }

    // At most one frame per interval, counted from the start of rendering.
    const double elapsed = std::max(0.0,
        m_runtime->now().timeIntervalSinceReferenceDate - start.timeIntervalSinceReferenceDate);
    const double remaining = std::chrono::duration<double>(previewFrameInterval).count() - elapsed;
    if (remaining <= 0) {
        renderNextPreviewFrame(generation);
        return;
    }
    const auto pause = std::chrono::milliseconds(static_cast<int64_t>(std::ceil(remaining * 1000)));
    m_previewFrameTimer.start(pause, [this, generation] { renderNextPreviewFrame(generation); });
}

// The crop editor's base and the zoom.

Image AppModel::currentCropColorBase()
{
    if (!previewBaseIsCurrent())
        return Image();
    const std::string id = *m_previewBasePhotoID;
    const PhotoEdit current = edit(id);
    const PhotoEdit snapshot = current.presetSnapshot();
    if (m_previewColorCacheBaseID == id && m_previewColorCacheEdit == snapshot
        && !m_previewColorCacheImage.isNull())
        return m_previewColorCacheImage;
    std::optional<Image> color;
    try {
        color = m_services.renderColor(m_previewBaseImage, current);
    } catch (...) {
        color.reset();
    }
    if (!color || color->isNull())
        return m_previewBaseImage;
    m_previewColorCacheBaseID = id;
    m_previewColorCacheEdit = snapshot;
    m_previewColorCacheImage = *color;
    return *color;
}

void AppModel::cyclePreviewZoom()
{
    const double zoom = m_previewZoom;
    double next = 1.0;
    if (zoom < 0.9995)
        next = 1.0;
    else if (zoom < 1.4995)
        next = 1.5;
    else if (zoom < 1.9995)
        next = 2.0;
    assign(m_previewZoom, next, &AppModel::previewZoomChanged);
}

} // namespace norvane
