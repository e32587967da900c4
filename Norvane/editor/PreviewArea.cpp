/*
 * Shows the current photo in a rounded well, with a badge, a zoom capsule and a toolbar floating
 * over it. The model holds the zoom, the images and the edits; the controls write to it, and its
 * signals lead back to refreshZoom() and refresh(). refresh() chooses the image and creates or
 * drops the host widget that displays it, so m_host is null while there is nothing to show. A crop
 * drag runs through the callbacks given to that host, which open an undo step, feed the live
 * session and store the crop on release. The floating children have no layout manager:
 * layoutChildren() places them after each such change and on resize.
 */
#include "PreviewArea.h"

#include "CropLiveSession.h"
#include "DragUndoGroup.h"
#include "PreviewImageLayer.h"

#include "Norvane/controls/Appearance.h"
#include "Norvane/controls/Fonts.h"
#include "Norvane/controls/HoldToCompareButton.h"
#include "Norvane/controls/Icons.h"
#include "Norvane/controls/OrangeSlider.h"
#include "Norvane/controls/Painting.h"
#include "Norvane/controls/Theme.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/model/AppModel.h"
#include "Norvane/window/Spinner.h"
#include "Norvane/window/SymbolView.h"
#include "Norvane/window/ViewText.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    // The well keeps 12 free on the left and right and 10 below, and touches the top edge. The
    // last two constants are measured from the well's edges to the visible capsules, not to the
    // larger widgets that carry the shadows.
    constexpr double wellRadius = 12;
    constexpr double insetX = 12;
    constexpr double insetBottom = 10;
    constexpr double overlayInset = 16;
    constexpr double toolbarLift = 14;

    /// The status capsule at the top left; it takes no clicks.
    class BadgeView : public QWidget {
    public:
        explicit BadgeView(QWidget* parent)
            : QWidget(parent)
        {
            // Clicks and drags that start on the badge reach the picture beneath it.
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        // Hides QWidget::show() for this type. For Badge::none the text is still set, but the
        // widget is hidden, so text() alone doesn't tell whether a badge is visible.
        void show(PreviewArea::Badge badge)
        {
            m_badge = badge;
            m_text = badge == PreviewArea::Badge::original ? viewtext::t("原图")
                                                           : viewtext::t("已调整");
            setVisible(badge != PreviewArea::Badge::none);
            // No layout manages the badge, so it has to take on the size of its new text itself.
            resize(sizeHint());
            update();
        }
        QString text() const { return m_text; }
        QSize sizeHint() const override
        {
            // Leaves 8 on each side of the text and 4 above and below it.
            return QSize(int(std::ceil(Fonts::textWidth(m_text, 10, FontWeight::medium) + 16)),
                int(std::ceil(Fonts::lineHeight(10) + 8)));
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const bool original = m_badge == PreviewArea::Badge::original;
            painter.fillPath(
                painting::capsule(rect()), original ? Theme::white(0.15) : Theme::accent());
            painter.setPen(original ? Theme::previewText() : Theme::black(0.82));
            Fonts::drawText(painter, QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, m_text,
                10, FontWeight::medium);
        }

    private:
        PreviewArea::Badge m_badge = PreviewArea::Badge::none;
        QString m_text;
    };

    /// The percentage capsule at the top right that cycles the zoom. The widget is larger than
    /// its capsule by the shadow's reach; only the capsule takes clicks.
    class QuickZoomButton : public QAbstractButton {
    public:
        // Equals the shadow's 6 plus its downward shift of 2, as drawn in paintEvent().
        static constexpr double shadowMargin = 8;

        explicit QuickZoomButton(QWidget* parent)
            : QAbstractButton(parent)
        {
            setFocusPolicy(Qt::NoFocus);
            setCursor(Qt::ArrowCursor);
        }
        QRectF capsuleRect() const
        {
            return QRectF(rect()).adjusted(
                shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
        }
        QSize sizeHint() const override
        {
            // Text, a gap of 5, the icon's box and 10 of padding at each end. The text changes
            // with the zoom, so refreshZoom() resizes the button after setting it.
            const double w
                = Fonts::textWidth(text(), 10.5, FontWeight::semibold) + 5 + Icons::boxSize(9) + 20;
            const double h = std::max(Fonts::lineHeight(10.5), Icons::boxSize(9)) + 10;
            return QSize(
                int(std::ceil(w + 2 * shadowMargin)), int(std::ceil(h + 2 * shadowMargin)));
        }

    protected:
        bool hitButton(const QPoint& pos) const override { return capsuleRect().contains(pos); }
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF capsule = capsuleRect();
            const double radius = capsule.height() / 2;
            painting::drawShadow(painter, capsule, radius, Theme::black(0.28), 6, QPointF(0, 2));
            painting::fillAndOutline(painter, capsule, radius, Theme::previewControlBackground(),
                Theme::previewControlStroke());
            const double textWidth = Fonts::textWidth(text(), 10.5, FontWeight::semibold);
            const double box = Icons::boxSize(9);
            // Text and icon are centred as one group, with the same gap of 5 that sizeHint()
            // allows for. The two must be changed together.
            double x = capsule.center().x() - (textWidth + 5 + box) / 2;
            const double line = Fonts::lineHeight(10.5);
            painter.setPen(Theme::previewText());
            Fonts::drawText(painter,
                QRectF(x, capsule.center().y() - line / 2, textWidth + 1, line),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text(), 10.5,
                FontWeight::semibold);
            x += textWidth + 5;
            // Set after the text is drawn, so that only the icon is dimmed.
            painter.setOpacity(0.75);
            Icons::paint(painter, QRectF(x, capsule.center().y() - box / 2, box, box),
                QStringLiteral("arrow.triangle.2.circlepath"), 9, Theme::previewText());
        }
    };

    /// A magnifier button of the toolbar: its symbol in a 20 × 20 frame.
    class ZoomIconButton : public QAbstractButton {
    public:
        ZoomIconButton(const QString& symbol, QWidget* parent)
            : QAbstractButton(parent)
            , m_symbol(symbol)
        {
            setFocusPolicy(Qt::NoFocus);
            setFixedSize(20, 20);
            setCursor(Qt::ArrowCursor);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            Icons::paint(painter, QRectF(rect()), m_symbol, 11,
                isEnabled() ? Theme::previewText() : Theme::previewTextTertiary());
        }

    private:
        QString m_symbol;
    };

    /// The toolbar's capsule with its shadow; the row of controls lies inside.
    class ToolbarView : public QWidget {
    public:
        // Equals the shadow's 10 plus its downward shift of 4. The row's margins and
        // layoutChildren() both add this value in, so the controls and the capsule stay in place
        // if it changes.
        static constexpr double shadowMargin = 14;

        explicit ToolbarView(QWidget* parent)
            : QWidget(parent)
        {
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF capsule
                = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
            const double radius = capsule.height() / 2;
            painting::drawShadow(painter, capsule, radius, Theme::black(0.35), 10, QPointF(0, 4));
            painting::fillAndOutline(painter, capsule, radius, Theme::previewControlBackground(),
                Theme::previewControlStroke());
        }
    };

    /// The 1 × 16 line between the compare button and the zoom controls.
    class SeparatorView : public QWidget {
    public:
        explicit SeparatorView(QWidget* parent)
            : QWidget(parent)
        {
            setFixedSize(1, 16);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.fillRect(rect(), Theme::previewControlStroke());
        }
    };

} // namespace

