/*
 * Shows the model's filtered photos as a scrolling grid painted into one viewport, without a
 * widget per photo. Signals that can change the list mark it stale and start a zero-interval
 * timer; the reload runs when that fires, or earlier when a paint, a press or an accessor calls
 * ensureCurrent(). A reload refreshes the photos and their id index, then the layout, the scroll
 * range and the wanted thumbnails, each resting on the one before. Painting, hit tests and the
 * marquee share that layout in content coordinates, which differ from viewport coordinates by the
 * scroll value.
 */
#include "PhotoGrid.h"

#include "MarqueeOverlay.h"
#include "ViewText.h"

#include "Norvane/controls/Appearance.h"
#include "Norvane/controls/Theme.h"
#include "Norvane/model/AppModel.h"

#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    // Writes a colour for a style sheet, with the alpha as 0 to 255: half-transparent black
    // becomes rgba(0, 0, 0, 128).
    QString colorText(const QColor& color)
    {
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue())
            .arg(color.alpha());
    }

    /// The width of the overlay scroll bar at the right edge of the grid.
    constexpr int overlayBarWidth = 10;

} // namespace

PhotoGrid::PhotoGrid(AppModel* model, QWidget* parent, PhotoGridThumbnails::Fetch fetch)
    : QAbstractScrollArea(parent)
    , m_model(model)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setFocusPolicy(Qt::ClickFocus);
    viewport()->setMouseTracking(true);
    // Qt no longer clears the area before a paint, so paintEvent() has to fill the whole dirty
    // rectangle itself or old pixels stay.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // The scroll bar the area manages would take width from the grid and come and go with the
    // content height (which depends on that width); the visible bar floats over the padding.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(40);

    m_overlayBar = new QScrollBar(Qt::Vertical, this);
    m_overlayBar->setFocusPolicy(Qt::NoFocus);
    m_overlayBar->setCursor(Qt::ArrowCursor);
    // The hidden bar of the scroll area holds the real range and value, and the floating bar
    // mirrors them. The two-way value connections settle because setting a value a bar already has
    // emits nothing.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, m_overlayBar, [this](int min, int max) {
        m_overlayBar->setRange(min, max);
        m_overlayBar->setVisible(max > min);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_overlayBar, &QScrollBar::setValue);
    // A running scroll also moves this bar, but without the handle held down. Just a drag of the
    // handle stops the animation, which would otherwise keep overwriting the dragged value.
    connect(m_overlayBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_overlayBar->isSliderDown() && m_scrollAnimation)
            m_scrollAnimation->stop();
        verticalScrollBar()->setValue(value);
    });
    m_overlayBar->setVisible(false);
    restyleScrollBar();
    connect(&Appearance::instance(), &Appearance::schemeChanged, this, [this] {
        restyleScrollBar();
        viewport()->update();
    });

    m_scrollAnimation = new QPropertyAnimation(verticalScrollBar(), "value", this);
    m_scrollAnimation->setDuration(centreScrollMilliseconds);
    m_scrollAnimation->setEasingCurve(QEasingCurve::InOutQuad);

    m_thumbnails = new PhotoGridThumbnails(std::move(fetch), this);
    // A thumbnail may arrive after its photo has left the filtered list; its id is then not found
    // and nothing is repainted.
    m_thumbnails->setArrivedHandler([this](const std::string& id) {
        if (auto index = indexOf(id))
            updateIndex(*index);
    });

    m_marquee = new MarqueeState(this);
    m_overlay = new MarqueeOverlay(m_marquee, viewport());

    m_reloadTimer.setSingleShot(true);
    // Zero delay puts the reload at the next turn of the event loop, so several changes made in
    // one go cost one reload.
    m_reloadTimer.setInterval(0);
    connect(&m_reloadTimer, &QTimer::timeout, this, [this] { ensureCurrent(); });

    m_spinnerTimer.setInterval(spinnerFrameMilliseconds);
    connect(&m_spinnerTimer, &QTimer::timeout, this, &PhotoGrid::advanceSpinner);

    // These come last because reload() uses the floating bar, the marquee overlay and the
    // thumbnails created above.
    connectModel();
    reload();
}

PhotoGrid::~PhotoGrid() = default;

