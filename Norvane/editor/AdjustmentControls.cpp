/*
 * Builds the editor's adjustment panel: a tab bar, a row of actions and one scroll area holding a
 * page per category, of which one is shown. Slider moves and typed text reach AppModel through
 * bindings and closures tied to one photo, and refreshFromModel reads the model back and pushes
 * what changed to the rows. The row table drives construction, binding and refresh through one
 * shared index. A photo change ends drags, rebinds the rows and refreshes, in that order. The HSL
 * mixer exists only while unfolded, so its pointer is checked before use.
 */
#include "AdjustmentControls.h"

#include "DragUndoGroup.h"
#include "HSLMixerEditor.h"
#include "ValueText.h"

#include "Norvane/controls/AdjustmentRow.h"
#include "Norvane/controls/DividerLine.h"
#include "Norvane/controls/EditableValueField.h"
#include "Norvane/controls/Fonts.h"
#include "Norvane/controls/Icons.h"
#include "Norvane/controls/LabelButton.h"
#include "Norvane/controls/MiniActionButton.h"
#include "Norvane/controls/OrangeSlider.h"
#include "Norvane/controls/Painting.h"
#include "Norvane/controls/Theme.h"
#include "Norvane/model/AppModel.h"
#include "Norvane/panels/PanelParts.h"
#include "Norvane/panels/PresetPanel.h"
#include "Norvane/window/ViewText.h"

