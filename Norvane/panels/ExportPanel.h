#pragma once

#include "Norvane/window/CardOverlay.h"

#include "Norvane/model/ExportScope.h"
#include "Norvane/model/ValueBinding.h"

#include <QPointer>

#include <cstdint>
#include <map>

class QAbstractButton;
class QToolButton;

namespace norvane {

class AppModel;
class ExportQualityTierSlider;
class LabelButton;
class ThemedLabel;
class WrappingLabel;

/// The card in which the user sets up an export: the size tier on a four-stop slider, the
/// file format, which photos, and the size all that is expected to take. Tier and format are
/// the model's settings, changed at once; only the scope is the card's own, chosen afresh each
/// time the card appears. Export hands the scope to the model, which asks for the folder;
/// the close button, Escape, Cancel and the backdrop only close the card. Main thread.
class ExportPanel : public CardOverlay {
    Q_OBJECT
public:
    static constexpr double maxWidth = 480;
    static constexpr double backdropOpacity = 0.58;

    explicit ExportPanel(AppModel* model, QWidget* parent = nullptr);

    ExportScope scope() const { return m_scope; }
    void setScope(ExportScope scope);

    /// Photos in the current scope.
    int64_t scopeCount() const;
    /// The expected size: "—" when nothing would be written, else the one-photo or the
    /// many-photo line.
    QString estimateText() const;
    /// Slider position (stop 0 = compressed … 3 = original) ↔ the model's tier.
    ValueBinding qualityBinding() const;

    bool handleReturn() override;
    bool handleEscape() override;
    void backdropClicked() override;

    // The parts, for the window's tests.
    QAbstractButton* closeButton() const { return m_close; }
    ExportQualityTierSlider* qualitySlider() const { return m_slider; }
    ThemedLabel* tierTitleLabel() const { return m_tierTitle; }
    WrappingLabel* pngNote() const { return m_pngNote; }
    QToolButton* formatButton() const { return m_format; }
    /// The scope buttons of selected, picked and all (current has none).
    LabelButton* scopeButtonFor(ExportScope scope) const;
    QWidget* estimateRow() const { return m_estimateRow; }
    ThemedLabel* estimateLabel() const { return m_estimate; }
    LabelButton* cancelButton() const { return m_cancel; }
    LabelButton* exportButton() const { return m_export; }

private:
    /// One scope button: chosen while `scope` is its value; drawn faint while disabled.
    LabelButton* scopeButton(const QString& title, ExportScope value, bool disabled);
    void refresh();
    void close();
    void startExport();
    bool canExport() const;

    QPointer<AppModel> m_model;
    ExportScope m_scope = ExportScope::all;
    QAbstractButton* m_close;
    ThemedLabel* m_tierTitle;
    ExportQualityTierSlider* m_slider;
    WrappingLabel* m_pngNote;
    QToolButton* m_format;
    std::map<ExportScope, LabelButton*> m_scopeButtons;
    QWidget* m_estimateRow;
    ThemedLabel* m_estimate;
    LabelButton* m_cancel;
    LabelButton* m_export;
};

} // namespace norvane
