/*
 * Turns slider drags, typed numbers and resets on four rows into changes of one photo's crop. A
 * table of specs builds the rows, and each row's callbacks lead back into this widget. During a
 * drag, values gather in m_liveCrop and go to the live session for preview; finishEditing then
 * writes the session's crop to the model. Outside a drag, applyValue writes to the model directly.
 * beginEditing must be matched by finishEditing, which closes the undo group and clears the drag
 * state. Every path ends in refresh, which brings the rows back in line with shownCrop.
 */
#include "CropAdjustmentSliders.h"

#include "CropLiveSession.h"
#include "DragUndoGroup.h"
#include "ValueText.h"

#include "Norvane/controls/AdjustmentRow.h"
#include "Norvane/controls/EditableValueField.h"
#include "Norvane/controls/LabelButton.h"
#include "Norvane/controls/OrangeSlider.h"
#include "Norvane/controls/Theme.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/model/AppModel.h"
#include "Norvane/window/SymbolView.h"
#include "Norvane/window/ViewText.h"
#include "Norvane/window/WrappingLabel.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    // Limits, step and reset value are in stored units, so scale runs from 1 to 2 while its text
    // reads 100 to 200. The commit methods clamp typed text with limits of their own, so a changed
    // range must be changed there too.
    struct CropRowSpec {
        const char* title;
        EditField field;
        double lower;
        double upper;
        double step;
        const char* unit;
        double fieldWidth;
        bool centred; ///< centre mark and fill from the centre
        double resetValue;
    };
    // The position in this table is also the index into m_rows and m_shownValues, so both arrays
    // must keep its length.
    constexpr std::array<CropRowSpec, 4> rowSpecs { {
        { "旋转", EditField::cropRotation, -45, 45, 0.1, "°", 38, true, 0 },
        { "缩放", EditField::cropScale, 1, 2, 0.01, "%", 34, false, 1 },
        { "垂直", EditField::cropVertical, -1, 1, 0.01, "%", 34, true, 0 },
        { "水平", EditField::cropHorizontal, -1, 1, 0.01, "%", 34, true, 0 },
    } };

    // Returns a reference into the caller's crop, so one switch serves both reading and writing. A
    // field that is not one of the other three falls through to rotation.
    double& cropField(CropAdjustment& crop, EditField field)
    {
        switch (field) {
        case EditField::cropScale:
            return crop.scale;
        case EditField::cropVertical:
            return crop.vertical;
        case EditField::cropHorizontal:
            return crop.horizontal;
        default:
            return crop.rotation;
        }
    }

    // Takes the crop by value because cropField needs a modifiable object; the caller's crop stays
    // untouched.
    double cropValue(CropAdjustment crop, EditField field) { return cropField(crop, field); }

    QString scaleText(double scale)
    {
        // A scale of 1.257 gives 125.7 and shows as "126". A value that is not finite shows as
        // 100, since converting it to an integer would be undefined.
        const double n = valuetext::roundHalfAway(scale * 100);
        return QString::number(static_cast<long long>(std::isfinite(n) ? n : 100));
    }

    QString valueText(EditField field, double value)
    {
        if (field == EditField::cropRotation)
            return valuetext::signedOneDecimal(value);
        if (field == EditField::cropScale)
            return scaleText(value);
        return CropAdjustmentSliders::signedPercent(value);
    }

    /// The confirm button: the accent fill with dark text.
    class ConfirmButton : public LabelButton {
    public:
        explicit ConfirmButton(QWidget* parent)
            : LabelButton(parent)
        {
        }
        LabelStyle labelStyle() const override
        {
            LabelStyle style;
            style.iconPoints = 11;
            style.titlePoints = 12;
            style.titleWeight = FontWeight::semibold;
            style.spacing = 5;
            style.paddingX = 16;
            style.paddingY = 7;
            style.cornerRadius = 7;
            style.text = Theme::black(0.86);
            style.fill = Theme::accent();
            return style;
        }
    };

} // namespace

