/*
 * Shrinks a picture by area averaging while its rows arrive one by one, so the full-size source
 * need not be held in memory. A reducer comes from make(), which owns its output, or makeBand(),
 * which writes a range of rows into a raster it shares; both call prepare() to build the tap
 * tables and buffers. addRow() then copies a row straight through, keeps it until an output row
 * has its sources, or adds it to running sums. Finished rows are marked in m_made, which also
 * frees kept source rows, and finish() hands over an owned result.
 */
#include "imageio/RowReducer.h"

#include <algorithm>
#include <cstring>

namespace norvane::imageio {

namespace {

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
                // Adding t >> 8 turns the division by 256 into one by 255. For colour 200 at alpha
                // 128, t is 25728, t >> 8 is 100, and 25828 >> 8 gives 100 (200 × 128 / 255 =
                // 100.4).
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
    // A request larger than the source is cut to the source's size on that side, so the tap tables
    // are built for reductions alone.
    outWidth = std::min(outWidth, width);
    outHeight = std::min(outHeight, height);
    auto out = Raster::allocate(outWidth, outHeight);
    if (!out)
        return std::nullopt;
    reducer.m_out = std::move(*out);
    reducer.m_out.hasAlpha = hasAlpha;
    // With alpha the result is premultiplied either way: the input already was, or m_multiply does
    // it as rows come in.
    reducer.m_out.premultiplied = hasAlpha;
    reducer.m_firstOutputRow = 0;
    reducer.m_endOutputRow = outHeight;
    if (!reducer.prepare(outWidth, outHeight, Source { width, height }))
        return std::nullopt;
    return reducer;
}

// Row numbers stay those of the whole picture, for source and output alike. The reducer keeps a
// pointer to the shared raster, which must outlive it, and leaves that raster's alpha flags to the
// caller. An empty band is refused.
std::optional<RowReducer> RowReducer::makeBand(const Source& source, Raster& shared,
    int firstOutputRow, int endOutputRow, bool hasAlpha, bool premultipliedInput)
{
    if (!pixelCountAllowed(source.width, source.height) || shared.isEmpty()
        || shared.width > source.width || shared.height > source.height || firstOutputRow < 0
        || endOutputRow > shared.height || firstOutputRow >= endOutputRow)
        return std::nullopt;
    RowReducer reducer;
    reducer.m_width = source.width;
    reducer.m_height = source.height;
    reducer.m_multiply = hasAlpha && !premultipliedInput;
    reducer.m_target = &shared;
    reducer.m_firstOutputRow = firstOutputRow;
    reducer.m_endOutputRow = endOutputRow;
    if (!reducer.prepare(shared.width, shared.height, source))
        return std::nullopt;
    return reducer;
}

namespace {

