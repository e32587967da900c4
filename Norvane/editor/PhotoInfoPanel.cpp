/*
 * Builds the panel of photo facts and the small label that fits a value into a narrow column. The
 * constructor creates the whole widget tree once, with the details, loading and empty boxes
 * stacked in one scroll area. After that, refreshFromModel() is what changes their contents: it
 * reads the model, shows one of the three boxes and refills the labels. It runs at construction
 * and again on the model's metadata and loading signals. The text getters read back from the
 * widgets, so they report what was last put there and not the model's current value.
 */
#include "PhotoInfoPanel.h"

#include "EditorBadge.h"

#include "Norvane/controls/DividerLine.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/model/AppModel.h"
#include "Norvane/panels/PanelParts.h"
#include "Norvane/window/Spinner.h"
#include "Norvane/window/SymbolView.h"
#include "Norvane/window/ViewText.h"
#include "Norvane/window/WrappingLabel.h"

#include "l10n/L10n.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace norvane {

namespace {

    // A missing value becomes a null string. Callers that must hide the label as well do so
    // separately with setVisible().
    QString text(const std::optional<std::string>& value)
    {
        return value ? QString::fromStdString(*value) : QString();
    }

    /// A missing metric reads as an em dash, never as an empty cell.
    QString metricText(const std::optional<std::string>& value)
    {
        return value ? QString::fromStdString(*value) : QStringLiteral("—");
    }

    // Captions of the metric grid, translated when the labels are made. The order must match the
    // values array in refreshFromModel(), because caption and value are paired by index alone.
    constexpr std::array<const char*, 6> metricKeys { "ISO", "焦距", "光圈", "快门", "EV", "测光" };

} // namespace

// Shrinking label.

ShrinkingLabel::ShrinkingLabel(double points, FontWeight weight, ThemeColor color, QWidget* parent)
    : QWidget(parent)
    , m_points(points)
    , m_weight(weight)
    , m_color(color)
{
    // With an ignored horizontal policy the layout disregards the size hint, so a long value can't
    // widen its column and shrinks instead. The height is that of the full size, so a row keeps
    // its height when its text shrinks.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(std::ceil(Fonts::lineHeight(points))));
}

double ShrinkingLabel::fittedPoints(
    const QString& text, double points, FontWeight weight, double width)
{
    // At 9.5 points the floor is 7.125: the size steps 9.5, 9.25 and so on to 7.25, and std::max()
    // turns the next step, 7.0, into 7.125. The tiny tolerance ends the loop once the floor is
    // reached despite rounding. Text can still be too wide at the floor; shownText() handles that.
    const double smallest = points * minimumScale;
    double size = points;
    while (size > smallest + 1e-9 && Fonts::textWidth(text, size, weight) > width)
        size = std::max(smallest, size - 0.25);
    return size;
}

void ShrinkingLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The size hint depends on the text, so the layout is told as well as the painter. No fitted
    // size is stored that would need resetting here.
    updateGeometry();
    update();
}

double ShrinkingLabel::shownPoints() const
{
    // Worked out afresh from the current width on each call, so a resize needs no handling of its
    // own.
    return fittedPoints(m_text, m_points, m_weight, width());
}

QString ShrinkingLabel::shownText() const
{
    // Measured at the already shrunken size; measuring at m_points would cut text that fits once
    // it is smaller.
    return Fonts::elidedText(m_text, shownPoints(), m_weight, Qt::ElideRight, width());
}

QSize ShrinkingLabel::sizeHint() const
{
    // Reports the width at full size, before any shrinking, rounded up with one pixel to spare.
    return QSize(
        static_cast<int>(std::ceil(Fonts::textWidth(m_text, m_points, m_weight))) + 1, height());
}

QSize ShrinkingLabel::minimumSizeHint() const { return QSize(10, height()); }

void ShrinkingLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_color.resolve());
    // The rectangle is one pixel wider than the width the text was fitted to, which leaves room
    // for rounding.
    Fonts::drawText(painter, QRectF(0, 0, width() + 1, height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText(), shownPoints(),
        m_weight);
}

// Panel.