// Pure rules.

Image PreviewArea::displayedImage(const Image& rendered, const Image& base, bool showingOriginal)
{
    // Each image stands in for the other when it is missing, so the result is null only if both
    // are. While the original is still missing, holding the compare button keeps the rendered
    // picture and not an empty well.
    if (showingOriginal)
        return base.isNull() ? rendered : base;
    return rendered.isNull() ? base : rendered;
}

PreviewArea::Badge PreviewArea::badgeFor(bool showingOriginal, bool hasAdjustments)
{
    // The original takes precedence: an adjusted photo shows the original badge for as long as it
    // is being compared.
    if (showingOriginal)
        return Badge::original;
    return hasAdjustments ? Badge::adjusted : Badge::none;
}

double PreviewArea::clampedZoom(double zoom)
{
    // NaN passes through both comparisons unchanged, so callers have to rule it out beforehand, as
    // writeZoom() does.
    return std::min(std::max(zoom, minimumZoom), maximumZoom);
}

std::optional<double> PreviewArea::wheelZoom(double zoom, double dy, bool precise, bool inverted)
{
    // Tiny or non-finite movements give no result, which lets wheelEvent() pass the event on
    // instead of swallowing it.
    if (!std::isfinite(dy) || std::abs(dy) <= 0.01)
        return std::nullopt;
    // Undoes the system's reversed scrolling, so the same turn of the wheel zooms the same way
    // under either setting.
    if (inverted)
        dy = -dy;
    // One notch of a plain wheel adds 0.08, and three notches in one event, 0.24, are cut to 0.2.
    // A pixel-precise device needs 20 pixels for 0.08 and reaches the limit at 50.
    const double step = std::clamp(dy * (precise ? 0.004 : 0.08), -0.2, 0.2);
    return clampedZoom(zoom + step);
}

