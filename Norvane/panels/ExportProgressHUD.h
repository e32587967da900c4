#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace norvane {

class AppModel;
class LabelButton;
class ThemedLabel;
class WrappingLabel;

/// The card that follows an export near the top of the window: while it runs, the counter,
/// a bar, the remaining time, pause/resume and cancel; once it has ended, the summary with a
/// button that opens the destination and one that dismisses the card. It has no backdrop: it
/// covers the window but takes clicks only on the card, so the window stays usable beside it.
///
/// The model does not announce the done count and the remaining time (they change with every
/// photo); the card samples them ten times a second and repaints only when one has changed.
/// Main thread.
class ExportProgressHUD : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 520;
    static constexpr int topOffset = 70;
    static constexpr int tickMilliseconds = 100;

    explicit ExportProgressHUD(AppModel* model, QWidget* parent = nullptr);
    ~ExportProgressHUD() override;

    int64_t displayedDone() const { return m_displayedDone; }
    std::optional<double> displayedETASeconds() const { return m_displayedETASeconds; }
    const QTimer& progressTicker() const { return m_progressTicker; }

    /// The export has ended, completed or cancelled.
    bool isFinished() const;
    /// 0…1 of the sampled done count over the total.
    double progress() const;
    QString etaText() const;
    QString title() const;
    /// Copies the model's done count and remaining time into the card when they changed.
    void refreshProgress();

    /// A number of seconds as "%@ 秒", "%@ 分 %@ 秒" or "%@ 小时 %@ 分".
    static QString formatDuration(double seconds);

    QWidget* runningContent() const { return m_runningContent; }
    QWidget* finishedContent() const { return m_finishedContent; }
    QWidget* card() const { return m_card; }
    /// Where the card lies in the overlay.
    QRect cardGeometry() const;

    // The parts, for the window's tests.
    ThemedLabel* titleLabel() const { return m_title; }
    QString headerSymbol() const;
    ThemedLabel* counterLabel() const { return m_counter; }
    ThemedLabel* etaLabel() const { return m_eta; }
    ThemedLabel* noteLabel() const { return m_note; }
    LabelButton* pauseButton() const { return m_pause; }
    LabelButton* cancelButton() const { return m_cancel; }
    WrappingLabel* summaryLabel() const { return m_summary; }
    ThemedLabel* countsLabel() const { return m_counts; }
    WrappingLabel* errorLabel() const { return m_error; }
    WrappingLabel* cancelledNoteLabel() const { return m_cancelledNote; }
    LabelButton* revealButton() const { return m_reveal; }
    LabelButton* confirmButton() const { return m_confirm; }

signals:
    /// The sampled values changed (and the card was repainted for it).
    void displayedValuesChanged();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshSampled();
    void layoutCard();

    QPointer<AppModel> m_model;
    int64_t m_displayedDone = 0;
    std::optional<double> m_displayedETASeconds;
    QTimer m_progressTicker;

    QWidget* m_card;
    QPointer<QWidget> m_shadow;
    QWidget* m_icon;
    ThemedLabel* m_title;
    ThemedLabel* m_counter;
    QWidget* m_runningContent;
    QWidget* m_bar;
    ThemedLabel* m_eta;
    LabelButton* m_pause;
    LabelButton* m_cancel;
    ThemedLabel* m_note;
    QWidget* m_finishedContent;
    WrappingLabel* m_summary;
    ThemedLabel* m_counts;
    WrappingLabel* m_error;
    WrappingLabel* m_cancelledNote;
    LabelButton* m_reveal;
    LabelButton* m_confirm;
};

} // namespace norvane