#include "model/DarkThreshold.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    // Values this close to zero count as neutral and show no direction word: 0.00005 shows none,
    // 0.01 shows the positive one.
    constexpr double unitThreshold = 0.0001;

    /// A tab of the bar: icon and title, the accent fill while chosen.
    class CategoryTabButton : public LabelButton {
    public:
        CategoryTabButton(const QString& title, const QString& icon, std::function<void()> action,
            QWidget* parent)
            : LabelButton(parent)
        {
            setTitle(title);
            setIcon(icon);
            setAction(std::move(action));
            // The title's width plays no part in the layout; with the equal stretch given in
            // buildTabs the tabs share the bar evenly.
            setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        }

        void setChosen(bool chosen)
        {
            // showCategory calls this on every tab, so only the tabs whose state flips repaint.
            if (chosen == m_chosen)
                return;
            m_chosen = chosen;
            update();
        }
        bool isChosen() const { return m_chosen; }

        LabelStyle labelStyle() const override
        {
            LabelStyle style;
            style.iconPoints = 9.5;
            style.titlePoints = 10.5;
            style.titleWeight = FontWeight::medium;
            style.spacing = 4;
            style.paddingX = 4;
            style.paddingY = 6;
            style.cornerRadius = 6;
            style.text = m_chosen ? Theme::black(0.84) : Theme::textSecondary();
            style.fill = m_chosen ? Theme::accent() : Theme::field();
            style.outline = m_chosen ? QColor(Qt::transparent) : Theme::border();
            return style;
        }

    private:
        bool m_chosen = false;
    };

    /// The HSL mixer's fold button: a turning chevron, the title, and "展开"/"收起" at the end.
    class HSLExpanderButton : public QAbstractButton {
    public:
        static constexpr double paddingX = 8;
        static constexpr double paddingY = 7;

        HSLExpanderButton(std::function<void()> action, QWidget* parent)
            : QAbstractButton(parent)
        {
            // A click on the fold button leaves the keyboard focus where it was.
            setFocusPolicy(Qt::NoFocus);
            setToolTip(viewtext::t("按颜色分别调整色相、饱和度和明亮度"));
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // Padding above and below one text line, rounded up so the text is not clipped: a line
            // height of 13.2 gives 27.2, hence 28.
            setFixedHeight(static_cast<int>(std::ceil(2 * paddingY + Fonts::lineHeight(11))));
            // The function is called without a check, so the caller must pass one that is not
            // empty.
            connect(this, &QAbstractButton::clicked, this, [action] { action(); });
            m_turn = new QVariantAnimation(this);
            m_turn->setDuration(150);
            m_turn->setEasingCurve(QEasingCurve::InOutQuad);
            // Each animation step only stores the angle and asks for a repaint; paintEvent reads
            // m_angle and needs to know nothing of the animation.
            connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
                m_angle = v.toDouble();
                update();
            });
        }

        // Turns the chevron to 90 degrees when expanded and back to 0 when folded. The word at the
        // right end switches at once, since it depends on m_expanded and not on the angle.
        void setExpanded(bool expanded, bool animated)
        {
            m_expanded = expanded;
            const double target = expanded ? 90 : 0;
            // Stopped first so that a turn still running cannot overwrite the angle set below.
            m_turn->stop();
            if (animated && isVisible()) {
                // Starting from the present angle lets a reversed turn continue smoothly: folded
                // again at 40 degrees, it runs from 40 to 0 and does not jump to 90 first.
                m_turn->setStartValue(m_angle);
                m_turn->setEndValue(target);
                m_turn->start();
            } else {
                // A hidden button has no turn to show, so it takes the final angle directly.
                m_angle = target;
            }
            update();
        }

        // The constructor fixes the height, so the current height is also the wanted one; the
        // expanding policy lets the width grow beyond 200.
        QSize sizeHint() const override { return QSize(200, height()); }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painting::fillAndOutline(painter, rect(), 7, Theme::panelRaised(), Theme::border());
            const double midY = height() / 2.0;
            const double box = Icons::boxSize(9);
            const QRectF chevron(paddingX, midY - box / 2, box, box);
            painter.save();
            // Moving the origin to the chevron's centre and back makes it turn in place; a bare
            // rotation would swing it around the widget's top left corner.
            painter.translate(chevron.center());
            painter.rotate(m_angle);
            painter.translate(-chevron.center());
            Icons::paint(
                painter, chevron, QStringLiteral("chevron.right"), 9, Theme::textSecondary());
            // Drops the rotation so that the texts below are drawn upright.
            painter.restore();

            const QString title = viewtext::t("HSL 混色器");
            const double titleX = chevron.right() + 6;
            const double line = Fonts::lineHeight(11);
            painter.setPen(Theme::textSecondary());
            Fonts::drawText(painter, QRectF(titleX, midY - line / 2, width(), line),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title, 11,
                FontWeight::semibold);

            // The word tells what a click will do next, not the present state.
            const QString state = viewtext::t(m_expanded ? "收起" : "展开");
            const double stateWidth = Fonts::textWidth(state, 10, FontWeight::regular);
            painter.setPen(Theme::textTertiary());
            // The box has a spare pixel on either side of the word: for a button 200 wide and a
            // word 20 wide it runs from 171 to 193.
            Fonts::drawText(painter,
                QRectF(width() - paddingX - stateWidth - 1, midY - line / 2, stateWidth + 2, line),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, state, 10,
                FontWeight::regular);
        }

    private:
        QVariantAnimation* m_turn;
        bool m_expanded = false;
        double m_angle = 0;
    };

    struct TabSpec {
        const char* title;
        const char* icon;
    };
    // Paired by index with allAdjustmentCategories in buildTabs, so both must be kept in the same
    // order.
    constexpr std::array<TabSpec, 4> tabSpecs { { { "光线", "sun.max" }, { "色彩", "paintpalette" },
        { "裁切", "crop" }, { "预设", "square.stack.3d.up" } } };

    // Without a model the neutral value 0 is returned, so callers can format a text in every case.
    double fieldValue(const AppModel* model, const std::string& photoID, EditField field)
    {
        return model ? editFieldValue(model->edit(photoID), field) : 0.0;
    }

    // A field that has no row falls back to the first entry, exposure, so the returned reference
    // is valid for any field.
    const AdjustmentRowSpec& specFor(EditField field)
    {
        for (const AdjustmentRowSpec& spec : adjustmentRowSpecs()) {
            if (spec.field == field)
                return spec;
        }
        return adjustmentRowSpecs()[0];
    }

} // namespace

