#include "render/RenderKernels.h"

#include "platform/CpuFeatures.h"
#include "render/RenderThreadPool.h"
#include "render/SrgbTransfer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

#if defined(NORVANE_FIXED_POINT_CELLS)
#include <immintrin.h>
#endif

// The per-pixel loops are most of a frame's cost; wider vectors and fused multiply-adds help
// them where the processor has them. Each such loop is one always-inlined body built twice, for
// x86-64-v3 and for the baseline, and the caller picks one through CpuFeatures, so that the
// one switch reaches these loops too.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define NORVANE_WIDE_LOOPS 1
#define NORVANE_WIDE_TARGET __attribute__((target("arch=x86-64-v3")))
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

    /// The mixer's cube, kept for the last mixer: while another slider moves, every frame
    /// compiles a plan with the same mixer.
    std::shared_ptr<const std::vector<float>> mixerCube(const HSLMixer& mixer, int threads)
    {
        static std::mutex mutex;
        static std::optional<HSLMixer> lastMixer;
        static std::shared_ptr<const std::vector<float>> lastCube;
        {
            std::lock_guard lock(mutex);
            if (lastMixer == mixer)
                return lastCube;
        }
        auto cube = std::make_shared<const std::vector<float>>(buildHSLCube(mixer, threads));
        std::lock_guard lock(mutex);
        lastMixer = mixer;
        lastCube = cube;
        return cube;
    }

} // namespace

CompiledColor::CompiledColor(const ColorPlan& plan, int threads)
    : m_simd(CpuFeatures::simdEnabled())
    , m_wide(m_simd && CpuFeatures::has(CpuFeatures::Feature::x86v3))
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
        const auto cubeKept = mixerCube(*plan.hsl, threads);
        const std::vector<float>& cube = *cubeKept;
        std::vector<Float4> lattice(cube.size() / 4);
        for (std::size_t i = 0; i < lattice.size(); ++i)
            lattice[i] = Float4 { cube[4 * i] * 255.0f, cube[4 * i + 1] * 255.0f,
                cube[4 * i + 2] * 255.0f, 0.0f };
        const int n = m_size;
        const int strides[3] = { 1, n - 1, (n - 1) * (n - 1) };
        for (int c = 0; c < 3; ++c) {
            for (int i = 0; i < 256; ++i) {
                const double pos = std::clamp(srgb::fromLinear(linear[c][i]), 0.0, 1.0) * (n - 1);
                const int cell = std::min(static_cast<int>(pos), n - 2);
                m_offset[c][i] = cell * strides[c];
                m_weight[c][i] = static_cast<float>(pos - cell);
            }
        }
        buildCells(lattice, threads);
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
    const int strides[3] = { 1, n - 1, (n - 1) * (n - 1) };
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

    static const std::vector<float> noCube;
    const auto cubeKept = plan.hsl ? mixerCube(*plan.hsl, threads) : nullptr;
    const std::vector<float>& cube = cubeKept ? *cubeKept : noCube;
    const auto& tables = srgb::transferTables();
    std::vector<Float4> lattice(static_cast<std::size_t>(n) * n * n);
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
                lattice[(static_cast<std::size_t>(b) * n + g) * n + r] = Float4 {
                    static_cast<float>(std::clamp(c[0], 0.0, 1.0) * 255),
                    static_cast<float>(std::clamp(c[1], 0.0, 1.0) * 255),
                    static_cast<float>(std::clamp(c[2], 0.0, 1.0) * 255),
                    0.0f,
                };
            }
        }
    });
    buildCells(lattice, threads);
}

void CompiledColor::buildCells(const std::vector<Float4>& lattice, int threads)
{
    // Each cell's eight corners side by side, in the order the interpolation reads them: a pixel
    // then reads four neighbouring pairs instead of eight scattered points. With AVX2 the same
    // cells again in 16-bit fixed point (value × 128; 255 × 128 fits), half the bytes: one cell
    // is one cache line. Blue slices are built in parallel: a slider in motion compiles a plan
    // for every frame.
    const std::size_t n = static_cast<std::size_t>(m_size);
    const std::size_t cells = n - 1;
    const std::size_t corners = cells * cells * cells * 8;
#if defined(NORVANE_FIXED_POINT_CELLS)
    const bool fixed = m_simd && CpuFeatures::has(CpuFeatures::Feature::avx2);
    if (fixed) {
        m_fixedCells = std::make_unique_for_overwrite<int16_t[]>(corners * 4);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i)
                m_fixedWeight[c][i] = static_cast<int16_t>(
                    std::min(32767L, std::lround(double(m_weight[c][i]) * 32768)));
    }
