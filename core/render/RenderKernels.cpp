#include "render/RenderKernels.h"

#include "render/RenderThreadPool.h"
#include "render/SrgbTransfer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

// The per-pixel loops are most of a frame's cost; wider vectors and fused multiply-adds help
// them where the processor has them, chosen once at load time.
// (Not under ThreadSanitizer, whose instrumented load-time resolver would run before it is set up.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define NORVANE_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define NORVANE_VECTOR_CLONES
#endif

namespace norvane::render {

namespace {

    static_assert(std::endian::native == std::endian::little, "pixels are handled as RGBA words");
    /// An opaque pixel as a word: every word from this one up has alpha 255.
    constexpr uint32_t opaqueBlack = 0xFF000000u;

    // Luma weights of the sRGB primaries (Rec. 709).
    constexpr double lumaR = 0.2126, lumaG = 0.7152, lumaB = 0.0722;
    constexpr int rowsPerBand = 8;
    constexpr int tileSize = 32;

    using Rgb = std::array<double, 3>;
    using Float8 = float __attribute__((vector_size(32)));
    using Int8 = int __attribute__((vector_size(32)));

    double luma(const Rgb& c) { return lumaR * c[0] + lumaG * c[1] + lumaB * c[2]; }

    /// Vibrance (linear light). The original kernel is not documented; this one moves each colour
    /// away from its grey by 1 + v (1 − s), s being its saturation (max − min) / max, so muted
    /// colours gain much and strong ones little, which spares skin tones and avoids clipping.
    void applyVibrance(Rgb& c, double amount)
    {
        const double mx = std::max({ c[0], c[1], c[2] });
        const double mn = std::min({ c[0], c[1], c[2] });
        const double s = mx > 0 ? std::clamp((mx - mn) / mx, 0.0, 1.0) : 0;
        const double factor = std::max(0.0, 1 + amount * (1 - s));
        const double y = luma(c);
        for (double& v : c)
            v = y + (v - y) * factor;
    }

    /// Saturation (towards the luma grey) and contrast (about 0.5); the two commute.
    void applyColorControls(Rgb& c, double contrast, double saturation)
    {
        if constexpr (!colorControlsInLinearLight)
            for (double& v : c)
                v = srgb::fromLinear(v);
        const double y = luma(c);
        for (double& v : c)
            v = ((y + (v - y) * saturation) - 0.5) * contrast + 0.5;
        if constexpr (!colorControlsInLinearLight)
            for (double& v : c)
                v = srgb::toLinear(v);
    }

    /// Contrast alone (saturation 1) works on each channel by itself, so it can join the channel
    /// tables; the same sums as applyColorControls.
    double applyContrast(double v, double contrast)
    {
        if constexpr (!colorControlsInLinearLight)
            return srgb::toLinear((srgb::fromLinear(v) - 0.5) * contrast + 0.5);
        return (v - 0.5) * contrast + 0.5;
    }

    /// Trilinear lookup in the mixer's cube (sRGB-encoded values in 0…1).
    Rgb sampleCube(const std::vector<float>& cube, const Rgb& c)
    {
        constexpr int n = hslCubeSize;
        int index[3];
        float weight[3];
        for (int k = 0; k < 3; ++k) {
            const double pos = std::clamp(c[k], 0.0, 1.0) * (n - 1);
            index[k] = std::min(static_cast<int>(pos), n - 2);
            weight[k] = static_cast<float>(pos - index[k]);
        }
        const auto at = [&](std::size_t i) {
            Float4 v;
            std::memcpy(&v, &cube[i * 4], sizeof v);
            return v;
        };
        const std::size_t i = (static_cast<std::size_t>(index[2]) * n + index[1]) * n + index[0];
        constexpr std::size_t g = n, b = n * n;
        const Float4 c00 = at(i) + (at(i + 1) - at(i)) * weight[0];
        const Float4 c10 = at(i + g) + (at(i + g + 1) - at(i + g)) * weight[0];
        const Float4 c01 = at(i + b) + (at(i + b + 1) - at(i + b)) * weight[0];
        const Float4 c11 = at(i + b + g) + (at(i + b + g + 1) - at(i + b + g)) * weight[0];
        const Float4 c0 = c00 + (c10 - c00) * weight[1];
        const Float4 c1 = c01 + (c11 - c01) * weight[1];
        const Float4 v = c0 + (c1 - c0) * weight[2];
        return { v[0], v[1], v[2] };
    }