// A photo whose luminance is not in the model's table counts as not dark.
bool photoIsDark(const AppModel& model, const std::string& photoID)
{
    auto value = model.luminance().find(photoID);
    return value != model.luminance().end() && DarkThreshold::isDark(value->second);
}

// Empty both when the luminance is not known and when no brightening is called for, so a value
// that is present is above 0. refreshFromModel enables the automatic action by that presence
// alone.
std::optional<double> suggestedEV(const AppModel& model, const std::string& photoID)
{
    auto value = model.luminance().find(photoID);
    if (value == model.luminance().end())
        return std::nullopt;
    const double ev = DarkThreshold::suggestedEV(value->second);
    return ev > 0 ? std::optional<double>(ev) : std::nullopt;
}

const std::array<AdjustmentRowSpec, 8>& adjustmentRowSpecs()
{
    using C = AdjustmentCategory;
    // The position in this table is also the index into m_rows and the shown-value caches, and
    // sets the order of rows within a page. Exposure runs from -3 to 3 EV, the others from -1 to
    // 1. An empty second unit means that the first is fixed; otherwise the sign of the value picks
    // between the two.
    static const std::array<AdjustmentRowSpec, 8> specs { {
        { "曝光", EditField::exposure, C::light, -3, 3, 0.1, true, "EV", "", 38 },
        { "对比度", EditField::contrast, C::light, -1, 1, 0.01, false, "%", "", 34 },
        { "高光", EditField::highlights, C::light, -1, 1, 0.01, false, "%", "", 34 },
        { "阴影", EditField::shadows, C::light, -1, 1, 0.01, false, "%", "", 34 },
        { "色温", EditField::temperature, C::color, -1, 1, 0.01, false, "暖", "冷", 34 },
        { "色调", EditField::tint, C::color, -1, 1, 0.01, false, "品", "绿", 34 },
        { "饱和度", EditField::saturation, C::color, -1, 1, 0.01, false, "%", "", 34 },
        { "自然饱和度", EditField::vibrance, C::color, -1, 1, 0.01, false, "%", "", 34 },
    } };
    return specs;
}

std::optional<double> AdjustmentControls::parseNumber(const QString& text)
{
    return valuetext::parseNumber(text, { viewtext::t("暖"), viewtext::t("冷") });
}

QString AdjustmentControls::valueText(const AdjustmentRowSpec& spec, double value)
{
    return spec.isExposure ? valuetext::signedOneDecimal(value) : valuetext::percentText(value);
}

// Temperature at 0.2 gives the first word, at -0.2 the second, and at 0 an empty string.
QString AdjustmentControls::unitText(const AdjustmentRowSpec& spec, double value)
{
    // A fixed unit is a symbol and skips the translation that the direction words get.
    if (*spec.negativeUnit == '\0')
        return QString::fromUtf8(spec.positiveUnit);
    if (value > unitThreshold)
        return viewtext::t(spec.positiveUnit);
    if (value < -unitThreshold)
        return viewtext::t(spec.negativeUnit);
    return QString();
}

// Turns typed text into a stored exposure and returns the text the field should show. Text that is
// not a number changes nothing and returns the stored value, so the field falls back to it.
QString AdjustmentControls::commitEV(
    AppModel* model, const std::string& photoID, EditField field, const QString& text)
{
    const std::optional<double> number = parseNumber(text);
    if (!number || !model)
        return valuetext::signedOneDecimal(fieldValue(model, photoID, field));
    // Rounds to tenths, then limits to the row's range: 1.26 becomes 12.6, 13 and finally 1.3,
    // while 5 ends at 3.
    const double v = std::clamp(valuetext::roundHalfAway(*number * 10) / 10, -3.0, 3.0);
    model->setAdjustmentValue(v, photoID, field);
    return valuetext::signedOneDecimal(v);
}