PhotoInfoPanel::PhotoInfoPanel(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(7);
    header->addWidget(new SymbolView(QStringLiteral("camera"), 11, ThemeRole::accent, 0, this));
    auto* title = new ThemedLabel(
        viewtext::t("照片信息"), 11, FontWeight::semibold, ThemeRole::textSecondary, this);
    header->addWidget(title);
    header->addStretch(1);
    header->addSpacing(6);
    m_format = new EditorBadge(QString(), 9.5, FontWeight::semibold, this);
    header->addWidget(m_format, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_scroll = panelparts::scrollArea(this, false);
    // Created without a parent; setWidget() further down hands it to the scroll area, which then
    // owns it.
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // The three boxes are siblings in one column. A hidden box takes no room there, so whichever
    // one is shown sits at the top.
    m_details = new QWidget(content);
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 4);
    details->setSpacing(9);
    m_device
        = new WrappingLabel(QString(), 13, FontWeight::semibold, ThemeRole::textPrimary, m_details);
    m_device->setMaximumLineCount(2);
    details->addWidget(m_device);
    m_lens = new WrappingLabel(
        QString(), 10.5, FontWeight::regular, ThemeRole::textTertiary, m_details);
    m_lens->setMaximumLineCount(3);
    details->addWidget(m_lens);
    auto* size = new QHBoxLayout;
    size->setContentsMargins(0, 0, 0, 0);
    size->setSpacing(5);
    m_resolution = new ThemedLabel(
        QString(), 10.5, FontWeight::regular, ThemeRole::textSecondary, m_details);
    m_megapixels = new ThemedLabel(
        QString(), 10.5, FontWeight::regular, ThemeRole::textSecondary, m_details);
    m_fileSize = new ThemedLabel(
        QString(), 10.5, FontWeight::regular, ThemeRole::textSecondary, m_details);
    size->addWidget(m_resolution);
    size->addWidget(m_megapixels);
    size->addStretch(1);
    size->addSpacing(4);
    size->addWidget(m_fileSize);
    details->addLayout(size);
    details->addWidget(new DividerLine(m_details));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(8);
    grid->setHorizontalSpacing(8);
    // Fills the grid row by row with two cells in each: index 3, the shutter speed, lands in row
    // 1, column 1.
    for (std::size_t i = 0; i < metricKeys.size(); ++i) {
        auto* cell = new QVBoxLayout;
        cell->setContentsMargins(0, 0, 0, 0);
        cell->setSpacing(2);
        m_metricLabels[i] = new ThemedLabel(viewtext::t(metricKeys[i]), 9.5, FontWeight::medium,
            ThemeRole::textTertiary, m_details);
        m_metricValues[i]
            = new ShrinkingLabel(11, FontWeight::medium, ThemeRole::textPrimary, m_details);
        cell->addWidget(m_metricLabels[i]);
        cell->addWidget(m_metricValues[i]);
        grid->addLayout(cell, int(i / 2), int(i % 2));
    }
    // Equal stretch with a small minimum splits the width into halves, whatever the length of the
    // values.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(0, 10);
    grid->setColumnMinimumWidth(1, 10);
    details->addLayout(grid);
    m_focal35
        = new ThemedLabel(QString(), 10, FontWeight::regular, ThemeRole::textTertiary, m_details);
    details->addWidget(m_focal35);
    stack->addWidget(m_details);

    m_loading = new QWidget(content);
    auto* loading = new QHBoxLayout(m_loading);
    loading->setContentsMargins(0, 12, 0, 0);
    m_spinner = new Spinner(Spinner::Size::small, ThemeRole::accent, m_loading);
    loading->addWidget(m_spinner);
    loading->addStretch(1);
    stack->addWidget(m_loading);

    m_emptyBox = new QWidget(content);
    auto* empty = new QHBoxLayout(m_emptyBox);
    empty->setContentsMargins(0, 8, 0, 0);
    m_empty = new ThemedLabel(
        viewtext::t("暂无可用信息"), 11, FontWeight::regular, ThemeRole::textTertiary, m_emptyBox);
    empty->addWidget(m_empty);
    stack->addWidget(m_emptyBox);
    stack->addStretch(1);

    m_scroll->setWidget(content);
    // setWidget() turns the background filling on; the panel behind shows through instead.
    content->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    if (model) {
        connect(model, &AppModel::previewMetadataChanged, this, &PhotoInfoPanel::refreshFromModel);
        connect(model, &AppModel::isPreviewLoadingChanged, this, &PhotoInfoPanel::refreshFromModel);
    }
    // Sets the first state even without a model; the panel then shows the empty line.
    refreshFromModel();
}

