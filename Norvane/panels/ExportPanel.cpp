/*
 * Builds the export card once in the constructor and from then on changes it only through
 * refresh(). The tier slider and the format menu write to the model, whose change signals lead
 * back to refresh(); a scope button sets m_scope here and refreshes directly. Counts, estimate,
 * titles and enabled states are worked out anew from the model and m_scope on each pass, so no
 * copy of them can go stale. Exporting and closing are requests to the model, which is held by a
 * guarded pointer and checked before use.
 */
#include "ExportPanel.h"

#include "ExportQualityTierSlider.h"
#include "PanelButton.h"

#include "Norvane/controls/DividerLine.h"
#include "Norvane/controls/Fonts.h"
#include "Norvane/controls/Icons.h"
#include "Norvane/controls/Painting.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/model/AppModel.h"
#include "Norvane/window/ContentViewFactories.h"
#include "Norvane/window/RoundIconButton.h"
#include "Norvane/window/SymbolView.h"
#include "Norvane/window/ViewText.h"
#include "Norvane/window/WrappingLabel.h"

#include "l10n/L10n.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    using viewtext::count;
    using viewtext::q;

    constexpr double rowLabelPoints = 12;

    ThemedLabel* rowLabel(const char* key, QWidget* parent)
    {
        auto* label = new ThemedLabel(
            viewtext::t(key), rowLabelPoints, FontWeight::medium, ThemeRole::textSecondary, parent);
        label->setElideMode(Qt::ElideNone);
        return label;
    }

    QIcon checkmarkIcon()
    {
        // 32 pixels at a ratio of 2 make a 16-point square, which is why the tick is drawn into 0
        // to 16. The ratio has to be set before the painter is opened on the pixmap. The tick
        // takes the theme's text colour of this moment, so a later theme change shows only in an
        // icon made after it.
        QPixmap picture(32, 32);
        picture.setDevicePixelRatio(2);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        Icons::paint(
            painter, QRectF(0, 0, 16, 16), QStringLiteral("checkmark"), 12, Theme::textPrimary());
        return QIcon(picture);
    }

    /// The format menu's face: the format's title and a small chevron on a field-coloured pill;
    /// a press opens the menu at once.
    class FormatMenuButton : public QToolButton {
    public:
        static constexpr int faceWidth = 88;

        explicit FormatMenuButton(QWidget* parent)
            : QToolButton(parent)
        {
            setPopupMode(QToolButton::InstantPopup);
            // Without focus of its own, a press on the button leaves the keyboard focus where it
            // was.
            setFocusPolicy(Qt::NoFocus);
            // The width is fixed, so switching formats never shifts the row. The height is one
            // 12-point line plus 7 above and below, rounded up: a line of 14.4 gives 28.8 and so
            // 29.
            setFixedSize(
                faceWidth, static_cast<int>(std::ceil(Fonts::lineHeight(12) + 2 * paddingY)));
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setOpacity(isDown() ? 0.8 : 1.0);
            painting::fillAndOutline(painter, QRectF(rect()), 7, Theme::field(), Theme::border());
            const QString title = text();
            const double titleWidth = Fonts::textWidth(title, 12, FontWeight::semibold);
            // Title and chevron are centred as one group. With a title 30 wide and a chevron box
            // of 9, the total is 30 + 8 + 9 = 47, so the title starts at (88 - 47) / 2 = 20.5 and
            // the chevron at 58.5, leaving 20.5 free on the right as well.
            const double chevron = Icons::boxSize(9);
            const double total = titleWidth + spacing + chevron;
            const double left = (width() - total) / 2;
            painter.setPen(Theme::textPrimary());
            // The extra point of width keeps rounding in the text measure from cutting off the
            // last glyph.
            Fonts::drawText(painter, QRectF(left, 0, titleWidth + 1, height()),
                Qt::AlignLeft | Qt::AlignVCenter, title, 12, FontWeight::semibold);
            Icons::paint(painter,
                QRectF(left + titleWidth + spacing, (height() - chevron) / 2, chevron, chevron),
                QStringLiteral("chevron.down"), 9, Theme::textTertiary());
        }

    private:
        static constexpr double paddingY = 7;
        static constexpr double spacing = 8;
    };

    // Reads the theme's colours when called. The buttons are therefore given a function that calls
    // this, not a finished style, which would freeze the colours of the moment the card was built.
    LabelStyle plainLook(double points, FontWeight weight, ThemeRole text)
    {
        LabelStyle style;
        style.titlePoints = points;
        style.titleWeight = weight;
        style.paddingX = 14;
        style.paddingY = 8;
        style.cornerRadius = 8;
        style.text = Theme::color(text);
        style.fill = Theme::field();
        style.outline = Theme::border();
        return style;
    }

} // namespace