void PhotoGrid::connectModel()
{
    AppModel* model = m_model.data();
    if (!model)
        return;
    connect(model, &AppModel::photosChanged, this, &PhotoGrid::scheduleReload);
    connect(model, &AppModel::filterChanged, this, &PhotoGrid::scheduleReload);
    connect(model, &AppModel::editsChanged, this, [this] {
        if (filterDependsOnEdits())
            scheduleReload();
        viewport()->update();
    });
    // One edit may move its photo into or out of the filtered list, which shifts other cells and
    // needs a full repaint. Under a filter that ignores edits, repainting that photo's cell is
    // enough.
    connect(model, &AppModel::editChanged, this, [this](const std::string& id) {
        if (filterDependsOnEdits()) {
            scheduleReload();
            viewport()->update();
        } else if (auto index = indexOf(id)) {
            updateIndex(*index);
        }
    });
    connect(model, &AppModel::luminanceChanged, this, [this] {
        if (m_model && m_model->filter() == PhotoFilter::dark)
            scheduleReload();
    });
    connect(model, &AppModel::selectedPhotoIDsChanged, viewport(), qOverload<>(&QWidget::update));
    connect(model, &AppModel::selectedPhotoIDChanged, this, [this] {
        viewport()->update();
        scrollToCurrentPhoto();
    });
}

// The dark filter is left out because it follows luminanceChanged instead, and the unfiltered list
// keeps its photos whatever their edits.
bool PhotoGrid::filterDependsOnEdits() const
{
    if (!m_model)
        return false;
    const PhotoFilter filter = m_model->filter();
    return filter != PhotoFilter::all && filter != PhotoFilter::dark;
}

void PhotoGrid::scheduleReload()
{
    m_dirty = true;
    m_reloadTimer.start();
}

// Lets const accessors see the current list without waiting for the timer. The call can replace
// the photos and the layout, so an index or a reference obtained before it may no longer fit.
void PhotoGrid::ensureCurrent() const
{
    if (m_dirty)
        const_cast<PhotoGrid*>(this)->reload();
}

void PhotoGrid::reload()
{
    // Cleared before the work starts, so that ensureCurrent() called from anything below returns
    // at once instead of reloading again.
    m_dirty = false;
    m_reloadTimer.stop();
    std::vector<PhotoItem> photos = m_model ? m_model->filteredPhotos() : std::vector<PhotoItem>();
    // An equal list keeps the index and the version, so the thumbnails are not asked for again;
    // the layout and the repaint still follow.
    if (photos != m_photos) {
        m_photos = std::move(photos);
        m_indexOf.clear();
        m_indexOf.reserve(m_photos.size());
        // Should an id occur twice, emplace() keeps the first index.
        for (std::size_t i = 0; i < m_photos.size(); ++i)
            m_indexOf.emplace(m_photos[i].id, i);
        ++m_listVersion;
        if (m_hovered && *m_hovered >= m_photos.size())
            m_hovered.reset();
    }
    relayout();
    viewport()->update();
}

void PhotoGrid::relayout()
{
    const PhotoGridLayout layout(viewport()->width(), m_photos.size());
    // The version counts changes of the photos and of the layout. updateWantedThumbnails()
    // compares it, because the same row numbers can stand for other photos after a change.
    if (!(layout == m_layout)) {
        m_layout = layout;
        ++m_listVersion;
    }
    // The range goes first: shrinking it may clamp the scroll value, which the marquee origin and
    // the wanted rows then read.
    updateScrollRange();
    m_overlay->setContentOrigin(QPointF(0, -verticalScrollBar()->value()));
    updateWantedThumbnails();
}

void PhotoGrid::updateScrollRange()
{
    const int viewportHeight = viewport()->height();
    // Rounded up so that the last fraction of a pixel can be reached: a content height of 1000.2
    // in a view of 600 gives 1001 - 600 = 401. Content that fits gives 0, which hides the floating
    // bar.
    const int maximum
        = std::max(0, static_cast<int>(std::ceil(m_layout.contentHeight())) - viewportHeight);
    verticalScrollBar()->setRange(0, maximum);
    verticalScrollBar()->setPageStep(std::max(1, viewportHeight));
    m_overlayBar->setPageStep(std::max(1, viewportHeight));
    m_overlayBar->setSingleStep(verticalScrollBar()->singleStep());
}