// Follows the same path as commitEV, but the typed number is a percentage while the model holds a
// fraction.
QString AdjustmentControls::commitPercent(
    AppModel* model, const std::string& photoID, EditField field, const QString& text)
{
    const std::optional<double> number = parseNumber(text);
    if (!number || !model)
        return valuetext::percentText(fieldValue(model, photoID, field));
    // Whole percents only: 37.6 becomes 38 and is stored as 0.38, and 250 is held at 100 and
    // stored as 1.
    const double p = std::clamp(valuetext::roundHalfAway(*number), -100.0, 100.0);
    model->setAdjustmentValue(p / 100, photoID, field);
    return valuetext::signedNumber(static_cast<long long>(p));
}

// The order matters: the build steps fetch the column through layout(), bindRows needs the rows
// that buildPages creates, showCategory needs the tabs, pages, action row and scroll area, and the
// refresh comes after bindRows has reset the caches.
AdjustmentControls::AdjustmentControls(AppModel* model, const std::string& photoID, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_photoID(photoID)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 8);
    column->setSpacing(8);
    buildTabs();
    buildActions();
    buildPages();
    bindRows();
    showCategory();
    refreshFromModel();
}

void AdjustmentControls::buildTabs()
{
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(4);
    for (std::size_t i = 0; i < allAdjustmentCategories.size(); ++i) {
        const AdjustmentCategory category = allAdjustmentCategories[i];
        m_tabs[i] = new CategoryTabButton(
            viewtext::t(tabSpecs[i].title), QString::fromUtf8(tabSpecs[i].icon),
            [this, category] { setCategory(category); }, this);
        bar->addWidget(m_tabs[i], 1);
    }
    static_cast<QVBoxLayout*>(layout())->addLayout(bar);
}

void AdjustmentControls::buildActions()
{
    // The buttons keep their whole titles; on a narrow panel the row is cut at the right
    // instead, so its width asks nothing of the panel.
    m_actionRow = new QWidget(this);
    m_actionRow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* buttons = new QWidget(m_actionRow);
    auto* outer = new QHBoxLayout(m_actionRow);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(buttons);
    outer->addStretch(1);
    auto* row = new QHBoxLayout(buttons);
    // Holds the inner widget at exactly the size its buttons ask for, so a narrow panel cannot
    // squeeze them and the surrounding m_actionRow clips the excess.
    row->setSizeConstraint(QLayout::SetFixedSize);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    struct ActionSpec {
        const char* title;
        const char* icon;
        const char* help;
        std::function<void(AppModel&)> action;
    };
    // refreshFromModel enables these buttons by their position in this list, so a new or moved
    // entry must be matched there.
    const std::array<ActionSpec, 5> specs { {
        { "自动", "wand.and.stars", "按偏暗程度自动设置曝光",
            [](AppModel& m) { m.autoAdjustCurrent(); } },
        { "重置", "arrow.counterclockwise", "清除这张照片的全部调整",
            [](AppModel& m) { m.resetCurrentAdjustments(); } },
        { "复制", "doc.on.doc", "复制当前全部调整",
            [](AppModel& m) {
                // Copies from the photo selected in the model, not from m_photoID, and does
                // nothing without a selection.
                if (m.selectedPhotoID())
                    m.copyAdjustments(*m.selectedPhotoID());
            } },
        { "粘贴", "doc.on.clipboard", "把复制的全部调整粘贴到所有选中的照片",
            [](AppModel& m) { m.pasteAdjustments(); } },
        { "同步已选", "square.stack.3d.up", "把当前全部调整应用到所有标记为「已选」的照片",
            [](AppModel& m) { m.applyCurrentAdjustmentsToPicked(); } },
    } };
    for (std::size_t i = 0; i < specs.size(); ++i) {
        // A copy for the closure to keep, as the list itself ends with this method.
        auto action = specs[i].action;
        m_actions[i] = new MiniActionButton(
            viewtext::t(specs[i].title), QString::fromUtf8(specs[i].icon), false,
            [this, action] {
                // Checked at the click, since the model may be destroyed before this panel.
                if (m_model)
                    action(*m_model);
            },
            buttons);
        m_actions[i]->setToolTip(viewtext::t(specs[i].help));
        m_actions[i]->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        row->addWidget(m_actions[i], 0, Qt::AlignVCenter);
    }
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->addWidget(m_actionRow);
    m_actionDivider = new DividerLine(this);
    column->addWidget(m_actionDivider);
}