ExportPanel::ExportPanel(AppModel* model, QWidget* parent)
    : CardOverlay(parent, maxWidth, backdropOpacity)
    , m_model(model)
{
    contentLayout()->setSpacing(15);
    // The rows fill the card's width: their flexible space pushes the controls to the right.
    contentLayout()->setAlignment(Qt::Alignment());

    // Each appearance starts from the preferred scope, else from the selection when there is one.
    if (m_model) {
        // The preferred scope may be the current photo, which has no button in the row. Then no
        // scope button is drawn as chosen, yet the count, the estimate and the export still work
        // on that one photo.
        if (const std::optional<ExportScope>& preferred = m_model->exportPanelPreferredScope())
            m_scope = *preferred;
        else
            m_scope = m_model->selectedCount() < 1 ? ExportScope::all : ExportScope::selected;
    }

    auto* header = new QHBoxLayout;
    header->setSpacing(9);
    m_close
        = new RoundIconButton(QStringLiteral("xmark"), 11, ThemeRole::textSecondary, 24, card());
    connect(m_close, &QAbstractButton::clicked, this, [this] { close(); });
    header->addWidget(m_close, 0, Qt::AlignVCenter);
    header->addWidget(new SymbolView(QStringLiteral("square.and.arrow.up"), 16,
                          ThemeRole::exportGreen, 0, card()),
        0, Qt::AlignVCenter);
    auto* heading = new ThemedLabel(
        viewtext::t("导出照片"), 16, FontWeight::semibold, ThemeRole::textPrimary, card());
    heading->setElideMode(Qt::ElideNone);
    header->addWidget(heading, 0, Qt::AlignVCenter);
    header->addStretch(1);
    contentLayout()->addLayout(header);

    auto* quality = new QVBoxLayout;
    quality->setSpacing(7);
    auto* qualityLine = new QHBoxLayout;
    qualityLine->setSpacing(8);
    qualityLine->addWidget(rowLabel("照片质量", card()), 0, Qt::AlignVCenter);
    qualityLine->addStretch(1);
    m_tierTitle = new ThemedLabel(QString(), 11, FontWeight::semibold, ThemeRole::accent, card());
    m_tierTitle->setElideMode(Qt::ElideNone);
    qualityLine->addWidget(m_tierTitle, 0, Qt::AlignVCenter);
    quality->addLayout(qualityLine);
    // The order of the tiers must agree with qualityBinding(), which takes stop n as raw value 3 -
    // n. Changing one alone would pair stops with the wrong tiers.
    m_slider = new ExportQualityTierSlider(qualityBinding(),
        std::vector<ExportQualityTier>(
            exportQualityTierDisplayOrder.begin(), exportQualityTierDisplayOrder.end()),
        22, 16, card());
    quality->addWidget(m_slider);
    m_pngNote = new WrappingLabel(viewtext::t("PNG 为无损格式，四档体积控制目前主要作用于 JPG。"),
        9.5, FontWeight::regular, ThemeRole::textTertiary, card());
    quality->addWidget(m_pngNote);
    contentLayout()->addLayout(quality);

    contentLayout()->addWidget(new DividerLine(card()));

    auto* formatRow = new QHBoxLayout;
    formatRow->setSpacing(12);
    formatRow->addWidget(rowLabel("照片格式", card()), 0, Qt::AlignVCenter);
    formatRow->addStretch(1);
    m_format = new FormatMenuButton(card());
    // QToolButton::setMenu() does not take ownership, so the button is made the menu's parent to
    // have it freed along with the button.
    auto* menu = new QMenu(m_format);
    // Items are added in the order of allExportFormats, and refresh() matches them by index. A
    // separator or extra entry in between would put the tick on the wrong line.
    for (ExportFormat format : allExportFormats) {
        QAction* item = menu->addAction(q(std::string(title(format))));
        // Only the model is changed here; the button's title and the tick follow through
        // exportFormatChanged.
        connect(item, &QAction::triggered, this, [this, format] {
            if (m_model)
                m_model->setExportFormat(format);
        });
    }
    m_format->setMenu(menu);
    formatRow->addWidget(m_format, 0, Qt::AlignVCenter);
    contentLayout()->addLayout(formatRow);

    auto* scopeRow = new QHBoxLayout;
    scopeRow->setSpacing(12);
    scopeRow->addWidget(rowLabel("导出范围", card()), 0, Qt::AlignVCenter);
    scopeRow->addStretch(1);
    // The titles start empty and are filled by refresh(), which looks up these same three scopes
    // and uses the buttons without a null check, so the two lists must change together.
    for (ExportScope value : { ExportScope::selected, ExportScope::picked, ExportScope::all }) {
        LabelButton* button = scopeButton(QString(), value, false);
        m_scopeButtons[value] = button;
        scopeRow->addWidget(button, 0, Qt::AlignVCenter);
    }
    contentLayout()->addLayout(scopeRow);

    // The row is a widget of its own, not a bare layout, so that refresh() can give the whole line
    // a tooltip.
    m_estimateRow = new QWidget(card());
    auto* estimateRow = new QHBoxLayout(m_estimateRow);
    estimateRow->setContentsMargins(0, 0, 0, 0);
    estimateRow->setSpacing(12);
    estimateRow->addWidget(rowLabel("预估大小", m_estimateRow), 0, Qt::AlignVCenter);
    estimateRow->addStretch(1);
    m_estimate = new ThemedLabel(
        QString(), 12, FontWeight::semibold, ThemeRole::textPrimary, m_estimateRow);
    m_estimate->setElideMode(Qt::ElideNone);
    estimateRow->addWidget(m_estimate, 0, Qt::AlignVCenter);
    contentLayout()->addWidget(m_estimateRow);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    m_cancel = new PanelButton(
        viewtext::t("取消"),
        [] { return plainLook(12, FontWeight::medium, ThemeRole::textSecondary); }, 1.0,
        [this] { close(); }, card());
    buttons->addWidget(m_cancel);
    m_export = new PanelButton(
        QString(),
        [] {
            LabelStyle style = plainLook(12, FontWeight::semibold, ThemeRole::textPrimary);
            style.text = Theme::white(0.95);
            style.fill = Theme::exportGreen();
            style.outline = Theme::white(0.18);
            return style;
        },
        0.4, [this] { startExport(); }, card());
    buttons->addWidget(m_export);
    contentLayout()->addLayout(buttons);

    if (m_model) {
        // The braced list compiles only while its signals share one pointer type; a signal with
        // other parameters needs its own connect. Whatever scopeCount(), estimateText() or
        // canExport() depends on must be announced by one of these connections, or the card shows
        // old values.
        for (auto signal : { &AppModel::exportFormatChanged, &AppModel::exportTierChanged,
                 &AppModel::photosChanged, &AppModel::pixelCountsChanged,
                 &AppModel::selectedPhotoIDChanged, &AppModel::selectedPhotoIDsChanged,
                 &AppModel::editsChanged, &AppModel::isExportingChanged })
            connect(m_model, signal, this, &ExportPanel::refresh);
        connect(m_model, &AppModel::editChanged, this, &ExportPanel::refresh);
    }
    // Has to come last, since refresh() touches nearly every part created above.
    refresh();
}

