/*
 * Keeps a filter, its count and a selected flag, and translates them into LabelButton's title,
 * trailing text and style. The setters update the stored value and the shown text together, so the
 * two stay in step.
 */
#include "FilterChip.h"

#include "Theme.h"

#include "l10n/L10n.h"

namespace norvane {

FilterChip::FilterChip(PhotoFilter filter, int64_t count, bool isSelected,
    std::function<void()> action, QWidget* parent)
    : LabelButton(parent)
    , m_filter(filter)
    , m_count(count)
    , m_isSelected(isSelected)
{
    // Called for its title and tooltip, which the initialiser list does not set.
    setFilter(filter);
    setTrailingText(countText(count));
    setAction(std::move(action));
}

QString FilterChip::countText(int64_t count)
{
    // QString::number never groups digits (QLocale::toString would).
    return QString::number(static_cast<qlonglong>(count));
}

void FilterChip::setFilter(PhotoFilter filter)
{
    m_filter = filter;
    // One title feeds both the label and the tooltip's placeholder.
    const std::string name = norvane::title(filter);
    setTitle(QString::fromStdString(name));
    setToolTip(QString::fromStdString(L10n::format("筛选：%@", { name })));
}

void FilterChip::setCount(int64_t count)
{
    m_count = count;
    setTrailingText(countText(count));
}

void FilterChip::setSelected(bool isSelected)
{
    // An unchanged state costs no repaint.
    if (isSelected == m_isSelected)
        return;
    m_isSelected = isSelected;
    update();
}

LabelStyle FilterChip::labelStyle() const
{
    LabelStyle style;
    style.paddingX = 10;
    style.paddingY = 6;
    style.cornerRadius = 7;
    // Selection swaps text, fill and outline together: near-black text belongs to the accent fill.
    style.text = m_isSelected ? Theme::black(0.85) : Theme::textSecondary();
    style.fill = m_isSelected ? Theme::accent() : Theme::panelRaised();
    style.outline = m_isSelected ? QColor(Qt::transparent) : Theme::border();
    style.elides = false;
    return style;
}

} // namespace norvane
