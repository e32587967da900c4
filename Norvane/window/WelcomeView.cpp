/*
 * Lays out a page that is built once in the constructor and does not follow the model; its one
 * link to it is the folder button, whose click opens the folder panel. Equal stretches above and
 * below hold a single column in the vertical middle. The column has no spacing of its own, so each
 * gap is an explicit addSpacing(), which lets the enlarged button take its growth out of the gaps
 * around it. The local widget classes supply what the column needs: a painted emblem, paragraphs
 * whose height depends on their width, and a button that scales its measures.
 */
#include "WelcomeView.h"

#include "SymbolView.h"
#include "ViewText.h"

#include "Norvane/controls/Fonts.h"
#include "Norvane/controls/Icons.h"
#include "Norvane/controls/Theme.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/controls/TopBarButton.h"
#include "Norvane/model/AppModel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace norvane {

using namespace viewtext;

namespace {

    /// The accent-soft disc with the aperture symbol.
    class Emblem : public QWidget {
    public:
        explicit Emblem(QWidget* parent)
            : QWidget(parent)
        {
            setFixedSize(112, 112);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::accentSoft());
            painter.drawEllipse(QRectF(rect()));
            // The icon's box is larger or smaller with its point size, so it is asked for and
            // centred by halving the space left on both axes.
            const double box = Icons::boxSize(52);
            Icons::paint(painter, QRectF((width() - box) / 2, (height() - box) / 2, box, box),
                "camera.aperture", 52, Theme::accent());
        }
    };

    /// A paragraph wrapped into centred lines no wider than a maximum; its height follows its
    /// width.
    class CentredParagraph : public QWidget {
    public:
        CentredParagraph(
            const QString& text, double points, ThemeRole color, double maxWidth, QWidget* parent)
            : QWidget(parent)
            , m_text(text)
            , m_points(points)
            , m_color(color)
            , m_maxWidth(maxWidth)
        {
            // The policy flag and the hasHeightForWidth() override say the same thing: the layout
            // must ask heightForWidth() for the height at the width it assigns.
            QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            policy.setHeightForWidth(true);
            setSizePolicy(policy);
        }

        bool hasHeightForWidth() const override { return true; }
        // Measures at the capped width that paintEvent() also uses. With a maximum of 460, a
        // widget 600 wide gets the height of text wrapped at 460.
        int heightForWidth(int width) const override
        {
            return static_cast<int>(
                std::ceil(textBounds(std::min<double>(width, m_maxWidth)).height()));
        }
        QSize sizeHint() const override
        {
            const double natural = Fonts::textWidth(m_text, m_points, FontWeight::regular);
            // The extra 1 keeps rounding from wrapping text that just fits: a natural width of
            // 300.2 gives 302. Text wider than the maximum gets the maximum, rounded up.
            const int width = static_cast<int>(std::ceil(std::min(natural + 1, m_maxWidth)));
            return { width, heightForWidth(width) };
        }
        // Lets the paragraph shrink to 120 wide, with the height that its wrapped text needs
        // there.
        QSize minimumSizeHint() const override { return { 120, heightForWidth(120) }; }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.setPen(Theme::color(m_color));
            // Must stay the same cap as in heightForWidth(), or the lines would break differently
            // from the measured ones and could overrun the height. In a widget 800 wide with a
            // maximum of 460 the box starts at x = 170.
            const double width = std::min<double>(this->width(), m_maxWidth);
            const QRectF box((this->width() - width) / 2, 0, width, height());
            Fonts::drawText(painter, box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                m_text, m_points, FontWeight::regular);
        }

    private:
        QRectF textBounds(double width) const
        {
            // The huge height leaves width as the only limit on wrapping, and the lower bound of 1
            // keeps the rectangle valid for a zero or negative width.
            const QFontMetricsF metrics(Fonts::font(m_points, FontWeight::regular));
            return metrics.boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e6),
                Qt::AlignHCenter | Qt::TextWordWrap, m_text);
        }

        QString m_text;
        double m_points;
        ThemeRole m_color;
        double m_maxWidth;
    };

    /// The top-bar button with every measure scaled, so it is drawn larger whole instead of
    /// being scaled (and clipped) as a picture.
    class ScaledTopBarButton : public TopBarButton {
    public:
        ScaledTopBarButton(const QString& title, const QString& icon, double scale,
            std::function<void()> action, QWidget* parent)
            : TopBarButton(title, icon, true, false, std::move(action), parent)
            , m_scale(scale)
        {
        }

        // Starts from the base style on each call, so the factor is applied once and never
        // accumulates. A call made while the base constructor runs would reach the base version,
        // because the override is not active yet.
        LabelStyle labelStyle() const override
        {
            LabelStyle style = TopBarButton::labelStyle();
            style.iconPoints *= m_scale;
            style.titlePoints *= m_scale;
            style.spacing *= m_scale;
            style.paddingX *= m_scale;
            style.paddingY *= m_scale;
            style.cornerRadius *= m_scale;
            return style;
        }

    private:
        double m_scale;
    };

} // namespace