    /// A finite value, so no table entry can turn into an undefined conversion.
    double tame(double v)
    {
        if (std::isnan(v))
            return 0;
        return std::clamp(v, -1e6, 1e6);
    }

    uint8_t toByte(double unit)
    {
        return static_cast<uint8_t>(std::lround(std::clamp(unit, 0.0, 1.0) * 255));
    }

    uint8_t unpremultiply(uint8_t c, uint8_t a)
    {
        return static_cast<uint8_t>(std::min(255, (c * 255 + a / 2) / a));
    }
    uint8_t premultiply(int c, int a) { return static_cast<uint8_t>((c * a + 127) / 255); }

} // namespace

CompiledColor::CompiledColor(const ColorPlan& plan, int threads)
{
    // The per-channel steps in linear light.
    double linear[3][256];
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i) {
            double v = srgb::toLinear(i / 255.0) * plan.gains[c];
            if (plan.toneCurve) {
                // The curve works in a gamma-2 version of linear light; input outside 0…1 is
                // clipped first.
                const double x = std::clamp(tame(v), 0.0, 1.0);
                const double y = evaluateToneCurve(*plan.toneCurve, std::sqrt(x));
                v = y * y;
            }
            linear[c][i] = tame(v);
        }
    }
    // Without vibrance before them, colour controls that keep the saturation are per channel too,
    // and exact in the 1D tables; then only the mixer (if any) needs a 3D table.
    const bool colorControls = plan.colorControls && (plan.vibrance || plan.saturation != 1);
    if (plan.colorControls && !colorControls)
        for (auto& channel : linear)
            for (double& v : channel)
                v = tame(applyContrast(v, plan.contrast));

    if (!plan.vibrance && !colorControls && !plan.hsl) {
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i)
                m_direct[c][i] = toByte(srgb::fromLinear(linear[c][i]));
        return;
    }

    if (!plan.vibrance && !colorControls) {
        // The mixer alone: its cube is the 3D table, looked up in sRGB-encoded values.
        m_size = hslCubeSize;
        const std::vector<float> cube = buildHSLCube(*plan.hsl, threads);
        m_lattice.resize(cube.size() / 4);
        for (std::size_t i = 0; i < m_lattice.size(); ++i)
            m_lattice[i] = Float4 { cube[4 * i] * 255.0f, cube[4 * i + 1] * 255.0f,
                cube[4 * i + 2] * 255.0f, 0.0f };
        const int n = m_size;
        const int strides[3] = { 1, n, n * n };
        for (int c = 0; c < 3; ++c) {
            for (int i = 0; i < 256; ++i) {
                const double pos = std::clamp(srgb::fromLinear(linear[c][i]), 0.0, 1.0) * (n - 1);
                const int cell = std::min(static_cast<int>(pos), n - 2);
                m_offset[c][i] = cell * strides[c];
                m_weight[c][i] = static_cast<float>(pos - cell);
            }
        }
        return;
    }

    // Vibrance or colour controls (and maybe the mixer): a lattice over the sRGB encoding of
    // 0…M, M covering what the channel steps can produce (exposure may lift values above 1 and
    // the later steps see them unclipped). Negative values, possible only with sliders beyond
    // ±1, are clipped to 0.
    constexpr int n = 33;
    m_size = n;
    double top = 1;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            top = std::max(top, linear[c][i]);
    const int strides[3] = { 1, n, n * n };
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i) {
            const double pos = srgb::fromLinear(std::clamp(linear[c][i], 0.0, top) / top) * (n - 1);
            const int cell = std::clamp(static_cast<int>(pos), 0, n - 2);
            m_offset[c][i] = cell * strides[c];
            m_weight[c][i] = static_cast<float>(std::clamp(pos - cell, 0.0, 1.0));
        }
    }
    double axis[n];
    for (int k = 0; k < n; ++k)
        axis[k] = top * srgb::toLinear(k / double(n - 1));

    std::vector<float> cube;
    if (plan.hsl)
        cube = buildHSLCube(*plan.hsl, threads);
    const auto& tables = srgb::transferTables();
    m_lattice.resize(static_cast<std::size_t>(n) * n * n);
    RenderThreadPool::shared().run(n, threads, [&](int b) {
        for (int g = 0; g < n; ++g) {
            for (int r = 0; r < n; ++r) {
                Rgb c { axis[r], axis[g], axis[b] };
                if (plan.vibrance)
                    applyVibrance(c, *plan.vibrance);
                if (colorControls)
                    applyColorControls(c, plan.contrast, plan.saturation);
                for (double& v : c)
                    v = tables.encodeFast(v);
                if (plan.hsl)
                    c = sampleCube(cube, c);
                m_lattice[(static_cast<std::size_t>(b) * n + g) * n + r] = Float4 {
                    static_cast<float>(std::clamp(c[0], 0.0, 1.0) * 255),
                    static_cast<float>(std::clamp(c[1], 0.0, 1.0) * 255),
                    static_cast<float>(std::clamp(c[2], 0.0, 1.0) * 255),
                    0.0f,
                };
            }
        }
    });
}

