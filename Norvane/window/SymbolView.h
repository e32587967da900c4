#pragma once

#include "Norvane/controls/Theme.h"

#include <QWidget>

namespace norvane {

/// A system symbol on its own (see Icons), centred in a fixed square box, in a theme colour
/// resolved at paint time. Takes no input. Main thread.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    /// `side` 0 gives the box a symbol beside text of `points` takes.
    SymbolView(const QString& symbol, double points, ThemeColor color, double side = 0,
        QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_points;
    ThemeColor m_color;
};

} // namespace norvane