void PhotoGrid::updateWantedThumbnails()
{
    const double top = verticalScrollBar()->value();
    const double bottom = top + viewport()->height();
    std::optional<std::pair<std::size_t, std::size_t>> visible, rows;
    if (viewport()->height() > 0 && isVisible())
        visible = m_layout.rowsBetween(top, bottom);
    if (visible) {
        // One row beyond the view on either side, so that a scroll by a row finds them ready.
        rows = visible;
        // With ten rows and 3 to 6 in view this asks for 2 to 7; with 0 to 9 in view it stays 0 to
        // 9. The test at 0 matters because the row numbers are unsigned and would wrap.
        rows->first = rows->first > 0 ? rows->first - 1 : 0;
        rows->second = std::min(rows->second + 1, m_layout.rowCount() - 1);
    }
    // A scroll within the same rows ends here. A view that is hidden or has no height gets past
    // this once with no rows, and passes on an empty list.
    if (rows == m_wantedRows && m_wantedVersion == m_listVersion)
        return;
    m_wantedRows = rows;
    m_wantedVersion = m_listVersion;
    std::vector<std::pair<std::string, std::string>> wanted;
    if (rows) {
        auto addRows = [&](std::size_t firstRow, std::size_t lastRow) {
            const std::size_t end
                = std::min(m_photos.size(), (lastRow + 1) * PhotoGridLayout::columns);
            for (std::size_t i = firstRow * PhotoGridLayout::columns; i < end; ++i)
                wanted.emplace_back(m_photos[i].id, m_photos[i].url);
        };
        wanted.reserve((rows->second - rows->first + 1) * PhotoGridLayout::columns);
        // The loader decodes in the order asked: the cells on screen first, then the row below
        // (the usual direction of a scroll), then the row above.
        addRows(visible->first, visible->second);
        if (rows->second > visible->second)
            addRows(rows->second, rows->second);
        if (rows->first < visible->first)
            addRows(rows->first, rows->first);
    }
    m_thumbnails->setWanted(wanted);
}

const std::vector<PhotoItem>& PhotoGrid::photos() const
{
    ensureCurrent();
    return m_photos;
}

const PhotoGridLayout& PhotoGrid::gridLayout() const
{
    ensureCurrent();
    return m_layout;
}

std::optional<std::size_t> PhotoGrid::indexOf(const std::string& photoID) const
{
    ensureCurrent();
    auto it = m_indexOf.find(photoID);
    if (it == m_indexOf.end())
        return std::nullopt;
    return it->second;
}

// Puts the values together at the moment of the call from the model's selection and edits, the
// thumbnail's size and the hover, so a repaint after a signal has no stored cell state to refresh.
// An index past the end gives a default cell.
PhotoCell PhotoGrid::cell(std::size_t index) const
{
    ensureCurrent();
    PhotoCell cell;
    if (index >= m_photos.size())
        return cell;
    cell.photo = m_photos[index];
    if (m_model) {
        cell.isSelected = m_model->selectedPhotoIDs().contains(cell.photo.id);
        cell.isPrimary = m_model->selectedPhotoID() == cell.photo.id;
        // The stored edit, read in place: a missing entry is the neutral, undecided edit.
        const auto& edits = m_model->edits();
        if (auto it = edits.find(cell.photo.id); it != edits.end()) {
            cell.status = it->second.status;
            cell.isEdited = it->second.hasAdjustments();
        }
    }
    cell.imageSize = m_thumbnails->imageSize(cell.photo.id);
    cell.isHovering = m_hovered == index;
    return cell;
}

QRectF PhotoGrid::contentFrame(std::size_t index) const
{
    ensureCurrent();
    return m_layout.cellFrame(index);
}

QRectF PhotoGrid::viewportFrame(std::size_t index) const
{
    return contentFrame(index).translated(0, -verticalScrollBar()->value());
}

MarqueeState::Frames PhotoGrid::framesBetween(double top, double bottom) const
{
    ensureCurrent();
    MarqueeState::Frames frames;
    const auto rows = m_layout.rowsBetween(top, bottom);
    if (!rows)
        return frames;
    const std::size_t first = rows->first * PhotoGridLayout::columns;
    // The last row may be partly filled, so the end is limited to the number of photos.
    const std::size_t end
        = std::min(m_photos.size(), (rows->second + 1) * PhotoGridLayout::columns);
    frames.reserve(end - first);
    for (std::size_t i = first; i < end; ++i)
        frames.emplace_back(m_photos[i].id, m_layout.cellFrame(i));
    return frames;
}