inline Float4 CompiledColor::latticeAt(int r, int g, int b) const
{
    const int n = m_size;
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    const Float4* p = m_lattice.data() + m_offset[0][r] + m_offset[1][g] + m_offset[2][b];
    const float wr = m_weight[0][r];
    const float wg = m_weight[1][g];
    const float wb = m_weight[2][b];
    const Float4 c00 = p[0] + (p[1] - p[0]) * wr;
    const Float4 c10 = p[n] + (p[n + 1] - p[n]) * wr;
    const Float4 c01 = p[nn] + (p[nn + 1] - p[nn]) * wr;
    const Float4 c11 = p[nn + n] + (p[nn + n + 1] - p[nn + n]) * wr;
    const Float4 c0 = c00 + (c10 - c00) * wg;
    const Float4 c1 = c01 + (c11 - c01) * wg;
    return c0 + (c1 - c0) * wb + 0.5f;
}

inline void CompiledColor::latticePair(uint32_t first, uint32_t second, uint8_t* dst) const
{
    const int n = m_size;
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    const int r0 = first & 255, g0 = (first >> 8) & 255, b0 = (first >> 16) & 255;
    const int r1 = second & 255, g1 = (second >> 8) & 255, b1 = (second >> 16) & 255;
    const Float4* p = m_lattice.data() + m_offset[0][r0] + m_offset[1][g0] + m_offset[2][b0];
    const Float4* q = m_lattice.data() + m_offset[0][r1] + m_offset[1][g1] + m_offset[2][b1];
    // The two pixels' corners side by side (spelled out: no helper may return an AVX vector).
#define NORVANE_PAIR(a, b) __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7)
    const Float8 p000 = NORVANE_PAIR(p[0], q[0]), p100 = NORVANE_PAIR(p[1], q[1]);
    const Float8 p010 = NORVANE_PAIR(p[n], q[n]), p110 = NORVANE_PAIR(p[n + 1], q[n + 1]);
    const Float8 p001 = NORVANE_PAIR(p[nn], q[nn]), p101 = NORVANE_PAIR(p[nn + 1], q[nn + 1]);
    const Float8 p011 = NORVANE_PAIR(p[nn + n], q[nn + n]);
    const Float8 p111 = NORVANE_PAIR(p[nn + n + 1], q[nn + n + 1]);
    const Float8 wr = NORVANE_PAIR(Float4 {} + m_weight[0][r0], Float4 {} + m_weight[0][r1]);
    const Float8 wg = NORVANE_PAIR(Float4 {} + m_weight[1][g0], Float4 {} + m_weight[1][g1]);
    const Float8 wb = NORVANE_PAIR(Float4 {} + m_weight[2][b0], Float4 {} + m_weight[2][b1]);
#undef NORVANE_PAIR
    const Float8 c00 = p000 + (p100 - p000) * wr;
    const Float8 c10 = p010 + (p110 - p010) * wr;
    const Float8 c01 = p001 + (p101 - p001) * wr;
    const Float8 c11 = p011 + (p111 - p011) * wr;
    const Float8 c0 = c00 + (c10 - c00) * wg;
    const Float8 c1 = c01 + (c11 - c01) * wg;
    const Int8 v = __builtin_convertvector(c0 + (c1 - c0) * wb + 0.5f, Int8);
    first = v[0] | v[1] << 8 | v[2] << 16 | opaqueBlack;
    second = v[4] | v[5] << 8 | v[6] << 16 | opaqueBlack;
    std::memcpy(dst, &first, 4);
    std::memcpy(dst + 4, &second, 4);
}

