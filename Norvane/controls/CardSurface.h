#pragma once

#include <QWidget>

namespace norvane {

/// The surface of a floating card: the panel fill with a strong-border outline at a corner
/// radius. Clicks on it stop here, so only what lies outside the card answers clicks beside its
/// buttons. Main thread.
class CardSurface : public QWidget {
    Q_OBJECT
public:
    CardSurface(double cornerRadius, QWidget* parent);

    double cornerRadius() const { return m_cornerRadius; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double m_cornerRadius;
};

} // namespace norvane
