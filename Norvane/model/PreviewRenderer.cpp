/*
 * Draws the edited preview one frame at a time, folding requests that arrive during a frame into a
 * single flag. requestFrame() opens a loop and returns its generation; the owner then passes
 * through takeFrameJob(), render(), finishFrame() and scheduleNextFrame(), and back to
 * takeFrameJob(), which closes the loop once no request is left. render() works on the job alone,
 * while the other steps share the base picture and a one-entry colour cache. That cache lets a
 * frame whose look is unchanged skip the colour work and redo only the crop.
 */
#include "PreviewRenderer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace norvane {

PreviewRenderer::PreviewRenderer(std::shared_ptr<ModelRuntime> runtime, EditLookup edit)
    : m_runtime(std::move(runtime))
    , m_edit(std::move(edit))
    , m_frameTimer(m_runtime)
{
}

// The base picture.

void PreviewRenderer::setBase(Image base, std::optional<std::string> photoID)
{
    // The colour cache is keyed by photo and look, not by this bitmap, and is left as it is here;
    // reset() is what empties it.
    m_base = std::move(base);
    m_basePhotoID = std::move(photoID);
}

bool PreviewRenderer::baseIsCurrent(const std::optional<std::string>& selectedPhotoID) const
{
    // Both ids must be present: two empty optionals compare equal, so a base without an id would
    // otherwise match an empty selection.
    return !m_base.isNull() && m_basePhotoID && selectedPhotoID
        && *m_basePhotoID == *selectedPhotoID;
}

// Loading.

TaskLane::Ticket PreviewRenderer::beginLoad() { return m_loadTask.begin(); }

void PreviewRenderer::setLoadCancel(ModelServices::CancelRequest cancel)
{
    m_loadCancel = std::move(cancel);
}

void PreviewRenderer::finishLoad()
{
    m_loadTask.finish();
    m_loadCancel = nullptr;
}

void PreviewRenderer::cancelLoad()
{
    // Superseded before the cancel function runs, so a completion set off by the cancelling
    // already finds its ticket out of date.
    m_loadTask.supersede();
    // The member is emptied before the call, so a second cancelLoad(), even one made from within
    // it, does not call the function again.
    if (ModelServices::CancelRequest cancel = std::exchange(m_loadCancel, nullptr))
        cancel();
}

// The render loop.

void PreviewRenderer::reset()
{
    // Makes the loop's generation stale, so a frame still being rendered is turned away by
    // finishFrame(). The base picture stays.
    m_renderTask.supersede();
    m_frameTimer.cancel();
    m_frameRequested = false;
    m_colorCacheBaseID.reset();
    m_colorCacheEdit.reset();
    m_colorCacheImage = Image();
}

std::optional<uint64_t> PreviewRenderer::requestFrame(
    const std::optional<std::string>& selectedPhotoID)
{
    if (!baseIsCurrent(selectedPhotoID))
        return std::nullopt;
    // Set before the check for a running loop, because that loop finds the request here at its
    // next takeFrameJob(). A generation is returned only when the caller has to start a new loop.
    m_frameRequested = true;
    if (m_renderTask.isRunning())
        return std::nullopt;
    return m_renderTask.begin().generation;
}

std::optional<PreviewRenderer::FrameJob> PreviewRenderer::takeFrameJob(
    uint64_t generation, const std::optional<std::string>& selectedPhotoID)
{
    // Leaves without finish(), since the lane may by now belong to a newer loop.
    if (!m_renderTask.isCurrent(generation))
        return std::nullopt;
    if (!m_frameRequested || !baseIsCurrent(selectedPhotoID)) {
        // Nothing more to draw: the loop ends, and the next request starts a new one.
        m_renderTask.finish();
        return std::nullopt;
    }
    // Consumed here, so every request made until now is served by this frame.
    m_frameRequested = false;

    FrameJob job;
    job.base = m_base;
    job.photoID = *m_basePhotoID;
    // The edit is looked up now rather than at the request, so ten changes made during one frame
    // cost one further frame, drawn with the latest values.
    job.edit = m_edit(job.photoID);
    job.snapshot = job.edit.presetSnapshot();
    job.cachedColor = cachedColor(job.photoID, job.snapshot);
    return job;
}

