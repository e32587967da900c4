#pragma once

#include "Norvane/controls/PressLossWatcher.h"
#include "Norvane/model/HSLBandComponent.h"
#include "Norvane/model/ValueBinding.h"

#include "platform/EnumNames.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane {

class AppModel;
class EditableValueField;
class ShrinkingLabel;

/// The mixer's three tabs, raw values "hue", "saturation", "luminance"; each edits the
/// component of the same name.
enum class HSLTab { hue, saturation, luminance };

constexpr EnumNameTable<HSLTab, 3> hslTabRawValues { {
    { HSLTab::hue, "hue" },
    { HSLTab::saturation, "saturation" },
    { HSLTab::luminance, "luminance" },
} };

constexpr std::array<HSLTab, 3> allHSLTabs = tableValues(hslTabRawValues);

constexpr std::string_view rawValue(HSLTab tab) { return nameOf(hslTabRawValues, tab); }

constexpr std::optional<HSLTab> hslTabFromRawValue(std::string_view text)
{
    return valueNamed(hslTabRawValues, text);
}

HSLBandComponent component(HSLTab tab);

/// The track colours of one band's slider, left to right: what the component does to the band.
std::vector<QColor> hslGradientColors(HSLBandComponent component, int band);
/// A hue in degrees as a fraction 0…1 of the circle (negative angles wrap round).
double wrappedHue(double degrees);

/// A slider whose track is a colour gradient, bound to a value −1…1. A left press starts a drag
/// (onEditingChanged(true)) and jumps to the pointer; moves write again; the release, or a drag
/// that loses its mouse, ends it (onEditingChanged(false)). A right click calls
/// onRightClickReset. Main thread.
class HSLGradientSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr double thumbSize = 13;
    static constexpr double trackHeight = 4;
    static constexpr int sliderHeight = 20;

    HSLGradientSlider(ValueBinding value, std::vector<QColor> gradientColors,
        std::function<void(bool)> onEditingChanged, std::function<void()> onRightClickReset,
        QWidget* parent = nullptr);
    ~HSLGradientSlider() override;

    /// The value a pointer at `x` gives on a slider `width` wide with a `thumb`: the travel mapped
    /// onto −1…1 and rounded to hundredths.
    static double valueAt(double x, double width, double thumb);
    /// Writes valueAt() to the binding, changed or not.
    void setValue(double x, double width, double thumb);

    void setBinding(ValueBinding value);
    double value() const { return m_value.value(); }
    void setGradientColors(std::vector<QColor> colors);
    const std::vector<QColor>& gradientColors() const { return m_gradientColors; }
    void setOnEditingChanged(std::function<void(bool)> fn) { m_onEditingChanged = std::move(fn); }
    void setOnRightClickReset(std::function<void()> fn) { m_onRightClickReset = std::move(fn); }
    bool isDragging() const { return m_isDragging; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void beginDrag();
    void endDrag();

    ValueBinding m_value;
    std::vector<QColor> m_gradientColors;
    std::function<void(bool)> m_onEditingChanged;
    std::function<void()> m_onRightClickReset;
    bool m_isDragging = false;
    PressLossWatcher m_pressLoss;
};

/// One band of the mixer: its name, its gradient slider and its typed value. Main thread.
class HSLSliderRow : public QWidget {
    Q_OBJECT
public:
    HSLSliderRow(AppModel* model, const std::string& photoID, const QString& colorName,
        HSLBandComponent component, int band, QWidget* parent = nullptr);

    /// The band's stored value of the component; 0 outside the list.
    double rawValue() const;
    /// A typed text: stored (one undo step) and answered with the text the field shows.
    QString commit(const QString& text);

    void setPhotoID(const std::string& photoID);
    void setComponent(HSLBandComponent component);
    HSLBandComponent component() const { return m_component; }
    int band() const { return m_band; }
    /// Puts the stored value into the slider and the field (repainting only on a change).
    void refreshFromModel();

    HSLGradientSlider* slider() const { return m_slider; }
    EditableValueField* field() const { return m_field; }

private:
    void bind();

    QPointer<AppModel> m_model;
    std::string m_photoID;
    HSLBandComponent m_component;
    int m_band;
    ShrinkingLabel* m_name;
    HSLGradientSlider* m_slider;
    EditableValueField* m_field;
    QString m_shownText;
    double m_shownValue = 0;
};

/// The per-colour mixer under the colour tab: three component tabs over eight band rows. The
/// chosen tab is the view's own and starts at hue each time the mixer is built. Main thread.
class HSLMixerEditor : public QWidget {
    Q_OBJECT
public:
    HSLMixerEditor(AppModel* model, const std::string& photoID, QWidget* parent = nullptr);

    HSLTab tab() const { return m_tab; }
    void setTab(HSLTab tab);
    const std::string& photoID() const { return m_photoID; }
    void setPhotoID(const std::string& photoID);
    /// The localised band names, band 0 to 7.
    static std::array<QString, 8> colorNames();
    const std::array<HSLSliderRow*, 8>& rows() const { return m_rows; }
    QWidget* tabButton(HSLTab tab) const;
    void refreshFromModel();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<AppModel> m_model;
    std::string m_photoID;
    HSLTab m_tab = HSLTab::hue;
    std::array<QWidget*, 3> m_tabButtons {};
    std::array<HSLSliderRow*, 8> m_rows {};
};

} // namespace norvane
