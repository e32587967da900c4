/*
 * Builds the export card once, with a running and a finished body, and shows one of them at a
 * time. Data arrives on two paths: model signals call refresh, which rewrites the texts and lays
 * the card out again, while a timer calls refreshProgress, which copies the done count and
 * remaining time into the m_displayed fields. Both paths use refreshSampled, so counter, remaining
 * time and bar show the same sample. layoutCard places the card, masks the overlay to it and
 * updates the shadow, a sibling widget that event() keeps in step with this one.
 */
#include "ExportProgressHUD.h"

#include "PanelButton.h"
#include "PanelParts.h"

#include "Norvane/controls/CardSurface.h"
#include "Norvane/controls/Fonts.h"
#include "Norvane/controls/Icons.h"
#include "Norvane/controls/Painting.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/model/AppModel.h"
#include "Norvane/window/ContentViewFactories.h"
#include "Norvane/window/ViewText.h"
#include "Norvane/window/WrappingLabel.h"

#include "l10n/L10n.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegion>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace norvane {

using panelparts::column;

namespace {

    using viewtext::count;

    constexpr int padding = 18;
    constexpr double cornerRadius = 14;
    constexpr double shadowBlur = 26;
    constexpr double shadowDrop = 10;

    /// The header's symbol, whose name and colour follow the phase.
    class HeaderIcon : public QWidget {
    public:
        explicit HeaderIcon(QWidget* parent)
            : QWidget(parent)
        {
            setAttribute(Qt::WA_TransparentForMouseEvents);
            // Rounded up so that a fractional symbol box is not cut off at the edge.
            const int side = static_cast<int>(std::ceil(Icons::boxSize(14)));
            setFixedSize(side, side);
        }
        void set(const QString& symbol, ThemeRole color)
        {
            // refresh calls this on every model signal it handles, so an unchanged symbol and
            // colour must not cost a repaint.
            if (symbol == m_symbol && color == m_color)
                return;
            m_symbol = symbol;
            m_color = color;
            update();
        }
        QString symbol() const { return m_symbol; }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            Icons::paint(painter, QRectF(rect()), m_symbol, 14, Theme::color(m_color));
        }

    private:
        QString m_symbol;
        ThemeRole m_color = ThemeRole::exportGreen;
    };

    /// A 7-point capsule track with the green share of the work done; not animated.
    class ProgressBar : public QWidget {
    public:
        // `progress` is asked at each paint and nothing here notices a new value, so the owner has
        // to call update() when it changes; refreshSampled does that.
        ProgressBar(std::function<double()> progress, QWidget* parent)
            : QWidget(parent)
            , m_progress(std::move(progress))
        {
            setAttribute(Qt::WA_TransparentForMouseEvents);
            setFixedHeight(7);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::field());
            painter.drawPath(painting::capsule(QRectF(rect())));
            // The share times the width: 0.25 of a 200-pixel bar fills 50. At zero only the bare
            // track is drawn.
            const double filled = std::max(m_progress() * width(), 0.0);
            if (filled > 0) {
                painter.setBrush(Theme::exportGreen());
                painter.drawPath(painting::capsule(QRectF(0, 0, filled, height())));
            }
        }

    private:
        std::function<double()> m_progress;
    };

    /// The card's shadow, drawn beside the overlay rather than in it: the overlay answers clicks
    /// on the card alone, and a widget cannot paint outside the region that takes its clicks.
    class HUDShadow : public QWidget {
    public:
        // `card` gives the rectangle in the parent's coordinates. They match this widget's own
        // because it is laid over the parent's whole rect. It is read at each paint, so a moved
        // card needs only an update().
        HUDShadow(std::function<QRectF()> card, QWidget* parent)
            : QWidget(parent)
            , m_card(std::move(card))
        {
            // The shadow widget spans the whole parent, so without this it would take the clicks
            // meant for the window.
            setAttribute(Qt::WA_TransparentForMouseEvents);
            setAttribute(Qt::WA_NoSystemBackground);
            setFocusPolicy(Qt::NoFocus);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painting::drawShadow(painter, m_card(), cornerRadius, Theme::black(0.5), shadowBlur,
                QPointF(0, shadowDrop));
        }

    private:
        std::function<QRectF()> m_card;
    };

    // The shape shared by pause and cancel; each adds its own text and fill colours. There is no
    // side padding because both buttons get a fixed width.
    LabelStyle smallButtonLook()
    {
        LabelStyle style;
        style.titlePoints = 11;
        style.titleWeight = FontWeight::semibold;
        style.paddingX = 0;
        style.paddingY = 6;
        style.cornerRadius = 6;
        return style;
    }

    // The shape shared by the two summary buttons, which size themselves from their titles plus
    // `paddingX`.
    LabelStyle summaryButtonLook(double paddingX)
    {
        LabelStyle style;
        style.iconPoints = 11.5;
        style.titlePoints = 11.5;
        style.titleWeight = FontWeight::semibold;
        style.spacing = 6;
        style.paddingX = paddingX;
        style.paddingY = 7;
        style.cornerRadius = 7;
        return style;
    }

} // namespace

