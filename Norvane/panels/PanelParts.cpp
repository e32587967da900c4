/*
 * Builds the small layouts and widgets that panels are assembled from. The widgets drawn in
 * paintEvent() read their Theme colours at each paint, while the parts styled by a sheet hold
 * colours as text and so rebuild it on Appearance::schemeChanged. The folder menu button keeps
 * only its label: a click asks the items callback for the folders, builds a fresh menu from them
 * and passes the picked id to the choose callback, and the owner then updates the label through
 * setLabel().
 */
#include "PanelParts.h"

#include "Norvane/controls/Appearance.h"
#include "Norvane/controls/Painting.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace norvane::panelparts {

QHBoxLayout* row(int spacing)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Passing owner to the constructor installs the layout on it at once, so owner must not have a
// layout yet. A layout from row() has no parent until the caller places it.
QVBoxLayout* column(QWidget* owner, int spacing)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

void styleScrollBar(QScrollBar* bar)
{
    // The sheet stores the colour as plain numbers, so a new scheme needs the whole string built
    // again. The direct call below covers the time before the first signal.
    auto apply = [bar] {
        const QColor handle = Theme::textTertiary();
        // The handle is the 8 px bar less a 1 px margin on either side, so 6 px wide, and the
        // radius of 3 makes its ends fully round. Lines of height 0 remove the arrow buttons.
        bar->setStyleSheet(QStringLiteral(
            "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
            "QScrollBar::handle:vertical { background: rgba(%1, %2, %3, %4); border-radius: 3px;"
            " min-height: 24px; margin: 1px 1px 1px 1px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
                               .arg(handle.red())
                               .arg(handle.green())
                               .arg(handle.blue())
                               .arg(handle.alpha()));
    };
    apply();
    // With bar as the context object the connection ends when the bar is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(&Appearance::instance(), &Appearance::schemeChanged, bar, apply);
}

QScrollArea* scrollArea(QWidget* parent, bool showsBar)
{
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(showsBar ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    if (showsBar)
        styleScrollBar(area->verticalScrollBar());
    return area;
}

PictureView::PictureView(
    const QPixmap& pixmap, QSize size, double cornerRadius, bool outlined, QWidget* parent)
    : QWidget(parent)
    , m_pixmap(pixmap)
    , m_cornerRadius(cornerRadius)
    , m_outlined(outlined)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(size);
}

void PictureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    if (m_cornerRadius > 0)
        painter.setClipPath(painting::smoothRoundedRect(box, m_cornerRadius));
    painter.drawPixmap(box, m_pixmap, QRectF(m_pixmap.rect()));
    if (m_outlined) {
        // The clip follows the same rounded shape and could shave off part of the line, so it ends
        // before the outline is drawn.
        painter.setClipping(false);
        painter.setPen(QPen(Theme::border(), 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(painting::smoothRoundedRect(painting::strokeRect(box), m_cornerRadius));
    }
}

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const { return QSize(34, 20); }

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(isChecked() ? Qt::transparent : Theme::border(), 1.0));
    painter.setBrush(isChecked() ? Theme::accent() : Theme::field());
    painter.drawPath(painting::capsule(track));
    // At the hinted 34 × 20 the track spans 0.5 to 33.5 and is 19 high. The knob is then 15 wide
    // and starts at 2.5 when off and at 33.5 - 2 - 15 = 16.5 when on.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(QRectF(x, track.top() + 2.5, knob, knob));
    painter.setBrush(Theme::white());
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

PlainTextButton::PlainTextButton(
    const QString& title, Look look, std::function<void()> action, QWidget* parent)
    : LabelButton(parent)
    , m_look(look)
{
    setTitle(title);
    setAction(std::move(action));
}

// Colours are resolved on each call, so the look can hold theme roles instead of fixed colours. A
// look without an outline gives a transparent one, and disabledOpacity counts only while the
// button is disabled.
LabelStyle PlainTextButton::labelStyle() const
{
    LabelStyle style;
    style.titlePoints = m_look.points;
    style.titleWeight = m_look.weight;
    style.paddingX = m_look.paddingX;
    style.paddingY = m_look.paddingY;
    style.cornerRadius = m_look.cornerRadius;
    style.text = m_look.text.resolve();
    style.fill = m_look.fill.resolve();
    style.outline = m_look.outline ? m_look.outline->resolve() : QColor(Qt::transparent);
    style.opacity = isEnabled() ? 1.0 : m_look.disabledOpacity;
    style.elides = m_look.elides;
    return style;
}

} // namespace norvane::panelparts

#include "Norvane/controls/Fonts.h"
#include "Norvane/controls/Icons.h"

#include <QLineEdit>
#include <QMenu>

#include <cmath>

namespace norvane::panelparts {

namespace {

    // Qt style sheets take alpha as 0 to 255 here, so opaque black becomes rgba(0, 0, 0, 255).
    QString rgba(const QColor& color)
    {
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue())
            .arg(color.alpha());
    }

} // namespace