// With the bar at 300, a viewport y of 40 is content y 340. Points kept across events use this
// form, so they stay with the photos when the grid scrolls.
QPointF PhotoGrid::contentPoint(QPointF viewportPoint) const
{
    return viewportPoint + QPointF(0, verticalScrollBar()->value());
}

QString PhotoGrid::helpTextAt(QPoint viewportPoint) const
{
    ensureCurrent();
    const QPointF point = contentPoint(viewportPoint);
    const auto index = m_layout.indexAt(point);
    if (!index)
        return QString();
    return cell(*index).helpText(m_layout.cellFrame(*index), point);
}

QMenu* PhotoGrid::makeContextMenu(const std::string& photoID, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // The menu may stay open while the list changes or the model goes away, so the actions keep a
    // guarded pointer and their own copy of the id, not an index.
    QPointer<AppModel> model = m_model;
    menu->addAction(viewtext::t("复制调整"), menu, [model, photoID] {
        if (model)
            model->copyAdjustments(photoID);
    });
    QAction* paste = menu->addAction(viewtext::t("粘贴调整"), menu, [model, photoID] {
        if (model)
            model->pasteAdjustmentsForPhoto(photoID);
    });
    // Decided when the menu is made; a later copy does not change a menu already open.
    paste->setEnabled(model && model->copiedEdit().has_value());
    menu->addSeparator();
    menu->addAction(viewtext::t("删除照片"), menu, [model, photoID] {
        if (model)
            model->requestDeletePhoto(photoID);
    });
    menu->addAction(viewtext::t("导出所选"), menu, [model, photoID] {
        if (model)
            model->openExportPanelForPhoto(photoID);
    });
    menu->addAction(viewtext::t("在文件管理器中显示"), menu, [model, photoID] {
        if (model)
            model->revealPhoto(photoID);
    });
    return menu;
}

bool PhotoGrid::isScrollAnimating() const
{
    return m_scrollAnimation->state() == QAbstractAnimation::Running;
}

int PhotoGrid::centredScrollValue(std::size_t index) const
{
    const QRectF frame = contentFrame(index);
    // Puts the cell's middle at the view's middle: a centre at 900 in a view of 600 scrolls to
    // 600. Cells near either end are held at the limits of the bar.
    const double target = frame.center().y() - viewport()->height() / 2.0;
    return std::clamp(static_cast<int>(std::lround(target)), verticalScrollBar()->minimum(),
        verticalScrollBar()->maximum());
}

void PhotoGrid::scrollToCurrentPhoto()
{
    if (!m_model || !m_model->selectedPhotoID())
        return; // a cleared selection leaves the scroll where it is
    // The selection may change before the reload timer fires, so a photo that has just entered the
    // list is looked up in the fresh one.
    ensureCurrent();
    const auto index = indexOf(*m_model->selectedPhotoID());
    if (!index)
        return;
    const int target = centredScrollValue(*index);
    // Stopped before the comparison, since an earlier scroll passing through the target would
    // otherwise carry on beyond it after the early return.
    m_scrollAnimation->stop();
    if (target == verticalScrollBar()->value())
        return;
    if (!isVisible() || viewport()->height() <= 0) {
        verticalScrollBar()->setValue(target);
        return;
    }
    // Starting from the present value lets a new selection take over a scroll halfway without a
    // jump.
    m_scrollAnimation->setStartValue(verticalScrollBar()->value());
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
}

void PhotoGrid::updateIndex(std::size_t index)
{
    // The frame's stroke reaches a little beyond the cell.
    const QRectF frame = viewportFrame(index).adjusted(-2, -2, 2, 2);
    if (frame.intersects(QRectF(viewport()->rect())))
        viewport()->update(frame.toAlignedRect());
}

void PhotoGrid::setHovered(std::optional<std::size_t> index)
{
    if (index == m_hovered)
        return;
    // After a reload the old index can lie past the end of a shorter list, hence the check before
    // it is repainted.
    const std::optional<std::size_t> old = m_hovered;
    m_hovered = index;
    if (old && *old < m_photos.size())
        updateIndex(*old);
    if (index)
        updateIndex(*index);
}

