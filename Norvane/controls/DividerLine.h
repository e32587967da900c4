#pragma once

#include <QWidget>

namespace norvane {

/// The 1-pt separator between sections, in the theme's border colour: as wide as offered
/// (horizontal, the default) or as high as offered (vertical). Main thread.
class DividerLine : public QWidget {
    Q_OBJECT
public:
    explicit DividerLine(QWidget* parent = nullptr);
    DividerLine(Qt::Orientation orientation, QWidget* parent = nullptr);

    Qt::Orientation orientation() const { return m_orientation; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
};

} // namespace norvane
