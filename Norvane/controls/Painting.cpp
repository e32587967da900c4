/*
 * Builds the rounded shapes used by the controls and paints their fills, outlines and soft
 * shadows. smoothRoundedRect supplies the outline for fillAndOutline and also the mask for
 * shadows. For a shadow, drawShadow looks in a shared cache; on a miss makeShadow draws the mask,
 * blurs its alpha with boxBlur and tints the result. The blurred image is larger than the shape by
 * a margin that makeShadow and drawShadow compute separately, so both formulas must stay equal.
 */
#include "Painting.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <vector>

namespace norvane::painting {

QPainterPath smoothRoundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    const QRectF r = rect.normalized();
    const double limit = std::min(r.width(), r.height()) / 2;
    // A zero radius or an empty rectangle gives plain corners, which also keeps the scaling below
    // away from a zero limit.
    if (radius <= 0 || limit <= 0) {
        path.addRect(r);
        return path;
    }
    // A circular corner of radius r meets the edges r from the corner; the continuous corner
    // meets them 1.25 r away, with control points pulled towards the corner so that the curve
    // crosses the diagonal where the arc would.
    double reach = 1.25 * radius;
    // At the middle of the corner curve this puts each coordinate at (1.25 + 3 * 0.35) / 8 =
    // 0.2875 radius from the edges; a circular arc has about 0.293.
    double pull = 0.35 * radius;
    // Two corners on one side may not overlap. On a 20 by 20 rectangle with radius 10, reach 12.5
    // exceeds the limit 10, so both lengths shrink by 0.8, to 10 and 2.8, and the curve keeps its
    // proportions.
    if (reach > limit) {
        const double scale = limit / reach;
        reach *= scale;
        pull *= scale;
    }
    const double l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    path.moveTo(l + reach, t);
    path.lineTo(rt - reach, t);
    path.cubicTo(rt - pull, t, rt, t + pull, rt, t + reach);
    path.lineTo(rt, b - reach);
    path.cubicTo(rt, b - pull, rt - pull, b, rt - reach, b);
    path.lineTo(l + reach, b);
    path.cubicTo(l + pull, b, l, b - pull, l, b - reach);
    path.lineTo(l, t + reach);
    path.cubicTo(l, t + pull, l + pull, t, l + reach, t);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect)
{
    QPainterPath path;
    // The shorter side decides, so a slider fill 2 wide and 6 high gets radius 1 rather than 3.
    const double radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void fillAndOutline(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& fill,
    const QColor& outline)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill.alpha() > 0)
        painter.fillPath(smoothRoundedRect(rect, cornerRadius), fill);
    if (outline.alpha() > 0) {
        painter.setPen(QPen(outline, 1.0));
        painter.setBrush(Qt::NoBrush);
        // The stroke path lies half a point inside the rectangle, so its radius shrinks by the
        // same half to stay parallel to the fill's edge.
        painter.drawPath(smoothRoundedRect(strokeRect(rect), std::max(cornerRadius - 0.5, 0.0)));
    }
    painter.restore();
}

namespace {

    // One pass of a box blur over the alpha channel, along rows (horizontal) or columns.
    void boxBlur(std::vector<float>& alpha, int width, int height, int radius, bool horizontal)
    {
        if (radius <= 0)
            return;
        const int length = horizontal ? width : height;
        const int lines = horizontal ? height : width;
        // The results go back into alpha, so the sums need an untouched copy of the line.
        std::vector<float> line(static_cast<std::size_t>(length));
        const float norm = 1.0f / static_cast<float>(2 * radius + 1);
        for (int k = 0; k < lines; ++k) {
            auto at = [&](int i) -> float& {
                return horizontal ? alpha[static_cast<std::size_t>(k * width + i)]
                                  : alpha[static_cast<std::size_t>(i * width + k)];
            };
            for (int i = 0; i < length; ++i)
                line[static_cast<std::size_t>(i)] = at(i);
            float sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < length) ? line[static_cast<std::size_t>(i)] : 0.0f;
            for (int i = 0; i < length; ++i) {
                at(i) = sum * norm;
                const int out = i - radius;
                const int in = i + radius + 1;
                if (out >= 0)
                    sum -= line[static_cast<std::size_t>(out)];
                if (in < length)
                    sum += line[static_cast<std::size_t>(in)];
            }
        }
    }

    QPixmap makeShadow(
        QSizeF size, double cornerRadius, const QColor& color, double blurRadius, double dpr)
    {
        // A shadow radius is close to twice the Gaussian sigma; three box
        // passes of width 2·sigma approximate that Gaussian.
        const double sigma = std::max(blurRadius / 2.0, 0.0);
        // Three passes spread the alpha by about 3 * sigma, which is 1.5 * blurRadius; the extra 1
        // leaves room for rounding. A blur of 2.5 gives 4 + 1 = 5.
        const int margin = static_cast<int>(std::ceil(blurRadius * 1.5)) + 1;
        const int width = static_cast<int>(std::ceil((size.width() + 2 * margin) * dpr));
        const int height = static_cast<int>(std::ceil((size.height() + 2 * margin) * dpr));
        QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the mask's pixels are read.
            QPainter p(&mask);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            p.fillPath(
                smoothRoundedRect(QRectF(QPointF(margin, margin), size), cornerRadius), Qt::black);
        }
        std::vector<float> alpha(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            for (int x = 0; x < width; ++x)
                alpha[static_cast<std::size_t>(y * width + x)] = qAlpha(row[x]) / 255.0f;
        }
        // The blur works in device pixels: blur 2.5 at a ratio of 2 gives 1.25 * 2 = 2.5, rounded
        // to a box radius of 3.
        const int box = static_cast<int>(std::lround(sigma * dpr));
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(alpha, width, height, box, true);
            boxBlur(alpha, width, height, box, false);
        }
        QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
        const float a = color.alphaF();
        for (int y = 0; y < height; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const float v
                    = std::clamp(alpha[static_cast<std::size_t>(y * width + x)] * a, 0.0f, 1.0f);
                // The image format stores colours already multiplied by their alpha, so the
                // conversion is required.
                row[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(),
                    static_cast<int>(std::lround(v * 255.0f))));
            }
        }
        QPixmap pixmap = QPixmap::fromImage(shadow);
        pixmap.setDevicePixelRatio(dpr);
        return pixmap;
    }

} // namespace

void drawShadow(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& color,
    double blurRadius, QPointF offset)
{
    if (rect.isEmpty() || color.alpha() == 0)
        return;
    static QCache<QString, QPixmap> cache(64);
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Position and offset are left out, so equal shapes share one image wherever they are drawn.
    // The pixel ratio is included, so screens of different scale do not share one.
    const QString key = QStringLiteral("%1x%2 r%3 b%4 c%5 d%6")
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(cornerRadius)
                            .arg(blurRadius)
                            .arg(color.rgba())
                            .arg(dpr);
    QPixmap* pixmap = cache.object(key);
    if (!pixmap) {
        pixmap = new QPixmap(makeShadow(rect.size(), cornerRadius, color, blurRadius, dpr));
        // The cache takes ownership and may delete entries on insertion, so the pointer is fetched
        // again and used before another insert.
        cache.insert(key, pixmap);
        pixmap = cache.object(key);
    }
    // Moves the image back by its transparent border, so that the shape inside it lines up with
    // rect before the offset is applied.
    const int margin = static_cast<int>(std::ceil(blurRadius * 1.5)) + 1;
    painter.drawPixmap(rect.topLeft() + offset - QPointF(margin, margin), *pixmap);
}

} // namespace norvane::painting