inline void CompiledColor::applyOpaque(const uint8_t* in, uint8_t* out) const
{
    if (m_size == 0) {
        out[0] = m_direct[0][in[0]];
        out[1] = m_direct[1][in[1]];
        out[2] = m_direct[2][in[2]];
        return;
    }
    const Float4 v = latticeAt(in[0], in[1], in[2]);
    out[0] = static_cast<uint8_t>(v[0]);
    out[1] = static_cast<uint8_t>(v[1]);
    out[2] = static_cast<uint8_t>(v[2]);
}

void CompiledColor::applyTranslucent(const uint8_t* src, uint8_t* dst) const
{
    const uint8_t a = src[3];
    if (a == 0) {
        dst[0] = dst[1] = dst[2] = dst[3] = 0;
        return;
    }
    // The filters see straight colour; the result is premultiplied again.
    const uint8_t straight[3]
        = { unpremultiply(src[0], a), unpremultiply(src[1], a), unpremultiply(src[2], a) };
    uint8_t out[3];
    applyOpaque(straight, out);
    dst[0] = premultiply(out[0], a);
    dst[1] = premultiply(out[1], a);
    dst[2] = premultiply(out[2], a);
    dst[3] = a;
}

NORVANE_VECTOR_CLONES void CompiledColor::apply(const uint8_t* src, uint8_t* dst, int pixels) const
{
    // One loop per road, each with the opaque case straight in it: this runs for every pixel.
    if (m_size == 0) {
        for (int i = 0; i < pixels; ++i, src += 4, dst += 4) {
            uint32_t word;
            std::memcpy(&word, src, 4);
            if (word < opaqueBlack) {
                applyTranslucent(src, dst);
                continue;
            }
            word = m_direct[0][word & 255] | m_direct[1][(word >> 8) & 255] << 8
                | m_direct[2][(word >> 16) & 255] << 16 | opaqueBlack;
            std::memcpy(dst, &word, 4);
        }
        return;
    }
    int i = 0;
    // Two opaque pixels at a time, one in each half of an 8-wide vector: with AVX that halves the
    // arithmetic of the interpolation, which is most of the cost.
    for (; i + 2 <= pixels; i += 2, src += 8, dst += 8) {
        uint32_t first, second;
        std::memcpy(&first, src, 4);
        std::memcpy(&second, src + 4, 4);
        if (first < opaqueBlack || second < opaqueBlack)
            break;
        latticePair(first, second, dst);
    }
    for (; i < pixels; ++i, src += 4, dst += 4) {
        uint32_t word;
        std::memcpy(&word, src, 4);
        if (word < opaqueBlack) {
            applyTranslucent(src, dst);
            continue;
        }
        const Int4 v = __builtin_convertvector(
            latticeAt(word & 255, (word >> 8) & 255, (word >> 16) & 255), Int4);
        word = v[0] | v[1] << 8 | v[2] << 16 | opaqueBlack;
        std::memcpy(dst, &word, 4);
    }
}

