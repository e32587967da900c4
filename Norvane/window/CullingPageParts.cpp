/*
 * Draws the small widgets the culling page is made of: spinner, toggle capsule, text button,
 * scanning and empty states, drop hint, editor background and filter bar. The two state widgets
 * compute their positions in lines(), which both resizeEvent() and paintEvent() use, so child
 * widgets and painted text stay aligned. The drop hint shares its sizes between cardRect() and its
 * painting in the same way. Colours are read from the theme while painting, so a repaint is enough
 * to pick up a new scheme.
 */
#include "CullingPageParts.h"

#include "PhotoCell.h"
#include "ViewText.h"

#include "Norvane/controls/Fonts.h"
#include "Norvane/controls/Icons.h"
#include "Norvane/controls/Painting.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    /// Height of `text` wrapped to `width` at `points`, in the font's own lines.
    double wrappedHeight(const QString& text, double points, FontWeight weight, double width)
    {
        // Measures with the given size and weight, so callers must pass the same ones they later
        // draw with, or the text will not fit its rectangle.
        return Fonts::wrappedLineCount(text, points, weight, width)
            * Fonts::textLineHeight(points, weight);
    }

} // namespace

// Spinner.

CullingPageSpinner::CullingPageSpinner(ThemeRole color, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(side, side);
    // Twelve steps of 83 ms make one turn in 996 ms, just under a second.
    m_timer.setInterval(83);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        // fmod keeps the phase below 1, so it wraps after a full turn instead of growing for as
        // long as the spinner is shown.
        m_phase = std::fmod(m_phase + 1.0 / 12.0, 1.0);
        update();
    });
}

void CullingPageSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PhotoCell::paintSpinner(painter, QRectF(rect()).center(), side, Theme::color(m_color), m_phase);
}

// The timer runs only while the spinner is visible. Hiding it, or the stacked page that holds it,
// ends the repaints.
void CullingPageSpinner::showEvent(QShowEvent*) { m_timer.start(); }

void CullingPageSpinner::hideEvent(QHideEvent*) { m_timer.stop(); }

// Library toggle.