LabelButton* ExportPanel::scopeButton(const QString& title, ExportScope value, bool disabled)
{
    // The style function compares m_scope with the button's own value each time it is called, so
    // the highlight moves with a repaint and no button stores whether it is chosen.
    auto* button = new PanelButton(
        title,
        [this, value] {
            LabelStyle style;
            style.titlePoints = 11;
            style.titleWeight = FontWeight::medium;
            style.paddingX = 11;
            style.paddingY = 6;
            style.cornerRadius = 7;
            if (m_scope == value) {
                style.text = Theme::black(0.84);
                style.fill = Theme::accent();
            } else {
                style.text = Theme::textSecondary();
                style.fill = Theme::field();
                style.outline = Theme::border();
            }
            return style;
        },
        0.35, [this, value] { setScope(value); }, card());
    button->setEnabled(!disabled);
    return button;
}

LabelButton* ExportPanel::scopeButtonFor(ExportScope scope) const
{
    auto found = m_scopeButtons.find(scope);
    return found == m_scopeButtons.end() ? nullptr : found->second;
}

void ExportPanel::setScope(ExportScope scope)
{
    // Pressing the scope already chosen changes nothing and skips a needless layout.
    if (scope == m_scope)
        return;
    m_scope = scope;
    refresh();
}

int64_t ExportPanel::scopeCount() const
{
    if (!m_model)
        return 0;
    // With no default case, a compiler can warn when a scope is added but not handled here. The
    // return after the switch covers a value outside the enum.
    switch (m_scope) {
    case ExportScope::selected:
        return m_model->selectedCount();
    case ExportScope::current:
        return m_model->selectedPhotoID() ? 1 : 0;
    case ExportScope::picked:
        return m_model->count(PhotoFilter::picked);
    case ExportScope::all:
        return static_cast<int64_t>(m_model->photos().size());
    }
    return 0;
}

QString ExportPanel::estimateText() const
{
    if (!m_model)
        return QStringLiteral("—");
    const int64_t total
        = m_model->estimatedExportBytes(m_scope, m_model->exportFormat(), m_model->exportTier());
    // An estimate of zero or less gives the dash, never a size of zero.
    if (total <= 0)
        return QStringLiteral("—");
    const std::string size = L10n::byteCount(total);
    const int64_t photos = scopeCount();
    // The wording follows the number of photos, not just the scope: one picked photo gets the
    // single-photo line, while twelve get "12 张共约" and the total size.
    if (m_scope == ExportScope::current || photos == 1)
        return viewtext::format("单张约 %@", { size });
    return viewtext::format("%@ 张共约 %@", { count(photos), size });
}