void renderColor(const CompiledColor& color, const Image& source, uint8_t* dst,
    std::size_t dstStride, int threads)
{
    const int width = source.width();
    const int height = source.height();
    const int bands = (height + rowsPerBand - 1) / rowsPerBand;
    RenderThreadPool::shared().run(bands, threads, [&](int band) {
        const int end = std::min(height, (band + 1) * rowsPerBand);
        for (int y = band * rowsPerBand; y < end; ++y)
            color.apply(source.row(y), dst + dstStride * y, width);
    });
}

namespace {

    /// One premultiplied pixel in linear light.
    inline Float4 toLinearPixel(const uint8_t* p, const float* toLinear)
    {
        uint32_t word;
        std::memcpy(&word, p, 4);
        if (word >= opaqueBlack)
            return Float4 { toLinear[word & 255], toLinear[(word >> 8) & 255],
                toLinear[(word >> 16) & 255], 1.0f };
        const uint8_t a = p[3];
        if (a == 0)
            return Float4 { 0, 0, 0, 0 };
        const float alpha = a / 255.0f;
        return Float4 { toLinear[unpremultiply(p[0], a)], toLinear[unpremultiply(p[1], a)],
            toLinear[unpremultiply(p[2], a)], 1.0f }
        * alpha;
    }

    /// How much of a bilinear tap at frame coordinate q (0…size) falls on frame pixels.
    inline double coverage(double q, double size)
    {
        return std::clamp(std::min(q, size - q) + 0.5, 0.0, 1.0);
    }

    /// The inverse mapping of one row of output pixels: along a row every term changes
    /// linearly, so a pixel costs a few additions (and one division with a perspective).
    class RowMapping {
    public:
        RowMapping(const GeometryPlan& plan, int x0, int y)
            : m_perspective(plan.perspectiveCorners.has_value())
            , m_width(plan.width)
            , m_height(plan.height)
        {
            const auto& a = plan.outputToFrame;
            const auto& h = plan.frameToSource;
            const double ox = x0 + 0.5, oy = y + 0.5;
            m_qx = a[0] * ox + a[1] * oy + a[2];
            m_qy = a[3] * ox + a[4] * oy + a[5];
            m_dqx = a[0];
            m_dqy = a[3];
            m_nx = h[0] * m_qx + h[1] * m_qy + h[2];
            m_ny = h[3] * m_qx + h[4] * m_qy + h[5];
            m_w = h[6] * m_qx + h[7] * m_qy + h[8];
            m_dnx = h[0] * m_dqx + h[1] * m_dqy;
            m_dny = h[3] * m_dqx + h[4] * m_dqy;
            m_dw = h[6] * m_dqx + h[7] * m_dqy;
        }

        /// Source position (pixel i has its centre at i) of the tx-th pixel of the row, and the
        /// share of the frame under it. cropToFrame: the pixel may come near the frame's edge.
        struct Point {
            double x, y, weight;
        };
        Point at(int tx, bool cropToFrame) const
        {
            if (!m_perspective)
                return { m_qx + tx * m_dqx - 0.5, m_qy + tx * m_dqy - 0.5, 1.0 };
            // The perspective's output is cropped to the frame before it turns.
            const double weight = cropToFrame
                ? coverage(m_qx + tx * m_dqx, m_width) * coverage(m_qy + tx * m_dqy, m_height)
                : 1.0;
            const double r = 1 / (m_w + tx * m_dw);
            return { (m_nx + tx * m_dnx) * r - 0.5, (m_ny + tx * m_dny) * r - 0.5, weight };
        }
        /// The homography's denominator at the tx-th pixel (the mapping is sound where it is > 0).
        double denominator(int tx) const { return m_perspective ? m_w + tx * m_dw : 1.0; }
        /// The frame point of the tx-th pixel.
        std::pair<double, double> framePoint(int tx) const
        {
            return { m_qx + tx * m_dqx, m_qy + tx * m_dqy };
        }

    private:
        bool m_perspective;
        double m_width, m_height;
        double m_qx, m_qy, m_dqx, m_dqy;
        double m_nx, m_ny, m_w, m_dnx, m_dny, m_dw;
    };

    /// Whether a source position has any tap inside the source; false for NaN too.
    inline bool touches(const RowMapping::Point& p, int width, int height)
    {
        return p.weight > 0 && p.x > -1 && p.x < width && p.y > -1 && p.y < height;
    }

} // namespace