ExportProgressHUD::ExportProgressHUD(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setAttribute(Qt::WA_NoSystemBackground);

    m_card = new CardSurface(cornerRadius, this);
    // The shadow has to live in the parent, so an overlay without one has no shadow and m_shadow
    // stays null.
    if (parent) {
        // The card's geometry is relative to this overlay, and adding pos() turns it into parent
        // coordinates: a card at (140, 70) in an overlay at (0, 30) lies at (140, 100).
        m_shadow = new HUDShadow(
            [this] { return QRectF(m_card->geometry().translated(pos())); }, parent);
        m_shadow->setGeometry(parent->rect());
        // A new child starts on top of its siblings, so the shadow would cover the card if it were
        // not moved below.
        m_shadow->stackUnder(this);
        m_shadow->show();
    }
    // No layout manages the card itself, so eventFilter catches its layout requests and resizes it
    // when its contents change.
    m_card->installEventFilter(this);
    auto* layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_icon = new HeaderIcon(m_card);
    header->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_title = new ThemedLabel(QString(), 14, FontWeight::semibold, ThemeRole::textPrimary, m_card);
    header->addWidget(m_title, 1, Qt::AlignVCenter);
    m_counter
        = new ThemedLabel(QString(), 11, FontWeight::medium, ThemeRole::textSecondary, m_card);
    m_counter->setElideMode(Qt::ElideNone);
    header->addWidget(m_counter, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    m_runningContent = new QWidget(m_card);
    QVBoxLayout* running = column(m_runningContent, 10);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(10);
    m_bar = new ProgressBar([this] { return progress(); }, m_runningContent);
    controls->addWidget(m_bar, 1, Qt::AlignVCenter);
    m_eta = new ThemedLabel(
        QString(), 10.5, FontWeight::medium, ThemeRole::textTertiary, m_runningContent);
    // The whole time always shows; the bar gives way to a long one.
    m_eta->setMinimumWidth(92);
    m_eta->setElideMode(Qt::ElideNone);
    controls->addWidget(m_eta, 0, Qt::AlignVCenter);
    // The button callbacks hold this copy rather than a raw pointer: it turns null when the model
    // is destroyed, and a click then does nothing.
    QPointer<AppModel> guarded = m_model;
    m_pause = new PanelButton(
        QString(),
        [guarded] {
            LabelStyle style = smallButtonLook();
            const bool paused = guarded && guarded->isExportPaused();
            style.text = paused ? Theme::white() : Theme::textSecondary();
            style.fill = paused ? Theme::exportGreen() : Theme::field();
            return style;
        },
        0.4,
        [guarded] {
            if (!guarded)
                return;
            // The state is asked for at the click, so the action follows the model even if the
            // title has not been refreshed yet.
            if (guarded->isExportPaused())
                guarded->resumeExport();
            else
                guarded->pauseExport();
        },
        m_runningContent);
    m_pause->setFixedWidth(44);
    controls->addWidget(m_pause, 0, Qt::AlignVCenter);
    m_cancel = new PanelButton(
        viewtext::t("取消"),
        [] {
            LabelStyle style = smallButtonLook();
            style.text = Theme::white(0.94);
            style.fill = Theme::deleteRed();
            return style;
        },
        0.4,
        [guarded] {
            if (guarded)
                guarded->requestCancelExport();
        },
        m_runningContent);
    m_cancel->setFixedWidth(44);
    controls->addWidget(m_cancel, 0, Qt::AlignVCenter);
    running->addLayout(controls);
    m_note = new ThemedLabel(
        QString(), 10, FontWeight::regular, ThemeRole::textTertiary, m_runningContent);
    running->addWidget(m_note);
    layout->addWidget(m_runningContent);

    m_finishedContent = new QWidget(m_card);
    QVBoxLayout* finished = column(m_finishedContent, 9);
    m_summary = new WrappingLabel(
        QString(), 11.5, FontWeight::medium, ThemeRole::textSecondary, m_finishedContent);
    finished->addWidget(m_summary);
    m_counts = new ThemedLabel(
        QString(), 11, FontWeight::regular, ThemeRole::textTertiary, m_finishedContent);
    finished->addWidget(m_counts);
    m_error = new WrappingLabel(
        QString(), 10.5, FontWeight::regular, ThemeRole::reject, m_finishedContent);
    // A long failure message may not stretch the card beyond two lines.
    m_error->setMaximumLineCount(2);
    finished->addWidget(m_error);
    m_cancelledNote = new WrappingLabel(
        QString(), 10.5, FontWeight::regular, ThemeRole::textTertiary, m_finishedContent);
    finished->addWidget(m_cancelledNote);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 2, 0, 0);
    buttons->setSpacing(10);
    buttons->addStretch(1);
    m_reveal = new PanelButton(
        viewtext::t("快速打开"),
        [] {
            LabelStyle style = summaryButtonLook(12);
            style.text = Theme::textPrimary();
            style.fill = Theme::field();
            style.outline = Theme::border();
            return style;
        },
        1.0,
        [guarded] {
            if (guarded)
                guarded->revealExportDestination();
        },
        m_finishedContent);
    m_reveal->setIcon(QStringLiteral("folder"));
    buttons->addWidget(m_reveal);
    m_confirm = new PanelButton(
        viewtext::t("确认"),
        [] {
            LabelStyle style = summaryButtonLook(18);
            style.text = Theme::white(0.95);
            style.fill = Theme::exportGreen();
            return style;
        },
        1.0,
        [guarded] {
            if (guarded)
                guarded->closeExportSummary();
        },
        m_finishedContent);
    buttons->addWidget(m_confirm);
    finished->addLayout(buttons);
    layout->addWidget(m_finishedContent);

    // Ten samples a second, on time: the unannounced values are read here, not on every report.
    m_progressTicker.setInterval(tickMilliseconds);
    m_progressTicker.setTimerType(Qt::PreciseTimer);
    connect(&m_progressTicker, &QTimer::timeout, this, &ExportProgressHUD::refreshProgress);

    if (m_model) {
        // One handler serves all these signals because refresh rebuilds the card from the model's
        // current state, so the order in which they arrive does not matter. The braced list
        // compiles only while the signals share one signature.
        for (auto signal : { &AppModel::exportPhaseChanged, &AppModel::isExportPausedChanged,
                 &AppModel::isExportCancellingChanged, &AppModel::exportTotalChanged,
                 &AppModel::exportBytesChanged, &AppModel::exportDestinationNameChanged,
                 &AppModel::exportFailureCountChanged, &AppModel::exportFailureMessageChanged })
            connect(m_model, signal, this, &ExportProgressHUD::refresh);
    }
    // The sample is taken before refresh draws it; the other way round, an export already at 40 of
    // 200 would first be drawn as 0 of 200. refresh then fills the rest, even when the sample did
    // not change.
    refreshProgress();
    refresh();
    m_progressTicker.start();
}

