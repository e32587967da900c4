/*
 * Draws the editor's picture and turns mouse drags on it into pans, crop moves or a request to
 * reset the zoom. The host hands the layer a picture, zoom and crop; the layer works out from zoom
 * and crop whether it takes the mouse, and reports back through callbacks. A crop drag runs in a
 * loop: the layer computes offsets, the host writes them to the session, and its refresh brings
 * the session's frame and crop back to the layer. Since the crop changes under a running drag, a
 * drag is measured from a base kept at its start plus the whole movement since the press.
 */
#include "PreviewImageLayer.h"

#include "CropLiveSession.h"

#include "Norvane/window/PhotoGridThumbnails.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    // Zooms this close to 1 count as 1, so rounding left over from zoom steps allows neither a pan
    // nor a click reset.
    constexpr double zoomTolerance = 0.001;
    constexpr double cropDragScale = 1.001;
    // A press already reports an offset before the mouse moves; changes up to this size do not
    // begin a session, so a plain click leaves the crop alone.
    constexpr double sessionThreshold = 1e-4;

} // namespace

// Grid.

QPainterPath CropGridOverlay::path(QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    // The half-unit inset puts the middle of the frame line inside the area.
    if (w > 1 && h > 1)
        path.addRect(QRectF(0.5, 0.5, w - 1, h - 1));
    else
        return path;
    // In a 300 × 150 area the upright lines fall at x = 100 and 200, the level ones at y = 50 and
    // 100.
    for (double part : { 1.0 / 3, 2.0 / 3 }) {
        path.moveTo(w * part, 0);
        path.lineTo(w * part, h);
        path.moveTo(0, h * part);
        path.lineTo(w, h * part);
    }
    return path;
}

