#include "imageio/RowReducer.h"

#include <algorithm>
#include <cstring>

namespace norvane::imageio {

namespace {

    constexpr int verticalShift = AreaResampler::weightBits - AreaResampler::middleBits;

    // Exact rounding of c × a / 255, as premultiply() does it.
    void premultiplyRow(const uint8_t* in, uint8_t* out, int width)
    {
        for (int x = 0; x < width; ++x, in += 4, out += 4) {
            const unsigned a = in[3];
            out[3] = uint8_t(a);
            for (int c = 0; c < 3; ++c) {
                if (a == 255) {
                    out[c] = in[c];
                    continue;
                }
                const unsigned t = in[c] * a + 128;
                out[c] = uint8_t((t + (t >> 8)) >> 8);
            }
        }
    }

} // namespace

std::optional<RowReducer> RowReducer::make(
    int width, int height, int outWidth, int outHeight, bool hasAlpha, bool premultipliedInput)
{
    if (!pixelCountAllowed(width, height) || !pixelCountAllowed(outWidth, outHeight))
        return std::nullopt;
    RowReducer reducer;
    reducer.m_width = width;
    reducer.m_height = height;
    reducer.m_multiply = hasAlpha && !premultipliedInput;
    outWidth = std::min(outWidth, width);
    outHeight = std::min(outHeight, height);
    auto out = Raster::allocate(outWidth, outHeight);
    if (!out)
        return std::nullopt;
    reducer.m_out = std::move(*out);
    reducer.m_out.hasAlpha = hasAlpha;
    reducer.m_out.premultiplied = hasAlpha;
    reducer.m_firstOutputRow = 0;
    reducer.m_endOutputRow = outHeight;
    if (!reducer.prepare(outWidth, outHeight))
        return std::nullopt;
    return reducer;
}

std::optional<RowReducer> RowReducer::makeBand(int width, int height, Raster& shared,
    int firstOutputRow, int endOutputRow, bool hasAlpha, bool premultipliedInput)
{
    if (!pixelCountAllowed(width, height) || shared.isEmpty() || shared.width > width
        || shared.height > height || firstOutputRow < 0 || endOutputRow > shared.height
        || firstOutputRow >= endOutputRow)
        return std::nullopt;
    RowReducer reducer;
    reducer.m_width = width;
    reducer.m_height = height;
    reducer.m_multiply = hasAlpha && !premultipliedInput;
    reducer.m_target = &shared;
    reducer.m_firstOutputRow = firstOutputRow;
    reducer.m_endOutputRow = endOutputRow;
    if (!reducer.prepare(shared.width, shared.height))
        return std::nullopt;
    return reducer;
}

bool RowReducer::prepare(int outWidth, int outHeight)
{
    m_copy = outWidth == m_width && outHeight == m_height;
    try {
        if (m_multiply)
            m_premultiplied.resize(size_t(m_width) * 4);
        if (m_copy)
            return true;
        m_horizontal = std::make_shared<AreaResampler::Taps>(m_width, outWidth);
        m_vertical = std::make_shared<AreaResampler::Taps>(m_height, outHeight);
        // Each source row feeds one output row or two neighbours (the reduction never enlarges).
        m_firstOutputOf.assign(size_t(m_height), -1);
        for (int o = outHeight - 1; o >= 0; --o) {
            const int first = m_vertical->first[size_t(o)];
            for (int k = 0; k < m_vertical->realCount[size_t(o)]; ++k)
                m_firstOutputOf[size_t(first + k)] = o;
        }
        m_middle.assign(size_t(m_width) * 4 + 4, 0);
        m_open.resize(2);
        for (Open& open : m_open)
            open.sums.assign(size_t(m_width) * 4, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

std::pair<int, int> RowReducer::sourceRowsOf(
    int height, int outHeight, int firstOutputRow, int endOutputRow)
{
    if (outHeight >= height)
        return { firstOutputRow, endOutputRow };
    const AreaResampler::Taps taps(height, outHeight);
    const int last = endOutputRow - 1;
    return { taps.first[size_t(firstOutputRow)],
        taps.first[size_t(last)] + taps.realCount[size_t(last)] };
}

void RowReducer::addRow(int y, const uint8_t* rgba)
{
    if (y < 0 || y >= m_height)
        return;
    if (m_multiply) {
        premultiplyRow(rgba, m_premultiplied.data(), m_width);
        rgba = m_premultiplied.data();
    }
    Raster& target = m_target ? *m_target : m_out;
    if (m_copy) {
        if (y >= m_firstOutputRow && y < m_endOutputRow) {
            std::memcpy(target.row(y), rgba, size_t(m_width) * 4);
            ++m_rowsMade;
        }
        return;
    }
    const AreaResampler::Taps& taps = *m_vertical;
    const size_t samples = size_t(m_width) * 4;
    for (int o = m_firstOutputOf[size_t(y)]; o >= 0 && o < int(taps.first.size()); ++o) {
        const int k = y - taps.first[size_t(o)];
        if (k < 0 || k >= taps.realCount[size_t(o)])
            break;
        if (o < m_firstOutputRow || o >= m_endOutputRow)
            continue;
        Open* open = nullptr;
        for (Open& candidate : m_open)
            if (candidate.outputRow == o)
                open = &candidate;
        if (!open) {
            for (Open& candidate : m_open)
                if (candidate.outputRow < 0)
                    open = &candidate;
            if (!open) { // rows out of order: one more row of sums
                m_open.emplace_back();
                m_open.back().sums.assign(samples, 0);
                open = &m_open.back();
            }
            open->outputRow = o;
            open->rowsAdded = 0;
        }
        const int32_t w = taps.weights[size_t(o) * size_t(taps.stride) + size_t(k)];
        int32_t* sum = open->sums.data();
        for (size_t i = 0; i < samples; ++i)
            sum[i] += w * int32_t(rgba[i]);
        if (++open->rowsAdded == taps.realCount[size_t(o)])
            makeRow(*open);
    }
}

void RowReducer::makeRow(Open& open)
{
    // As AreaResampler's vertical pass rounds, then its horizontal pass.
    const size_t samples = size_t(m_width) * 4;
    int32_t* sum = open.sums.data();
    int16_t* middle = m_middle.data();
    for (size_t i = 0; i < samples; ++i) {
        middle[i] = int16_t((sum[i] + (1 << (verticalShift - 1))) >> verticalShift);
        sum[i] = 0;
    }
    Raster& target = m_target ? *m_target : m_out;
    AreaResampler::reduceRow(middle, *m_horizontal, target.row(open.outputRow), target.width);
    open.outputRow = -1;
    ++m_rowsMade;
}

Raster RowReducer::finish()
{
    if (m_target || !complete())
        return {};
    return std::move(m_out);
}

} // namespace norvane::imageio
