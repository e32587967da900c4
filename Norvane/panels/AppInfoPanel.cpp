/*
 * Shows a card with the version, contact rows and a foldable payment picture on a see-through
 * layer that takes the mouse events beside it. Whether the card and the picture are open is kept
 * in two flags handed in by the creator, not in the widgets. Toggling the picture writes its flag
 * and then runs syncExpander(), which carries the flag to the button's arrow, the picture's
 * visibility and the card's height, in that order. The contact rows hand their right click to
 * copy(), which fills the clipboard and shows a toast, and a click beside the card clears both
 * flags.
 */
#include "AppInfoPanel.h"

#include "PanelParts.h"
#include "ProductInfo.h"

#include "Norvane/controls/CardSurface.h"
#include "Norvane/controls/DividerLine.h"
#include "Norvane/controls/Icons.h"
#include "Norvane/controls/Painting.h"
#include "Norvane/controls/RightClickCatcher.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/model/AppModel.h"
#include "Norvane/window/RoundIconButton.h"
#include "Norvane/window/ViewText.h"
#include "Norvane/window/WrappingLabel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace norvane {

using namespace viewtext;

namespace {

    // Used for measuring, eliding and painting the contact rows alike; with different sizes
    // sizeHint() would no longer fit the text drawn.
    constexpr double contactPoints = 11.5;
    // Shared by the picture and its placeholder, so the expander's content is equally wide whether
    // or not the picture loads.
    constexpr int qrWidth = 154;

    /// "请制作人喝一杯奶茶" with its cup and chevron, across the card's inner width.
    class TipButton : public QAbstractButton {
    public:
        explicit TipButton(QWidget* parent)
            : QAbstractButton(parent)
        {
            setFocusPolicy(Qt::NoFocus);
            setText(t("请制作人喝一杯奶茶"));
            setToolTip(t("展开微信收款码"));
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        }
        // Changes only the arrow; the panel shows or hides the expander itself in syncExpander().
        void setExpanded(bool expanded)
        {
            m_expanded = expanded;
            update();
        }
        QString chevron() const
        {
            return m_expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
        }
        QSize sizeHint() const override
        {
            // The taller of the text line and the cup decides the height; the 14 added below is
            // the padding of 7 above and 7 below that paintEvent() takes off again.
            const double line = std::max(Fonts::lineHeight(11.5), Icons::boxSize(11));
            // From left to right: padding 9, cup, gap 6, text, gap 4, chevron, padding 9.
            // paintEvent() places the parts by the same numbers, so change both together.
            const double width = 9 + Icons::boxSize(11) + 6
                + Fonts::textWidth(text(), 11.5, FontWeight::semibold) + 4 + Icons::boxSize(8) + 9;
            return QSize(
                static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(line + 14)));
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // Set before anything is drawn, so a pressed button dims as a whole: background, icons
            // and text.
            painter.setOpacity(isDown() ? 0.8 : 1.0);
            painting::fillAndOutline(
                painter, QRectF(rect()), 7, Theme::accentSoft(), Qt::transparent);
            const QRectF inner = QRectF(rect()).adjusted(9, 7, -9, -7);
            const double cup = Icons::boxSize(11);
            Icons::paint(painter, QRectF(inner.left(), inner.center().y() - cup / 2, cup, cup),
                QStringLiteral("cup.and.saucer.fill"), 11, Theme::accent());
            // This local hides the member function of the same name, which is why the call below
            // needs this->.
            const double chevron = Icons::boxSize(8);
            Icons::paint(painter,
                QRectF(inner.right() - chevron, inner.center().y() - chevron / 2, chevron, chevron),
                this->chevron(), 8, Theme::textTertiary());
            painter.setPen(Theme::accent());
            // The 10 is the gap of 6 after the cup plus the 4 before the chevron. At the hinted
            // width the text gets exactly its measured width: the total less 18 of padding, both
            // icons and these 10.
            Fonts::drawText(painter,
                QRectF(inner.left() + cup + 6, inner.top(), inner.width() - cup - chevron - 10,
                    inner.height()),
                Qt::AlignLeft | Qt::AlignVCenter, text(), 11.5, FontWeight::semibold);
        }

    private:
        bool m_expanded = false;
    };

    /// The box shown instead of a missing picture.
    class MissingPicture : public QWidget {
    public:
        explicit MissingPicture(QWidget* parent)
            : QWidget(parent)
        {
            // Without a picture there is no aspect ratio to derive a height from, so the height is
            // fixed.
            setFixedSize(qrWidth, 150);
        }
        QString text() const { return t("收款码图片未找到"); }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painting::fillAndOutline(painter, QRectF(rect()), 8, Theme::field(), Qt::transparent);
            painter.setPen(Theme::textTertiary());
            Fonts::drawText(
                painter, QRectF(rect()), Qt::AlignCenter, text(), 11, FontWeight::regular);
        }
    };

} // namespace

