#pragma once

#include "LabelButton.h"

#include "model/PhotoFilter.h"

#include <cstdint>

namespace norvane {

/// One photo filter of the filter bar with its photo count (plain digits, no grouping); the
/// accent fill marks the selected one. Tooltip "筛选：%@" with the filter's title. Never
/// disabled, never elided. Main thread.
class FilterChip : public LabelButton {
    Q_OBJECT
public:
    FilterChip(PhotoFilter filter, int64_t count, bool isSelected, std::function<void()> action,
        QWidget* parent = nullptr);

    void setFilter(PhotoFilter filter);
    PhotoFilter filter() const { return m_filter; }
    void setCount(int64_t count);
    int64_t count() const { return m_count; }
    void setSelected(bool isSelected);
    bool isSelected() const { return m_isSelected; }

    /// The count as shown: decimal digits, a minus sign when negative, no group separators.
    static QString countText(int64_t count);

    LabelStyle labelStyle() const override;

private:
    PhotoFilter m_filter;
    int64_t m_count;
    bool m_isSelected;
};

} // namespace norvane