void CropGridOverlay::paint(QPainter& painter, const QRectF& frame)
{
    const QPainterPath grid = path(frame.size()).translated(frame.topLeft());
    if (grid.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The dark stroke must come first: the light one covers its middle 0.8 and leaves (2.2 − 0.8)
    // / 2 = 0.7 of dark on either side.
    QPen pen(QColor(0, 0, 0, qRound(0.34 * 255)), 2.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.drawPath(grid);
    pen.setColor(QColor(255, 255, 255, qRound(0.62 * 255)));
    pen.setWidthF(0.8);
    painter.setPen(pen);
    painter.drawPath(grid);
    painter.restore();
}

// Geometry.

QSizeF PreviewImageLayer::available(QSizeF offered)
{
    return QSizeF(std::max(offered.width() - 2 * imagePadding, 0.0),
        std::max(offered.height() - 2 * imagePadding, 0.0));
}

double PreviewImageLayer::fit(QSizeF available, QSize pixels)
{
    // The smaller ratio wins, so both sides fit: 800 × 600 pixels in 400 × 200 give min(200/600,
    // 400/800) = 0.333. Nothing caps the result at 1, so a small picture is enlarged.
    return std::min(available.height() / std::max(pixels.height(), 1),
        available.width() / std::max(pixels.width(), 1));
}

QPointF PreviewImageLayer::clamped(QPointF offset, QSizeF available, QSize pixels, double zoom)
{
    if (available.width() <= 0 || available.height() <= 0 || zoom <= 1 + zoomTolerance)
        return {};
    const double f = fit(available, pixels);
    // With 400 × 300 of room, 800 × 600 pixels and zoom 2, f is 0.5, the picture is 800 wide and
    // the limit is (800 − 400) / 2 = 200. The floor of 0 covers a side that still fits; a negative
    // limit would hand std::clamp reversed bounds, which is undefined.
    const double limitX = std::max(0.0, (f * pixels.width() * zoom - available.width()) / 2);
    const double limitY = std::max(0.0, (f * pixels.height() * zoom - available.height()) / 2);
    return QPointF(
        std::clamp(offset.x(), -limitX, limitX), std::clamp(offset.y(), -limitY, limitY));
}

QPointF PreviewImageLayer::cropOffset(
    QPointF base, QPointF translation, double cropScale, QSizeF fitted, double zoom)
{
    // A drag of k × sx covers the whole range from −1 to 1. At crop scale 2, a fitted width of 400
    // and zoom 1, moving 100 to the right adds 2 × 100 / (1 × 400) = 0.5. The floors keep the
    // divisors above zero at scale 1 or for an empty picture.
    const double k = std::max(cropScale - 1, 0.001);
    const double sx = std::max(fitted.width() * zoom, 1.0);
    const double sy = std::max(fitted.height() * zoom, 1.0);
    return QPointF(std::clamp(base.x() + 2 * translation.x() / (k * sx), -1.0, 1.0),
        std::clamp(base.y() + 2 * translation.y() / (k * sy), -1.0, 1.0));
}

// Layer.

PreviewImageLayer::PreviewImageLayer(QWidget* parent)
    : QWidget(parent)
{
    // Matches the starting state, zoom 1 without crop dragging, in which isInteractive() is false;
    // updateInteraction() switches it from here on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PreviewImageLayer::setImage(const Image& image, bool live)
{
    // The same picture with another live flag still goes on, because the flag selects the way
    // paintEvent draws.
    if (m_image.isSameAs(image) && live == m_live)
        return;
    m_live = live;
    if (!m_image.isSameAs(image)) {
        // Dropped here rather than keyed by the picture's address, which a later picture may
        // reuse; this also frees them at once.
        m_display[0] = {};
        m_display[1] = {};
    }
    m_image = image;
    m_source = PhotoGridThumbnails::toQImage(image);
    update();
}

void PreviewImageLayer::setZoom(double zoom)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    m_panBase.reset();
    // Zooming out shrinks the pan limits, so the old offset is clamped again; at zoom 1 or below
    // the picture returns to the centre.
    m_panOffset = zoom > 1 + zoomTolerance
        ? clamped(m_panOffset, available(size()), m_source.size(), zoom)
        : QPointF();
    updateInteraction();
    update();
}

void PreviewImageLayer::setShowsCropGrid(bool shows)
{
    if (shows == m_showsCropGrid)
        return;
    m_showsCropGrid = shows;
    update();
}

void PreviewImageLayer::setCropDragEnabled(bool enabled)
{
    if (enabled == m_cropDragEnabled)
        return;
    m_cropDragEnabled = enabled;
    updateInteraction();
}

// Needs no repaint: painting does not read the crop, which only decides whether a drag moves it
// and from which offsets.
void PreviewImageLayer::setCrop(double scale, double offsetX, double offsetY)
{
    m_cropScale = scale;
    m_cropOffsetX = offsetX;
    m_cropOffsetY = offsetY;
    updateInteraction();
}

bool PreviewImageLayer::isCropDragActive() const
{
    return m_cropDragEnabled && m_cropScale > cropDragScale;
}

bool PreviewImageLayer::isInteractive() const
{
    // Zooms below 1 count too: there is nothing to pan, but a click can still ask for the reset.
    return isCropDragActive() || std::abs(m_zoom - 1) > zoomTolerance;
}

void PreviewImageLayer::updateInteraction()
{
    const bool interactive = isInteractive();
    // The widget attribute is itself the stored state, the inverse of interactive. If it already
    // agrees, only the cursor may need a change, and not during a drag, which holds the closed
    // hand.
    if (interactive == !testAttribute(Qt::WA_TransparentForMouseEvents)) {
        if (interactive && !m_cropDragBase && !m_isPanning)
            updateCursor();
        return;
    }
    setAttribute(Qt::WA_TransparentForMouseEvents, !interactive);
    if (!interactive)
        dropInteraction();
    else
        updateCursor();
}

void PreviewImageLayer::dropInteraction()
{
    // Without the interaction layer no drag goes on; its state goes with it.
    m_isPanning = false;
    m_panBase.reset();
    m_cropDragBase.reset();
    // Without a press point, later moves and the release of the same button are ignored.
    m_pressAt.reset();
    unsetCursor();
}

QSizeF PreviewImageLayer::fittedSize() const
{
    // A null picture has width and height 0, so the result is 0 × 0 even though fit() counts its
    // sides as 1.
    const double f = fit(available(size()), m_source.size());
    return QSizeF(std::max(0.0, f * m_source.width()), std::max(0.0, f * m_source.height()));
}

QRectF PreviewImageLayer::imageRect() const
{
    if (m_source.isNull())
        return {};
    const QSizeF fitted = fittedSize();
    const QSizeF shown(
        std::max(0.0, fitted.width() * m_zoom), std::max(0.0, fitted.height() * m_zoom));
    const QPointF pan = m_zoom > 1 + zoomTolerance ? m_panOffset : QPointF();
    // In a 432 × 332 widget with a fitted size of 400 × 300, zoom 2 and a pan of (50, 0), the
    // centre is (266, 166) and the 800 × 600 picture starts at (−134, −134).
    const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + pan;
    return QRectF(centre.x() - shown.width() / 2, centre.y() - shown.height() / 2, shown.width(),
        shown.height());
}

QSize PreviewImageLayer::framePixels() const
{
    const QSizeF fitted = fittedSize();
    // Zooms below 1 count as 1. A fitted 400 × 300 at pixel ratio 2 gives 800 × 600 for zoom 0.5
    // and 1200 × 900 for zoom 1.5.
    const double scale = std::max(1.0, m_zoom) * devicePixelRatioF();
    return QSize(int(std::ceil(fitted.width() * scale)), int(std::ceil(fitted.height() * scale)));
}

void PreviewImageLayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_panBase.reset();
    // size() is already the new size here, so a smaller widget gets its new pan limits before the
    // next paint.
    m_panOffset = clamped(m_panOffset, available(size()), m_source.size(), m_zoom);
}

void PreviewImageLayer::paintEvent(QPaintEvent*)
{
    const QRectF target = imageRect();
    if (target.isEmpty())
        return;
    QPainter painter(this);
    const QSizeF fitted = fittedSize();
    if (m_live) {
        // Sampling only the shown pixels costs far less than an area-averaged copy per frame.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_source);
        if (m_showsCropGrid && fitted.width() > 1 && fitted.height() > 1)
            CropGridOverlay::paint(painter, target);
        return;
    }
    // Two display copies at most per picture, size and pixel ratio: one at the fitted size for
    // zooms up to 1 and one at twice that for zooms above. Repaints, pans and zoom steps draw
    // from them (shrinking by at most half), so neither re-renders nor re-copies the picture.
    const double ratio = devicePixelRatioF();
    const bool enlarged = m_zoom > 1 + zoomTolerance;
    const double tier = enlarged ? 2.0 : 1.0;
    // A fitted 400 × 300 at pixel ratio 2 asks for 800 × 600, or 1600 × 1200 above zoom 1. The
    // floor of 1 keeps a very thin picture from asking for an empty copy.
    QSize pixels(std::max(1, int(std::lround(fitted.width() * tier * ratio))),
        std::max(1, int(std::lround(fitted.height() * tier * ratio))));
    // A copy is never larger than the source; once either side reaches it, the source's own size
    // is used and the painter does the enlarging.
    if (pixels.width() >= m_source.width() || pixels.height() >= m_source.height())
        pixels = m_source.size();
    DisplayCopy& copy = m_display[enlarged ? 1 : 0];
    if (copy.pixmap.isNull() || copy.pixels != pixels || copy.ratio != ratio) {
        // The aspect ratio may be ignored because the requested size already comes from the fitted
        // one, apart from rounding.
        copy.pixmap = QPixmap::fromImage(pixels == m_source.size()
                ? m_source
                : m_source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        copy.pixels = pixels;
        copy.ratio = ratio;
        ++m_scaledCopies;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, copy.pixmap, QRectF(copy.pixmap.rect()));
    if (m_showsCropGrid && fitted.width() > 1 && fitted.height() > 1)
        CropGridOverlay::paint(painter, target);
}

void PreviewImageLayer::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressAt = event->position();
    // A zero movement starts the drag at the press, so the closed hand and the began callback come
    // before the mouse moves.
    dragChanged(QPointF());
}

void PreviewImageLayer::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt) {
        event->ignore();
        return;
    }
    dragChanged(event->position() - *m_pressAt);
}