// The row shows label and value joined, but does not copy anything itself: a right click runs
// onCopy, and the caller decides what reaches the clipboard.
CopyableInfoRow::CopyableInfoRow(
    const QString& label, const QString& value, std::function<void()> onCopy, QWidget* parent)
    : QWidget(parent)
    , m_text(format("%@：%@", { label.toStdString(), value.toStdString() }))
{
    setToolTip(t("右键复制"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    RightClickCatcher::install(this, std::move(onCopy));
}

QString CopyableInfoRow::text() const { return m_text; }

QSize CopyableInfoRow::sizeHint() const
{
    // Rounded up, so that at the hinted width a fraction of a pixel does not cause the text to be
    // elided.
    return QSize(
        static_cast<int>(std::ceil(Fonts::textWidth(m_text, contactPoints, FontWeight::regular))),
        static_cast<int>(std::ceil(Fonts::lineHeight(contactPoints))));
}

void CopyableInfoRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Theme::textSecondary());
    // Elided at the current width on each paint, so a narrowed row shortens its display while
    // text() still returns the whole string.
    Fonts::drawText(painter, QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter,
        Fonts::elidedText(m_text, contactPoints, FontWeight::regular, Qt::ElideRight, width()),
        contactPoints, FontWeight::regular);
}

AppInfoPanel::AppInfoPanel(
    AppModel* model, Flag showPaymentQR, Flag showAppInfo, bool allowsSettings, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_showPaymentQR(std::move(showPaymentQR))
    , m_showAppInfo(std::move(showAppInfo))
    , m_card(new CardSurface(14, this))
    , m_layout(new QVBoxLayout(m_card))
{
    // Qt then fills no background for this layer, so what lies beneath stays visible around the
    // card.
    setAttribute(Qt::WA_NoSystemBackground);
    m_layout->setContentsMargins(16, 16, 16, 16);
    m_layout->setSpacing(7);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->setContentsMargins(0, 0, 0, 1);
    header->addWidget(
        new panelparts::PictureView(productinfo::icon(36), QSize(36, 36), 0, false, m_card), 0,
        Qt::AlignVCenter);
    header->addWidget(
        new ThemedLabel(t("Norvane"), 16, FontWeight::bold, ThemeRole::textPrimary, m_card), 0,
        Qt::AlignVCenter);
    // The stretch pushes the gear to the right edge; the fixed 8 keeps a gap to the title even
    // when the stretch shrinks to nothing.
    header->addStretch(1);
    header->addSpacing(8);
    if (allowsSettings) {
        m_gear = new RoundIconButton(
            QStringLiteral("gearshape"), 11, ThemeRole::textSecondary, 26, m_card);
        m_gear->setToolTip(t("设置"));
        m_gear->setAccessibleName(t("设置"));
        connect(m_gear, &QAbstractButton::clicked, this, [this] {
            // The card and its expander go before the settings come, so neither is left
            // behind when the settings close.
            QPointer<AppModel> appModel = m_model;
            // Local copies, like the model pointer above: from the first set() on, nothing here
            // reads the panel's members, so the remaining steps still work should clearing a flag
            // delete the panel.
            Flag qr = m_showPaymentQR;
            Flag info = m_showAppInfo;
            qr.set(false);
            info.set(false);
            if (appModel)
                appModel->setShowSettings(true);
        });
        header->addWidget(m_gear, 0, Qt::AlignVCenter);
    }
    m_layout->addLayout(header);

    m_version = new ThemedLabel(format("版本 %@", { productinfo::version().toStdString() }), 10,
        FontWeight::regular, ThemeRole::textTertiary, m_card);
    auto* versionLine = new QVBoxLayout;
    versionLine->setContentsMargins(0, 0, 0, 3);
    versionLine->addWidget(m_version);
    m_layout->addLayout(versionLine);
    m_layout->addWidget(new DividerLine(m_card));

    auto* contacts = new QVBoxLayout;
    contacts->setSpacing(5);
    m_maker = new ThemedLabel(q(L10n::t(L10n::makerLineKey)), contactPoints, FontWeight::regular,
        ThemeRole::textSecondary, m_card);
    contacts->addWidget(m_maker);
    const QString weChat = QString::fromLatin1(weChatHandle);
    const QString email = QString::fromLatin1(contactEmail);
    // Copies the bare value, without the label shown before it. It is captured by value because
    // the local string ends with the constructor while the callback stays with the row.
    m_weChat = new CopyableInfoRow(
        t("联系微信"), weChat, [this, weChat] { copy(weChat); }, m_card);
    contacts->addWidget(m_weChat);
    m_email = new CopyableInfoRow(
        t("合作邮箱"), email, [this, email] { copy(email); }, m_card);
    contacts->addWidget(m_email);
    m_community = new ThemedLabel(
        t("交流群：建设中"), contactPoints, FontWeight::regular, ThemeRole::textSecondary, m_card);
    contacts->addWidget(m_community);
    m_layout->addLayout(contacts);

    auto* tip = new TipButton(m_card);
    m_tip = tip;
    // The flag is the only record of the state: the click inverts it, and syncExpander() reads it
    // back instead of assuming the new value.
    connect(m_tip, &QAbstractButton::clicked, this, [this] {
        m_showPaymentQR.set(!m_showPaymentQR.get());
        syncExpander();
    });
    m_layout->addWidget(m_tip);

    m_expander = new QWidget(m_card);
    auto* expander = new QVBoxLayout(m_expander);
    expander->setContentsMargins(2, 3, 2, 0);
    expander->setSpacing(5);
    expander->addWidget(makeQRPicture(paymentQRImage(), m_expander));
    expander->addWidget(new WrappingLabel(t("微信扫码即可请制作人喝一杯奶茶"), 10,
        FontWeight::regular, ThemeRole::textTertiary, m_expander));
    m_layout->addWidget(m_expander);

    // Must come last, since it uses both the button and the expander. It applies the flag's
    // initial value, so the panel can open already unfolded, and gives the card its first
    // geometry.
    syncExpander();
}

const std::optional<QImage>& AppInfoPanel::paymentQRImage()
{
    // Read on the first call and kept until the process ends, so later panels do not decode it
    // again. A failed read is kept too and is not retried.
    static const std::optional<QImage> image = loadPicture(QStringLiteral(":/payment-qr.jpg"));
    return image;
}

std::optional<QImage> AppInfoPanel::loadPicture(const QString& path)
{
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

QWidget* AppInfoPanel::makeQRPicture(const std::optional<QImage>& image, QWidget* parent)
{
    // The width test also protects the division below. The caller gets a widget either way and
    // needs no case of its own for a missing picture.
    if (!image || image->width() <= 0)
        return new MissingPicture(parent);
    // Keeps the aspect ratio at the fixed width: an image of 1000 by 1400 gives 154 * 1400 / 1000
    // = 215.6, rounded to 216. The conversion to double comes first, so no integer division cuts
    // off the fraction.
    const int height
        = static_cast<int>(std::lround(double(qrWidth) * image->height() / image->width()));
    return new panelparts::PictureView(
        QPixmap::fromImage(*image), QSize(qrWidth, height), 8, true, parent);
}

QString AppInfoPanel::versionText() const { return m_version->text(); }

// The cast holds because the constructor stores a TipButton in m_tip; it has to change along with
// that.
QString AppInfoPanel::tipChevron() const { return static_cast<TipButton*>(m_tip)->chevron(); }

void AppInfoPanel::syncExpander()
{
    // A flag without a getter counts as folded.
    const bool expanded = m_showPaymentQR.get && m_showPaymentQR.get();
    static_cast<TipButton*>(m_tip)->setExpanded(expanded);
    // Visibility has to be set before layoutCard() measures: a layout leaves out hidden widgets,
    // so the height would otherwise belong to the previous state.
    m_expander->setVisible(expanded);
    layoutCard();
}

void AppInfoPanel::layoutCard()
{
    // The card grows and shrinks with the expander; its top-left corner stays.
    m_layout->activate();
    // Wrapped text gets taller as it gets narrower, so the height is asked for at the card's real
    // width; the plain size hint serves only when no item's height depends on its width.
    const int height = m_layout->hasHeightForWidth() ? m_layout->totalHeightForWidth(cardWidth)
                                                     : m_layout->totalSizeHint().height();
    m_card->setGeometry(QRect(cardOrigin, QSize(cardWidth, height)));
    // The shadow is painted by this panel around the card's geometry, so it has to be redrawn when
    // the card changes size.
    update();
}

void AppInfoPanel::copy(const QString& value)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(value);
    }
    if (m_model)
        m_model->showToast(L10n::t("复制成功"));
}