void PhotoGrid::paintEvent(QPaintEvent* event)
{
    ensureCurrent();
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    painter.fillRect(dirty, Theme::background());

    const double offset = verticalScrollBar()->value();
    const double dpr = viewport()->devicePixelRatioF();
    bool spinning = false;
    // Rows a little beyond the dirty area, for frame strokes that reach over a cell's edge.
    if (const auto rows
        = m_layout.rowsBetween(offset + dirty.top() - 2, offset + dirty.bottom() + 2)) {
        const std::size_t first = rows->first * PhotoGridLayout::columns;
        const std::size_t end
            = std::min(m_photos.size(), (rows->second + 1) * PhotoGridLayout::columns);
        for (std::size_t i = first; i < end; ++i) {
            const QRectF frame = m_layout.cellFrame(i).translated(0, -offset);
            if (!frame.adjusted(-2, -2, 2, 2).intersects(QRectF(dirty)))
                continue;
            const PhotoCell values = cell(i);
            const PhotoCell::Geometry geometry = values.geometry(frame);
            const QPixmap* display = nullptr;
            if (!geometry.image.isNull()) {
                // The copy is asked for in device pixels: a picture 106.67 wide at a ratio of 1.5
                // needs 160. Without a known size no copy is asked for and the cell gets a
                // spinner.
                const QSize pixels(static_cast<int>(std::lround(geometry.image.width() * dpr)),
                    static_cast<int>(std::lround(geometry.image.height() * dpr)));
                display = m_thumbnails->display(values.photo.id, pixels, dpr);
            }
            if (!display)
                spinning = true;
            values.paint(painter, frame, display, m_spinnerPhase);
        }
    }
    m_paintedSpinner = spinning;
    if (spinning && !m_spinnerTimer.isActive())
        m_spinnerTimer.start();
}

void PhotoGrid::advanceSpinner()
{
    if (!m_paintedSpinner || !isVisible()) {
        m_spinnerTimer.stop();
        return;
    }
    // One twelfth is the spacing of the spinner's twelve spokes, and fmod() brings the phase back
    // to the start after a full turn.
    m_spinnerPhase = std::fmod(m_spinnerPhase + 1.0 / 12.0, 1.0);
    // Repaint only the tiles that still wait for their image.
    const double offset = verticalScrollBar()->value();
    m_paintedSpinner = false;
    if (const auto rows = m_layout.rowsBetween(offset, offset + viewport()->height())) {
        const std::size_t first = rows->first * PhotoGridLayout::columns;
        const std::size_t end
            = std::min(m_photos.size(), (rows->second + 1) * PhotoGridLayout::columns);
        for (std::size_t i = first; i < end; ++i) {
            if (m_thumbnails->hasImage(m_photos[i].id))
                continue;
            const QRectF tile = PhotoCell::tileRect(m_layout.cellFrame(i).translated(0, -offset));
            const QPointF centre = tile.center();
            // Half the spinner and 2 spare make 8 + 2 = 10, so a square of 20 is repainted. The
            // rounded ends of the spokes reach about 0.8 past the radius of 8 and stay inside it.
            const double half = PhotoCell::spinnerDiameter / 2 + 2;
            viewport()->update(
                QRectF(centre - QPointF(half, half), QSizeF(2 * half, 2 * half)).toAlignedRect());
            m_paintedSpinner = true;
        }
    }
    if (!m_paintedSpinner)
        m_spinnerTimer.stop();
}

void PhotoGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const QRect area = viewport()->geometry();
    // QRect::right() is the last column inside, hence the 1: a viewport 800 wide from 0 has
    // right() 799, and the bar starts at 790.
    m_overlayBar->setGeometry(
        area.right() + 1 - overlayBarWidth, area.top(), overlayBarWidth, area.height());
    m_overlayBar->raise();
    ensureCurrent();
    // ensureCurrent() does nothing when the list is not stale, yet the new width needs a new
    // layout all the same.
    relayout();
}

// Reached whenever the hidden bar's value changes, whether by the wheel, the floating bar or the
// animation, so what depends on the scroll position is brought up to date here.
void PhotoGrid::scrollContentsBy(int, int)
{
    m_overlay->setContentOrigin(QPointF(0, -verticalScrollBar()->value()));
    viewport()->update();
    updateWantedThumbnails();
}

void PhotoGrid::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        viewport()->update();
}