#else
    constexpr bool fixed = false;
#endif
    if (!fixed)
        m_cells = std::make_unique_for_overwrite<Float4[]>(corners);
    // The corners in the order the interpolation reads them: blue, then red, then green.
    const std::size_t corner[8] = { 0, n, 1, 1 + n, n * n, n * n + n, n * n + 1, n * n + 1 + n };
    RenderThreadPool::shared().run(static_cast<int>(cells), threads, [&](int slice) {
        const std::size_t b = static_cast<std::size_t>(slice);
        std::size_t index = b * cells * cells * 8;
        for (std::size_t g = 0; g < cells; ++g)
            for (std::size_t r = 0; r < cells; ++r, index += 8) {
                const Float4* p = lattice.data() + (b * n + g) * n + r;
#if defined(NORVANE_FIXED_POINT_CELLS)
                if (fixed) {
                    // Rounded half up; the lattice's fourth lane is 0, and NaN would be 0.
                    using Short4 = int16_t __attribute__((vector_size(8)));
                    for (int k = 0; k < 8; ++k) {
                        Float4 v = p[corner[k]];
                        v = v >= 0.0f ? v : Float4 {};
                        v = v > 255.0f ? Float4 {} + 255.0f : v;
                        const Short4 q = __builtin_convertvector(
                            __builtin_convertvector(v * 128.0f + 0.5f, Int4), Short4);
                        std::memcpy(&m_fixedCells[4 * (index + k)], &q, sizeof q);
                    }
                    continue;
                }
#endif
                for (int k = 0; k < 8; ++k)
                    m_cells[index + k] = p[corner[k]];
            }
    });
}

#if defined(NORVANE_FIXED_POINT_CELLS)
__attribute__((target("avx2"))) inline uint32_t CompiledColor::fixedLookup(
    int r, int g, int b) const
{
    // Trilinear in 16-bit fixed point: along blue for all four pairs at once, then green within
    // each half, then red across the halves. _mm_mulhrs rounds each step to 1/128 of a level, so
    // the result is within rounding of the floating-point road.
    const int16_t* c
        = m_fixedCells.get() + 32 * std::size_t(m_offset[0][r] + m_offset[1][g] + m_offset[2][b]);
    const __m256i nearBlue = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c));
    const __m256i farBlue = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + 16));
    const __m256i alongBlue = _mm256_add_epi16(nearBlue,
        _mm256_mulhrs_epi16(
            _mm256_sub_epi16(farBlue, nearBlue), _mm256_set1_epi16(m_fixedWeight[2][b])));
    const __m256i swapped = _mm256_shuffle_epi32(alongBlue, 0x4E);
    const __m256i alongGreen = _mm256_add_epi16(alongBlue,
        _mm256_mulhrs_epi16(
            _mm256_sub_epi16(swapped, alongBlue), _mm256_set1_epi16(m_fixedWeight[1][g])));
    const __m128i red0 = _mm256_castsi256_si128(alongGreen);
    const __m128i red1 = _mm256_extracti128_si256(alongGreen, 1);
    __m128i v = _mm_add_epi16(
        red0, _mm_mulhrs_epi16(_mm_sub_epi16(red1, red0), _mm_set1_epi16(m_fixedWeight[0][r])));
    v = _mm_srai_epi16(_mm_add_epi16(v, _mm_set1_epi16(64)), 7);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
}