PreviewRenderer::RenderedFrame PreviewRenderer::render(
    const FrameJob& job, const RenderColor& renderColor, const RenderCrop& renderCrop)
{
    RenderedFrame frame;
    frame.color = job.cachedColor;
    // Stays true when the rendering below fails; finishFrame() tests the colour itself before it
    // caches anything.
    frame.colorRendered = !frame.color;
    if (frame.colorRendered) {
        try {
            frame.color = renderColor(job.base, job.edit);
        } catch (...) {
            frame.color.reset();
        }
    }
    if (frame.color && !frame.color->isNull()) {
        try {
            frame.image = renderCrop(*frame.color, job.edit.crop);
        } catch (...) {
            frame.image.reset();
        }
    }
    return frame;
}

std::optional<PreviewRenderer::FrameOutcome> PreviewRenderer::finishFrame(uint64_t generation,
    const FrameJob& job, const RenderedFrame& frame,
    const std::optional<std::string>& selectedPhotoID)
{
    if (!m_renderTask.isCurrent(generation))
        return std::nullopt;
    FrameOutcome outcome;
    // A failed frame returns before `paced` is set and has nothing to show.
    if (!frame.color || frame.color->isNull() || !frame.image || frame.image->isNull())
        return outcome;
    // The selection or the base may have changed while the frame was rendered. Such a frame is not
    // shown but is still paced below, as its work was done.
    if (selectedPhotoID == job.photoID && m_basePhotoID == job.photoID) {
        // A colour rendered for a look that has changed since would serve the wrong look.
        if (frame.colorRendered && m_edit(job.photoID).presetSnapshot() == job.snapshot)
            keepColor(job.photoID, job.snapshot, *frame.color);
        outcome.show = *frame.image;
    }
    outcome.paced = true;
    return outcome;
}

std::optional<std::chrono::milliseconds> PreviewRenderer::pauseAfterFrame(Date start, Date now)
{
    // Counted from the start of rendering; a clock that went back counts as no time.
    const double elapsed
        = std::max(0.0, now.timeIntervalSinceReferenceDate - start.timeIntervalSinceReferenceDate);
    const double remaining = std::chrono::duration<double>(frameInterval).count() - elapsed;
    if (remaining <= 0)
        return std::nullopt;
    // Rounded up so that the timer never fires before the interval is over: 0.0042 s left becomes
    // 5 ms, where truncation would give 4.
    return std::chrono::milliseconds(static_cast<int64_t>(std::ceil(remaining * 1000)));
}

void PreviewRenderer::scheduleNextFrame(Date start, std::function<void()> next)
{
    const std::optional<std::chrono::milliseconds> pause = pauseAfterFrame(start, m_runtime->now());
    if (!pause) {
        // Runs on the caller's stack before this returns, unlike the timer path, so the caller
        // must have finished its own work on the frame.
        next();
        return;
    }
    m_frameTimer.start(*pause, std::move(next));
}

// The colour-base cache.

std::optional<Image> PreviewRenderer::cachedColor(
    const std::string& photoID, const PhotoEdit& snapshot) const
{
    // After reset() the stored id is empty and equals no photo id, so the lookup misses.
    if (m_colorCacheBaseID == photoID && m_colorCacheEdit == snapshot
        && !m_colorCacheImage.isNull())
        return m_colorCacheImage;
    return std::nullopt;
}

void PreviewRenderer::keepColor(
    const std::string& photoID, const PhotoEdit& snapshot, const Image& color)
{
    m_colorCacheBaseID = photoID;
    m_colorCacheEdit = snapshot;
    m_colorCacheImage = color;
}

Image PreviewRenderer::colorBase(
    const std::optional<std::string>& selectedPhotoID, const RenderColor& renderColor)
{
    if (!baseIsCurrent(selectedPhotoID))
        return Image();
    const std::string id = *m_basePhotoID;
    const PhotoEdit current = m_edit(id);
    const PhotoEdit snapshot = current.presetSnapshot();
    if (std::optional<Image> cached = cachedColor(id, snapshot))
        return *cached;
    std::optional<Image> color;
    try {
        color = renderColor(m_base, current);
    } catch (...) {
        color.reset();
    }
    // A failure hands back the uncoloured base and is not cached, so the next call tries again.
    if (!color || color->isNull())
        return m_base;
    // Shared with the render loop: a following frame of the same look takes this colour from the
    // cache.
    keepColor(id, snapshot, *color);
    return *color;
}

} // namespace norvane