CullingPageToggleButton::CullingPageToggleButton(
    const QString& symbol, const QString& help, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_action(std::move(action))
{
    // A click leaves the keyboard focus where it is.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(help);
    setAccessibleName(help);
    setFixedSize(sizeHint());
    QObject::connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

QSize CullingPageToggleButton::sizeHint() const
{
    // The margin on all four sides leaves room for the shadow, which would otherwise be cut off at
    // the widget's edge. CullingPage::layoutPage() takes it off again when it places the button.
    return QSize(static_cast<int>(capsuleWidth) + 2 * shadowMargin,
        static_cast<int>(capsuleHeight) + 2 * shadowMargin);
}

QRectF CullingPageToggleButton::capsuleRect() const
{
    return QRectF(shadowMargin, shadowMargin, capsuleWidth, capsuleHeight);
}

bool CullingPageToggleButton::hitButton(const QPoint& pos) const
{
    // Only the capsule's bounding rectangle reacts. A press on the shadow margin is not a click
    // and passes on to the parent widget.
    return capsuleRect().contains(pos);
}

void CullingPageToggleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleRect();
    // The shadow goes first so that the capsule's fill covers its inner part.
    painting::drawShadow(painter, capsule, capsuleWidth / 2, Theme::black(0.22), 4, QPointF(0, 1));
    QColor fill = Theme::panel();
    // Scales the theme colour's own alpha instead of replacing it: an alpha of 0.5 becomes 0.47,
    // not 0.94.
    fill.setAlphaF(fill.alphaF() * 0.94);
    painter.fillPath(painting::capsule(capsule), fill);
    painter.setPen(QPen(Theme::border(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(painting::capsule(painting::strokeRect(capsule)));
    Icons::paint(painter, capsule, m_symbol, 7, Theme::textSecondary());
}

// Text button.

CullingPageTextButton::CullingPageTextButton(
    const QString& title, std::function<void()> action, QWidget* parent)
    : LabelButton(parent)
{
    setTitle(title);
    setAction(std::move(action));
    setCursor(Qt::PointingHandCursor);
}

LabelStyle CullingPageTextButton::labelStyle() const
{
    // Without padding the button is as tight as its label, so the empty state can centre it like a
    // line of text. Eliding is off, so the title is not shortened.
    LabelStyle style;
    style.titlePoints = 11;
    style.paddingX = 0;
    style.paddingY = 0;
    style.cornerRadius = 0;
    style.text = Theme::accent();
    style.elides = false;
    return style;
}

// Scanning state.

CullingPageScanningState::CullingPageScanningState(QWidget* parent)
    : QWidget(parent)
    , m_spinner(new CullingPageSpinner(ThemeRole::accent, this))
{
}

QString CullingPageScanningState::titleText() const { return viewtext::t("正在读取文件夹…"); }

QString CullingPageScanningState::detailText() const
{
    return viewtext::t("先建立选片列表；缩略图和附加信息会在后台陆续加载");
}

CullingPageScanningState::Lines CullingPageScanningState::lines() const
{
    // Keeps 10 pixels free on each side of a narrow widget. The inner max guards the wrapping
    // width: a widget 15 wide gives 1, not -5.
    const double detailShown
        = std::min<double>(CullingPageScanningState::detailWidth, std::max(1, width() - 20));
    const double titleHeight = Fonts::lineHeight(13);
    const double detailHeight = wrappedHeight(detailText(), 11, FontWeight::regular, detailShown);
    const double total = CullingPageSpinner::side + spacing + titleHeight + spacing + detailHeight;
    const double centreX = width() / 2.0;
    // Centres the whole stack of spinner, title and detail. When the widget is shorter than the
    // stack, y turns negative and the overflow is split evenly between top and bottom.
    double y = (height() - total) / 2.0;
    Lines lines;
    lines.spinner = QRectF(centreX - CullingPageSpinner::side / 2.0, y, CullingPageSpinner::side,
        CullingPageSpinner::side);
    y += CullingPageSpinner::side + spacing;
    lines.title = QRectF(0, y, width(), titleHeight);
    y += titleHeight + spacing;
    lines.detail = QRectF(centreX - detailShown / 2, y, detailShown, detailHeight);
    return lines;
}

void CullingPageScanningState::resizeEvent(QResizeEvent*)
{
    // The spinner is a child widget and has to be moved; the two texts are painted from the same
    // lines() and need no step here.
    m_spinner->move(lines().spinner.topLeft().toPoint());
}

void CullingPageScanningState::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::background());
    const Lines l = lines();
    painter.setPen(Theme::textSecondary());
    Fonts::drawText(painter, l.title, Qt::AlignCenter, titleText(), 13, FontWeight::medium);
    painter.setPen(Theme::textTertiary());
    Fonts::drawText(painter, l.detail, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
        detailText(), 11, FontWeight::regular);
}

// Empty state.

CullingPageEmptyState::CullingPageEmptyState(std::function<void()> backToAll, QWidget* parent)
    : QWidget(parent)
    , m_spinner(new CullingPageSpinner(ThemeRole::textSecondary, this))
    , m_backToAll(new CullingPageTextButton(viewtext::t("回到全部"), std::move(backToAll), this))
{
    // Applies the default state, which hides the spinner and the button. Both must exist by now,
    // since setState() uses them and lines() asks the button for its size.
    setState(m_state);
}

void CullingPageEmptyState::setState(const CullingEmptyState& state)
{
    // Stored before the layout call below, because lines() reads the texts and flags from m_state.
    m_state = state;
    m_spinner->setVisible(state.showsSpinner);
    m_backToAll->setVisible(state.showsBackToAll);
    // A new state changes the heights without a resize, so the child positions are worked out
    // again here. Passing null works only because this override never reads its event; keep it
    // that way.
    resizeEvent(nullptr);
    update();
}

CullingPageEmptyState::Lines CullingPageEmptyState::lines() const
{
    const QRectF inner = QRectF(rect()).adjusted(padding, padding, -padding, -padding);
    const double textWidth = std::max(1.0, inner.width());
    // The top slot is a square for either the spinner or the symbol, whichever the state shows, so
    // the texts below start right under it.
    const double topHeight
        = m_state.showsSpinner ? CullingPageSpinner::side : Icons::boxSize(symbolPoints);
    const double titleHeight = Fonts::lineHeight(12);
    // Measured on the translated text, as it is painted; the stored key could wrap to a different
    // number of lines.
    const double detailHeight
        = wrappedHeight(viewtext::t(m_state.detail), 11, FontWeight::regular, textWidth);
    const QSize button = m_backToAll->sizeHint();
    double total = topHeight + spacing + titleHeight + spacing + detailHeight;
    // A hidden button adds no height, so the remaining lines stay centred. Its rectangle is still
    // filled in below, without effect while it is hidden.
    if (m_state.showsBackToAll)
        total += spacing + button.height();
    double y = inner.top() + (inner.height() - total) / 2.0;
    const double centreX = inner.center().x();
    Lines lines;
    lines.top = QRectF(centreX - topHeight / 2, y, topHeight, topHeight);
    y += topHeight + spacing;
    lines.title = QRectF(inner.left(), y, textWidth, titleHeight);
    y += titleHeight + spacing;
    lines.detail = QRectF(inner.left(), y, textWidth, detailHeight);
    y += detailHeight + spacing;
    lines.button = QRectF(centreX - button.width() / 2.0, y, button.width(), button.height());
    return lines;
}

void CullingPageEmptyState::resizeEvent(QResizeEvent*)
{
    const Lines l = lines();
    m_spinner->move(QPointF(
        l.top.center() - QPointF(CullingPageSpinner::side / 2.0, CullingPageSpinner::side / 2.0))
                        .toPoint());
    // Rounds outwards so the label is not clipped: a span from 10.5 to 30.5 becomes 10 to 31.
    m_backToAll->setGeometry(l.button.toAlignedRect());
}

void CullingPageEmptyState::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::background());
    const Lines l = lines();
    if (!m_state.showsSpinner && !m_state.symbol.empty())
        Icons::paint(painter, l.top, QString::fromStdString(m_state.symbol), symbolPoints,
            Theme::textTertiary());
    painter.setPen(Theme::textSecondary());
    Fonts::drawText(
        painter, l.title, Qt::AlignCenter, viewtext::t(m_state.title), 12, FontWeight::medium);
    painter.setPen(Theme::textTertiary());
    Fonts::drawText(painter, l.detail, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
        viewtext::t(m_state.detail), 11, FontWeight::regular);
}

