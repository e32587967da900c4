#pragma once

#include "Norvane/controls/Fonts.h"
#include "Norvane/controls/Theme.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QLabel;
class QScrollArea;

namespace norvane {

class AppModel;
class EditorBadge;
class Spinner;
class ThemedLabel;
class WrappingLabel;

/// A one-line value that first shrinks, down to minimumScale of its size, and only then is cut
/// with "…". Main thread.
class ShrinkingLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr double minimumScale = 0.75;

    ShrinkingLabel(double points, FontWeight weight, ThemeColor color, QWidget* parent = nullptr);

    /// The size `text` is drawn at in `width`: `points`, or smaller in steps of a quarter point
    /// until it fits, never below minimumScale × points.
    static double fittedPoints(const QString& text, double points, FontWeight weight, double width);

    void setText(const QString& text);
    QString text() const { return m_text; }
    /// The size and the text as painted at the current width.
    double shownPoints() const;
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    double m_points;
    FontWeight m_weight;
    ThemeColor m_color;
};

/// The read-only shooting and file facts of the current photo beside the adjustment controls:
/// camera, lens, size, six metrics and the 35 mm focal length, from the model's preview
/// metadata; a spinner while they load, a line when there are none. Redraws when the metadata
/// or the loading state change. Main thread.
class PhotoInfoPanel : public QWidget {
    Q_OBJECT
public:
    enum class State { details, loading, empty };

    explicit PhotoInfoPanel(AppModel* model, QWidget* parent = nullptr);

    State state() const { return m_state; }
    void refreshFromModel();

    /// What the panel shows, for tests and the accessibility tree.
    QString formatText() const; ///< empty when the badge is hidden
    QString deviceText() const;
    QString lensText() const; ///< empty when the lens line is hidden
    QString resolutionText() const;
    QString megapixelText() const;
    QString fileSizeText() const;
    QString focal35Text() const; ///< empty when hidden
    QString emptyText() const;
    struct Metric {
        QString label;
        QString value;
    };
    std::array<Metric, 6> metrics() const;
    ShrinkingLabel* metricValue(int index) const { return m_metricValues[std::size_t(index)]; }
    Spinner* spinner() const { return m_spinner; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<AppModel> m_model;
    State m_state = State::empty;
    EditorBadge* m_format;
    QScrollArea* m_scroll;
    QWidget* m_details;
    WrappingLabel* m_device;
    WrappingLabel* m_lens;
    ThemedLabel* m_resolution;
    ThemedLabel* m_megapixels;
    ThemedLabel* m_fileSize;
    std::array<ThemedLabel*, 6> m_metricLabels {};
    std::array<ShrinkingLabel*, 6> m_metricValues {};
    ThemedLabel* m_focal35;
    QWidget* m_loading;
    Spinner* m_spinner;
    QWidget* m_emptyBox;
    ThemedLabel* m_empty;
};

} // namespace norvane