QString CropAdjustmentSliders::signedPercent(double value) { return valuetext::percentText(value); }

std::optional<double> CropAdjustmentSliders::parseNumber(const QString& text)
{
    QString s = text.trimmed();
    s.remove(QChar(0x00B0));
    s.remove(QLatin1Char('%'));
    s.replace(QChar(0x2212), QLatin1Char('-'));
    s.replace(QChar(0xFF0B), QLatin1Char('+'));
    // The second trim is for a space left before a removed unit: "−12 %" becomes "-12 " and then
    // "-12".
    return valuetext::parseReal(s.trimmed());
}

// The undo key handler gets an empty model pointer, so it only holds the key; beginEditing and
// finishEditing open and close the undo step on the real model. The session may be null, in which
// case no live frames are connected.
CropAdjustmentSliders::CropAdjustmentSliders(
    AppModel* model, const std::string& photoID, CropLiveSession* session, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_photoID(photoID)
    , m_session(session)
    , m_holdUndoKey(DragUndoGroup::handler(QPointer<AppModel>()))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (std::size_t i = 0; i < rowSpecs.size(); ++i) {
        const CropRowSpec& spec = rowSpecs[i];
        const EditField field = spec.field;
        // The callbacks copy the field, because the loop variable is gone by the time they run.
        // The getter reads shownCrop, so a slider follows the live crop in a drag and the stored
        // one otherwise.
        m_rows[i] = new AdjustmentRow(
            viewtext::t(spec.title),
            ValueBinding([this, field] { return cropValue(shownCrop(), field); },
                [this, field](double v) { setValue(field, v); }),
            spec.lower, spec.upper, spec.step, QString(), QString::fromUtf8(spec.unit),
            spec.fieldWidth, spec.centred, spec.centred,
            [this, field](const QString& text) {
                if (field == EditField::cropRotation)
                    return commitRotation(text);
                if (field == EditField::cropScale)
                    return commitScale(text);
                return commitPercentField(text, field);
            },
            [this](bool editing) {
                if (editing)
                    beginEditing();
                else
                    finishEditing();
            },
            [this, field, value = spec.resetValue] { reset(field, value); }, this);
        column->addWidget(m_rows[i]);
    }

    column->addSpacing(3);
    m_help = new WrappingLabel(
        viewtext::t("旋转、缩放和透视会自动放大对齐四周；先放大照片，可在预览里直接拖动图片调整"
                    "上下左右取景；空白部分会被自动裁掉。右键滑块可恢复默认位置。"),
        10, FontWeight::regular, ThemeRole::textTertiary, this);
    column->addWidget(m_help);

    column->addSpacing(4);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    // Symbol and text share one holder, so both appear and vanish together; the stretch after it
    // keeps the button at the right edge either way.
    m_messageRow = new QWidget(this);
    auto* message = new QHBoxLayout(m_messageRow);
    message->setContentsMargins(0, 0, 0, 0);
    message->setSpacing(4);
    m_messageSymbol = new SymbolView(
        QStringLiteral("checkmark.circle.fill"), 10.5, ThemeRole::pick, 0, m_messageRow);
    message->addWidget(m_messageSymbol, 0, Qt::AlignVCenter);
    m_message = new ThemedLabel(QString(), 10.5, FontWeight::medium, ThemeRole::pick, m_messageRow);
    message->addWidget(m_message, 0, Qt::AlignVCenter);
    m_messageRow->hide();
    actions->addWidget(m_messageRow, 0, Qt::AlignVCenter);
    actions->addStretch(1);
    m_confirm = new ConfirmButton(this);
    m_confirm->setIcon(QStringLiteral("checkmark"));
    m_confirm->setTitle(viewtext::t("确定"));
    m_confirm->setToolTip(viewtext::t("保存当前裁切"));
    m_confirm->setAction([this] { confirm(); });
    actions->addWidget(m_confirm, 0, Qt::AlignVCenter);
    column->addLayout(actions);

    if (session)
        connect(
            session, &CropLiveSession::imageChanged, this, &CropAdjustmentSliders::frameArrived);
    if (session)
        connect(session, &CropLiveSession::stateChanged, this, &CropAdjustmentSliders::refresh);
    // No value has been shown yet, so this first call fills the text of all rows.
    refresh();
}