void AdjustmentControls::buildPages()
{
    m_scroll = panelparts::scrollArea(this, true);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 4);
    list->setSpacing(4);
    // All pages sit in one list and stay alive; switching tabs only changes which one is visible,
    // so rows keep their state.
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        m_pages[i] = new QWidget(content);
        auto* page = new QVBoxLayout(m_pages[i]);
        page->setContentsMargins(0, 0, 0, 0);
        page->setSpacing(4);
        list->addWidget(m_pages[i]);
    }
    // Takes up the spare height so that a short page stays at the top.
    list->addStretch(1);

    QPointer<AppModel> weak(m_model);
    const auto& specs = adjustmentRowSpecs();
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const AdjustmentRowSpec& spec = specs[i];
        // The binding given here is a stand-still one that reads 0 and drops writes; bindRows
        // replaces it when there is a model.
        m_rows[i] = new AdjustmentRow(viewtext::t(spec.title),
            ValueBinding([] { return 0.0; }, [](double) {}), spec.lower, spec.upper, spec.step,
            QString(), QString(), spec.fieldWidth, true, true, {}, DragUndoGroup::handler(weak), {},
            m_pages[static_cast<std::size_t>(spec.category)]);
        // A row whose unit depends on the sign hands over both words, as either may appear in the
        // field.
        if (*spec.negativeUnit != '\0') {
            m_rows[i]->field()->reserveUnitSpace(
                { viewtext::t(spec.positiveUnit), viewtext::t(spec.negativeUnit) });
        }
        m_pages[static_cast<std::size_t>(spec.category)]->layout()->addWidget(m_rows[i]);
    }

    auto* color = static_cast<QVBoxLayout*>(
        m_pages[static_cast<std::size_t>(AdjustmentCategory::color)]->layout());
    color->addSpacing(3);
    m_expander
        = new HSLExpanderButton([this] { setHSLExpanded(!m_isHSLExpanded, true); }, m_pages[1]);
    color->addWidget(m_expander);
    color->addSpacing(3);
    // An empty place kept in the page for the mixer, which setHSLExpanded creates and deletes; it
    // stays hidden until then.
    m_mixerHolder = new QWidget(m_pages[1]);
    auto* holder = new QVBoxLayout(m_mixerHolder);
    holder->setContentsMargins(0, 3, 0, 0);
    holder->setSpacing(0);
    color->addWidget(m_mixerHolder);
    m_mixerHolder->hide();

    // The preset page leaves 2 pt more at its top; the crop and preset pages are filled by
    // their own panels.
    QWidget* presets = m_pages[static_cast<std::size_t>(AdjustmentCategory::preset)];
    presets->layout()->setContentsMargins(0, 2, 0, 0);
    presets->layout()->addWidget(new PresetPanel(m_model.data(), presets));

    m_scroll->setWidget(content);
    // setWidget() turns the background filling on; the panel behind shows through instead.
    content->setAutoFillBackground(false);
    // The stretch factor gives the scroll area the height left over by the tabs and actions.
    static_cast<QVBoxLayout*>(layout())->addWidget(m_scroll, 1);
}