// Any phase other than these two counts as running, and so does a missing model.
bool ExportProgressHUD::isFinished() const
{
    return m_model
        && (m_model->exportPhase() == ExportPhase::completed
            || m_model->exportPhase() == ExportPhase::cancelled);
}

// Uses the sampled count, not the model's live one, so the bar agrees with the counter. A total
// below 1 gives 0 instead of a division by zero; 40 of 200 gives 0.2, and a count beyond the total
// stops at 1.
double ExportProgressHUD::progress() const
{
    if (!m_model || m_model->exportTotal() < 1)
        return 0;
    return std::clamp(
        static_cast<double>(m_displayedDone) / static_cast<double>(m_model->exportTotal()), 0.0,
        1.0);
}

// The first state that applies wins: an export cancelled while paused reads as stopping, not as
// paused. The estimate is dereferenced only after the check that there is one.
QString ExportProgressHUD::etaText() const
{
    if (m_model && m_model->isExportCancelling())
        return viewtext::t("正在停止…");
    if (m_model && m_model->isExportPaused())
        return viewtext::t("已暂停");
    if (!m_displayedETASeconds)
        return viewtext::t("计算中…");
    return viewtext::format("剩余约 %@", { formatDuration(*m_displayedETASeconds).toStdString() });
}

// The end is tested first, so a cancelling or paused flag that is still set cannot change the
// title of a finished export.
QString ExportProgressHUD::title() const
{
    if (!m_model)
        return viewtext::t("正在导出照片");
    if (isFinished()) {
        if (m_model->exportPhase() == ExportPhase::cancelled)
            return viewtext::t("导出已取消");
        return viewtext::t(m_model->exportFailureCount() <= 0 ? "导出完成" : "导出完成，但有失败");
    }
    if (m_model->isExportCancelling())
        return viewtext::t("正在取消导出…");
    if (m_model->isExportPaused())
        return viewtext::t("导出已暂停");
    return viewtext::t("正在导出照片");
}