// Null when the field has no crop row.
AdjustmentRow* CropAdjustmentSliders::row(EditField field) const
{
    for (std::size_t i = 0; i < rowSpecs.size(); ++i) {
        if (rowSpecs[i].field == field)
            return m_rows[i];
    }
    return nullptr;
}

void CropAdjustmentSliders::setPhotoID(const std::string& photoID)
{
    if (photoID == m_photoID)
        return;
    m_photoID = photoID;
    // The live crop belongs to the previous photo and must not be carried over to the new one.
    m_liveCrop.reset();
    refresh();
}

CropAdjustment CropAdjustmentSliders::storedCrop() const
{
    return m_model ? m_model->edit(m_photoID).crop : CropAdjustment();
}

CropAdjustment CropAdjustmentSliders::shownCrop() const
{
    // Between the end of a drag and the end of the session m_liveCrop is empty, so the session's
    // own crop is shown.
    if (m_session && m_session->isActive())
        return m_liveCrop.value_or(m_session->currentCrop());
    return storedCrop();
}

// The undo step is opened before any value changes, so it holds the state from before the drag.
// Without a base image the session is not started here, and setValue tries again on the next move.
void CropAdjustmentSliders::beginEditing()
{
    m_holdUndoKey(true);
    m_liveCrop = storedCrop();
    m_isSliderEditing = true;
    if (!m_model)
        return;
    m_model->pushUndo(false);
    const Image base = m_model->currentCropColorBase();
    if (!base.isNull() && m_session)
        m_session->begin(base, *m_liveCrop);
}

void CropAdjustmentSliders::setValue(EditField field, double value)
{
    const bool active = m_session && m_session->isActive();
    CropAdjustment crop = active ? m_liveCrop.value_or(m_session->currentCrop()) : storedCrop();
    if (!active && m_model) {
        // A write outside a drag opens its own undo step; within a drag the step opened at its
        // start holds every write, or one second of dragging would push out the whole history.
        if (!m_isSliderEditing)
            m_model->pushUndo(false);
        const Image base = m_model->currentCropColorBase();
        if (!base.isNull() && m_session)
            m_session->begin(base, crop);
    }
    cropField(crop, field) = value;
    // From here until finishEditing, typed values and resets go into the live crop too.
    m_isSliderEditing = true;
    m_liveCrop = crop;
    if (m_session && m_session->isActive())
        m_session->update(crop);
    refresh();
}

void CropAdjustmentSliders::finishEditing()
{
    m_holdUndoKey(false);
    if (m_session && m_session->isActive()) {
        if (m_model) {
            // The whole edit is read and only its crop replaced, so the photo's other adjustments
            // survive.
            PhotoEdit edit = m_model->edit(m_photoID);
            edit.crop = m_session->currentCrop();
            m_model->updateEdit(edit, m_photoID, true, false);
            m_model->endUndoGroup();
        }
        m_isSliderEditing = false;
        m_liveCrop.reset();
        // The generation tells whether the session was restarted during the delay; if it was, the
        // timer leaves it alone. The timer is tied to the session and not to this widget, so it
        // still ends the session if the widget is destroyed first.
        const int64_t noted = m_session->generation();
        QTimer::singleShot(endDelayMilliseconds, m_session.data(), [session = m_session, noted] {
            if (session && session->generation() == noted)
                session->invalidate();
        });
    } else {
        m_isSliderEditing = false;
        m_liveCrop.reset();
        if (m_model)
            m_model->endUndoGroup();
    }
    refresh();
}