// Ties each row's slider, reset and text field to the current photo. It runs at construction and
// again on every photo change, replacing the earlier closures.
void AdjustmentControls::bindRows()
{
    const auto& specs = adjustmentRowSpecs();
    QPointer<AppModel> model = m_model;
    // A copy, so that the closures hold the photo they were made for even after m_photoID has
    // moved on.
    const std::string photoID = m_photoID;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const AdjustmentRowSpec& spec = specs[i];
        const EditField field = spec.field;
        AdjustmentRow* row = m_rows[i];
        if (model)
            row->slider()->setBinding(model->binding(photoID, field));
        // The neutral position of every row is 0, so a reset writes 0 to this one field and leaves
        // the others alone.
        row->slider()->setOnRightClickReset([model, photoID, field] {
            if (model)
                model->setAdjustmentValue(0, photoID, field);
        });
        // The closure keeps its photo: a value typed while the photo changes lands on the
        // photo it was typed for.
        const bool isExposure = spec.isExposure;
        QPointer<AdjustmentControls> self(this);
        row->field()->setOnCommit([self, model, photoID, field, isExposure](const QString& text) {
            const QString shown = isExposure ? commitEV(model.data(), photoID, field, text)
                                             : commitPercent(model.data(), photoID, field, text);
            // The field then shows the photo the editor shows now.
            if (self && self->m_photoID != photoID)
                return valueText(specFor(field), fieldValue(model.data(), self->m_photoID, field));
            return shown;
        });
        m_shownText[i].clear();
        // A marker that unitText does not return, so the next refresh is sure to set the unit. An
        // empty string would not do, because that is the real unit of a neutral two-sided row.
        m_shownUnit[i] = QStringLiteral("\x01");
    }
}

void AdjustmentControls::setPhotoID(const std::string& photoID)
{
    if (photoID == m_photoID)
        return;
    m_photoID = photoID;
    // A drag held across the change stays with the photo it began on.
    for (AdjustmentRow* row : m_rows)
        row->slider()->endDrag();
    // Must follow the end of the drags, which still belong to the old photo's binding, and precede
    // the refresh, which relies on the caches cleared here.
    bindRows();
    if (m_mixer)
        m_mixer->setPhotoID(photoID);
    refreshFromModel();
}

// Searches the table by field and returns null for a field without a row, so callers have to
// check.
AdjustmentRow* AdjustmentControls::row(EditField field) const
{
    const auto& specs = adjustmentRowSpecs();
    for (std::size_t i = 0; i < specs.size(); ++i) {
        if (specs[i].field == field)
            return m_rows[i];
    }
    return nullptr;
}

// Indexes by the enum's value while buildTabs fills by list position, so the two orders have to
// agree; page() relies on the same rule.
LabelButton* AdjustmentControls::tabButton(AdjustmentCategory category) const
{
    return m_tabs[static_cast<std::size_t>(category)];
}

QWidget* AdjustmentControls::page(AdjustmentCategory category) const
{
    return m_pages[static_cast<std::size_t>(category)];
}

void AdjustmentControls::setCategory(AdjustmentCategory category)
{
    // Choosing the current tab again neither resets the scroll position nor emits the signal.
    if (category == m_category)
        return;
    m_category = category;
    showCategory();
    emit categoryChanged(category);
}

void AdjustmentControls::showCategory()
{
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        // The cast holds because buildTabs puts nothing but CategoryTabButton into m_tabs.
        static_cast<CategoryTabButton*>(m_tabs[i])->setChosen(
            allAdjustmentCategories[i] == m_category);
        m_pages[i]->setVisible(allAdjustmentCategories[i] == m_category);
    }
    // The presets page is shown without the action row and its divider.
    const bool actions = m_category != AdjustmentCategory::preset;
    m_actionRow->setVisible(actions);
    m_actionDivider->setVisible(actions);
    // The pages share one scroll area, so the offset of the last page would otherwise carry over
    // to the new one.
    m_scroll->verticalScrollBar()->setValue(0);
}