// Rounds to whole seconds before choosing the unit, so 59.6 becomes 60 and reads as 1 minute 0
// seconds. From an hour on the seconds are dropped: 3725 gives 1 hour and (3725 / 60) % 60 = 2
// minutes.
QString ExportProgressHUD::formatDuration(double seconds)
{
    // Infinity and NaN become 0 here because converting them to an integer is undefined; negative
    // values become 0 on the next line.
    const double rounded = std::isfinite(seconds) ? std::round(seconds) : 0;
    const int64_t s = rounded < 0 ? 0 : static_cast<int64_t>(rounded);
    if (s < 60)
        return viewtext::format("%@ 秒", { count(s) });
    if (s < 3600)
        return viewtext::format("%@ 分 %@ 秒", { count(s / 60), count(s % 60) });
    return viewtext::format("%@ 小时 %@ 分", { count(s / 3600), count((s / 60) % 60) });
}

// Does nothing once the export has ended, since refresh reads the final numbers from the model
// itself. The timer keeps running, so sampling resumes if the phase goes back to a running one.
void ExportProgressHUD::refreshProgress()
{
    if (!m_model || isFinished())
        return;
    bool changed = false;
    if (m_model->exportDone() != m_displayedDone) {
        m_displayedDone = m_model->exportDone();
        changed = true;
    }
    const std::optional<double> eta = m_model->exportETASeconds();
    // Optionals also differ when only one holds a value, so an estimate that appears or disappears
    // counts as a change.
    if (eta != m_displayedETASeconds) {
        m_displayedETASeconds = eta;
        changed = true;
    }
    if (!changed)
        return;
    // The labels are written before the signal goes out, so a listener already finds the new texts
    // in them.
    refreshSampled();
    emit displayedValuesChanged();
}

// Writes the last sample into the widgets without taking a new one. The total is read live, which
// is why refresh calls this too when the total changes.
void ExportProgressHUD::refreshSampled()
{
    if (!m_model)
        return;
    // The strings returned by count live until the end of the whole expression, so their c_str()
    // pointers stay valid while the text is joined.
    m_counter->setText(count(m_displayedDone).c_str() + QStringLiteral(" / ")
        + count(m_model->exportTotal()).c_str());
    m_eta->setText(etaText());
    m_bar->update();
}

QString ExportProgressHUD::headerSymbol() const
{
    // The cast holds because the constructor assigns m_icon a HeaderIcon and nothing replaces it.
    // The header sees only a QWidget, as the class is local to this file.
    return static_cast<HeaderIcon*>(m_icon)->symbol();
}

