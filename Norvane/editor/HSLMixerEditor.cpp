/*
 * Builds and runs the per-colour mixer: a tab picks hue, saturation or luminance, and eight rows
 * show and edit that component for one photo. The values live in the model; a row keeps just the
 * last text and number it showed, to skip needless updates. A drag writes through the slider's
 * ValueBinding between an editing-changed true and false, while a typed value or a right click
 * goes straight to setHSLValue(). A change of tab or photo passes from the mixer to its rows,
 * which bind again so that their closures carry the new target. Nothing here subscribes to the
 * model, so rows follow outside edits when refreshFromModel() is called.
 */
#include "HSLMixerEditor.h"

#include "DragUndoGroup.h"
#include "PhotoInfoPanel.h"
#include "ValueText.h"

#include "Norvane/controls/DividerLine.h"
#include "Norvane/controls/EditableValueField.h"
#include "Norvane/controls/Fonts.h"
#include "Norvane/controls/Painting.h"
#include "Norvane/controls/RightClickCatcher.h"
#include "Norvane/controls/Theme.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/model/AppModel.h"
#include "Norvane/window/ViewText.h"

#include "model/HSLMixer.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    // Takes fractions 0…1, as fromHsvF() does, so a hue in degrees has to pass through
    // wrappedHue() first.
    QColor hsb(double hue, double saturation, double brightness)
    {
        return QColor::fromHsvF(static_cast<float>(hue), static_cast<float>(saturation),
            static_cast<float>(brightness), 1.0f);
    }

    /// A tab of the mixer: its title over a 1-pt bar as wide as the title, the bar in the accent
    /// while chosen.
    class HSLTabButton : public QAbstractButton {
    public:
        static constexpr double points = 11;
        static constexpr double spacing = 4;

        HSLTabButton(const QString& title, std::function<void()> action, QWidget* parent)
            : QAbstractButton(parent)
        {
            setText(title);
            // A click on a tab leaves the keyboard focus where it was.
            setFocusPolicy(Qt::NoFocus);
            setCursor(Qt::ArrowCursor);
            connect(this, &QAbstractButton::clicked, this, [action] { action(); });
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        }

        void setChosen(bool chosen)
        {
            if (chosen == m_chosen)
                return;
            m_chosen = chosen;
            updateGeometry();
            update();
        }
        bool isChosen() const { return m_chosen; }

        QSize sizeHint() const override
        {
            // Measured in semibold, the chosen weight, in both states: the button keeps its width
            // when it is chosen and its neighbours do not shift.
            const double width = Fonts::textWidth(text(), points, FontWeight::semibold);
            return QSize(static_cast<int>(std::ceil(width)) + 1,
                static_cast<int>(std::ceil(Fonts::lineHeight(points) + spacing + 1)));
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::TextAntialiasing);
            const FontWeight weight = m_chosen ? FontWeight::semibold : FontWeight::regular;
            const double line = Fonts::lineHeight(points);
            // Measured in the weight being drawn, unlike sizeHint(), so that the title is centred
            // in the button and the bar matches its width.
            const double titleWidth = Fonts::textWidth(text(), points, weight);
            const double x = (width() - titleWidth) / 2;
            painter.setPen(m_chosen ? Theme::textPrimary() : Theme::textTertiary());
            Fonts::drawText(painter, QRectF(x, 0, titleWidth + 2, line),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text(), points, weight);
            if (m_chosen)
                painter.fillRect(QRectF(x, line + spacing, titleWidth, 1), Theme::accent());
        }

    private:
        bool m_chosen = false;
    };

    double bandValue(
        const AppModel& model, const std::string& photoID, HSLBandComponent component, int band)
    {
        // The edit is held in a local because `list` may refer into it.
        const PhotoEdit edit = model.edit(photoID);
        const std::vector<double>& list = hslValues(edit.hsl, component);
        // A list too short for the band, an empty one included, reads as 0, the same value a right
        // click restores.
        return band >= 0 && std::size_t(band) < list.size() ? list[std::size_t(band)] : 0.0;
    }

    /// A typed band value: clamped to ±100 whatever its size, stored as one undo step; the
    /// answer is what the field shows.
    QString commitBand(const QPointer<AppModel>& model, const std::string& photoID,
        HSLBandComponent component, int band, const QString& text)
    {
        if (!model)
            return valuetext::percentText(0);
        const std::optional<double> n = valuetext::parseSignedInteger(text);
        // Text that does not parse stores nothing, and the field gets the current value back.
        if (!n)
            return valuetext::percentText(bandValue(*model, photoID, component, band));
        // Clamping comes before the cast below, so a huge number cannot overflow it. Typing 250
        // gives 100 and stores 1.0; typing -37 stores -0.37.
        const double clamped = std::clamp(*n, -100.0, 100.0);
        model->setHSLValue(clamped / 100, photoID, component, band);
        return valuetext::signedNumber(static_cast<long long>(clamped));
    }

} // namespace