QString PreviewArea::percentText(double zoom)
{
    // Rounds instead of truncating: 1.15 * 100 comes out just below 115 in floating point and
    // would otherwise read 114%.
    return QStringLiteral("%1%").arg(static_cast<long long>(std::round(zoom * 100)));
}

// The area.

PreviewArea::PreviewArea(AppModel* model, CropLiveSession* session, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_session(session)
    , m_holdUndoKey(DragUndoGroup::handler(QPointer<AppModel>()))
{

    // All children are created before the signals are connected and before refreshZoom() at the
    // end, which uses the buttons, the slider and the labels without null checks.
    m_spinner = new Spinner(Spinner::Size::small, ThemeRole::accent, this);
    m_spinner->resize(32, 32);
    m_warning = new QWidget(this);
    m_warning->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* warning = new QVBoxLayout(m_warning);
    warning->setContentsMargins(0, 0, 0, 0);
    warning->setSpacing(8);
    warning->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle"), 30,
                           ThemeRole::textTertiary, 0, m_warning),
        0, Qt::AlignHCenter);
    warning->addWidget(new ThemedLabel(viewtext::t("这张照片暂时无法预览"), 12, FontWeight::regular,
                           ThemeRole::textTertiary, m_warning),
        0, Qt::AlignHCenter);

    m_badgeView = new BadgeView(this);
    m_quickZoom = new QuickZoomButton(this);
    m_quickZoom->setToolTip(viewtext::t("点击循环切换 100% / 150% / 200%"));
    connect(m_quickZoom, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->cyclePreviewZoom();
    });

    m_toolbar = new ToolbarView(this);
    auto* row = new QHBoxLayout(m_toolbar);
    const int m = static_cast<int>(ToolbarView::shadowMargin);
    // The row starts inside the visible capsule: the shadow margin first, then 12 at the ends and
    // 6 above and below.
    row->setContentsMargins(m + 12, m + 6, m + 12, m + 6);
    row->setSpacing(8);
    // Holding the button shows the original and letting go returns to the edit.
    // setShowingOriginal() sets the button's state in turn, so a change that comes from elsewhere
    // shows on it too.
    m_compare = new HoldToCompareButton(
        false, [this](bool pressed) { setShowingOriginal(pressed); }, m_toolbar);
    row->addWidget(m_compare, 0, Qt::AlignVCenter);
    row->addWidget(new SeparatorView(m_toolbar), 0, Qt::AlignVCenter);
    m_zoomOut = new ZoomIconButton(QStringLiteral("minus.magnifyingglass"), m_toolbar);
    connect(m_zoomOut, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            writeZoom(m_model->previewZoom() - zoomButtonStep);
    });
    row->addWidget(m_zoomOut, 0, Qt::AlignVCenter);
    // The slider holds no zoom of its own: it reads the model through the first function and
    // writes through the second. That is why refreshZoom() only needs to repaint it. The last
    // callback returns the zoom to 100%.
    m_slider = new OrangeSlider(
        ValueBinding([this] { return m_model ? m_model->previewZoom() : 1.0; },
            [this](double zoom) { writeZoom(zoom); }),
        minimumZoom, maximumZoom, std::nullopt, false, false, true, {}, [this] { writeZoom(1.0); },
        m_toolbar);
    m_slider->setFixedWidth(120);
    row->addWidget(m_slider, 0, Qt::AlignVCenter);
    m_zoomIn = new ZoomIconButton(QStringLiteral("plus.magnifyingglass"), m_toolbar);
    connect(m_zoomIn, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            writeZoom(m_model->previewZoom() + zoomButtonStep);
    });
    row->addWidget(m_zoomIn, 0, Qt::AlignVCenter);
    m_percent = new ThemedLabel(
        QString(), 10.5, FontWeight::medium, ThemeRole::previewTextSecondary, m_toolbar);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A fixed width keeps the toolbar from growing or moving when the text goes from two digits to
    // three.
    m_percent->setFixedWidth(38);
    row->addWidget(m_percent, 0, Qt::AlignVCenter);

    if (model) {
        // These signals carry nothing the area needs and share one type, so a loop connects them.
        // editChanged below carries a photo ID and is filtered, so edits to other photos cause no
        // refresh.
        for (auto signal : { &AppModel::previewImageChanged, &AppModel::previewBaseImageChanged,
                 &AppModel::isPreviewLoadingChanged, &AppModel::editsChanged })
            connect(model, signal, this, &PreviewArea::refresh);
        connect(model, &AppModel::editChanged, this, [this](const std::string& id) {
            if (id == m_photoID)
                refresh();
        });
        connect(model, &AppModel::previewZoomChanged, this, &PreviewArea::refreshZoom);
    }
    connect(&Appearance::instance(), &Appearance::schemeChanged, this, [this] { update(); });
    refreshZoom();
}