bool PhotoGrid::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = helpTextAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, viewport());
        }
        return true;
    }
    case QEvent::Leave:
        // No more moves arrive once the pointer is outside, so without this the last tile would
        // stay highlighted.
        setHovered(std::nullopt);
        break;
    case QEvent::Show:
        // Shown again (after the scanning or empty state): the view may need thumbnails.
        m_wantedRows.reset();
        // With the remembered rows gone, the comparison inside no longer matches, even if the same
        // rows as before are in view.
        updateWantedThumbnails();
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void PhotoGrid::beginPress(QMouseEvent* event)
{
    ensureCurrent();
    // A scroll still running would move the photos away from under the pointer during the click or
    // drag.
    m_scrollAnimation->stop();
    const QPointF point = contentPoint(event->position());
    // The tile stays unset for a press on a gap, a name line or outside a rounded corner. Such a
    // press can still begin a marquee, but releasing it without a drag selects nothing.
    Press press;
    press.contentPoint = point;
    if (const auto index = m_layout.indexAt(point);
        index && PhotoCell::tileContains(m_layout.cellFrame(*index), point))
        press.tile = index;
    m_press = press;
    event->accept();
}

void PhotoGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    beginPress(event);
}

void PhotoGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a quick double click arrives as a double click; it is one more click.
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    beginPress(event);
}

void PhotoGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF point = contentPoint(event->position());
    // Hovering follows the pointer just while no press is under way; during a drag the last
    // hovered tile stays as it was.
    if (!m_press) {
        const auto index = m_layout.indexAt(point);
        setHovered(index && PhotoCell::tileContains(m_layout.cellFrame(*index), point)
                ? index
                : std::nullopt);
        return;
    }
    if (!m_press->dragging) {
        const QPointF travel = point - m_press->contentPoint;
        if (std::hypot(travel.x(), travel.y()) < MarqueeState::dragThreshold)
            return;
        m_press->dragging = true;
        // The band starts at the press, not where the threshold was passed, so the first few
        // pixels of travel belong to it. A release before that point counts as a click.
        m_marquee->begin(m_press->contentPoint);
        return;
    }
    m_marquee->setCurrent(point);
}

void PhotoGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_press) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const Press press = *m_press;
    // Cleared before the model is called, so that anything its signals set off finds no press
    // under way.
    m_press.reset();
    // Ctrl as it is held at the release, not at the press.
    const bool extending = event->modifiers().testFlag(Qt::ControlModifier);
    const QPointF point = contentPoint(event->position());
    if (press.dragging) {
        finishDrag(point, extending);
    } else if (press.tile && *press.tile < m_photos.size() && m_model) {
        // A copy, because the click may change the selection or the list, and a reload would
        // replace the photo that a reference points into.
        const std::string id = m_photos[*press.tile].id;
        m_model->handlePhotoClick(id, extending);
    }
    event->accept();
}

void PhotoGrid::finishDrag(QPointF contentPoint, bool extending)
{
    const QPointF start = m_marquee->start().value_or(contentPoint);
    // Closed with the release point itself, as the last move event may have come a little earlier.
    // Frames are gathered just for the rows between the band's top and bottom, not for the whole
    // list.
    const QRectF band = MarqueeState::rectBetween(start, contentPoint);
    const std::unordered_set<std::string> hits
        = MarqueeState::hits(band, framesBetween(band.top(), band.bottom()));
    if (m_model)
        m_model->selectPhotosInMarquee(hits, extending);
    // Comes last, since the start of the band is read from the marquee above.
    m_marquee->clear();
}

void PhotoGrid::contextMenuEvent(QContextMenuEvent* event)
{
    ensureCurrent();
    const QPointF point = contentPoint(event->pos());
    // Unlike a click, the menu does not ask for tileContains(), so a point the layout assigns to a
    // cell is enough.
    const auto index = m_layout.indexAt(point);
    if (!index) {
        event->ignore();
        return;
    }
    const std::string id = m_photos[*index].id;
    QMenu* menu = makeContextMenu(id, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup() returns at once, so the menu must outlive this call; it deletes itself when it
    // closes.
    menu->popup(event->globalPos());
    event->accept();
}

void PhotoGrid::restyleScrollBar()
{
    // The colours are written into the style sheet as text and do not follow the theme, so a
    // change of scheme has to run this again.
    QColor handle = Theme::textTertiary();
    QColor hover = Theme::textSecondary();
    m_overlayBar->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: %1px; margin: 2px 2px 2px 0px; }"
        "QScrollBar::handle:vertical { background: %2; border-radius: 4px; min-height: 32px; }"
        "QScrollBar::handle:vertical:hover { background: %3; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
                                    .arg(overlayBarWidth)
                                    .arg(colorText(handle), colorText(hover)));
}

} // namespace norvane