ValueBinding ExportPanel::qualityBinding() const
{
    // Both functions capture the guarded model and not the panel, so the binding stays usable
    // after the card is gone. Without a model it reads 0 and ignores writes.
    QPointer<AppModel> model = m_model;
    return ValueBinding([model] { return model ? 3.0 - rawValue(model->exportTier()) : 0.0; },
        [model](double position) {
            if (!model || !std::isfinite(position))
                return;
            // Slider stops run against the raw values, hence 3 minus the value in both directions.
            // A position of 2.6 rounds to stop 3 and gives raw value 0; 7 is clamped to 3 and
            // gives the same. NaN would pass through the clamp, and converting it to int is
            // undefined, so it is turned away above.
            const int stop = static_cast<int>(std::clamp(std::round(position), 0.0, 3.0));
            if (std::optional<ExportQualityTier> tier = exportQualityTierFromRawValue(3 - stop))
                model->setExportTier(*tier);
        });
}

// The one condition for exporting, shared by the button's enabled state and startExport(): a
// living model, at least one photo in scope and no export under way.
bool ExportPanel::canExport() const
{
    return m_model && scopeCount() >= 1 && !m_model->isExporting();
}

void ExportPanel::refresh()
{
    if (!m_model)
        return;
    const ExportFormat format = m_model->exportFormat();
    m_tierTitle->setText(q(title(m_model->exportTier())));
    m_slider->update();
    m_pngNote->setVisible(format == ExportFormat::png);
    m_format->setText(q(std::string(title(format))));
    const QList<QAction*> items = m_format->menu()->actions();
    // Pairs menu items with formats by position, stopping at the shorter of the two lists. The
    // empty icon removes the tick from the format chosen before.
    for (std::size_t i = 0; i < allExportFormats.size() && i < std::size_t(items.size()); ++i)
        items[qsizetype(i)]->setIcon(allExportFormats[i] == format ? checkmarkIcon() : QIcon());

    const int64_t selected = m_model->selectedCount();
    const int64_t picked = m_model->count(PhotoFilter::picked);
    const int64_t all = static_cast<int64_t>(m_model->photos().size());
    const struct {
        ExportScope scope;
        const char* key;
        int64_t count;
    } scopes[] = {
        { ExportScope::selected, "选中 %@", selected },
        { ExportScope::picked, "已选 %@", picked },
        { ExportScope::all, "全部 %@", all },
    };
    for (const auto& entry : scopes) {
        LabelButton* button = m_scopeButtons[entry.scope];
        button->setTitle(viewtext::format(entry.key, { count(entry.count) }));
        // A scope without photos is disabled but stays chosen if it was. If the selection is
        // cleared while it is the scope, its button goes faint, the export title reads "导出 0 张"
        // and exporting is off until photos return or another scope is picked.
        button->setEnabled(entry.count > 0);
        // The highlight depends on m_scope, which neither the title nor the enabled state
        // reflects, so the repaint is asked for explicitly.
        button->update();
    }

    m_estimate->setText(estimateText());
    m_estimateRow->setToolTip(viewtext::t(format == ExportFormat::jpeg
            ? "JPG 按所选档位的单张体积上限估算，实际大小以照片内容为准。"
            : "PNG 为无损格式，按像素数粗估，实际大小以照片内容为准。"));
    m_export->setTitle(viewtext::format("导出 %@ 张", { count(scopeCount()) }));
    m_export->setEnabled(canExport());
    // Comes after all the changes above, because new titles and the PNG note appearing or
    // vanishing alter the space the card needs.
    relayoutCard();
}

// Only lowers the model's flag; the panel neither hides nor deletes itself.
void ExportPanel::close()
{
    if (QPointer<AppModel> model = m_model)
        model->setShowExportPanel(false);
}

void ExportPanel::startExport()
{
    // The model hides the card and runs the folder chooser from inside this call; nothing of
    // the card is touched afterwards.
    if (!canExport())
        return;
    // The pointer is a local copy, so the call does not rest on a member of a card that may go
    // away while it runs.
    if (QPointer<AppModel> model = m_model)
        model->beginExport(m_scope);
}

// Return does not pass through the export button, so its disabled state cannot stop it; the check
// in startExport() does. The result is true even when nothing was started.
bool ExportPanel::handleReturn()
{
    startExport();
    return true;
}

bool ExportPanel::handleEscape()
{
    close();
    return true;
}

void ExportPanel::backdropClicked() { close(); }

// Callers get a plain QWidget and need not know the panel's class.
QWidget* makeExportPanel(AppModel* model, QWidget* parent)
{
    return new ExportPanel(model, parent);
}

} // namespace norvane
