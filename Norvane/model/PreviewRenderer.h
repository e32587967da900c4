#pragma once

#include "ModelRuntime.h"
#include "ModelServices.h"
#include "SingleShotTimer.h"
#include "TaskLane.h"

#include "model/PhotoEdit.h"
#include "platform/Dates.h"
#include "platform/Image.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace norvane {

/// The editor preview's mechanics for the current photo: the load of its base picture, the
/// render loop that turns the base and the photo's edit into frames (at most one per
/// frameInterval, each serving every request made before it started), and the colour-base cache
/// that a frame and the crop editor reuse while the photo's light and colour are unchanged. The
/// model runs the loads and frames it hands out in the background and gives back what they
/// return; a result of a superseded load or loop is dropped. Main thread only (its owner's).
class PreviewRenderer {
public:
    /// The longer side of the preview.
    static constexpr int maxPixelSize = 2400;
    /// The shortest time between the starts of two frames (60 per second).
    static constexpr std::chrono::microseconds frameInterval { 16'667 };

    /// A photo's current edit (the neutral one for a photo without an entry).
    using EditLookup = std::function<PhotoEdit(const std::string& photoID)>;
    using RenderColor = decltype(ModelServices::renderColor);
    using RenderCrop = decltype(ModelServices::renderCrop);

    /// What one frame works on, taken on the main thread.
    struct FrameJob {
        Image base;
        /// The colour base from the cache; none means it is rendered anew.
        std::optional<Image> cachedColor;
        PhotoEdit edit;
        std::string photoID;
        /// The light and colour of edit, which key the cache.
        PhotoEdit snapshot;
    };
    /// What rendering a frame gave.
    struct RenderedFrame {
        std::optional<Image> color;
        bool colorRendered = false;
        std::optional<Image> image;
        /// When rendering began, for the pacing.
        Date start;
    };
    /// What the model does with a finished frame of the current loop.
    struct FrameOutcome {
        /// The picture to publish; none when it failed or the photo changed meanwhile.
        std::optional<Image> show;
        /// Whether the next frame keeps the frame interval; a failed frame does not hold the
        /// next one up.
        bool paced = false;
    };

    PreviewRenderer(std::shared_ptr<ModelRuntime> runtime, EditLookup edit);
    PreviewRenderer(const PreviewRenderer&) = delete;
    PreviewRenderer& operator=(const PreviewRenderer&) = delete;

    // The base picture and its photo.

    const Image& base() const { return m_base; }
    const std::optional<std::string>& basePhotoID() const { return m_basePhotoID; }
    void setBase(Image base, std::optional<std::string> photoID);
    /// A base of the selected photo is loaded.
    bool baseIsCurrent(const std::optional<std::string>& selectedPhotoID) const;

    // Loading.

    /// Begins a load; from now on an earlier load's answer is dropped.
    TaskLane::Ticket beginLoad();
    /// The function that withdraws the load now running.
    void setLoadCancel(ModelServices::CancelRequest cancel);
    bool isCurrentLoad(uint64_t generation) const { return m_loadTask.isCurrent(generation); }
    /// The current load has answered.
    void finishLoad();
    /// Withdraws the running load, if any.
    void cancelLoad();

    // The render loop.

    /// Ends the loop and forgets its requests and the colour-base cache.
    void reset();
    /// Asks for a frame of the selected photo; nothing without a base of it. Returns the
    /// generation of a loop to start when none runs.
    std::optional<uint64_t> requestFrame(const std::optional<std::string>& selectedPhotoID);
    /// The next frame of the loop, consuming every request made until now; none ends the loop
    /// (nothing requested, no current base, or a superseded loop).
    std::optional<FrameJob> takeFrameJob(
        uint64_t generation, const std::optional<std::string>& selectedPhotoID);
    /// Renders a frame: the colour from the job's cache entry or anew, then the crop on it. A
    /// renderer that throws gives nothing. Any thread.
    static RenderedFrame render(
        const FrameJob& job, const RenderColor& renderColor, const RenderCrop& renderCrop);
    /// Takes a rendered frame back: keeps a newly rendered colour in the cache while the photo's
    /// look is still the one rendered. None for a frame of a superseded loop.
    std::optional<FrameOutcome> finishFrame(uint64_t generation, const FrameJob& job,
        const RenderedFrame& frame, const std::optional<std::string>& selectedPhotoID);
    /// How long the next frame waits after one that began at start: none when the interval is
    /// over already.
    static std::optional<std::chrono::milliseconds> pauseAfterFrame(Date start, Date now);
    /// Runs next once the frame interval since start is over: at once, or from the frame timer.
    void scheduleNextFrame(Date start, std::function<void()> next);

    // The colour-base cache.

    /// The cached colour base of the photo for those light and colour values.
    std::optional<Image> cachedColor(const std::string& photoID, const PhotoEdit& snapshot) const;
    /// The selected photo's base with its light and colour but no crop: from the cache, else
    /// rendered now and cached; the plain base when rendering fails; null without a current base.
    Image colorBase(
        const std::optional<std::string>& selectedPhotoID, const RenderColor& renderColor);

private:
    void keepColor(const std::string& photoID, const PhotoEdit& snapshot, const Image& color);

    std::shared_ptr<ModelRuntime> m_runtime;
    EditLookup m_edit;

    Image m_base;
    std::optional<std::string> m_basePhotoID;

    TaskLane m_loadTask;
    ModelServices::CancelRequest m_loadCancel;

    TaskLane m_renderTask;
    SingleShotTimer m_frameTimer;
    bool m_frameRequested = false;

    std::optional<std::string> m_colorCacheBaseID;
    std::optional<PhotoEdit> m_colorCacheEdit;
    Image m_colorCacheImage;
};

} // namespace norvane