// Hue leaves the switch by break and shares the final return, which gives the function a result on
// every path. Without a default label, compilers can warn when a new tab has no case.
HSLBandComponent component(HSLTab tab)
{
    switch (tab) {
    case HSLTab::saturation:
        return HSLBandComponent::saturation;
    case HSLTab::luminance:
        return HSLBandComponent::luminance;
    case HSLTab::hue:
        break;
    }
    return HSLBandComponent::hue;
}

double wrappedHue(double degrees)
{
    // fmod() keeps the sign of its input, hence the correction below: -30 stays -30, becomes 330
    // and returns about 0.917, while 390 becomes 30 and returns about 0.083.
    double d = std::fmod(degrees, 360.0);
    if (d < 0)
        d += 360;
    return d / 360;
}

std::vector<QColor> hslGradientColors(HSLBandComponent component, int band)
{
    // A band outside 0…7 takes the colours of the nearest end band instead of reading past the
    // table.
    const std::size_t index = static_cast<std::size_t>(std::clamp(band, 0, 7));
    const double c = HSLMixer::bandHueCenters[index];
    const double hue = wrappedHue(c);
    switch (component) {
    case HSLBandComponent::hue:
        // The track spans 30 degrees to either side of the band's centre. A centre of 10 would run
        // from 340 through 10 to 40, which is why the ends are wrapped.
        return { hsb(wrappedHue(c - 30), 0.78, 0.92), hsb(hue, 0.78, 0.95),
            hsb(wrappedHue(c + 30), 0.78, 0.92) };
    case HSLBandComponent::saturation:
        return { hsb(hue, 0.04, 0.82), hsb(hue, 0.58, 0.92), hsb(hue, 1, 0.94) };
    case HSLBandComponent::luminance:
        break;
    }
    // The right end is plain white for every band, since full luminance leaves no hue.
    return { hsb(hue, 0.78, 0.12), hsb(hue, 0.78, 0.72), QColor(255, 255, 255) };
}

// Gradient slider.

HSLGradientSlider::HSLGradientSlider(ValueBinding value, std::vector<QColor> gradientColors,
    std::function<void(bool)> onEditingChanged, std::function<void()> onRightClickReset,
    QWidget* parent)
    : QWidget(parent)
    , m_value(std::move(value))
    , m_gradientColors(std::move(gradientColors))
    , m_onEditingChanged(std::move(onEditingChanged))
    , m_onRightClickReset(std::move(onRightClickReset))
    , m_pressLoss(
          this, [this] { return m_isDragging; }, [this] { endDrag(); })
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sliderHeight);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(viewtext::t("HSL 滑块"));
    RightClickCatcher::install(this, [this] {
        // The member is read at each click, so a callback set later takes effect. The copy keeps
        // the function alive if the call itself replaces the member.
        if (auto reset = m_onRightClickReset)
            reset();
    });
}

