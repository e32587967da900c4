#pragma once

#include "platform/Image.h"
#include "render/ColorPlan.h"
#include "render/GeometryPlan.h"

// A fixed-point road for the 3D table where the processor has AVX2 (chosen at run time, when a
// plan is compiled, through CpuFeatures).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
#define NORVANE_FIXED_POINT_CELLS 1
#endif

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace norvane::render {

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int __attribute__((vector_size(16)));

/// Whether the colour controls (contrast and saturation) work in linear light, as the other
/// filters do. The space of the original filter is not documented; linear light matches the
/// rest of the chain (its contrast pivot, 0.5, is sRGB 188). false moves them to sRGB values.
inline constexpr bool colorControlsInLinearLight = true;

/// A colour plan compiled for 8-bit input, for one render. The linear-light steps (temperature,
/// tint, exposure, tone curve) are per channel and become three 256-entry tables, exact for 8-bit
/// input. When vibrance, the colour controls or the mixer are in use, those three tables feed a
/// 3D table that holds the rest of the chain, read by trilinear interpolation; with the mixer
/// alone that 3D table is the mixer's own colour cube. Read-only after construction; any thread.
class CompiledColor {
public:
    /// threads: cores that may build the 3D table (≤ 0: all).
    CompiledColor(const ColorPlan& plan, int threads);

    /// Applies the plan to premultiplied RGBA8 pixels; src and dst may be the same.
    void apply(const uint8_t* src, uint8_t* dst, int pixels) const;

    /// The 3D table's points per axis; 0 when the channel tables do everything.
    int latticeSize() const { return m_size; }
    /// Whether the vector paths were switched on when it was built (CpuFeatures); its roads
    /// were chosen then.
    bool builtWithSimd() const { return m_simd; }

private:
    Float4 latticeAt(int r, int g, int b) const;
    /// Needs m_size and m_weight; threads as for the constructor.
    void buildCells(const std::vector<Float4>& lattice, int threads);
#if defined(NORVANE_FIXED_POINT_CELLS)
    void applyFixed(const uint8_t* src, uint8_t* dst, int pixels) const;
    uint32_t fixedLookup(int r, int g, int b) const;
#endif
    /// apply() without the fixed-point road; applyWide is the same built for x86-64-v3.
    void applyLoops(const uint8_t* src, uint8_t* dst, int pixels) const;
    void applyWide(const uint8_t* src, uint8_t* dst, int pixels) const;
    void applyOpaque(const uint8_t* in, uint8_t* out) const;
    void applyTranslucent(const uint8_t* src, uint8_t* dst) const;

    bool m_simd = true;
    bool m_wide = false; ///< applyWide serves
    int m_size = 0;
    uint8_t m_direct[3][256] {}; ///< used when m_size is 0
    int m_offset[3][256] {}; ///< lattice cell of each input value, as a cell index offset
    float m_weight[3][256] {}; ///< position inside that cell
    /// The 3D table (sRGB-encoded output × 255) by cell: the eight corners of each, blue-major,
    /// then red, then green.
    std::unique_ptr<Float4[]> m_cells; ///< none when the fixed-point cells serve
#if defined(NORVANE_FIXED_POINT_CELLS)
    /// The cells in 16-bit fixed point instead (× 128), with Q15 weights; only with AVX2.
    std::unique_ptr<int16_t[]> m_fixedCells;
    int16_t m_fixedWeight[3][256] {};
#endif
};

/// Renders a colour plan over a whole bitmap into dst (rows of dstStride bytes).
void renderColor(const CompiledColor& color, const Image& source, uint8_t* dst,
    std::size_t dstStride, int threads);

/// Renders a geometry plan (inverse-mapped bilinear resample in linear light, black backdrop,
/// opaque output) into dst. With a colour plan, the colour is applied to the source first, tile
/// by tile, so no full-size intermediate is needed and the result equals a colour render
/// followed by a geometry render.
void renderGeometry(const GeometryPlan& geometry, const CompiledColor* color, const Image& source,
    uint8_t* dst, std::size_t dstStride, int threads);

} // namespace norvane::render