// Creates the mixer on unfolding and deletes it on folding. The signal goes out last, when m_mixer
// and the holder already match the new state.
void AdjustmentControls::setHSLExpanded(bool expanded, bool animated)
{
    if (expanded == m_isHSLExpanded)
        return;
    m_isHSLExpanded = expanded;
    static_cast<HSLExpanderButton*>(m_expander)->setExpanded(expanded, animated);
    if (expanded) {
        // A new mixer each time it unfolds, so it starts on the hue tab.
        m_mixer = new HSLMixerEditor(m_model.data(), m_photoID, m_mixerHolder);
        m_mixerHolder->layout()->addWidget(m_mixer);
        m_mixerHolder->show();
        if (animated && isVisible()) {
            // The effect repaints its subtree on every frame, so it lives only for the fade.
            auto* fade = new QGraphicsOpacityEffect(m_mixer);
            // Starts fully transparent so that the mixer does not flash at full strength before
            // the first animation step.
            fade->setOpacity(0);
            m_mixer->setGraphicsEffect(fade);
            auto* appear = new QPropertyAnimation(fade, "opacity", m_mixer);
            appear->setDuration(150);
            appear->setEasingCurve(QEasingCurve::InOutQuad);
            appear->setStartValue(0.0);
            appear->setEndValue(1.0);
            // Folding during the fade deletes the mixer, and this guarded pointer then turns null.
            // The animation is the mixer's child and goes with it.
            QPointer<HSLMixerEditor> mixer(m_mixer);
            connect(appear, &QPropertyAnimation::finished, this, [mixer] {
                // Removing the effect also deletes it, since the widget owns it.
                if (mixer)
                    mixer->setGraphicsEffect(nullptr);
            });
            appear->start(QAbstractAnimation::DeleteWhenStopped);
        }
    } else {
        m_mixerHolder->hide();
        // Deleting the widget also takes it out of the holder's layout; the null pointer makes
        // setPhotoID and refreshFromModel pass over it.
        delete m_mixer;
        m_mixer = nullptr;
    }
    emit hslExpandedChanged(expanded);
}

// Brings rows, mixer and action buttons in line with the model. It compares with what was last
// shown, so a tick on one slider does not touch the other rows.
void AdjustmentControls::refreshFromModel()
{
    if (!m_model)
        return;
    // Read once, so all rows and the reset button show the same state of the edit.
    const PhotoEdit edit = m_model->edit(m_photoID);
    const auto& specs = adjustmentRowSpecs();
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const double value = editFieldValue(edit, specs[i].field);
        const QString text = valueText(specs[i], value);
        const QString unit = unitText(specs[i], value);
        if (text != m_shownText[i]) {
            m_shownText[i] = text;
            m_rows[i]->setValueText(text);
        }
        if (unit != m_shownUnit[i]) {
            m_shownUnit[i] = unit;
            m_rows[i]->field()->setUnit(unit);
        }
        // Compared apart from the text, because a small move can shift the slider and leave the
        // rounded text alone: exposure 1.01 and 1.02 both read as 1.0. The slider is only asked to
        // repaint, as its value comes through the binding.
        if (value != m_shownValue[i]) {
            m_shownValue[i] = value;
            m_rows[i]->slider()->update();
        }
    }
    if (m_mixer)
        m_mixer->refreshFromModel();

    m_actions[0]->setEnabled(suggestedEV(*m_model, m_photoID).has_value());
    m_actions[1]->setEnabled(edit.hasAdjustments());
    m_actions[2]->setEnabled(true);
    // Pasting needs an earlier copy, so the button stays disabled until the model holds one.
    m_actions[3]->setEnabled(m_model->copiedEdit().has_value());
    // Every slider tick comes here: the first picked photo answers, not a count of them all.
    m_actions[4]->setEnabled(m_model->hasAny(PhotoFilter::picked));
}

void AdjustmentControls::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // This fill also shows behind the pages, whose content widget paints no background.
    painter.fillRect(rect(), Theme::panel());
}

} // namespace norvane
