#pragma once

#include "Norvane/model/EditField.h"

#include "model/CropAdjustment.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace norvane {

class AdjustmentRow;
class AppModel;
class CropLiveSession;
class LabelButton;
class ThemedLabel;
class SymbolView;
class WrappingLabel;

/// The crop tab: rotation, scale and the two perspective sliders, a help text, and the confirm
/// row with its save message. A slider drag stores the crop once, at its end, while the live
/// crop session shows every step; a typed value or a right-click reset is stored at once, as one
/// undo step. The drag's end leaves the session's last frame up for endDelay, then ends the
/// session unless another drag has begun on it since. Main thread.
class CropAdjustmentSliders : public QWidget {
    Q_OBJECT
public:
    static constexpr int endDelayMilliseconds = 140;

    CropAdjustmentSliders(AppModel* model, const std::string& photoID, CropLiveSession* session,
        QWidget* parent = nullptr);

    /// "+n" for n ≥ 1, else n: the value × 100 rounded halves away from zero.
    static QString signedPercent(double value);
    /// The typed-number reading of the crop fields: "°" and "%" removed, the Unicode signs read
    /// as ASCII; no unit words.
    static std::optional<double> parseNumber(const QString& text);

    void setPhotoID(const std::string& photoID);
    const std::string& photoID() const { return m_photoID; }

    /// The crop the rows show: the one being dragged while the session is active, else the
    /// stored one.
    CropAdjustment shownCrop() const;
    const std::optional<CropAdjustment>& liveCrop() const { return m_liveCrop; }
    bool isSliderEditing() const { return m_isSliderEditing; }

    // The slider road, as the rows call it.
    void beginEditing();
    void setValue(EditField field, double value);
    void finishEditing();
    /// A typed value or a reset: straight to the model outside a drag, into the dragged crop
    /// during one.
    void applyValue(double value, EditField field);
    void reset(EditField field, double value) { applyValue(value, field); }

    QString commitRotation(const QString& text);
    QString commitScale(const QString& text);
    QString commitPercentField(const QString& text, EditField field);

    /// The confirm button: writes the catalog and tells how it went.
    void confirm();
    QString saveMessage() const { return m_saveMessage; }
    void setSaveMessage(const QString& message);

    AdjustmentRow* row(EditField field) const;
    LabelButton* confirmButton() const { return m_confirm; }
    ThemedLabel* saveMessageLabel() const { return m_message; }

    /// Reads the values again.
    void refresh();

private:
    CropAdjustment storedCrop() const;
    void frameArrived();

    QPointer<AppModel> m_model;
    std::string m_photoID;
    QPointer<CropLiveSession> m_session;
    std::optional<CropAdjustment> m_liveCrop;
    bool m_isSliderEditing = false;
    QString m_saveMessage;
    /// Holds the undo key back while a drag runs (the undo step itself is opened here).
    std::function<void(bool)> m_holdUndoKey;

    std::array<AdjustmentRow*, 4> m_rows {};
    std::array<std::optional<double>, 4> m_shownValues {};
    WrappingLabel* m_help = nullptr;
    QWidget* m_messageRow = nullptr;
    SymbolView* m_messageSymbol = nullptr;
    ThemedLabel* m_message = nullptr;
    LabelButton* m_confirm = nullptr;
};

} // namespace norvane