    // prepare() and sourceRowsOf() both take their taps from here, so the rows a caller is told to
    // supply are the rows the reducer waits for. An extent that is not positive means the full
    // height.
    AreaResampler::Taps verticalTaps(const RowReducer::Source& source, int outHeight)
    {
        return AreaResampler::Taps(source.height, outHeight,
            source.extentY > 0 ? source.extentY : double(source.height), source.cellMeans);
    }

} // namespace

bool RowReducer::prepare(int outWidth, int outHeight, const Source& source)
{
    // At equal size no tables are built and the tap pointers stay null, so addRow() has to test
    // m_copy before anything that reads them.
    m_copy = outWidth == m_width && outHeight == m_height;
    try {
        if (m_copy)
            return true;
        m_horizontal = std::make_shared<AreaResampler::Taps>(m_width, outWidth,
            source.extentX > 0 ? source.extentX : double(m_width), source.cellMeans);
        m_vertical = std::make_shared<AreaResampler::Taps>(verticalTaps(source, outHeight));
        // Each source row feeds one output row or two neighbours (the reduction never enlarges).
        m_firstOutputOf.assign(size_t(m_height), -1);
        // Runs backwards so that the lowest output row is written last and wins. If output rows 0
        // and 1 both use source row 1, its entry ends as 0, and the lookups walk upwards from
        // there.
        for (int o = outHeight - 1; o >= 0; --o) {
            const int first = m_vertical->first[size_t(o)];
            for (int k = 0; k < m_vertical->realCount[size_t(o)]; ++k)
                m_firstOutputOf[size_t(first + k)] = o;
        }
        m_made.assign(size_t(outHeight), false);
        m_middle.assign(size_t(m_width) * 4 + 4, 0);
        m_rows.resize(size_t(m_vertical->stride));
        constexpr size_t keptLimit = size_t(32) << 20;
        // Above 32 MiB of kept rows, sums are used instead, whose size does not grow with the
        // reduction. At width 50000 a row takes 200000 bytes, so a stride of 166 still keeps rows
        // and 167 switches to sums.
        m_summing = (size_t(m_vertical->stride) + 1) * size_t(m_width) * 4 > keptLimit;
        if (m_summing) {
            // Two, because a source row on a boundary closes one output row and opens the next.
            m_sums.resize(2);
            for (Sum& sum : m_sums)
                sum.sums.assign(size_t(m_width) * 4, 0);
            if (m_multiply)
                m_scratch.resize(size_t(m_width) * 4);
            return true;
        }
        // An output row's rows, and the first of the next one's.
        m_kept.resize(size_t(m_vertical->stride) + 1);
        for (Kept& kept : m_kept)
            kept.pixels.resize(size_t(m_width) * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The half-open range of source rows that a band needs. If its last output row has taps starting
// at 38 with 2 real ones, the range ends at 40. Neighbouring bands may both need the row on their
// boundary. The band must be non-empty and within outHeight, as its ends index the tables
// unchecked.
std::pair<int, int> RowReducer::sourceRowsOf(
    const Source& source, int outHeight, int firstOutputRow, int endOutputRow)
{
    if (outHeight >= source.height)
        return { firstOutputRow, endOutputRow };
    const AreaResampler::Taps taps = verticalTaps(source, outHeight);
    const int last = endOutputRow - 1;
    return { taps.first[size_t(firstOutputRow)],
        taps.first[size_t(last)] + taps.realCount[size_t(last)] };
}

const uint8_t* RowReducer::kept(int y) const
{
    for (const Kept& kept : m_kept)
        if (kept.y == y)
            return kept.pixels.data();
    return nullptr;
}

// True while an output row of this band that uses y is unmade. A row that feeds nothing has the
// entry -1 and skips the loop.
bool RowReducer::stillNeeded(int y) const
{
    const AreaResampler::Taps& taps = *m_vertical;
    for (int o = m_firstOutputOf[size_t(y)]; o >= 0 && o < int(taps.first.size()); ++o) {
        const int k = y - taps.first[size_t(o)];
        if (k < 0 || k >= taps.realCount[size_t(o)])
            break;
        if (o >= m_firstOutputRow && o < m_endOutputRow && !m_made[size_t(o)])
            return true;
    }
    return false;
}

void RowReducer::addRow(int y, const uint8_t* rgba)
{
    if (y < 0 || y >= m_height)
        return;
    Raster& target = m_target ? *m_target : m_out;
    if (m_copy) {
        if (y < m_firstOutputRow || y >= m_endOutputRow)
            return;
        uint8_t* out = target.row(y);
        if (m_multiply)
            premultiplyRow(rgba, out, m_width);
        else
            std::memcpy(out, rgba, size_t(m_width) * 4);
        ++m_rowsMade;
        return;
    }
    if (m_summing) {
        // Alpha is multiplied in before averaging, so transparent pixels add no colour; the
        // caller's row is const, hence the scratch copy.
        if (m_multiply) {
            premultiplyRow(rgba, m_scratch.data(), m_width);
            rgba = m_scratch.data();
        }
        addToSums(y, rgba);
        return;
    }
    // Drops rows outside the band, repeats of a held row, and rows whose output is already made.
    if (!stillNeeded(y) || kept(y))
        return;
    Kept* slot = nullptr;
    for (Kept& kept : m_kept)
        if (kept.y < 0 || !stillNeeded(kept.y)) {
            slot = &kept;
            break;
        }
    if (!slot) { // rows out of order: keep one more
        m_kept.push_back(Kept { -1, std::vector<uint8_t>(size_t(m_width) * 4) });
        slot = &m_kept.back();
    }
    slot->y = y;
    if (m_multiply)
        premultiplyRow(rgba, slot->pixels.data(), m_width);
    else
        std::memcpy(slot->pixels.data(), rgba, size_t(m_width) * 4);
    const AreaResampler::Taps& taps = *m_vertical;
    // The row is stored by now, so whichever source row arrives last completes the output row, in
    // any order of arrival.
    for (int o = m_firstOutputOf[size_t(y)]; o >= 0 && o < int(taps.first.size()); ++o) {
        const int k = y - taps.first[size_t(o)];
        if (k < 0 || k >= taps.realCount[size_t(o)])
            break;
        makeRowIfReady(o);
    }
}

// Sums do not depend on row order, but completion is judged by the number of rows added, so each
// source row has to be passed exactly once.
void RowReducer::addToSums(int y, const uint8_t* rgba)
{
    const AreaResampler::Taps& taps = *m_vertical;
    const size_t samples = size_t(m_width) * 4;
    for (int o = m_firstOutputOf[size_t(y)]; o >= 0 && o < int(taps.first.size()); ++o) {
        const int k = y - taps.first[size_t(o)];
        if (k < 0 || k >= taps.realCount[size_t(o)])
            break;
        // Skips rather than stops: a source row may feed the output row just before the band and
        // also the band's first.
        if (o < m_firstOutputRow || o >= m_endOutputRow || m_made[size_t(o)])
            continue;
        Sum* open = nullptr;
        for (Sum& candidate : m_sums)
            if (candidate.outputRow == o)
                open = &candidate;
        if (!open) {
            for (Sum& candidate : m_sums)
                if (candidate.outputRow < 0)
                    open = &candidate;
            if (!open) { // rows out of order: one more row of sums
                m_sums.push_back(Sum { -1, 0, std::vector<int32_t>(samples, 0) });
                open = &m_sums.back();
            }
            open->outputRow = o;
            open->rowsAdded = 0;
        }
        const int32_t w = taps.weights[size_t(o) * size_t(taps.stride) + size_t(k)];
        int32_t* sum = open->sums.data();
        for (size_t i = 0; i < samples; ++i)
            sum[i] += w * int32_t(rgba[i]);
        if (++open->rowsAdded < taps.realCount[size_t(o)])
            continue;
        // Rounded as AreaResampler's vertical pass rounds, then its horizontal pass.
        constexpr int shift = AreaResampler::weightBits - AreaResampler::middleBits;
        int16_t* middle = m_middle.data();
        for (size_t i = 0; i < samples; ++i) {
            // Adding half the divisor rounds to nearest: with a shift of 8, a sum of 1000 gives
            // 1128 >> 8 = 4, not 3. Clearing the sum in the same pass leaves the slot ready for
            // its next output row.
            middle[i] = int16_t((sum[i] + (1 << (shift - 1))) >> shift);
            sum[i] = 0;
        }
        Raster& target = m_target ? *m_target : m_out;
        AreaResampler::reduceRow(middle, *m_horizontal, target.row(o), target.width);
        open->outputRow = -1;
        m_made[size_t(o)] = true;
        ++m_rowsMade;
    }
}

void RowReducer::makeRowIfReady(int o)
{
    if (o < m_firstOutputRow || o >= m_endOutputRow || m_made[size_t(o)])
        return;
    const AreaResampler::Taps& taps = *m_vertical;
    const int first = taps.first[size_t(o)], real = taps.realCount[size_t(o)];
    for (int k = 0; k < real; ++k) {
        const uint8_t* row = kept(first + k);
        // A source row is still to come; the pointers gathered so far are simply overwritten at
        // the next try.
        if (!row)
            return;
        m_rows[size_t(k)] = row;
    }
    // The last real row stands in, so no entry keeps a pointer from an earlier output row.
    for (int k = real; k < taps.count[size_t(o)]; ++k) // padding taps weigh nothing
        m_rows[size_t(k)] = m_rows[size_t(real - 1)];
    // Exactly as AreaResampler makes this row from the whole picture.
    Raster& target = m_target ? *m_target : m_out;
    AreaResampler::reduceRow(m_rows.data(), m_width, taps, o, *m_horizontal, m_middle.data(),
        target.row(o), target.width);
    // From here stillNeeded() stops counting this output row, which lets addRow() reuse its source
    // rows' slots.
    m_made[size_t(o)] = true;
    ++m_rowsMade;
}

// Gives an empty raster for a band, whose pixels are already in the shared one, or while rows are
// missing. The pixels are moved out, so call it once.
Raster RowReducer::finish()
{
    if (m_target || !complete())
        return {};
    return std::move(m_out);
}

} // namespace norvane::imageio