namespace {

    /// What every tile of one geometry render shares.
    struct TileJob {
        const GeometryPlan& geometry;
        const CompiledColor* color;
        const Image& source;
        uint8_t* dst;
        std::size_t dstStride;
        int width, height, tilesX;
        bool perspective;
    };

    NORVANE_VECTOR_CLONES void renderTile(const TileJob& job, int tile)
    {
        const GeometryPlan& geometry = job.geometry;
        const CompiledColor* color = job.color;
        const Image& source = job.source;
        const int width = job.width;
        const int height = job.height;
        const bool perspective = job.perspective;
        const float* toLinear = srgb::transferTables().toLinear;
        const auto& encodeTable = srgb::transferTables().fromLinear;
        constexpr float encodeSteps = srgb::TransferTables::encodeSteps;
        uint8_t* dst = job.dst;
        const std::size_t dstStride = job.dstStride;
        const int tilesX = job.tilesX;

        const int x0 = (tile % tilesX) * tileSize;
        const int y0 = (tile / tilesX) * tileSize;
        const int tw = std::min(width, x0 + tileSize) - x0;
        const int th = std::min(height, y0 + tileSize) - y0;

        // 1. The window of the source this tile reads. The mapping is projective, so the tile's
        // corners bound every pixel inside wherever the denominator stays positive (it is affine
        // over the tile, so positive corners suffice); otherwise every pixel is mapped.
        bool nearFrameEdge = false;
        bool cornersBound = true;
        bool interior = true; // every pixel reads four taps inside the source
        double loX = 1e300, hiX = -1e300, loY = 1e300, hiY = -1e300;
        for (const auto& [cx, cy] :
            { std::pair { 0, 0 }, { tw - 1, 0 }, { 0, th - 1 }, { tw - 1, th - 1 } }) {
            const RowMapping row(geometry, x0, y0 + cy);
            const auto [qx, qy] = row.framePoint(cx);
            if (!(qx >= 0.5 && qx <= width - 0.5 && qy >= 0.5 && qy <= height - 0.5))
                nearFrameEdge = true;
            if (!(row.denominator(cx) > 0))
                cornersBound = false;
            const auto p = row.at(cx, false);
            if (!(p.x >= 0 && p.x < width - 1 && p.y >= 0 && p.y < height - 1))
                interior = false;
            loX = std::min(loX, p.x);
            hiX = std::max(hiX, p.x);
            loY = std::min(loY, p.y);
            hiY = std::max(hiY, p.y);
        }
        nearFrameEdge = nearFrameEdge && perspective;
        interior = interior && cornersBound && !nearFrameEdge;
        if (!cornersBound) {
            loX = loY = 1e300;
            hiX = hiY = -1e300;
            for (int ty = 0; ty < th; ++ty) {
                const RowMapping row(geometry, x0, y0 + ty);
                for (int tx = 0; tx < tw; ++tx) {
                    const auto p = row.at(tx, true);
                    if (!touches(p, width, height))
                        continue;
                    loX = std::min(loX, p.x);
                    hiX = std::max(hiX, p.x);
                    loY = std::min(loY, p.y);
                    hiY = std::max(hiY, p.y);
                }
            }
        }
        int minX = 0, minY = 0, maxX = -1, maxY = -1;
        if (hiX > -1 && loX < width && hiY > -1 && loY < height) {
            // A pixel of margin absorbs the rounding of the per-pixel sums; taps of points that
            // touch the source lie in −1…size.
            minX = static_cast<int>(std::max(-1.0, std::floor(loX) - 1));
            maxX = static_cast<int>(std::min(double(width), std::floor(hiX) + 2));
            minY = static_cast<int>(std::max(-1.0, std::floor(loY) - 1));
            maxY = static_cast<int>(std::min(double(height), std::floor(hiY) + 2));
        }

        // 2. That window in linear light (after the colour steps, if any); taps beyond the
        // source read transparent pixels.
        const int ww = maxX - minX + 1;
        const int wh = maxY - minY + 1;
        std::unique_ptr<Float4[]> window;
        if (ww > 0 && wh > 0) {
            window = std::make_unique_for_overwrite<Float4[]>(static_cast<std::size_t>(ww) * wh);
            const int left = std::max(minX, 0);
            const int right = std::min(maxX, width - 1);
            std::unique_ptr<uint8_t[]> colored;
            if (color && right >= left)
                colored = std::make_unique_for_overwrite<uint8_t[]>(
                    static_cast<std::size_t>(right - left + 1) * 4);
            for (int wy = 0; wy < wh; ++wy) {
                Float4* row = window.get() + static_cast<std::size_t>(wy) * ww;
                const int sy = minY + wy;
                if (sy < 0 || sy >= height || right < left) {
                    std::fill(row, row + ww, Float4 {});
                    continue;
                }
                std::fill(row, row + (left - minX), Float4 {});
                std::fill(row + (right - minX + 1), row + ww, Float4 {});
                const uint8_t* in = source.pixel(left, sy);
                if (colored) {
                    color->apply(in, colored.get(), right - left + 1);
                    in = colored.get();
                }
                Float4* out = row + (left - minX);
                for (int x = left; x <= right; ++x, in += 4)
                    *out++ = toLinearPixel(in, toLinear);
            }
        }

        // 3. Bilinear from the window, over the black backdrop: the premultiplied colour.
        const auto shade = [&](const RowMapping::Point& p, int ix, int iy, uint8_t* out) {
            const float wx = static_cast<float>(p.x - ix);
            const float wy = static_cast<float>(p.y - iy);
            const Float4* t
                = window.get() + static_cast<std::ptrdiff_t>(iy - minY) * ww + (ix - minX);
            const Float4 top = t[0] + (t[1] - t[0]) * wx;
            const Float4 bottom = t[ww] + (t[ww + 1] - t[ww]) * wx;
            Float4 v
                = (top + (bottom - top) * wy) * static_cast<float>(p.weight * encodeSteps) + 0.5f;
            v = v < 0.0f ? Float4 {} : v;
            v = v > encodeSteps ? Float4 {} + encodeSteps : v;
            const Int4 index = __builtin_convertvector(v, Int4);
            const uint32_t word = encodeTable[index[0]] | encodeTable[index[1]] << 8
                | encodeTable[index[2]] << 16 | opaqueBlack;
            std::memcpy(out, &word, 4);
        };
        for (int ty = 0; ty < th; ++ty) {
            const RowMapping row(geometry, x0, y0 + ty);
            uint8_t* out = dst + dstStride * (y0 + ty) + 4 * static_cast<std::size_t>(x0);
            if (interior) {
                // Most tiles: no test per pixel, and positions are never negative.
                for (int tx = 0; tx < tw; ++tx, out += 4) {
                    const auto p = row.at(tx, false);
                    shade(p, static_cast<int>(p.x), static_cast<int>(p.y), out);
                }
                continue;
            }
            for (int tx = 0; tx < tw; ++tx, out += 4) {
                const auto p = row.at(tx, nearFrameEdge);
                if (!window || !touches(p, width, height)) {
                    std::memcpy(out, &opaqueBlack, 4);
                    continue;
                }
                // floor, as p.x > −1
                shade(p, static_cast<int>(p.x + 1) - 1, static_cast<int>(p.y + 1) - 1, out);
            }
        }
    }

} // namespace

void renderGeometry(const GeometryPlan& geometry, const CompiledColor* color, const Image& source,
    uint8_t* dst, std::size_t dstStride, int threads)
{
    const int width = source.width();
    const int height = source.height();
    const int tilesX = (width + tileSize - 1) / tileSize;
    const int tilesY = (height + tileSize - 1) / tileSize;
    const TileJob job { geometry, color, source, dst, dstStride, width, height, tilesX,
        geometry.perspectiveCorners.has_value() };
    RenderThreadPool::shared().run(
        tilesX * tilesY, threads, [&](int tile) { renderTile(job, tile); });
}

} // namespace norvane::render
