#pragma once

#include "Norvane/model/ValueBinding.h"

#include "model/ExportQualityTier.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace norvane {

/// The export panel's four-stop size slider: a track with the accent fill up to a round thumb,
/// and the tiers' titles under their stops. A press or drag anywhere on the track moves the
/// thumb to the nearest stop at once; nothing is animated. Made for exactly four tiers (the
/// stops are thirds of the track). Main thread.
class ExportQualityTierSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr int trackHeight = 24;
    static constexpr int labelHeight = 16;
    static constexpr int spacing = 4;

    /// `position` is a stop index 0…3 as a real number; `inset` keeps the end stops off the edges.
    ExportQualityTierSlider(ValueBinding position, std::vector<ExportQualityTier> tiers,
        double inset, double thumbSize, QWidget* parent = nullptr);

    double position() const { return m_position.value(); }
    const std::vector<ExportQualityTier>& tiers() const { return m_tiers; }
    double inset() const { return m_inset; }
    double thumbSize() const { return m_thumbSize; }
    /// The tier at the rounded position; none outside the list.
    std::optional<ExportQualityTier> currentTier() const;

    /// The stop a pointer at `x` selects on a track `width` wide.
    static double stopForPointer(double x, double width, double inset);
    /// The thumb centre's x for a position on a track `width` wide.
    static double thumbCentre(double position, double width, double inset);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void follow(double x);

    ValueBinding m_position;
    std::vector<ExportQualityTier> m_tiers;
    double m_inset;
    double m_thumbSize;
};

} // namespace norvane