QLineEdit* makeTextField(const QString& placeholder, double points, int paddingX, int paddingY,
    int cornerRadius, bool accentWhenFocused, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setFont(Fonts::font(points));
    field->setFrame(false);
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto apply = [field, paddingX, paddingY, cornerRadius, accentWhenFocused] {
        // The 1 px border counts as part of the padding: paddingX 8 becomes 7 px plus the border,
        // paddingY 7 becomes 6 px plus the border. Both must be at least 1 to avoid a negative
        // padding.
        QString sheet
            = QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                             " border-radius: %4px; padding: %5px %6px; }")
                  .arg(rgba(Theme::field()), rgba(Theme::textPrimary()), rgba(Theme::border()))
                  .arg(cornerRadius)
                  .arg(paddingY - 1)
                  .arg(paddingX - 1);
        if (accentWhenFocused) {
            QColor accent = Theme::accent();
            accent.setAlphaF(accent.alphaF() * 0.8);
            sheet += QStringLiteral("QLineEdit:focus { border-color: %1; }").arg(rgba(accent));
        }
        field->setStyleSheet(sheet);
        // The sheet has no entry for the placeholder text, so its colour goes through the palette
        // and is renewed with each scheme.
        QPalette palette = field->palette();
        palette.setColor(QPalette::PlaceholderText, Theme::textTertiary());
        field->setPalette(palette);
    };
    apply();
    QObject::connect(&Appearance::instance(), &Appearance::schemeChanged, field, apply);
    return field;
}

FolderMenuButton::FolderMenuButton(Look look, std::function<std::vector<Item>()> items,
    std::function<void(const Uuid&)> choose, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(look)
    , m_items(std::move(items))
    , m_choose(std::move(choose))
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // popup() returns at once, so the menu has to delete itself on closing; without the attribute
    // each click would leave another menu behind as a child of the button. It opens 2 px below the
    // lower edge.
    connect(this, &QAbstractButton::clicked, this, [this] {
        QMenu* menu = makeMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(QPoint(0, height() + 2)));
    });
}

void FolderMenuButton::setLabel(const QString& title, bool dim)
{
    // Repeated calls with the same label cost nothing. A changed title also changes sizeHint(),
    // hence updateGeometry() besides update().
    if (title == m_title && dim == m_dim)
        return;
    m_title = title;
    m_dim = dim;
    updateGeometry();
    update();
}

QMenu* FolderMenuButton::makeMenu(QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    for (const Item& item : m_items ? m_items() : std::vector<Item> {}) {
        QAction* action = menu->addAction(item.title);
        action->setCheckable(true);
        // The tick comes from the item whenever a menu is built. Qt also toggles the action on a
        // click, but that state goes with the menu and is not read back.
        action->setChecked(item.checked);
        const Uuid id = item.id;
        // Callback and id are copied in, so the connection needs nothing from the button, which a
        // menu with another parent may outlive.
        QObject::connect(action, &QAction::triggered, menu, [choose = m_choose, id] {
            if (choose)
                choose(id);
        });
    }
    return menu;
}

QSize FolderMenuButton::sizeHint() const
{
    // The parts and the gaps of 5 must match paintEvent(): folder symbol, title, chevron, with
    // paddingX at both ends. A title too long for maximumWidth is elided when painted.
    const double content = Icons::boxSize(10) + 5
        + Fonts::textWidth(m_title, m_look.titlePoints, FontWeight::medium) + 5 + Icons::boxSize(8);
    const int width = static_cast<int>(std::ceil(content + 2 * m_look.paddingX));
    const double line = std::max(Fonts::lineHeight(m_look.titlePoints), Icons::boxSize(10));
    return QSize(std::min(width, m_look.maximumWidth),
        static_cast<int>(std::ceil(line + 2 * m_look.paddingY)));
}

QSize FolderMenuButton::minimumSizeHint() const
{
    // Lets a layout squeeze the button: a hint of 150 may shrink to 70, while a button with a hint
    // of 60 keeps its 60.
    return QSize(std::min(sizeHint().width(), 70), sizeHint().height());
}

void FolderMenuButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity((isEnabled() ? 1.0 : 0.5) * (isDown() ? 0.8 : 1.0));
    painting::fillAndOutline(painter, QRectF(rect()), 7, Theme::field(), Theme::border());
    const QColor color = m_dim ? Theme::textTertiary() : Theme::textPrimary();
    const QRectF inner = QRectF(rect()).adjusted(m_look.paddingX, 0, -m_look.paddingX, 0);
    const double folder = Icons::boxSize(10);
    const double chevron = Icons::boxSize(8);
    Icons::paint(painter, QRectF(inner.left(), inner.center().y() - folder / 2, folder, folder),
        QStringLiteral("folder"), 10, color);
    Icons::paint(painter,
        QRectF(inner.right() - chevron, inner.center().y() - chevron / 2, chevron, chevron),
        QStringLiteral("chevron.down"), 8, color);
    const double textLeft = inner.left() + folder + 5;
    const double textWidth = inner.right() - chevron - 5 - textLeft;
    painter.setPen(color);
    Fonts::drawText(painter, QRectF(textLeft, inner.top(), textWidth, inner.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        Fonts::elidedText(
            m_title, m_look.titlePoints, FontWeight::medium, Qt::ElideRight, textWidth),
        m_look.titlePoints, FontWeight::medium);
}

} // namespace norvane::panelparts