void CropAdjustmentSliders::frameArrived()
{
    // Where the two crops differ during a drag, the session's replaces the one held here, so the
    // rows show what the preview uses.
    if (m_isSliderEditing && m_session && m_session->isActive()
        && (!m_liveCrop || *m_liveCrop != m_session->currentCrop()))
        m_liveCrop = m_session->currentCrop();
    refresh();
}

void CropAdjustmentSliders::applyValue(double value, EditField field)
{
    if (!m_isSliderEditing) {
        // A session still waiting out its end delay would keep supplying its old crop to
        // shownCrop, so it is ended before the new value is stored.
        if (m_session)
            m_session->invalidate();
        if (m_model)
            m_model->setAdjustmentValue(value, m_photoID, field);
        refresh();
        return;
    }
    // Inside a drag the model is not written; finishEditing stores the result along with the rest
    // of the drag.
    CropAdjustment crop = m_liveCrop.value_or(m_session ? m_session->currentCrop() : storedCrop());
    cropField(crop, field) = value;
    m_liveCrop = crop;
    if (m_session && m_session->isActive())
        m_session->update(crop);
    refresh();
}

QString CropAdjustmentSliders::commitRotation(const QString& text)
{
    const std::optional<double> x = parseNumber(text);
    if (!x)
        return valuetext::signedOneDecimal(shownCrop().rotation);
    // Rounds to tenths before clamping: 12.34 becomes 123.4, then 123, then 12.3, while 60 ends at
    // 45. Unreadable text returns the rotation now shown and stores nothing.
    const double v = std::clamp(valuetext::roundHalfAway(*x * 10) / 10, -45.0, 45.0);
    applyValue(v, EditField::cropRotation);
    return valuetext::signedOneDecimal(v);
}

QString CropAdjustmentSliders::commitScale(const QString& text)
{
    const std::optional<double> x = parseNumber(text);
    if (!x)
        return scaleText(shownCrop().scale);
    // Typed as a percent, stored as a factor: 150 is stored as 1.5, and 250 is cut to 200 and
    // stored as 2.
    const double n = std::clamp(valuetext::roundHalfAway(*x), 100.0, 200.0);
    applyValue(n / 100, EditField::cropScale);
    return QString::number(static_cast<long long>(n));
}

QString CropAdjustmentSliders::commitPercentField(const QString& text, EditField field)
{
    const std::optional<double> x = parseNumber(text);
    if (!x)
        return signedPercent(cropValue(shownCrop(), field));
    // Halves round away from zero, so -30.5 becomes -31 and is stored as -0.31.
    const double n = std::clamp(valuetext::roundHalfAway(*x), -100.0, 100.0);
    applyValue(n / 100, field);
    return valuetext::signedNumber(static_cast<long long>(n));
}

void CropAdjustmentSliders::confirm()
{
    if (!m_model)
        return;
    // Saves are written on another thread: wait for this one, so the message tells its result.
    m_model->saveNow();
    m_model->flushPendingSave();
    setSaveMessage(viewtext::t(m_model->catalogErrorMessage() ? "保存失败" : "已保存"));
}

// An empty message hides the whole row, symbol included.
void CropAdjustmentSliders::setSaveMessage(const QString& message)
{
    m_saveMessage = message;
    m_message->setText(message);
    m_messageRow->setVisible(!message.isEmpty());
}

void CropAdjustmentSliders::refresh()
{
    // Called for every live frame: only a row whose value moved is touched.
    const CropAdjustment crop = shownCrop();
    for (std::size_t i = 0; i < rowSpecs.size(); ++i) {
        const double value = cropValue(crop, rowSpecs[i].field);
        // Exact comparison is enough, as an untouched field keeps the same double from one frame
        // to the next.
        if (m_shownValues[i] && *m_shownValues[i] == value)
            continue;
        m_shownValues[i] = value;
        m_rows[i]->setValueText(valueText(rowSpecs[i].field, value));
        m_rows[i]->slider()->update();
    }
}

} // namespace norvane
