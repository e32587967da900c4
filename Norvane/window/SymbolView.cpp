/*
 * Paints one symbol in a square settled at construction, letting the mouse through to whatever
 * lies behind.
 */
#include "SymbolView.h"

#include "Norvane/controls/Icons.h"

#include <QPainter>

#include <cmath>

namespace norvane {

SymbolView::SymbolView(
    const QString& symbol, double points, ThemeColor color, double side, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_points(points)
    , m_color(color)
{
    // Rounded up to whole pixels, so a box of 12.4 becomes 13.
    const int box = static_cast<int>(std::ceil(side > 0 ? side : Icons::boxSize(points)));
    setFixedSize(box, box);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The box keeps its size whatever the new symbol; an unchanged symbol causes no repaint.
void SymbolView::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Icons::paint(painter, QRectF(rect()), m_symbol, m_points, m_color.resolve());
}

} // namespace norvane