QRectF PreviewArea::wellRect() const
{
    // A widget narrower than the two insets gives an empty well and not a negative one: a width of
    // 20 would otherwise yield -4.
    return QRectF(
        insetX, 0, std::max(0.0, width() - 2 * insetX), std::max(0.0, height() - insetBottom));
}

void PreviewArea::setPhotoID(const std::string& photoID)
{
    // The same ID is skipped only while a host exists. Without one, the call goes on and tries
    // again to show the photo.
    if (photoID == m_photoID && m_host)
        return;
    m_photoID = photoID;
    // This may call refresh() at once, which looks up the edit by m_photoID, so the new ID has to
    // be stored first.
    setShowingOriginal(false);
    // A new host per photo, so a pan never carries over to the next picture.
    dropHost();
    refresh();
}

void PreviewArea::dropHost()
{
    if (!m_host)
        return;
    // A crop drag cut off with its host closes its undo step, as its release would have.
    if (m_host->layer()->isCropDragging()) {
        // Has to happen while the host still exists, since its layer is what knows about the drag.
        // The release callback will not come any more, so the undo key and the group opened at the
        // drag's start are closed here.
        m_holdUndoKey(false);
        if (m_model)
            m_model->endUndoGroup();
    }
    delete m_host;
    // The rest of the class tests m_host to learn whether a picture is shown, so it must not keep
    // the old address.
    m_host = nullptr;
}

void PreviewArea::setCategory(AdjustmentCategory category)
{
    // Remembered even without a host; refresh() applies it to the next one it creates.
    m_category = category;
    if (m_host) {
        m_host->setShowsCropGrid(category == AdjustmentCategory::crop);
        m_host->setCropDragEnabled(category == AdjustmentCategory::crop);
    }
}