// The returned item belongs to `parent`; the caller still has to place it in a layout.
QWidget* WelcomeView::feature(const QString& icon, const QString& text, QWidget* parent)
{
    auto* item = new QWidget(parent);
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolView(icon, 11, ThemeRole::accent, 0, item));
    auto* label = new ThemedLabel(text, 11, FontWeight::regular, ThemeRole::textTertiary, item);
    label->setElideMode(Qt::ElideNone);
    row->addWidget(label);
    return item;
}

WelcomeView::WelcomeView(AppModel* model, QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A click on the page gives it keyboard focus, but Tab does not stop at it.
    setFocusPolicy(Qt::ClickFocus);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 40, 40, 40);
    outer->addStretch(1);

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    outer->addLayout(column);
    outer->addStretch(1);
    constexpr int spacing = 18;

    column->addWidget(new Emblem(this), 0, Qt::AlignHCenter);
    column->addSpacing(2 + spacing);

    auto* title = new ThemedLabel(
        t("选得快，调得轻"), 26, FontWeight::semibold, ThemeRole::textPrimary, this);
    title->setElideMode(Qt::ElideNone);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(spacing);

    // Added without an alignment so that it receives the full column width and centres its own
    // lines; an alignment flag would hold it to its size hint.
    column->addWidget(new CentredParagraph(
        t("打开一个照片文件夹，像在灯箱里一样用键盘筛选，再对偏暗的照片做非破坏性调整。"), 13,
        ThemeRole::textSecondary, 460, this));

    // The button grows about its centre; the growth comes off the spacing above and below, so
    // the column keeps the place it would have with a button of the ordinary size.
    m_button = new ScaledTopBarButton(
        t("选择照片文件夹"), "folder", buttonScale, [model] { model->openFolderPanel(); }, this);
    // Never shown: it exists to measure the unscaled height, and it goes away at the end of the
    // constructor. Its title and icon must match those of the real button for the difference to
    // mean anything.
    const TopBarButton plain(t("选择照片文件夹"), "folder", true, false, {});
    // With heights of 35 and 32 the growth is 3, of which 1 comes off the gap above and 2 off the
    // gap below. That gives 17 + 35 + 26 = 78, the same as 18 + 32 + 28 for the plain button.
    // Giving the remainder to the lower gap keeps the sum exact for odd growth.
    const int growth = std::max(0, m_button->sizeHint().height() - plain.sizeHint().height());
    const int above = growth / 2;
    column->addSpacing(spacing - above);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addSpacing(spacing - (growth - above) + 10);

    auto* features = new QHBoxLayout;
    features->setSpacing(18);
    features->addStretch(1);
    features->addWidget(feature("keyboard", t("1 / 2 / 3 快速标记"), this));
    features->addWidget(feature("slider.horizontal.3", t("非破坏性调光"), this));
    features->addWidget(feature("square.and.arrow.up", t("JPG / PNG 批量导出"), this));
    features->addStretch(1);
    column->addLayout(features);
    column->addSpacing(spacing + 6);

    // A maximum of 1e6 means no practical cap, so the footnote wraps only where the page itself is
    // too narrow.
    auto* footnote = new CentredParagraph(
        t("支持 JPG、PNG、HEIC、TIFF、RAW；所有调整保存在应用内，不会改动原片。"), 11,
        ThemeRole::textTertiary, 1e6, this);
    column->addWidget(footnote);
}

// Covers the whole page, as WA_OpaquePaintEvent requires.
void WelcomeView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::background()); }

} // namespace norvane
