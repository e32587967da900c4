#pragma once

#include "MarqueeState.h"
#include "PhotoCell.h"
#include "PhotoGridLayout.h"
#include "PhotoGridThumbnails.h"

#include "model/PhotoItem.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QMenu;
class QPropertyAnimation;
class QScrollBar;

namespace norvane {

class AppModel;
class MarqueeOverlay;

/// The photo grid of the culling page: one painted scroll area for the photos that pass the
/// model's filter, however many there are. Cell frames come from PhotoGridLayout; only the
/// visible cells are painted, and thumbnails are asked for the visible rows and one row on
/// either side. A click on a tile selects its photo (Ctrl extends the selection, a quick
/// second click is a click), a drag of 3 points or more draws the rubber band and selects what
/// it touches, a right click opens the photo's menu, and every change of the current photo
/// scrolls its cell to the middle. Main thread.
class PhotoGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    /// How long the scroll to the current photo takes.
    static constexpr int centreScrollMilliseconds = 120;
    static constexpr int spinnerFrameMilliseconds = 83;

    /// Thumbnails through `fetch`; none uses the shared image loader.
    explicit PhotoGrid(
        AppModel* model, QWidget* parent = nullptr, PhotoGridThumbnails::Fetch fetch = {});
    ~PhotoGrid() override;

    /// The photos shown, in order (the model's filtered photos).
    const std::vector<PhotoItem>& photos() const;
    const PhotoGridLayout& gridLayout() const;
    std::optional<std::size_t> indexOf(const std::string& photoID) const;
    /// The cell of a shown photo as it is painted now.
    PhotoCell cell(std::size_t index) const;
    /// A cell's frame in content coordinates, or in the viewport (scrolled).
    QRectF contentFrame(std::size_t index) const;
    QRectF viewportFrame(std::size_t index) const;
    /// The frames of the shown photos whose rows meet the band from `top` to `bottom` (content
    /// coordinates).
    MarqueeState::Frames framesBetween(double top, double bottom) const;

    /// The hover help at a viewport point; empty where there is none.
    QString helpTextAt(QPoint viewportPoint) const;
    /// The context menu of a photo, parented to `parent`; the caller shows and deletes it.
    QMenu* makeContextMenu(const std::string& photoID, QWidget* parent);

    MarqueeState& marquee() { return *m_marquee; }
    MarqueeOverlay* marqueeOverlay() const { return m_overlay; }
    PhotoGridThumbnails& thumbnails() { return *m_thumbnails; }
    /// The visible scroll bar drawn over the right edge of the grid.
    QScrollBar* overlayScrollBar() const { return m_overlayBar; }
    std::optional<std::size_t> hoveredIndex() const { return m_hovered; }
    bool isScrollAnimating() const;
    /// The scroll position that centres a shown photo's cell, clamped to the scroll range.
    int centredScrollValue(std::size_t index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Press {
        QPointF contentPoint;
        std::optional<std::size_t> tile; ///< the tile pressed, when the press was on one
        bool dragging = false;
    };

    void connectModel();
    void scheduleReload();
    void ensureCurrent() const;
    void reload();
    void relayout();
    void updateScrollRange();
    void updateWantedThumbnails();
    void updateIndex(std::size_t index);
    void setHovered(std::optional<std::size_t> index);
    void scrollToCurrentPhoto();
    void beginPress(QMouseEvent* event);
    void finishDrag(QPointF contentPoint, bool extending);
    void advanceSpinner();
    void restyleScrollBar();
    QPointF contentPoint(QPointF viewportPoint) const;
    bool filterDependsOnEdits() const;

    QPointer<AppModel> m_model;
    std::vector<PhotoItem> m_photos;
    std::unordered_map<std::string, std::size_t> m_indexOf;
    PhotoGridLayout m_layout;
    bool m_dirty = true;
    QTimer m_reloadTimer;

    PhotoGridThumbnails* m_thumbnails = nullptr;
    std::optional<std::pair<std::size_t, std::size_t>> m_wantedRows;
    uint64_t m_listVersion = 0;
    uint64_t m_wantedVersion = 0;

    MarqueeState* m_marquee = nullptr;
    MarqueeOverlay* m_overlay = nullptr;
    std::optional<Press> m_press;
    std::optional<std::size_t> m_hovered;

    QScrollBar* m_overlayBar = nullptr;
    QPropertyAnimation* m_scrollAnimation = nullptr;
    QTimer m_spinnerTimer;
    double m_spinnerPhase = 0;
    bool m_paintedSpinner = false;
};

} // namespace norvane