// Brings the whole card in line with the model, whichever signal came. It can be called
// repeatedly, because each text, visibility and enabled state is set afresh rather than adjusted.
void ExportProgressHUD::refresh()
{
    if (!m_model)
        return;
    const bool finished = isFinished();
    const ExportPhase phase = m_model->exportPhase();
    auto* icon = static_cast<HeaderIcon*>(m_icon);
    if (phase == ExportPhase::cancelled)
        icon->set(QStringLiteral("xmark.circle.fill"), ThemeRole::textSecondary);
    else if (phase == ExportPhase::completed)
        icon->set(QStringLiteral("checkmark.circle.fill"), ThemeRole::exportGreen);
    else
        icon->set(QStringLiteral("square.and.arrow.up"), ThemeRole::exportGreen);
    m_title->setText(title());
    m_counter->setVisible(!finished);
    m_runningContent->setVisible(!finished);
    m_finishedContent->setVisible(finished);

    const bool cancelling = m_model->isExportCancelling();
    m_pause->setTitle(viewtext::t(m_model->isExportPaused() ? "继续" : "暂停"));
    // While a cancel is under way neither a pause nor a second cancel can be asked for.
    m_pause->setEnabled(!cancelling);
    // The button's colours read the paused state only when it paints, so a change of state needs a
    // repaint.
    m_pause->update();
    m_cancel->setEnabled(!cancelling);
    m_note->setText(viewtext::t(cancelling ? "已完成的照片会保留在目标文件夹。"
                                           : "支持随时暂停，取消时已完成的照片会保留。"));
    refreshSampled();

    if (finished) {
        // The end's own counts, not the last sample.
        const int64_t failures = m_model->exportFailureCount();
        // The done count includes the failed photos: 100 done with 3 failures gives 97. The lower
        // bound keeps the figure from going negative if the failure count is the larger one.
        const std::string succeeded = count(std::max<int64_t>(m_model->exportDone() - failures, 0));
        m_summary->setText(viewtext::format("%@ · 用时 %@ · 共 %@",
            { m_model->exportDestinationName(),
                formatDuration(m_model->exportElapsed()).toStdString(),
                L10n::byteCount(m_model->exportBytes()) }));
        QString counts = viewtext::format("成功 %@ 张", { succeeded });
        if (failures >= 1)
            counts += viewtext::format(" · 失败 %@ 张", { count(failures) });
        m_counts->setText(counts);
        const std::optional<std::string>& message = m_model->exportFailureMessage();
        // An empty message is treated like none, so the label is hidden instead of showing its
        // prefix alone.
        const bool hasError = message && !message->empty();
        m_error->setText(hasError ? viewtext::format("首个错误：%@", { *message }) : QString());
        m_error->setVisible(hasError);
        m_cancelledNote->setText(viewtext::format(
            "剩余未处理的照片没有继续导出；已经完成的 %@ 张保留在目标文件夹。", { succeeded }));
        m_cancelledNote->setVisible(phase == ExportPhase::cancelled);
    }
    // Comes last because the texts and visibilities set above decide the card's height.
    layoutCard();
}

QRect ExportProgressHUD::cardGeometry() const { return m_card->geometry(); }

// Centres the card at a fixed distance from the top and makes it as tall as its contents need. It
// runs after a refresh, a resize of the overlay and a layout request from the card.
void ExportProgressHUD::layoutCard()
{
    QLayout* layout = m_card->layout();
    // Leaves 16 pixels free on each side until the full width fits: an overlay 400 wide gives a
    // card of 368 at x 16, one 800 wide gives 520 at x 140.
    const int w = std::min(cardWidth, std::max(0, width() - 32));
    // Wrapping labels grow taller as the card narrows, so the height is asked for at the chosen
    // width when the layout supports it.
    int h = layout->hasHeightForWidth() ? layout->totalHeightForWidth(w)
                                        : layout->totalSizeHint().height();
    h = std::max(h, layout->totalMinimumSize().height());
    const QRect target((width() - w) / 2, topOffset, w, h);
    if (m_card->geometry() != target)
        m_card->setGeometry(target);
    // Only the card belongs to this overlay; every click beside it reaches the window underneath.
    setMask(QRegion(target));
    if (m_shadow) {
        // The shadow must keep covering the parent's whole rect, or its coordinates and the
        // parent's would no longer match and its edges could be cut.
        if (m_shadow->parentWidget())
            m_shadow->setGeometry(m_shadow->parentWidget()->rect());
        m_shadow->update();
    }
}

// The shadow belongs to the parent, not to this overlay, so it would outlive the card if it were
// not deleted here. If the parent has already destroyed it, the QPointer is null and the delete
// does nothing.
ExportProgressHUD::~ExportProgressHUD() { delete m_shadow.data(); }

void ExportProgressHUD::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutCard();
}

bool ExportProgressHUD::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ZOrderChange:
        // The shadow lies right under the card, wherever the card is raised to.
        if (m_shadow)
            m_shadow->stackUnder(this);
        break;
    // As a sibling the shadow does not follow this widget's visibility by itself and would stay
    // behind when the overlay is hidden.
    case QEvent::Show:
    case QEvent::Hide:
        if (m_shadow)
            m_shadow->setVisible(event->type() == QEvent::Show);
        break;
    // The shadow's rectangle includes pos(), so a move changes what it draws although the shadow
    // widget itself stays in place.
    case QEvent::Move:
        if (m_shadow)
            m_shadow->update();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// A changed text or visibility inside the card makes Qt send it a LayoutRequest. The event is
// passed on, not consumed, so the card's own layout still handles it.
bool ExportProgressHUD::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_card && event->type() == QEvent::LayoutRequest)
        layoutCard();
    return QWidget::eventFilter(watched, event);
}

// A parent, if given, owns the overlay; otherwise the caller has to delete it.
QWidget* makeExportProgressOverlay(AppModel* model, QWidget* parent)
{
    return new ExportProgressHUD(model, parent);
}

} // namespace norvane