void AppInfoPanel::close()
{
    m_showAppInfo.set(false);
    m_showPaymentQR.set(false);
}

void AppInfoPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn here because a widget cannot paint outside its own rectangle, and the shadow reaches
    // beyond the card. Its radius of 14 matches the one given to CardSurface.
    painting::drawShadow(
        painter, QRectF(m_card->geometry()), 14, QColor(0, 0, 0, 128), 24, QPointF(0, 10));
}

void AppInfoPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutCard();
}

// Beside the card this layer is the window's clear backdrop: a click there closes the card and
// reaches nothing beneath.
void AppInfoPanel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // A press only arms the close, which happens on release. Pressing another button in between
    // disarms it again.
    m_pressedBeside = event->button() == Qt::LeftButton;
}

// Qt delivers the second press of a double click as this event, so it is handled as a press;
// otherwise the release after it would find nothing armed.
void AppInfoPanel::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void AppInfoPanel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // The exchange comes first in the condition, so any release disarms the panel, even one of
    // another button: left pressed, right released, left released does not close it.
    if (std::exchange(m_pressedBeside, false) && event->button() == Qt::LeftButton)
        close();
}

// Accepted so that scrolling over the panel is not passed on to its parent widget.
void AppInfoPanel::wheelEvent(QWheelEvent* event) { event->accept(); }

} // namespace norvane
