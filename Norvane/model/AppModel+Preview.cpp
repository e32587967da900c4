/*
 * Loads the selected photo's preview and keeps its rendered image up to date. A load resets the
 * renderer, decodes through the preview service, reads the metadata on the pool and ends in
 * finishPreviewLoad on the main thread, which schedules rendering. Rendering is a loop:
 * renderNextPreviewFrame takes a job, the pool renders it, and finishPreviewFrame shows the
 * outcome and arranges the next round. Tickets and generations travel with the work so that late
 * answers can be told from current ones.
 */
#include "AppModel.h"

#include <algorithm>

namespace norvane {

namespace {

    void publishImage(
        Image& field, const Image& image, AppModel& model, void (AppModel::*changed)())
    {
        // An unchanged image sends no signal, so the views do not redraw for it.
        if (field.isSameAs(image))
            return;
        field = image;
        (model.*changed)();
    }

} // namespace

// Loading.

void AppModel::cancelPreviewLoad() { m_previewRenderer.cancelLoad(); }

void AppModel::resetPreviewRenderer() { m_previewRenderer.reset(); }

void AppModel::loadPreview(const std::string& photoID)
{
    auto photo = std::find_if(m_photos.begin(), m_photos.end(),
        [&photoID](const PhotoItem& item) { return item.id == photoID; });
    // A photo no longer listed cannot be shown, so the selection is dropped instead of keeping the
    // old preview.
    if (photo == m_photos.end()) {
        clearSelection();
        return;
    }
    // The old load and renderer state go before the images are cleared, and all of that before a
    // new load begins; the other way round, the reset would hit the new load. The loading flag
    // stays set until finishPreviewLoad.
    cancelPreviewLoad();
    resetPreviewRenderer();
    clearPreviewImages();
    assign(m_isPreviewLoading, true, &AppModel::isPreviewLoadingChanged);
    startPreviewLoadTask(*photo);
}

void AppModel::setPreviewBase(Image image, std::optional<std::string> photoID)
{
    // Compared before the image is moved away. The base is set even when the image is the same,
    // because the photo id may differ: two empty images can belong to different photos.
    const bool changed = !m_previewRenderer.base().isSameAs(image);
    m_previewRenderer.setBase(std::move(image), std::move(photoID));
    if (changed)
        emit previewBaseImageChanged();
}

void AppModel::clearPreviewImages()
{
    setPreviewBase(Image(), std::nullopt);
    publishImage(m_previewImage, Image(), *this, &AppModel::previewImageChanged);
    assign(m_previewMetadata, std::nullopt, &AppModel::previewMetadataChanged);
}

void AppModel::startPreviewLoadTask(const PhotoItem& photo)
{
    // Each load carries its own ticket. The current photo alone does not tell loads apart: a
    // cancelled load answers "no image", and after A → B → A that answer for the first A would
    // otherwise mark a good photo as undecodable.
    const TaskLane::Ticket ticket = m_previewRenderer.beginLoad();
    ModelServices::PreviewCompletion completion
        = [runtime = m_runtime, model = QPointer<AppModel>(this), metadata = m_services.metadata,
              id = photo.id, url = photo.url, ticket](std::optional<Image> image) {
              // A first, cheap exit for a cancelled load; the binding check is the one made on the
              // main thread.
              if (ticket.token.stop_requested())
                  return;
              // The loader answers on its own worker; the metadata is read elsewhere so that the
              // next preview's decoding is not held up.
              runtime->runInBackground(ModelRuntime::Lane::pool,
                  [runtime, model, metadata, id, url, ticket, image = std::move(image)] {
                      std::optional<PhotoMetadata> facts;
                      // Cancelled meanwhile: the file is not read, and the hop leaves the decision
                      // to the main thread.
                      if (!ticket.token.stop_requested()) {
                          try {
                              facts = metadata(url);
                          } catch (...) {
                              // Unreadable facts are no facts.
                          }
                      }
                      hop(runtime, model, [id, ticket, image, facts](AppModel& self) {
                          // Both must hold. The generation tells two loads of the same photo
                          // apart, and the id catches a selection that has moved on.
                          if (!self.m_previewRenderer.isCurrentLoad(ticket.generation)
                              || self.m_selectedPhotoID != id)
                              return;
                          self.finishPreviewLoad(id, image, facts);
                      });
                  });
          };
    try {
        // The completion is passed without moving it, because the handler below needs it if the
        // service throws.
        m_previewRenderer.setLoadCancel(
            m_services.loadPreview(photo.url, previewMaxPixelSize, completion));
    } catch (...) {
        // A failed start is answered as "no image" and takes the normal path, so the loading flag
        // is still cleared.
        completion(std::nullopt);
    }
}

void AppModel::finishPreviewLoad(const std::string& photoID, const std::optional<Image>& image,
    const std::optional<PhotoMetadata>& metadata)
{
    m_previewRenderer.finishLoad();
    // Without an image the base is empty but still carries the photo's id, which tells "loaded,
    // nothing to show" from "not loaded". It is in place before the loading flag drops, so a view
    // does not see a finished load with the old base.
    setPreviewBase(image.value_or(Image()), photoID);
    assign(m_previewMetadata, metadata, &AppModel::previewMetadataChanged);
    assign(m_isPreviewLoading, false, &AppModel::isPreviewLoadingChanged);
    schedulePreviewRender();
}

// The render loop.

void AppModel::renderNextPreviewFrame(uint64_t generation)
{
    // No job ends the loop here; nothing is queued for a later try.
    std::optional<PreviewRenderer::FrameJob> job
        = m_previewRenderer.takeFrameJob(generation, m_selectedPhotoID);
    if (!job)
        return;
    m_runtime->runInBackground(ModelRuntime::Lane::pool,
        [runtime = m_runtime, model = QPointer<AppModel>(this),
            renderColor = m_services.renderColor, renderCrop = m_services.renderCrop,
            job = std::move(*job), generation]() mutable {
            // Taken before rendering, so the pause to the next frame is reckoned from the start of
            // the work and not from its end.
            const Date start = runtime->now();
            PreviewRenderer::RenderedFrame frame
                = PreviewRenderer::render(job, renderColor, renderCrop);
            frame.start = start;
            hop(runtime, model,
                [job = std::move(job), frame = std::move(frame), generation](
                    AppModel& self) { self.finishPreviewFrame(generation, job, frame); });
        });
}

void AppModel::finishPreviewFrame(uint64_t generation, const PreviewRenderer::FrameJob& job,
    const PreviewRenderer::RenderedFrame& frame)
{
    // The present selection is passed in, not the one the job began with. An empty outcome drops
    // the frame and ends this loop.
    const std::optional<PreviewRenderer::FrameOutcome> outcome
        = m_previewRenderer.finishFrame(generation, job, frame, m_selectedPhotoID);
    if (!outcome)
        return;
    if (outcome->show)
        publishImage(m_previewImage, *outcome->show, *this, &AppModel::previewImageChanged);
    if (!outcome->paced) {
        // No frame, no pause: the next request tries again.
        renderNextPreviewFrame(generation);
        return;
    }
    m_previewRenderer.scheduleNextFrame(
        frame.start, [this, generation] { renderNextPreviewFrame(generation); });
}

// The crop editor's base and the zoom.

Image AppModel::currentCropColorBase()
{
    return m_previewRenderer.colorBase(m_selectedPhotoID, m_services.renderColor);
}

void AppModel::cyclePreviewZoom()
{
    // Steps 1 → 1.5 → 2 → 1, and an in-between zoom goes up to the next step: 0.4 gives 1, 1.2
    // gives 1.5, 1.7 gives 2, 3 gives 1. The limits lie 0.0005 below each step, so 0.9996 counts
    // as 1 and moves on to 1.5 instead of seeming to stand still.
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