void PhotoInfoPanel::refreshFromModel()
{
    const std::optional<PhotoMetadata> metadata
        = m_model ? m_model->previewMetadata() : std::optional<PhotoMetadata>();
    const bool loading = m_model && m_model->isPreviewLoading();
    // Metadata wins over loading: while facts are at hand they stay on screen, even if a preview
    // is being loaded. The spinner appears only when there is nothing to show yet.
    m_state = metadata ? State::details : loading ? State::loading : State::empty;
    m_details->setVisible(m_state == State::details);
    m_loading->setVisible(m_state == State::loading);
    m_emptyBox->setVisible(m_state == State::empty);

    // The badge sits in the header outside the three boxes, so it is hidden and cleared here,
    // before the early return.
    const bool hasFormat = metadata && metadata->format;
    m_format->setVisible(hasFormat);
    m_format->setText(hasFormat ? text(metadata->format) : QString());
    // The detail labels keep their last texts from here on, hidden along with m_details.
    if (!metadata)
        return;
    m_device->setText(metadata->device ? text(metadata->device) : viewtext::t("未知设备"));
    // An empty lens name counts as missing, so no blank line is left between the device and the
    // size row.
    const bool hasLens = metadata->lens && !metadata->lens->empty();
    m_lens->setVisible(hasLens);
    m_lens->setText(hasLens ? text(metadata->lens) : QString());
    m_resolution->setVisible(metadata->resolution.has_value());
    m_resolution->setText(text(metadata->resolution));
    m_megapixels->setVisible(metadata->megapixels.has_value());
    // The dot separates this label from the resolution before it, so it is added only when there
    // is a value.
    m_megapixels->setText(
        metadata->megapixels ? QStringLiteral("· ") + text(metadata->megapixels) : QString());
    m_fileSize->setVisible(metadata->fileSize.has_value());
    m_fileSize->setText(text(metadata->fileSize));

    // Metering is the one metric that goes through translation. The result needs a local that
    // outlives the loop, since the array below holds pointers.
    std::optional<std::string> metering;
    if (metadata->metering)
        metering = L10n::t(*metadata->metering);
    const std::array<const std::optional<std::string>*, 6> values { &metadata->iso,
        &metadata->focalLength, &metadata->aperture, &metadata->shutterSpeed,
        &metadata->exposureBias, &metering };
    for (std::size_t i = 0; i < values.size(); ++i)
        m_metricValues[i]->setText(metricText(*values[i]));

    m_focal35->setVisible(metadata->focalLength35mm.has_value());
    m_focal35->setText(metadata->focalLength35mm
            ? viewtext::format("35mm 等效：%@", { *metadata->focalLength35mm })
            : QString());
}

QString PhotoInfoPanel::formatText() const
{
    // isVisibleTo() asks whether the badge would show if the panel did, so the answer is right
    // even before the panel is on screen.
    return m_format->isVisibleTo(this) ? m_format->text() : QString();
}
QString PhotoInfoPanel::deviceText() const { return m_device->text(); }
QString PhotoInfoPanel::lensText() const
{
    // Also empty while m_details is hidden, because isVisibleTo() takes the parents up to the
    // panel into account.
    return m_lens->isVisibleTo(this) ? m_lens->text() : QString();
}
QString PhotoInfoPanel::resolutionText() const { return m_resolution->text(); }
QString PhotoInfoPanel::megapixelText() const { return m_megapixels->text(); }
QString PhotoInfoPanel::fileSizeText() const { return m_fileSize->text(); }
QString PhotoInfoPanel::focal35Text() const
{
    return m_focal35->isVisibleTo(this) ? m_focal35->text() : QString();
}
QString PhotoInfoPanel::emptyText() const { return m_empty->text(); }

std::array<PhotoInfoPanel::Metric, 6> PhotoInfoPanel::metrics() const
{
    std::array<Metric, 6> metrics;
    for (std::size_t i = 0; i < metrics.size(); ++i)
        metrics[i] = { m_metricLabels[i]->text(), m_metricValues[i]->text() };
    return metrics;
}

void PhotoInfoPanel::paintEvent(QPaintEvent*)
{
    // The scrolled content doesn't fill its own background, so this colour shows behind the text.
    QPainter painter(this);
    painter.fillRect(rect(), Theme::previewBackground());
}

} // namespace norvane