void PreviewImageLayer::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressAt) {
        event->ignore();
        return;
    }
    const QPointF translation = event->position() - *m_pressAt;
    m_pressAt.reset();
    dragEnded(translation);
}

void PreviewImageLayer::dragChanged(QPointF translation)
{
    // Crop dragging goes before panning, even when the zoom is above 1.
    if (isCropDragActive()) {
        if (!m_cropDragBase) {
            // Taken once per drag. The host feeds each new offset back through setCrop(), so
            // adding the whole translation to the current offsets would count earlier movement
            // again.
            m_cropDragBase = QPointF(m_cropOffsetX, m_cropOffsetY);
            setCursor(Qt::ClosedHandCursor);
            if (m_onCropDragBegan)
                m_onCropDragBegan();
        }
        const QPointF offset
            = cropOffset(*m_cropDragBase, translation, m_cropScale, fittedSize(), m_zoom);
        if (m_onCropOffsetChange)
            m_onCropOffsetChange(offset.x(), offset.y());
        return;
    }
    // Nothing pans here, but the press point stays recorded, so the release can still count as a
    // click.
    if (m_zoom <= 1 + zoomTolerance)
        return;
    if (!m_panBase) {
        m_panBase = m_panOffset;
        m_isPanning = true;
        setCursor(Qt::ClosedHandCursor);
    }
    m_panOffset = clamped(*m_panBase + translation, available(size()), m_source.size(), m_zoom);
    update();
}

void PreviewImageLayer::dragEnded(QPointF translation)
{
    const double distance = std::hypot(translation.x(), translation.y());
    m_panBase.reset();
    m_isPanning = false;
    // The base is cleared before the callback, so isCropDragging() is already false when the end
    // is reported.
    if (m_cropDragBase) {
        m_cropDragBase.reset();
        if (m_onCropDragEnded)
            m_onCropDragEnded();
    }
    // Compares press and release only: a shift of (2, 2) is 2.83 and counts as a click, one of (3,
    // 0) does not. After a crop drag this test still runs, so such a click ends the drag and then
    // resets the zoom.
    if (distance < clickDistance && std::abs(m_zoom - 1) > zoomTolerance && m_onResetZoom)
        m_onResetZoom();
    updateCursor();
}