// A slider destroyed in mid-drag still owes the false that matches the true from beginDrag(). The
// callback is moved into the queued lambda, which then needs nothing from the slider. Without an
// application object there is nothing to queue on, and the call is dropped.
HSLGradientSlider::~HSLGradientSlider()
{
    // Later, not from inside the destruction of the owner's widget tree.
    if (m_isDragging && m_onEditingChanged && QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(),
            [changed = std::move(m_onEditingChanged)] { changed(false); });
}

// The thumb's centre travels from thumb/2 to width - thumb/2. With width 113 and thumb 13 the
// travel is 100: x = 6.5 gives -1, 56.5 gives 0 and 81.5 gives 0.5. Pointers beyond either end are
// pinned to -1 or 1, and a travel of at least 1 avoids dividing by zero on a narrow widget.
double HSLGradientSlider::valueAt(double x, double width, double thumb)
{
    const double usable = std::max(width - thumb, 1.0);
    const double pos = std::max(x - thumb / 2, 0.0);
    const double v = std::min(pos, usable) / usable * 2 - 1;
    return std::clamp(std::round(v * 100) / 100, -1.0, 1.0);
}

void HSLGradientSlider::setValue(double x, double width, double thumb)
{
    m_value.setValue(valueAt(x, width, thumb));
    // The widget stores no thumb position; paintEvent() reads the binding again, so the repaint
    // shows what the binding now returns.
    update();
}

void HSLGradientSlider::setBinding(ValueBinding value)
{
    m_value = std::move(value);
    update();
}

void HSLGradientSlider::setGradientColors(std::vector<QColor> colors)
{
    m_gradientColors = std::move(colors);
    update();
}

QSize HSLGradientSlider::sizeHint() const { return QSize(160, sliderHeight); }

QSize HSLGradientSlider::minimumSizeHint() const
{
    // One point more than the thumb leaves it a travel of 1, the least that valueAt() and
    // paintEvent() reckon with.
    return QSize(static_cast<int>(thumbSize) + 1, sliderHeight);
}

// The guard gives one true per drag. The flag is set before the call, so a callback that asks
// isDragging() already gets true.
void HSLGradientSlider::beginDrag()
{
    if (m_isDragging)
        return;
    m_isDragging = true;
    if (auto changed = m_onEditingChanged)
        changed(true);
}

// Both the mouse release and the press-loss watcher can come here. Whichever is second finds the
// flag cleared, so each true is answered by a single false.
void HSLGradientSlider::endDrag()
{
    if (!m_isDragging)
        return;
    m_isDragging = false;
    if (auto changed = m_onEditingChanged)
        changed(false);
}

void HSLGradientSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The drag has to begin before the first write, so that the jump to the pointer falls inside
    // the same editing span as the moves.
    beginDrag();
    setValue(event->position().x(), std::max<double>(width(), 1.0), thumbSize);
}

void HSLGradientSlider::mouseMoveEvent(QMouseEvent* event)
{
    // Once the watcher has ended a drag, moves with the button still held must not write any more.
    if (!m_isDragging) {
        event->ignore();
        return;
    }
    setValue(event->position().x(), std::max<double>(width(), 1.0), thumbSize);
}

void HSLGradientSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        endDrag();
}