// Drop hint.

CullingPageDropHint::CullingPageDropHint(QWidget* parent)
    : QWidget(parent)
{
    // The hint covers the whole page, so it is kept out of mouse hit tests and the widgets below
    // go on receiving their events.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without a background of its own, the page stays visible around the card.
    setAttribute(Qt::WA_NoSystemBackground);
}

namespace {
    constexpr double hintSymbolPoints = 30;
    constexpr double hintSpacing = 6;
    QString hintTitle() { return viewtext::t("松开以把照片加入当前选片列表"); }
    QString hintDetail() { return viewtext::t("只接受单张照片，文件夹请拖到灯箱页"); }
} // namespace

QRectF CullingPageDropHint::cardRect() const
{
    const double symbol = Icons::boxSize(hintSymbolPoints);
    // The card is as wide as its widest part. Sizes and weights must match those in paintEvent(),
    // where the same lines are drawn.
    const double contentWidth
        = std::max({ symbol, Fonts::textWidth(hintTitle(), 13, FontWeight::semibold),
            Fonts::textWidth(hintDetail(), 10.5, FontWeight::regular) });
    const double contentHeight
        = symbol + hintSpacing + Fonts::lineHeight(13) + hintSpacing + Fonts::lineHeight(10.5);
    // The extra 40 and 28 are twice the insets of 20 and 14 that paintEvent() takes off again. A
    // content width of 200.3 gives a card of 241, which leaves 201 for the text.
    const QSizeF size(std::ceil(contentWidth) + 40, std::ceil(contentHeight) + 28);
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void CullingPageDropHint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::accent(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(painting::smoothRoundedRect(QRectF(rect()).adjusted(10, 10, -10, -10), 14));

    const QRectF card = cardRect();
    painting::drawShadow(painter, card, 12, Theme::black(0.40), 18, QPointF(0, 6));
    painting::fillAndOutline(painter, card, 12, Theme::panel(), Theme::strongBorder());
    const QRectF content = card.adjusted(20, 14, -20, -14);
    double y = content.top();
    const double symbol = Icons::boxSize(hintSymbolPoints);
    Icons::paint(painter, QRectF(content.center().x() - symbol / 2, y, symbol, symbol),
        "photo.badge.plus", hintSymbolPoints, Theme::textPrimary());
    // y moves down by the same steps that cardRect() added up, so a line added here needs its
    // height added there too.
    y += symbol + hintSpacing;
    painter.setPen(Theme::textPrimary());
    Fonts::drawText(painter, QRectF(content.left(), y, content.width(), Fonts::lineHeight(13)),
        Qt::AlignCenter, hintTitle(), 13, FontWeight::semibold);
    y += Fonts::lineHeight(13) + hintSpacing;
    painter.setPen(Theme::textSecondary());
    Fonts::drawText(painter, QRectF(content.left(), y, content.width(), Fonts::lineHeight(10.5)),
        Qt::AlignCenter, hintDetail(), 10.5, FontWeight::regular);
}

// Editor area.

CullingPageEditorArea::CullingPageEditorArea(QWidget* parent)
    : QWidget(parent)
{
    // Tells Qt not to erase the background first, so paintEvent() has to cover the whole widget or
    // stale pixels would remain.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CullingPageEditorArea::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event ? QRect(rect()) : rect(), Theme::background());
}

// Filter bar.

CullingPageFilterBar::CullingPageFilterBar(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row stretches with the bar but never shrinks below its minimum size. Together with the
    // SetMinimumSize constraint, which follows the chips added later, a bar narrower than its
    // chips scrolls instead of squeezing them.
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    auto* row = new QWidget;
    row->setAutoFillBackground(false);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(paddingX, paddingY, paddingX, paddingY);
    layout->setSpacing(spacing);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    // The scroll area takes ownership of the row. The layout is installed before this call, as
    // QScrollArea requires for a widget with a layout.
    setWidget(row);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CullingPageFilterBar::sizeHint() const
{
    const QSize row = widget()->sizeHint();
    return QSize(row.width(), row.height());
}

// A width of 0 lets the library column become narrower than the row of chips; the height is kept
// so the chips are not cut.
QSize CullingPageFilterBar::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void CullingPageFilterBar::wheelEvent(QWheelEvent* event)
{
    // An ordinary wheel turns vertically; the bar only scrolls sideways.
    const QPoint delta = event->angleDelta();
    // A sideways delta wins over a vertical one. One wheel notch up, 120, moves the chips 60
    // pixels back towards the start, and one down moves them 60 on; the scroll bar, though hidden,
    // holds the position and clamps it to its range.
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
    event->accept();
}

void CullingPageFilterBar::paintEvent(QPaintEvent*)
{
    // A scroll area receives the paint events of its viewport, so the painter has to be opened on
    // the viewport, not on the bar itself.
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Theme::background());
}

} // namespace norvane
