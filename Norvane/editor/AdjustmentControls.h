#pragma once

#include "Norvane/model/EditField.h"

#include "platform/EnumNames.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QScrollArea;
class QVariantAnimation;

namespace norvane {

class AdjustmentRow;
class AppModel;
class DividerLine;
class HSLMixerEditor;
class LabelButton;
class MiniActionButton;

/// The editor's four tabs, raw values "light", "color", "crop", "preset".
enum class AdjustmentCategory { light, color, crop, preset };

constexpr EnumNameTable<AdjustmentCategory, 4> adjustmentCategoryRawValues { {
    { AdjustmentCategory::light, "light" },
    { AdjustmentCategory::color, "color" },
    { AdjustmentCategory::crop, "crop" },
    { AdjustmentCategory::preset, "preset" },
} };

constexpr std::array<AdjustmentCategory, 4> allAdjustmentCategories
    = tableValues(adjustmentCategoryRawValues);

constexpr std::string_view rawValue(AdjustmentCategory category)
{
    return nameOf(adjustmentCategoryRawValues, category);
}

constexpr std::optional<AdjustmentCategory> adjustmentCategoryFromRawValue(std::string_view text)
{
    return valueNamed(adjustmentCategoryRawValues, text);
}

/// Whether the photo's measured luminance is dark; false when unmeasured.
bool photoIsDark(const AppModel& model, const std::string& photoID);
/// The exposure the photo's luminance suggests when it is above 0; none when unmeasured or
/// bright enough.
std::optional<double> suggestedEV(const AppModel& model, const std::string& photoID);

/// One slider row of the light and colour tabs.
struct AdjustmentRowSpec {
    const char* title;
    EditField field;
    AdjustmentCategory category;
    double lower;
    double upper;
    double step;
    bool isExposure; ///< EV text and commit; the others are percent rows
    const char* positiveUnit; ///< the unit above +0.0001 (or always, with negativeUnit empty)
    const char* negativeUnit; ///< the unit below −0.0001; empty for a fixed unit
    double fieldWidth;
};

/// The eight rows in tab order: exposure, contrast, highlights, shadows; temperature, tint,
/// saturation, vibrance.
const std::array<AdjustmentRowSpec, 8>& adjustmentRowSpecs();

/// The left side of the editor's bottom panel: the tab bar, the action row and a scrolling list
/// of the chosen tab's content (the light rows; the colour rows with the HSL expander and mixer;
/// the crop and preset tabs). It edits the photo through the model and keeps only the chosen
/// tab and the expander's state, which the editor owns. Main thread.
class AdjustmentControls : public QWidget {
    Q_OBJECT
public:
    AdjustmentControls(AppModel* model, const std::string& photoID, QWidget* parent = nullptr);

    /// A typed exposure: rounded to tenths, clamped to ±3 and stored as one undo step; the answer
    /// is what the field shows ("%+.1f"). Refused text changes nothing.
    static QString commitEV(
        AppModel* model, const std::string& photoID, EditField field, const QString& text);
    /// A typed percent: rounded to a whole number, clamped to ±100, stored ÷ 100 as one undo
    /// step; the answer is what the field shows. Refused text changes nothing.
    static QString commitPercent(
        AppModel* model, const std::string& photoID, EditField field, const QString& text);
    /// The typed-number reading every row shares (the warm and cool words of the interface
    /// language are removed too).
    static std::optional<double> parseNumber(const QString& text);
    /// The value text and unit of a row for a value.
    static QString valueText(const AdjustmentRowSpec& spec, double value);
    static QString unitText(const AdjustmentRowSpec& spec, double value);

    AdjustmentCategory category() const { return m_category; }
    void setCategory(AdjustmentCategory category);
    bool isHSLExpanded() const { return m_isHSLExpanded; }
    /// Unfolds or folds the mixer; animated turns the chevron over 150 ms.
    void setHSLExpanded(bool expanded, bool animated = false);

    const std::string& photoID() const { return m_photoID; }
    /// Edits another photo: every row is bound to it anew.
    void setPhotoID(const std::string& photoID);
    /// Reads the values and enablements again; only what changed is repainted.
    void refreshFromModel();

    LabelButton* tabButton(AdjustmentCategory category) const;
    /// The action buttons: auto, reset, copy, paste, sync to picked.
    const std::array<MiniActionButton*, 5>& actionButtons() const { return m_actions; }
    QWidget* actionRow() const { return m_actionRow; }
    DividerLine* actionDivider() const { return m_actionDivider; }
    const std::array<AdjustmentRow*, 8>& rows() const { return m_rows; }
    AdjustmentRow* row(EditField field) const;
    QWidget* hslExpander() const { return m_expander; }
    HSLMixerEditor* hslMixer() const { return m_mixer; }
    QWidget* page(AdjustmentCategory category) const;
    QScrollArea* scrollArea() const { return m_scroll; }

signals:
    void categoryChanged(AdjustmentCategory category);
    void hslExpandedChanged(bool expanded);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildTabs();
    void buildActions();
    void buildPages();
    void bindRows();
    void showCategory();

    QPointer<AppModel> m_model;
    std::string m_photoID;
    AdjustmentCategory m_category = AdjustmentCategory::light;
    bool m_isHSLExpanded = false;

    std::array<LabelButton*, 4> m_tabs {};
    QWidget* m_actionRow = nullptr;
    std::array<MiniActionButton*, 5> m_actions {};
    DividerLine* m_actionDivider = nullptr;
    QScrollArea* m_scroll = nullptr;
    std::array<QWidget*, 4> m_pages {};
    std::array<AdjustmentRow*, 8> m_rows {};
    std::array<QString, 8> m_shownText;
    std::array<QString, 8> m_shownUnit;
    std::array<double, 8> m_shownValue {};
    QWidget* m_expander = nullptr;
    HSLMixerEditor* m_mixer = nullptr;
    QWidget* m_mixerHolder = nullptr;
};

} // namespace norvane