void HSLGradientSlider::paintEvent(QPaintEvent*)
{
    const double w = std::max<double>(width(), 1.0);
    const double cy = height() / 2.0;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF track(0, cy - trackHeight / 2, w, trackHeight);
    QLinearGradient gradient(track.topLeft(), track.topRight());
    const std::size_t stops = m_gradientColors.size();
    // Stops are spaced evenly: three colours sit at 0, 0.5 and 1. A single colour goes to 0, which
    // avoids dividing by zero.
    for (std::size_t i = 0; i < stops; ++i)
        gradient.setColorAt(stops > 1 ? double(i) / double(stops - 1) : 0, m_gradientColors[i]);
    painter.fillPath(painting::capsule(track), gradient);
    painter.setPen(QPen(Theme::border(), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(painting::capsule(painting::strokeRect(track)));

    // The inverse of valueAt(), over the same travel, so the thumb's centre lands under the
    // pointer: 0.5 on a width of 113 gives 0.75, then x = 81.5. The clamp keeps the thumb on the
    // track for a value outside -1…1.
    const double fraction = std::clamp((value() + 1) / 2, 0.0, 1.0);
    const double x = fraction * std::max(w - thumbSize, 1.0) + thumbSize / 2;
    const QRectF thumb(x - thumbSize / 2, cy - thumbSize / 2, thumbSize, thumbSize);
    painting::drawShadow(painter, thumb, thumbSize / 2, Theme::black(0.55), 2.5, QPointF(0, 1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::textPrimary());
    painter.drawEllipse(thumb);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::strongBorder(), 1.0));
    painter.drawEllipse(painting::strokeRect(thumb));
}

// Band row.

HSLSliderRow::HSLSliderRow(AppModel* model, const std::string& photoID, const QString& colorName,
    HSLBandComponent component, int band, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_photoID(photoID)
    , m_component(component)
    , m_band(band)
{
    // "Magenta" is a little wider than the box in English: it shrinks before it is cut.
    m_name = new ShrinkingLabel(10.5, FontWeight::regular, ThemeRole::textSecondary, this);
    m_name->setText(colorName);
    m_name->setFixedWidth(38);
    m_name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QPointer<AppModel> weak(model);
    // A placeholder binding that reads 0 and drops writes. bind() replaces it when there is a
    // model; without one it stays, so value() can still be called.
    m_slider = new HSLGradientSlider(ValueBinding([] { return 0.0; }, [](double) {}),
        hslGradientColors(component, band), DragUndoGroup::handler(weak), {}, this);
    m_field = new EditableValueField(QString(), QString(), 28, {}, this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_name, 0, Qt::AlignVCenter);
    row->addWidget(m_slider, 1, Qt::AlignVCenter);
    row->addWidget(m_field, 0, Qt::AlignVCenter);
    setFixedHeight(22);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Comes last because bind() uses both the slider and the field.
    bind();
}

void HSLSliderRow::bind()
{
    // Each closure keeps the photo it was made for: a typed value commits onto the photo that
    // was shown when the typing began.
    const std::string photoID = m_photoID;
    const HSLBandComponent component = m_component;
    const int band = m_band;
    QPointer<AppModel> model = m_model;
    if (model)
        m_slider->setBinding(model->hslBinding(photoID, component, band));
    m_slider->setGradientColors(hslGradientColors(component, band));
    // The reset captures its target by value, so it has to be set again whenever the photo or
    // component changes.
    m_slider->setOnRightClickReset([model, photoID, component, band] {
        if (model)
            model->setHSLValue(0, photoID, component, band);
    });
    QPointer<HSLSliderRow> self(this);
    // Typing begun on photo A and committed after the row moved to B stores the number on A, while
    // the field shows B's. The row is held weakly: the value is stored even if the row is gone.
    m_field->setOnCommit([self, model, photoID, component, band](const QString& text) {
        const QString shown = commitBand(model, photoID, component, band, text);
        // The field then shows the photo and component the row shows now.
        if (self && (self->m_photoID != photoID || self->m_component != component))
            return valuetext::percentText(self->rawValue());
        return shown;
    });
    // Forgetting the last text makes the refresh write the field again even if the new target has
    // the same value, replacing leftover typing. The slider needs no such reset, as its setters
    // have already asked for a repaint.
    m_shownText.clear();
    refreshFromModel();
}

double HSLSliderRow::rawValue() const
{
    return m_model ? bandValue(*m_model, m_photoID, m_component, m_band) : 0;
}

// Writes to the photo and component the row has now, whereas the field's own handler uses those
// captured by bind().
QString HSLSliderRow::commit(const QString& text)
{
    return commitBand(m_model, m_photoID, m_component, m_band, text);
}

void HSLSliderRow::setPhotoID(const std::string& photoID)
{
    // An unchanged photo returns early, which leaves the field's text and the closures as they
    // are.
    if (photoID == m_photoID)
        return;
    m_photoID = photoID;
    bind();
}

void HSLSliderRow::setComponent(HSLBandComponent component)
{
    if (component == m_component)
        return;
    // Stored before bind(), which copies the member into its closures.
    m_component = component;
    bind();
}

void HSLSliderRow::refreshFromModel()
{
    const double value = rawValue();
    const QString text = valuetext::percentText(value);
    if (text != m_shownText) {
        m_shownText = text;
        m_field->setText(text);
    }
    // An exact comparison is enough, as it merely decides whether to repaint. No value is pushed:
    // the slider reads its binding when it paints.
    if (value != m_shownValue) {
        m_shownValue = value;
        m_slider->update();
    }
}

// Mixer.

HSLMixerEditor::HSLMixerEditor(AppModel* model, const std::string& photoID, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_photoID(photoID)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(7);

    auto* tabs = new QHBoxLayout;
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(20);
    // Paired by index with allHSLTabs, so the titles must stay in the order hue, saturation,
    // luminance.
    const std::array<const char*, 3> titles { "色相", "饱和度", "明亮度" };
    for (std::size_t i = 0; i < allHSLTabs.size(); ++i) {
        const HSLTab tab = allHSLTabs[i];
        auto* button = new HSLTabButton(
            viewtext::t(titles[i]), [this, tab] { setTab(tab); }, this);
        button->setChosen(tab == m_tab);
        m_tabButtons[i] = button;
        tabs->addWidget(button, 0, Qt::AlignVCenter);
    }
    tabs->addStretch(1);
    column->addLayout(tabs);
    column->addWidget(new DividerLine(this));

    const std::array<QString, 8> names = colorNames();
    // The band number is at once the row's place, the index of its name and the index into the
    // model's value list.
    for (int band = 0; band < 8; ++band) {
        m_rows[std::size_t(band)] = new HSLSliderRow(
            model, photoID, names[std::size_t(band)], component(m_tab), band, this);
        column->addWidget(m_rows[std::size_t(band)]);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The order is that of the band numbers; moving a name would label another band's slider with it.
std::array<QString, 8> HSLMixerEditor::colorNames()
{
    return { viewtext::t("红"), viewtext::t("橙"), viewtext::t("黄"), viewtext::t("绿"),
        viewtext::t("浅绿"), viewtext::t("蓝"), viewtext::t("紫"), viewtext::t("洋红") };
}

QWidget* HSLMixerEditor::tabButton(HSLTab tab) const
{
    // Indexes by the enum's number, while the constructor fills the array in allHSLTabs order. The
    // two agree as long as that table lists the tabs in enum order.
    return m_tabButtons[static_cast<std::size_t>(tab)];
}

void HSLMixerEditor::setTab(HSLTab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    // The cast holds because the constructor puts nothing but HSLTabButton objects into the array,
    // whose type is QWidget because the button class is local to this file.
    for (std::size_t i = 0; i < allHSLTabs.size(); ++i)
        static_cast<HSLTabButton*>(m_tabButtons[i])->setChosen(allHSLTabs[i] == tab);
    for (HSLSliderRow* row : m_rows)
        row->setComponent(component(tab));
}

// The chosen tab is kept. No test for an unchanged photo is needed here, since each row makes its
// own.
void HSLMixerEditor::setPhotoID(const std::string& photoID)
{
    m_photoID = photoID;
    for (HSLSliderRow* row : m_rows)
        row->setPhotoID(photoID);
}

void HSLMixerEditor::refreshFromModel()
{
    for (HSLSliderRow* row : m_rows)
        row->refreshFromModel();
}

// Qt paints child widgets after their parent, so this background lies behind the tabs and rows.
void HSLMixerEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painting::fillAndOutline(painter, rect(), 9, Theme::field(), Theme::border());
}

} // namespace norvane