__attribute__((target("avx2"))) void CompiledColor::applyFixed(
    const uint8_t* src, uint8_t* dst, int pixels) const
{
    for (int i = 0; i < pixels; ++i, src += 4, dst += 4) {
        uint32_t word;
        std::memcpy(&word, src, 4);
        if (word >= opaqueBlack) {
            word = fixedLookup(word & 255, (word >> 8) & 255, (word >> 16) & 255) | opaqueBlack;
            std::memcpy(dst, &word, 4);
            continue;
        }
        // The filters see straight colour; the result is premultiplied again.
        const uint8_t a = src[3];
        if (a == 0) {
            std::memset(dst, 0, 4);
            continue;
        }
        const uint32_t out = fixedLookup(
            unpremultiply(src[0], a), unpremultiply(src[1], a), unpremultiply(src[2], a));
        dst[0] = premultiply(out & 255, a);
        dst[1] = premultiply((out >> 8) & 255, a);
        dst[2] = premultiply((out >> 16) & 255, a);
        dst[3] = a;
    }
}
#endif

inline Float4 CompiledColor::latticeAt(int r, int g, int b) const
{
    // Trilinear: along red, then green, then blue. The corners come as pairs of neighbours in
    // green, so one 8-wide step does the red interpolation of two of them.
    const Float4* c
        = m_cells.get() + 8 * std::size_t(m_offset[0][r] + m_offset[1][g] + m_offset[2][b]);
    Float8 g0r0, g0r1, g1r0, g1r1; // [green 0 | green 1] at red 0 or 1, blue 0 or 1
    std::memcpy(&g0r0, c, sizeof g0r0);
    std::memcpy(&g0r1, c + 2, sizeof g0r1);
    std::memcpy(&g1r0, c + 4, sizeof g1r0);
    std::memcpy(&g1r1, c + 6, sizeof g1r1);
    const float wr = m_weight[0][r];
    const Float8 nearBlue = g0r0 + (g0r1 - g0r0) * wr;
    const Float8 farBlue = g1r0 + (g1r1 - g1r0) * wr;
    const Float4 c00 = __builtin_shufflevector(nearBlue, nearBlue, 0, 1, 2, 3);
    const Float4 c10 = __builtin_shufflevector(nearBlue, nearBlue, 4, 5, 6, 7);
    const Float4 c01 = __builtin_shufflevector(farBlue, farBlue, 0, 1, 2, 3);
    const Float4 c11 = __builtin_shufflevector(farBlue, farBlue, 4, 5, 6, 7);
    const float wg = m_weight[1][g];
    const float wb = m_weight[2][b];
    const Float4 c0 = c00 + (c10 - c00) * wg;
    const Float4 c1 = c01 + (c11 - c01) * wg;
    return c0 + (c1 - c0) * wb + 0.5f;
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

[[gnu::always_inline]] inline void CompiledColor::applyLoops(
    const uint8_t* src, uint8_t* dst, int pixels) const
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
    for (int i = 0; i < pixels; ++i, src += 4, dst += 4) {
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

#if defined(NORVANE_WIDE_LOOPS)
NORVANE_WIDE_TARGET void CompiledColor::applyWide(
    const uint8_t* src, uint8_t* dst, int pixels) const
{
    applyLoops(src, dst, pixels);
}
#endif

void CompiledColor::apply(const uint8_t* src, uint8_t* dst, int pixels) const
{
#if defined(NORVANE_FIXED_POINT_CELLS)
    if (m_fixedCells) {
        applyFixed(src, dst, pixels);
        return;
    }
#endif
#if defined(NORVANE_WIDE_LOOPS)
    if (m_wide) {
        applyWide(src, dst, pixels);
        return;
    }
#endif
    applyLoops(src, dst, pixels);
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
    inline float coverage(float q, float size)
    {
        return std::clamp(std::min(q, size - q) + 0.5f, 0.0f, 1.0f);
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
        /// The row in single precision, positions relative to the source point (originX,
        /// originY) and with the pixel-centre offset folded in: the tx-th pixel lies at
        /// (x + tx dx, y + tx dy), divided by w + tx dw with a perspective; (qx + tx dqx, qy +
        /// tx dqy) is its frame point.
        struct Relative {
            float x, y, dx, dy, w, dw;
            float qx, qy, dqx, dqy, frameWidth, frameHeight;
        };
        Relative relativeTo(int originX, int originY) const
        {
            const double ox = originX + 0.5, oy = originY + 0.5;
            Relative r;
            if (m_perspective) {
                r.x = static_cast<float>(m_nx - ox * m_w);
                r.dx = static_cast<float>(m_dnx - ox * m_dw);
                r.y = static_cast<float>(m_ny - oy * m_w);
                r.dy = static_cast<float>(m_dny - oy * m_dw);
                r.w = static_cast<float>(m_w);
                r.dw = static_cast<float>(m_dw);
            } else {
                r.x = static_cast<float>(m_qx - ox);
                r.dx = static_cast<float>(m_dqx);
                r.y = static_cast<float>(m_qy - oy);
                r.dy = static_cast<float>(m_dqy);
                r.w = 1;
                r.dw = 0;
            }
            r.qx = static_cast<float>(m_qx);
            r.qy = static_cast<float>(m_qy);
            r.dqx = static_cast<float>(m_dqx);
            r.dqy = static_cast<float>(m_dqy);
            r.frameWidth = static_cast<float>(m_width);
            r.frameHeight = static_cast<float>(m_height);
            return r;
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

    /// Where one tile lies and the window of the source it reads.
    struct TileWindow {
        int x0, y0, tw, th;
        int minX = 0, minY = 0, maxX = -1, maxY = -1; ///< empty when maxX < minX
        bool nearFrameEdge = false; ///< some pixel is cropped to the perspective's frame
        bool interior = true; ///< every pixel reads four taps inside the source
        int ww() const { return maxX - minX + 1; }
        int wh() const { return maxY - minY + 1; }
        bool hasWindow() const { return ww() > 0 && wh() > 0; }
    };

    inline TileWindow tileWindow(const TileJob& job, int tile)
    {
        const GeometryPlan& geometry = job.geometry;
        const int width = job.width;
        const int height = job.height;
        TileWindow t;
        t.x0 = (tile % job.tilesX) * tileSize;
        t.y0 = (tile / job.tilesX) * tileSize;
        t.tw = std::min(width, t.x0 + tileSize) - t.x0;
        t.th = std::min(height, t.y0 + tileSize) - t.y0;

        // The mapping is projective, so the tile's corners bound every pixel inside wherever the
        // denominator stays positive (it is affine over the tile, so positive corners suffice);
        // otherwise every pixel is mapped.
        bool cornersBound = true;
        double loX = 1e300, hiX = -1e300, loY = 1e300, hiY = -1e300;
        for (const auto& [cx, cy] :
            { std::pair { 0, 0 }, { t.tw - 1, 0 }, { 0, t.th - 1 }, { t.tw - 1, t.th - 1 } }) {
            const RowMapping row(geometry, t.x0, t.y0 + cy);
            const auto [qx, qy] = row.framePoint(cx);
            if (!(qx >= 0.5 && qx <= width - 0.5 && qy >= 0.5 && qy <= height - 0.5))
                t.nearFrameEdge = true;
            if (!(row.denominator(cx) > 0))
                cornersBound = false;
            const auto p = row.at(cx, false);
            if (!(p.x >= 0 && p.x < width - 1 && p.y >= 0 && p.y < height - 1))
                t.interior = false;
            loX = std::min(loX, p.x);
            hiX = std::max(hiX, p.x);
            loY = std::min(loY, p.y);
            hiY = std::max(hiY, p.y);
        }
        t.nearFrameEdge = t.nearFrameEdge && job.perspective;
        t.interior = t.interior && cornersBound && !t.nearFrameEdge;
        if (!cornersBound) {
            loX = loY = 1e300;
            hiX = hiY = -1e300;
            for (int ty = 0; ty < t.th; ++ty) {
                const RowMapping row(geometry, t.x0, t.y0 + ty);
                for (int tx = 0; tx < t.tw; ++tx) {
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
        if (hiX > -1 && loX < width && hiY > -1 && loY < height) {
            // A pixel of margin absorbs the rounding of the per-pixel sums; taps of points that
            // touch the source lie in −1…size.
            t.minX = static_cast<int>(std::max(-1.0, std::floor(loX) - 1));
            t.maxX = static_cast<int>(std::min(double(width), std::floor(hiX) + 2));
            t.minY = static_cast<int>(std::max(-1.0, std::floor(loY) - 1));
            t.maxY = static_cast<int>(std::min(double(height), std::floor(hiY) + 2));
        }
        return t;
    }

    /// The source positions of one row of a tile relative to its window, in single precision
    /// from the row's start in double precision (so the error stays far below a level even on a
    /// full-size photo), and the share of the frame under each (the perspective's output is
    /// cropped to the frame before it turns). Positions of drawn points are never negative.
    [[gnu::always_inline]] inline void rowPositions(
        const TileJob& job, const TileWindow& t, int ty, float* xs, float* ys, float* shares)
    {
        // 0, 1, 2, …: loops over a row read their pixel number as a float, which vectorises.
        static constexpr auto ramp = [] {
            std::array<float, tileSize> values {};
            for (int i = 0; i < tileSize; ++i)
                values[i] = static_cast<float>(i);
            return values;
        }();
        const RowMapping row(job.geometry, t.x0, t.y0 + ty);
        const RowMapping::Relative r = row.relativeTo(t.minX, t.minY);
        if (!job.perspective) {
            for (int tx = 0; tx < tileSize; ++tx) {
                xs[tx] = r.x + ramp[tx] * r.dx;
                ys[tx] = r.y + ramp[tx] * r.dy;
            }
        } else {
            for (int tx = 0; tx < tileSize; ++tx) {
                const float reciprocal = 1.0f / (r.w + ramp[tx] * r.dw);
                xs[tx] = (r.x + ramp[tx] * r.dx) * reciprocal;
                ys[tx] = (r.y + ramp[tx] * r.dy) * reciprocal;
            }
        }
        if (t.nearFrameEdge) {
            for (int tx = 0; tx < tileSize; ++tx) {
                const float qx = r.qx + ramp[tx] * r.dqx;
                const float qy = r.qy + ramp[tx] * r.dqy;
                shares[tx] = coverage(qx, r.frameWidth) * coverage(qy, r.frameHeight);
            }
        } else {
            std::fill(shares, shares + t.tw, 1.0f);
        }
    }

    /// Whether a point (relative to the window) has any tap inside the source and a share of the
    /// frame; written so that NaN gives false.
    struct TouchTest {
        float loX, hiX, loY, hiY;
        TouchTest(const TileJob& job, const TileWindow& t)
            : loX(static_cast<float>(-1 - t.minX))
            , hiX(static_cast<float>(job.width - t.minX))
            , loY(static_cast<float>(-1 - t.minY))
            , hiY(static_cast<float>(job.height - t.minY))
        {
        }
        bool operator()(float px, float py, float share) const
        {
            return share > 0 && px > loX && px < hiX && py > loY && py < hiY;
        }
    };

    /// The source rows a window reads, after the colour steps (if any), handed to
    /// put(windowRow, pixels, count) with the first pixel at window column `left - minX`; the
    /// caller clears what lies beyond the source.
    template <typename Put>
    inline void readWindowRows(const TileJob& job, const TileWindow& t, Put&& put)
    {
        thread_local std::vector<uint8_t> coloredMemory;
        const int left = std::max(t.minX, 0);
        const int right = std::min(t.maxX, job.width - 1);
        if (right < left)
            return;
        const int count = right - left + 1;
        uint8_t* colored = nullptr;
        if (job.color) {
            const std::size_t rowBytes = static_cast<std::size_t>(count) * 4;
            if (coloredMemory.size() < rowBytes)
                coloredMemory.resize(rowBytes);
            colored = coloredMemory.data();
        }
        for (int wy = 0; wy < t.wh(); ++wy) {
            const int sy = t.minY + wy;
            if (sy < 0 || sy >= job.height)
                continue;
            const uint8_t* in = job.source.pixel(left, sy);
            // The tile to the right reads on from here: its memory is asked for now, since the
            // rows of a window lie too far apart for the processor to guess them.
            if (right + tileSize < job.width) {
                __builtin_prefetch(in + 4 * count);
                __builtin_prefetch(in + 4 * count + 64);
            }
            if (colored) {
                job.color->apply(in, colored, count);
                in = colored;
            }
            put(wy, in, count);
        }
    }

    [[gnu::always_inline]] inline void renderTileLoops(const TileJob& job, int tile)
    {
        const TileWindow t = tileWindow(job, tile);
        const float* toLinear = srgb::transferTables().toLinear;
        const auto& encodeTable = srgb::transferTables().fromLinear;
        constexpr float encodeSteps = srgb::TransferTables::encodeSteps;

        // The window in linear light; taps beyond the source read transparent pixels. The
        // scratch memory stays with the thread, so a frame allocates nothing per tile.
        const int ww = t.ww();
        thread_local std::vector<Float4> windowMemory;
        const Float4* window = nullptr;
        if (t.hasWindow()) {
            const std::size_t windowSize = static_cast<std::size_t>(ww) * t.wh();
            if (windowMemory.size() < windowSize)
                windowMemory.resize(windowSize);
            std::fill(windowMemory.begin(), windowMemory.begin() + windowSize, Float4 {});
            Float4* memory = windowMemory.data();
            window = memory;
            const int offset = std::max(t.minX, 0) - t.minX;
            readWindowRows(job, t, [&](int wy, const uint8_t* in, int count) {
                Float4* out = memory + static_cast<std::size_t>(wy) * ww + offset;
                for (int x = 0; x < count; ++x, in += 4)
                    out[x] = toLinearPixel(in, toLinear);
            });
        }

        // Bilinear from the window, over the black backdrop: the premultiplied colour.
        // Captured by value, so that the loop keeps them in registers.
        const std::ptrdiff_t rowStep = ww;
        const uint8_t* encode = encodeTable;
        const auto shade
            = [window, rowStep, encode](float px, float py, float scale, uint8_t* out) {
                  const uint8_t* table = encode;
                  const int ix = static_cast<int>(px);
                  const int iy = static_cast<int>(py);
                  const float wx = px - static_cast<float>(ix);
                  const float wy = py - static_cast<float>(iy);
                  const Float4* tap = window + iy * rowStep + ix;
                  const Float4 top = tap[0] + (tap[1] - tap[0]) * wx;
                  const Float4 bottom = tap[rowStep] + (tap[rowStep + 1] - tap[rowStep]) * wx;
                  Float4 v = (top + (bottom - top) * wy) * scale + 0.5f;
                  v = v < 0.0f ? Float4 {} : v;
                  v = v > encodeSteps ? Float4 {} + encodeSteps : v;
                  const Int4 index = __builtin_convertvector(v, Int4);
                  const uint32_t word = table[index[0]] | table[index[1]] << 8
                      | table[index[2]] << 16 | opaqueBlack;
                  std::memcpy(out, &word, 4);
              };
        const TouchTest touches(job, t);
        float xs[tileSize], ys[tileSize], shares[tileSize];
        for (int ty = 0; ty < t.th; ++ty) {
            uint8_t* out
                = job.dst + job.dstStride * (t.y0 + ty) + 4 * static_cast<std::size_t>(t.x0);
            if (!window) {
                for (int tx = 0; tx < t.tw; ++tx)
                    std::memcpy(out + 4 * tx, &opaqueBlack, 4);
                continue;
            }
            rowPositions(job, t, ty, xs, ys, shares);
            for (int tx = 0; tx < t.tw; ++tx, out += 4) {
                if (t.interior || touches(xs[tx], ys[tx], shares[tx]))
                    shade(xs[tx], ys[tx], shares[tx] * encodeSteps, out);
                else
                    std::memcpy(out, &opaqueBlack, 4);
            }
        }
    }

    void renderTileBaseline(const TileJob& job, int tile) { renderTileLoops(job, tile); }
#if defined(NORVANE_WIDE_LOOPS)
    NORVANE_WIDE_TARGET void renderTileWide(const TileJob& job, int tile)
    {
        renderTileLoops(job, tile);
    }
#endif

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
    // A task is a few tiles side by side, so that the memory a tile asks for ahead serves the
    // same core.
    constexpr int tilesPerTask = 4;
    const int tasksX = (tilesX + tilesPerTask - 1) / tilesPerTask;
    auto* renderTile = &renderTileBaseline;
#if defined(NORVANE_WIDE_LOOPS)
    if (CpuFeatures::use(CpuFeatures::Feature::x86v3))
        renderTile = &renderTileWide;
#endif
    RenderThreadPool::shared().run(tasksX * tilesY, threads, [&](int task) {
        const int row = task / tasksX;
        const int first = (task % tasksX) * tilesPerTask;
        const int last = std::min(tilesX, first + tilesPerTask);
        for (int column = first; column < last; ++column)
            renderTile(job, row * tilesX + column);
    });
}

} // namespace norvane::render