void PreviewArea::setShowingOriginal(bool showing)
{
    // Comes before the early return, so the button's state is brought into line even when the
    // shown picture doesn't change.
    m_compare->setPressing(showing);
    if (showing == m_showingOriginal)
        return;
    m_showingOriginal = showing;
    refresh();
}

bool PreviewArea::wheelBlocked() const
{
    if (!m_model)
        return true;
    // While one of these panels, prompts or alerts is open, or an export is running, the wheel
    // must not change the zoom behind it.
    const AppModel& m = *m_model;
    return m.showExportPanel() || m.showSettings() || m.showExportCancelConfirm()
        || m.showAutoBrightenConfirm() || m.showDeleteOptions() || m.presetPrompt().has_value()
        || m.alert().has_value() || m.isExporting();
}

void PreviewArea::writeZoom(double zoom)
{
    // The toolbar's controls write the zoom here. A non-finite value is dropped, because
    // clampedZoom() would let NaN through. The controls show the new value once the model signals
    // the change.
    if (m_model && std::isfinite(zoom))
        m_model->setPreviewZoom(clampedZoom(zoom));
}

void PreviewArea::refreshZoom()
{
    const double zoom = m_model ? m_model->previewZoom() : 1.0;
    m_zoomOut->setEnabled(!zoomOutDisabled(zoom));
    m_zoomIn->setEnabled(!zoomInDisabled(zoom));
    m_percent->setText(percentText(zoom));
    m_slider->update();
    m_quickZoom->setText(percentText(zoom));
    // The capsule's width follows its text and its right edge is fixed, so the resize must come
    // before layoutChildren() computes its position.
    m_quickZoom->resize(m_quickZoom->sizeHint());
    if (m_host)
        m_host->setZoom(zoom);
    layoutChildren();
}

void PreviewArea::refresh()
{
    if (!m_model)
        return;
    const Image shown
        = displayedImage(m_model->previewImage(), m_model->previewBaseImage(), m_showingOriginal);
    // A copy of the edit, taken once, so the crop given to the host and the badge come from the
    // same state.
    const PhotoEdit edit = m_model->edit(m_photoID);
    // The host is created with the first image available and then reused. Later refreshes only
    // replace its picture, which keeps its state until the photo changes or the image goes away.
    if (!shown.isNull() && !m_host) {
        LivePreviewImageHost::Actions actions;
        actions.onResetZoom = [this] {
            if (m_model)
                m_model->setPreviewZoom(1.0);
        };
        actions.onSessionStart = [this](const CropAdjustment& crop) { beginSessionFrom(crop); };
        actions.onCropDragBegan = [this] {
            if (!m_model)
                return;
            // Opens the undo step before the drag changes the stored edit, so that undo goes back
            // to the crop from before the drag. Each way a drag can end, by release or in
            // dropHost(), lets go of the key and ends the group.
            m_holdUndoKey(true);
            m_model->pushUndo(false);
            // A drag that starts on a running session takes it over: the end noted for the
            // previous drag must not cut this one short.
            if (m_session && m_session->isActive())
                m_session->keepAlive();
        };
        // With a live session running, the final crop is stored by commitLiveCrop(), which also
        // ends the undo group. Otherwise there is no live crop to store and only the group is
        // closed.
        actions.onCropDragEnded = [this](const CropAdjustment& crop) {
            m_holdUndoKey(false);
            if (m_session && m_session->isActive())
                commitLiveCrop(crop);
            else if (m_model)
                m_model->endUndoGroup();
        };
        m_host = new LivePreviewImageHost(m_session.data(), std::move(actions), this);
        // setZoom() and the crop flags reach a host only while one exists, so a new host is given
        // the current values before it is shown.
        m_host->setZoom(m_model->previewZoom());
        m_host->setShowsCropGrid(m_category == AdjustmentCategory::crop);
        m_host->setCropDragEnabled(m_category == AdjustmentCategory::crop);
        m_host->show();
        // A new child is stacked on top of its siblings and would cover the badge and the toolbar.
        m_host->lower();
    } else if (shown.isNull() && m_host) {
        dropHost();
    }
    if (m_host) {
        // Done for a new and an existing host alike, because the image, the crop or the compare
        // state may each be what changed.
        m_host->setFallbackImage(shown);
        m_host->setFallbackCrop(edit.crop);
        m_host->setShowingOriginal(m_showingOriginal);
    }
    // Both are hidden while a picture is shown. Without one, exactly one of them is visible: the
    // spinner during loading, the warning afterwards.
    m_spinner->setVisible(!m_host && m_model->isPreviewLoading());
    m_warning->setVisible(!m_host && !m_model->isPreviewLoading());
    m_badge = badgeFor(m_showingOriginal, edit.hasAdjustments());
    // BadgeView is local to this file, so the member is cast back to reach its own show(), which
    // takes a badge.
    static_cast<BadgeView*>(m_badgeView)->show(m_badge);
    layoutChildren();
}