void PreviewImageLayer::updateCursor()
{
    if (!isInteractive()) {
        unsetCursor();
        return;
    }
    // Below zoom 1 without crop dragging only a click does something, so the arrow stays.
    const bool open = m_isHovering && (m_zoom > 1 + zoomTolerance || isCropDragActive());
    setCursor(open ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void PreviewImageLayer::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_isHovering = true;
    if (!m_isPanning && !m_cropDragBase)
        updateCursor();
}

void PreviewImageLayer::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_isHovering = false;
    if (!m_isPanning && !m_cropDragBase)
        updateCursor();
}

void PreviewImageLayer::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A hidden widget may not get the release, so a running drag must not survive into the next
    // show.
    dropInteraction();
}

// Host.

LivePreviewImageHost::LivePreviewImageHost(
    CropLiveSession* session, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_actions(std::move(actions))
    , m_layer(new PreviewImageLayer(this))
{
    m_layer->setOnResetZoom([this] {
        if (m_actions.onResetZoom)
            m_actions.onResetZoom();
    });
    m_layer->setOnCropDragBegan([this] {
        if (m_actions.onCropDragBegan)
            m_actions.onCropDragBegan();
    });
    m_layer->setOnCropOffsetChange([this](double x, double y) { offsetChanged(x, y); });
    m_layer->setOnCropDragEnded([this] {
        // The session is held weakly; if it is gone, a default crop is reported.
        const CropAdjustment reached = m_session ? m_session->currentCrop() : CropAdjustment();
        if (m_actions.onCropDragEnded)
            m_actions.onCropDragEnded(reached);
    });
    if (session) {
        // Either signal leads to a full refresh(), which reads everything from the session again,
        // so their order does not matter.
        connect(session, &CropLiveSession::imageChanged, this, &LivePreviewImageHost::refresh);
        connect(session, &CropLiveSession::stateChanged, this, &LivePreviewImageHost::refresh);
    }
    refresh();
}

void LivePreviewImageHost::setFallbackImage(const Image& image)
{
    m_fallbackImage = image;
    refresh();
}

void LivePreviewImageHost::setFallbackCrop(const CropAdjustment& crop)
{
    m_fallbackCrop = crop;
    refresh();
}

void LivePreviewImageHost::setShowingOriginal(bool showing)
{
    m_showingOriginal = showing;
    refresh();
}

void LivePreviewImageHost::setZoom(double zoom) { m_layer->setZoom(zoom); }
void LivePreviewImageHost::setShowsCropGrid(bool shows) { m_layer->setShowsCropGrid(shows); }
void LivePreviewImageHost::setCropDragEnabled(bool enabled)
{
    m_layer->setCropDragEnabled(enabled);
}

void LivePreviewImageHost::refresh()
{
    const bool active = m_session && m_session->isActive();
    const Image& live = m_session ? m_session->image() : m_fallbackImage;
    // The picture follows whether the session holds a frame, while the crop below follows whether
    // it is active; the two can differ, for instance before the first frame is there.
    const bool showsLive = !m_showingOriginal && !live.isNull();
    m_layer->setImage(showsLive ? live : m_fallbackImage, showsLive);
    // Compare swaps the picture only: the crop being dragged stays the session's.
    const CropAdjustment& crop = active ? m_session->currentCrop() : m_fallbackCrop;
    m_layer->setCrop(crop.scale, crop.offsetX, crop.offsetY);
}

void LivePreviewImageHost::offsetChanged(double x, double y)
{
    if (!m_session)
        return;
    // Runs for every drag report until the session is active. From then on the threshold no longer
    // applies, so dragging back to the starting point is passed on too.
    if (!m_session->isActive()) {
        if (std::abs(x - m_fallbackCrop.offsetX) <= sessionThreshold
            && std::abs(y - m_fallbackCrop.offsetY) <= sessionThreshold)
            return;
        if (m_actions.onSessionStart)
            m_actions.onSessionStart(m_fallbackCrop);
        // The callback may have declined to start the session or destroyed it, so both are checked
        // again before use.
        if (!m_session || !m_session->isActive())
            return;
    }
    // Starts from the session's crop so that only the offsets change and its other values are
    // kept.
    CropAdjustment crop = m_session->currentCrop();
    crop.offsetX = std::clamp(x, -1.0, 1.0);
    crop.offsetY = std::clamp(y, -1.0, 1.0);
    m_session->update(crop);
    // Gives the layer the new offsets at once, without waiting for a signal from the session.
    refresh();
}

void LivePreviewImageHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_layer->setGeometry(rect());
}

} // namespace norvane
