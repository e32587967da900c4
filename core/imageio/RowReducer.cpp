#include "imageio/RowReducer.h"

#include <algorithm>
#include <cstring>

namespace norvane::imageio {

int RowReducer::factorFor(int width, int height, int maxPixelSize)
{
    auto [w, h] = fitSize(width, height, maxPixelSize);
    return std::max(1, std::min(width / w, height / h));
}

std::optional<RowReducer> RowReducer::make(
    int width, int height, int factor, bool hasAlpha, bool premultipliedInput)
{
    if (!pixelCountAllowed(width, height) || factor < 1)
        return std::nullopt;
    RowReducer reducer;
    reducer.m_width = width;
    reducer.m_height = height;
    reducer.m_factor = factor;
    reducer.m_multiply = hasAlpha && !premultipliedInput;
    auto out = Raster::allocate((width + factor - 1) / factor, (height + factor - 1) / factor);
    if (!out)
        return std::nullopt;
    reducer.m_out = std::move(*out);
    reducer.m_out.hasAlpha = hasAlpha;
    reducer.m_out.premultiplied = hasAlpha;
    if (factor > 1) {
        try {
            reducer.m_sums.assign(size_t(reducer.m_out.width) * 4, 0);
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }
    return reducer;
}

void RowReducer::addRow(int y, const uint8_t* rgba)
{
    if (y < 0 || y >= m_height)
        return;
    ++m_rowsAdded;
    if (m_factor == 1) {
        uint8_t* out = m_out.row(y);
        std::memcpy(out, rgba, size_t(m_width) * 4);
        if (m_multiply) {
            for (int x = 0; x < m_width; ++x, out += 4) {
                const unsigned a = out[3];
                if (a == 255)
                    continue;
                for (int c = 0; c < 3; ++c) {
                    unsigned t = out[c] * a + 128;
                    out[c] = uint8_t((t + (t >> 8)) >> 8);
                }
            }
        }
        return;
    }
    const int outRow = y / m_factor;
    if (outRow != m_currentRow) {
        flush();
        m_currentRow = outRow;
    }
    ++m_rowsSummed;
    uint64_t* sum = m_sums.data();
    const uint8_t* in = rgba;
    for (int x = 0; x < m_width;) {
        const int end = std::min(m_width, x + m_factor);
        uint32_t r = 0, g = 0, b = 0, a = 0;
        if (m_multiply) {
            for (; x < end; ++x, in += 4) {
                const uint32_t alpha = in[3];
                r += in[0] * alpha;
                g += in[1] * alpha;
                b += in[2] * alpha;
                a += alpha;
            }
            // Colours are summed ×255 here; flush divides them once more.
            sum[0] += (r + 127) / 255;
            sum[1] += (g + 127) / 255;
            sum[2] += (b + 127) / 255;
        } else {
            for (; x < end; ++x, in += 4) {
                r += in[0];
                g += in[1];
                b += in[2];
                a += in[3];
            }
            sum[0] += r;
            sum[1] += g;
            sum[2] += b;
        }
        sum[3] += a;
        sum += 4;
    }
}

void RowReducer::flush()
{
    if (m_currentRow < 0 || m_rowsSummed == 0)
        return;
    uint8_t* out = m_out.row(m_currentRow);
    uint64_t* sum = m_sums.data();
    for (int ox = 0; ox < m_out.width; ++ox, out += 4, sum += 4) {
        const int columns = std::min(m_factor, m_width - ox * m_factor);
        const uint64_t count = uint64_t(columns) * uint64_t(m_rowsSummed);
        for (int c = 0; c < 4; ++c) {
            out[c] = uint8_t((sum[c] + count / 2) / count);
            sum[c] = 0;
        }
    }
    m_rowsSummed = 0;
}

Raster RowReducer::finish()
{
    flush();
    m_currentRow = -1;
    if (m_rowsAdded < m_height)
        return {};
    return std::move(m_out);
}

} // namespace norvane::imageio