void PreviewArea::beginSessionFrom(const CropAdjustment& crop)
{
    if (!m_model || !m_session)
        return;
    // Without a colour base the session isn't started here. If it is not active at release,
    // onCropDragEnded just ends the undo group.
    const Image base = m_model->currentCropColorBase();
    if (!base.isNull())
        m_session->begin(base, crop);
}

void PreviewArea::commitLiveCrop(const CropAdjustment& crop)
{
    if (!m_model || !m_session)
        return;
    // Starts from the stored edit and replaces only the crop, so the photo's other adjustments are
    // kept.
    PhotoEdit edit = m_model->edit(m_photoID);
    edit.crop = crop;
    m_model->updateEdit(edit, m_photoID, true, false);
    // Follows updateEdit(), so that the new crop belongs to the undo step opened when the drag
    // began.
    m_model->endUndoGroup();
    // The session isn't ended at release but after a delay. If its generation has moved on by
    // then, as when a new drag has taken it over, the timer leaves it alone. The timer is tied to
    // the session and lapses if that is destroyed first.
    const int64_t noted = m_session->generation();
    QTimer::singleShot(
        liveCropEndDelayMilliseconds, m_session.data(), [session = m_session, noted] {
            if (session && session->generation() == noted)
                session->invalidate();
        });
}

// Safe to call at any time with or without a host, since it derives each position from the current
// well and the widgets' sizes.
void PreviewArea::layoutChildren()
{
    const QRectF well = wellRect();
    if (m_host) {
        m_host->setGeometry(well.toAlignedRect());
        // The picture is cut to the well's rounded corners when zoomed past them.
        const QPainterPath corners
            = painting::smoothRoundedRect(QRectF(QPointF(), well.size()), wellRadius);
        // A widget's mask is in its own coordinates, which is why the shape above starts at the
        // origin and not at the well's position.
        m_host->setMask(QRegion(corners.toFillPolygon().toPolygon()));
        // Live frames are rendered no larger than the picture appears.
        if (m_session)
            m_session->setFrameLimit(m_host->layer()->framePixels());
    }
    m_spinner->move(int(well.center().x() - m_spinner->width() / 2.0),
        int(well.center().y() - m_spinner->height() / 2.0));
    // The warning's inner layout gives its size but nothing applies it from outside, so it is set
    // here before centring.
    m_warning->resize(m_warning->sizeHint());
    m_warning->move(int(well.center().x() - m_warning->width() / 2.0),
        int(well.center().y() - m_warning->height() / 2.0));
    m_badgeView->move(int(well.left() + overlayInset), int(well.top() + overlayInset));
    const double qm = QuickZoomButton::shadowMargin;
    // Adding the margin puts the capsule, not its shadow, at the inset. With the well ending at
    // 988 and a button 80 wide, x is 988 - 16 - 80 + 8 = 900. The widget then ends at 980 and the
    // capsule at 972, which is 16 from the edge.
    m_quickZoom->move(int(well.right() - overlayInset - m_quickZoom->width() + qm),
        int(well.top() + overlayInset - qm));
    const QSize bar = m_toolbar->sizeHint();
    m_toolbar->resize(bar);
    const double tm = ToolbarView::shadowMargin;
    // The same correction downwards: for a well ending at 590 and a bar 60 high, y is 530. The
    // widget ends at 590 and the capsule at 576, which is the lift of 14.
    m_toolbar->move(int(well.center().x() - bar.width() / 2.0),
        int(well.bottom() - toolbarLift - bar.height() + tm));
    // Keeps the controls above the picture; the toolbar comes last and so lies on top where they
    // overlap in a small window.
    m_badgeView->raise();
    m_quickZoom->raise();
    m_toolbar->raise();
}

void PreviewArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void PreviewArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The panel colour is painted first, so it fills the insets and the corners outside the
    // rounded well.
    painter.fillRect(rect(), Theme::panel());
    painter.fillPath(
        painting::smoothRoundedRect(wellRect(), wellRadius), Theme::previewBackground());
}

void PreviewArea::wheelEvent(QWheelEvent* event)
{
    // An ignored event goes on to the parent widget, which may scroll with it.
    if (!m_model || wheelBlocked()) {
        event->ignore();
        return;
    }
    // Devices that report pixels, such as touchpads, use them directly. Otherwise the angle is
    // divided by 120, the value of one notch of a standard wheel, so one notch gives 1. Only
    // vertical movement counts; a purely horizontal one gives 0 and is passed on.
    const bool precise = !event->pixelDelta().isNull();
    const double dy = precise ? event->pixelDelta().y() : event->angleDelta().y() / 120.0;
    const std::optional<double> zoom
        = wheelZoom(m_model->previewZoom(), dy, precise, event->inverted());
    if (!zoom) {
        event->ignore();
        return;
    }
    // Needs no further clamping, since wheelZoom() returns a value already within the limits.
    m_model->setPreviewZoom(*zoom);
    event->accept();
}

QMenu* PreviewArea::makeContextMenu()
{
    auto* menu = new QMenu(this);
    // The actions hold their own guarded pointer and copy of the ID, because the menu can stay
    // open while the model goes away or another photo is set. Revealing therefore acts on the
    // photo the menu was opened for, while copying asks for the selected photo at the moment of
    // the click.
    QPointer<AppModel> model = m_model;
    const std::string photoID = m_photoID;
    menu->addAction(QStringLiteral("200%"), menu, [model] {
        if (model)
            model->setPreviewZoom(2.0);
    });
    menu->addSeparator();
    menu->addAction(viewtext::t("复制调整"), menu, [model] {
        // There may be no selection by the time the entry is chosen, and the optional must not be
        // read then.
        if (model && model->selectedPhotoID())
            model->copyAdjustments(*model->selectedPhotoID());
    });
    QAction* paste = menu->addAction(viewtext::t("粘贴调整"), menu, [model] {
        if (model)
            model->pasteAdjustments();
    });
    // Decided once, when the menu is built. A fresh menu is made for each request, so the state is
    // current on opening.
    paste->setEnabled(model && model->copiedEdit().has_value());
    menu->addAction(viewtext::t("保存预设"), menu, [model] {
        if (model)
            model->requestPresetSaveForCurrentPhoto();
    });
    menu->addAction(viewtext::t("导出所选"), menu, [model] {
        if (model)
            model->openExportPanel(ExportScope::selected);
    });
    menu->addAction(viewtext::t("在文件管理器中显示"), menu, [model, photoID] {
        if (model)
            model->revealPhoto(photoID);
    });
    return menu;
}

void PreviewArea::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu belongs to the picture: without a host, or outside its rectangle, the request is
    // passed on to the parent.
    if (!m_host || !m_host->geometry().contains(event->pos())) {
        event->ignore();
        return;
    }
    QMenu* menu = makeContextMenu();
    // popup() returns at once while the menu stays open, so the menu can't be deleted here. It
    // deletes itself on closing; otherwise menus would pile up as children of the area.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace norvane
