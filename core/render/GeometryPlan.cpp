#include "render/GeometryPlan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace norvane {

namespace {

    constexpr double threshold = 1e-4;

    double finiteOr(double value, double fallback)
    {
        return std::isfinite(value) ? value : fallback;
    }

    /// The homography that maps each from[i] onto to[i]; nothing when the points are degenerate.
    std::optional<std::array<double, 9>> homography(
        const std::array<FramePoint, 4>& from, const std::array<FramePoint, 4>& to)
    {
        // Eight equations in h0 … h7 (h8 = 1), solved by Gaussian elimination with pivoting.
        double m[8][9];
        for (int i = 0; i < 4; ++i) {
            const double u = from[i].x, v = from[i].y, x = to[i].x, y = to[i].y;
            double* rx = m[2 * i];
            double* ry = m[2 * i + 1];
            const double ex[9] = { u, v, 1, 0, 0, 0, -u * x, -v * x, x };
            const double ey[9] = { 0, 0, 0, u, v, 1, -u * y, -v * y, y };
            std::copy(ex, ex + 9, rx);
            std::copy(ey, ey + 9, ry);
        }
        for (int col = 0; col < 8; ++col) {
            int pivot = col;
            for (int row = col + 1; row < 8; ++row)
                if (std::abs(m[row][col]) > std::abs(m[pivot][col]))
                    pivot = row;
            if (!(std::abs(m[pivot][col]) > 1e-12))
                return std::nullopt;
            if (pivot != col)
                std::swap(m[pivot], m[col]);
            for (int row = 0; row < 8; ++row) {
                if (row == col)
                    continue;
                const double f = m[row][col] / m[col][col];
                if (f == 0)
                    continue;
                for (int k = col; k < 9; ++k)
                    m[row][k] -= f * m[col][k];
            }
        }
        std::array<double, 9> h;
        for (int i = 0; i < 8; ++i)
            h[i] = m[i][8] / m[i][i];
        h[8] = 1;
        return h;
    }

} // namespace

GeometryPlan buildGeometryPlan(const CropAdjustment& crop, int width, int height)
{
    GeometryPlan plan;
    plan.width = width;
    plan.height = height;
    if (width <= 0 || height <= 0)
        return plan;
    const double W = width;
    const double H = height;

    // Perspective: moves corners outward, so the distorted picture still covers the frame.
    const double V = std::clamp(finiteOr(crop.vertical, 0), -1.0, 1.0);
    const double Z = std::clamp(finiteOr(crop.horizontal, 0), -1.0, 1.0);
    if (std::abs(V) > threshold || std::abs(Z) > threshold) {
        std::array<FramePoint, 4> corners { { { 0, H }, { W, H }, { W, 0 }, { 0, 0 } } };
        auto& [topLeft, topRight, bottomRight, bottomLeft] = corners;
        const double E = std::abs(V) * W * 0.3;
        if (V > 0) {
            topLeft.x -= E;
            topRight.x += E;
        } else if (V < 0) {
            bottomLeft.x -= E;
            bottomRight.x += E;
        }
        const double F = std::abs(Z) * H * 0.3;
        if (Z > 0) {
            topLeft.y += F;
            bottomLeft.y -= F;
        } else if (Z < 0) {
            topRight.y += F;
            bottomRight.y -= F;
        }
        // The inverse mapping, in buffer coordinates (y down): distorted frame → source.
        std::array<FramePoint, 4> distorted;
        std::array<FramePoint, 4> source { { { 0, 0 }, { W, 0 }, { W, H }, { 0, H } } };
        for (int i = 0; i < 4; ++i)
            distorted[i] = { corners[i].x, H - corners[i].y };
        if (auto h = homography(distorted, source)) {
            plan.perspectiveCorners = corners;
            plan.frameToSource = *h;
        }
    }

    // Rotation with the cover zoom that keeps the frame filled.
    const double rotation = finiteOr(crop.rotation, 0);
    const double scale = finiteOr(crop.scale, 1);
    const double theta = rotation * std::numbers::pi / 180;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double K = std::max(scale, 1.0)
        * std::max(
            (W * std::abs(c) + H * std::abs(s)) / W, (W * std::abs(s) + H * std::abs(c)) / H);
    plan.coverScale = K;
    plan.rotationRadians = theta;
    plan.rotatesOrScales = std::abs(rotation) > threshold || std::abs(K - 1) > threshold;

    // Zoom pan: only as far as the zoom leaves room for.
    double k = scale - 1;
    if (k > threshold) {
        k = std::min(k, 1.0);
        const double P = std::clamp(finiteOr(crop.offsetX, 0), -1.0, 1.0);
        const double Q = std::clamp(finiteOr(crop.offsetY, 0), -1.0, 1.0);
        const FramePoint t { W * k * P / 2, -H * k * Q / 2 };
        if (std::abs(t.x) > threshold || std::abs(t.y) > threshold)
            plan.pan = t;
    }

    // Inverse of "rotate by θ counter-clockwise (y up) and scale by K about the centre, then pan",
    // in buffer coordinates, where the y flip turns the rotation's sense around:
    // frame = centre + R(θ) (output − pan − centre) / K.
    const double cr = plan.rotatesOrScales ? c : 1;
    const double sr = plan.rotatesOrScales ? s : 0;
    const double kr = plan.rotatesOrScales ? K : 1;
    const double panX = plan.pan ? plan.pan->x : 0;
    const double panY = plan.pan ? -plan.pan->y : 0;
    const double cx = W / 2, cy = H / 2;
    const double dx = -panX - cx, dy = -panY - cy;
    plan.outputToFrame = {
        cr / kr, -sr / kr, cx + (cr * dx - sr * dy) / kr, //
        sr / kr, cr / kr, cy + (sr * dx + cr * dy) / kr, //
    };
    return plan;
}

} // namespace norvane
