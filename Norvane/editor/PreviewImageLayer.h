#pragma once

#include "model/CropAdjustment.h"
#include "platform/Image.h"

#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace norvane {

class CropLiveSession;

/// The thirds grid drawn over the photo on the crop tab: a frame and two lines each way,
/// stroked dark and wide, then light and thin, so it shows on any picture.
struct CropGridOverlay {
    /// The grid's path in a w × h frame; the frame is left out (and so the whole path is empty
    /// for a 1 × 1 area) unless both sides exceed 1.
    static QPainterPath path(QSizeF size);
    static void paint(QPainter& painter, const QRectF& frame);
};

/// One picture fitted into the offered space with imagePadding on every side and scaled by the
/// editor zoom. Above zoom 1 it pans by dragging; a click (under 3 pt) at any zoom but 1 asks
/// for the zoom to be reset. With crop dragging enabled and the crop scaled above 1, a drag
/// moves the crop offsets instead. The layer takes the mouse only while one of these can
/// happen; otherwise presses pass through to the widget beneath. It reads and writes no model.
/// Main thread.
class PreviewImageLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr double imagePadding = 16;
    static constexpr double clickDistance = 3;

    // The geometry, as pure functions.

    /// The offered size less the padding, never negative.
    static QSizeF available(QSizeF offered);
    /// The scale that fits an image of `pixels` into `available` (sides of 0 count as 1).
    static double fit(QSizeF available, QSize pixels);
    /// A pan offset held within the limits for the zoom: none at zoom ≤ 1.001 or without room,
    /// else at most half of what the zoomed picture exceeds the room by, per side.
    static QPointF clamped(QPointF offset, QSizeF available, QSize pixels, double zoom);
    /// The crop offsets after a drag by `translation` from `base`, held to −1…1. `fitted` is
    /// the picture's size at zoom 1.
    static QPointF cropOffset(
        QPointF base, QPointF translation, double cropScale, QSizeF fitted, double zoom);

    explicit PreviewImageLayer(QWidget* parent = nullptr);

    /// `live`: a frame of the crop session, replaced up to 60 times a second, which is drawn
    /// straight from its pixels rather than through a display copy made for each frame.
    void setImage(const Image& image, bool live = false);
    bool isLive() const { return m_live; }
    const Image& image() const { return m_image; }
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    void setShowsCropGrid(bool shows);
    void setCropDragEnabled(bool enabled);
    /// The shown crop's scale and offsets.
    void setCrop(double scale, double offsetX, double offsetY);
    void setOnResetZoom(std::function<void()> fn) { m_onResetZoom = std::move(fn); }
    void setOnCropOffsetChange(std::function<void(double, double)> fn)
    {
        m_onCropOffsetChange = std::move(fn);
    }
    void setOnCropDragBegan(std::function<void()> fn) { m_onCropDragBegan = std::move(fn); }
    void setOnCropDragEnded(std::function<void()> fn) { m_onCropDragEnded = std::move(fn); }

    double cropScale() const { return m_cropScale; }
    QPointF cropOffsets() const { return QPointF(m_cropOffsetX, m_cropOffsetY); }
    bool showsCropGrid() const { return m_showsCropGrid; }
    /// Whether a drag moves the crop (crop tab, scale above 1.001).
    bool isCropDragActive() const;
    /// Whether the layer takes the mouse now.
    bool isInteractive() const;
    bool isCropDragging() const { return m_cropDragBase.has_value(); }
    bool isPanning() const { return m_isPanning; }
    QPointF panOffset() const { return m_panOffset; }
    /// Where the picture is drawn now, pan included.
    QRectF imageRect() const;
    /// The picture's size on screen in device pixels (at least the fitted size): the most a
    /// live frame needs.
    QSize framePixels() const;
    /// Display-sized copies made so far.
    int scaledCopies() const { return m_scaledCopies; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QSizeF fittedSize() const;
    void dragChanged(QPointF translation);
    void dragEnded(QPointF translation);
    void dropInteraction();
    void updateInteraction();
    void updateCursor();

    Image m_image;
    QImage m_source;
    bool m_live = false;
    double m_zoom = 1;
    bool m_showsCropGrid = false;
    bool m_cropDragEnabled = false;
    double m_cropScale = 1;
    double m_cropOffsetX = 0;
    double m_cropOffsetY = 0;
    std::function<void()> m_onResetZoom;
    std::function<void(double, double)> m_onCropOffsetChange;
    std::function<void()> m_onCropDragBegan;
    std::function<void()> m_onCropDragEnded;

    QPointF m_panOffset;
    std::optional<QPointF> m_panBase;
    bool m_isHovering = false;
    bool m_isPanning = false;
    std::optional<QPointF> m_cropDragBase;
    std::optional<QPointF> m_pressAt;

    /// A display-sized copy of the current still picture, keyed by pixel size and pixel ratio;
    /// a new picture drops both copies.
    struct DisplayCopy {
        QPixmap pixmap;
        QSize pixels;
        double ratio = 0;
    };
    DisplayCopy m_display[2];
    int m_scaledCopies = 0;
};

/// Between the preview area and the layer: shows the live crop session's frame and crop while a
/// session is active, otherwise the picture and crop handed in; begins the session at the first
/// movement of a crop drag that matters, and reports the crop reached at its end. Main thread.
class LivePreviewImageHost : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onResetZoom;
        /// Asked to begin the session from the crop before the drag.
        std::function<void(const CropAdjustment&)> onSessionStart;
        std::function<void()> onCropDragBegan;
        std::function<void(const CropAdjustment&)> onCropDragEnded;
    };

    LivePreviewImageHost(CropLiveSession* session, Actions actions, QWidget* parent = nullptr);

    void setFallbackImage(const Image& image);
    void setFallbackCrop(const CropAdjustment& crop);
    void setShowingOriginal(bool showing);
    void setZoom(double zoom);
    void setShowsCropGrid(bool shows);
    void setCropDragEnabled(bool enabled);

    PreviewImageLayer* layer() const { return m_layer; }
    /// Reads the session again (its frame, whether it is active).
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void offsetChanged(double x, double y);

    QPointer<CropLiveSession> m_session;
    Actions m_actions;
    PreviewImageLayer* m_layer;
    Image m_fallbackImage;
    CropAdjustment m_fallbackCrop;
    bool m_showingOriginal = false;
};

} // namespace norvane
