#include "imageio/AreaResampler.h"

#include "platform/CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace norvane::imageio {

namespace {

    // Weights are Q12 and sum to exactly 4096 per output sample. The vertical pass leaves values
    // scaled by 2^7 in 16 bits (255 × 128 fits a signed 16-bit lane), so both passes can use the
    // 16-bit multiply-add of SSE2: pairs of taps at a time, summed in 32 bits, never overflowing
    // because the weights add up to one.
    constexpr int weightBits = AreaResampler::weightBits;
    constexpr int middleBits = AreaResampler::middleBits;
    constexpr int32_t weightOne = 1 << weightBits;
    constexpr int verticalShift = weightBits - middleBits;
    constexpr int horizontalShift = weightBits + middleBits;
    using Taps = AreaResampler::Taps;

#if defined(__x86_64__) && defined(__GNUC__)
#define NORVANE_HAVE_AVX2_PASS 1
    // The vertical pass 32 bytes at a time, where the processor has AVX2; it is most of the work
    // of a large reduction. Returns how many bytes it did (a multiple of 32).
    __attribute__((target("avx2"))) size_t verticalPassAvx2(
        const uint8_t* const* rows, const int16_t* w, int taps, int16_t* sums, size_t length)
    {
        __m256i weights[64];
        const int pairs = taps / 2;
        if (pairs > 64)
            return 0;
        for (int p = 0; p < pairs; ++p)
            weights[p]
                = _mm256_set1_epi32(int32_t(uint16_t(w[2 * p])) | int32_t(w[2 * p + 1]) << 16);
        const __m256i zero = _mm256_setzero_si256();
        const __m256i round = _mm256_set1_epi32(1 << (verticalShift - 1));
        size_t i = 0;
        for (; i + 32 <= length; i += 32) {
            __m256i acc0 = round, acc1 = round, acc2 = round, acc3 = round;
            for (int p = 0; p < pairs; ++p) {
                const __m256i a
                    = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * p] + i));
                const __m256i b
                    = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * p + 1] + i));
                // Per 128-bit lane, as the SSE2 loop does it; the lanes are put back in order
                // at the end.
                const __m256i lo = _mm256_unpacklo_epi8(a, b);
                const __m256i hi = _mm256_unpackhi_epi8(a, b);
                acc0 = _mm256_add_epi32(
                    acc0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), weights[p]));
                acc1 = _mm256_add_epi32(
                    acc1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), weights[p]));
                acc2 = _mm256_add_epi32(
                    acc2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), weights[p]));
                acc3 = _mm256_add_epi32(
                    acc3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), weights[p]));
            }
            const __m256i first = _mm256_packs_epi32(
                _mm256_srai_epi32(acc0, verticalShift), _mm256_srai_epi32(acc1, verticalShift));
            const __m256i second = _mm256_packs_epi32(
                _mm256_srai_epi32(acc2, verticalShift), _mm256_srai_epi32(acc3, verticalShift));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i),
                _mm256_permute2x128_si256(first, second, 0x20));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i + 16),
                _mm256_permute2x128_si256(first, second, 0x31));
        }
        return i;
    }
#endif

    // sums[i] = Σ w[k] × rows[k][i] >> verticalShift, for `length` bytes. Every row pointer is
    // valid (a tap of weight zero points at a real row). The vector loops and the plain one give
    // the same sums.
    void verticalPass(
        const uint8_t* const* rows, const int16_t* w, int taps, int16_t* sums, size_t length)
    {
        size_t i = 0;
#if defined(NORVANE_HAVE_AVX2_PASS)
        if (CpuFeatures::use(CpuFeatures::Feature::avx2))
            i = verticalPassAvx2(rows, w, taps, sums, length);
#endif
#if defined(__SSE2__)
        // Hoisted: the stores below may alias anything of 16 bits, the weights included.
        __m128i weights[64];
        const int pairs = std::min(taps / 2, 64);
        for (int p = 0; p < pairs; ++p)
            weights[p] = _mm_set1_epi32(int32_t(uint16_t(w[2 * p])) | int32_t(w[2 * p + 1]) << 16);
        if (pairs == taps / 2 && CpuFeatures::use(CpuFeatures::Feature::sse2)) {
            const __m128i zero = _mm_setzero_si128();
            const __m128i round = _mm_set1_epi32(1 << (verticalShift - 1));
            for (; i + 16 <= length; i += 16) {
                __m128i acc0 = round, acc1 = round, acc2 = round, acc3 = round;
                for (int p = 0; p < pairs; ++p) {
                    const __m128i a
                        = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * p] + i));
                    const __m128i b
                        = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * p + 1] + i));
                    const __m128i lo = _mm_unpacklo_epi8(a, b); // a0 b0 a1 b1 …
                    const __m128i hi = _mm_unpackhi_epi8(a, b);
                    acc0 = _mm_add_epi32(
                        acc0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), weights[p]));
                    acc1 = _mm_add_epi32(
                        acc1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), weights[p]));
                    acc2 = _mm_add_epi32(
                        acc2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), weights[p]));
                    acc3 = _mm_add_epi32(
                        acc3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), weights[p]));
                }
                acc0 = _mm_srai_epi32(acc0, verticalShift);
                acc1 = _mm_srai_epi32(acc1, verticalShift);
                acc2 = _mm_srai_epi32(acc2, verticalShift);
                acc3 = _mm_srai_epi32(acc3, verticalShift);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i), _mm_packs_epi32(acc0, acc1));
                _mm_storeu_si128(
                    reinterpret_cast<__m128i*>(sums + i + 8), _mm_packs_epi32(acc2, acc3));
            }
        }
#endif
        for (; i < length; ++i) {
            int32_t acc = 1 << (verticalShift - 1);
            for (int k = 0; k < taps; ++k)
                acc += int32_t(w[k]) * rows[k][i];
            // Negative weights (cell means) may overshoot; the SIMD packs saturate the same way.
            sums[i] = int16_t(std::clamp(acc >> verticalShift, -32768, 32767));
        }
    }

    // `sums` has four spare zero samples at its end, so the second tap of a pair may always be
    // read. The vector loop and the plain one give the same pixels (both saturate).
    void horizontalPass(const int16_t* sums, const Taps& taps, uint8_t* out, int width)
    {
#if defined(__SSE2__)
        if (CpuFeatures::use(CpuFeatures::Feature::sse2)) {
            for (int x = 0; x < width; ++x, out += 4) {
                const int32_t* w = &taps.pairs[size_t(x) * size_t(taps.stride / 2)];
                const int16_t* in = sums + size_t(taps.first[size_t(x)]) * 4;
                const int n = taps.count[size_t(x)];
                __m128i acc = _mm_set1_epi32(1 << (horizontalShift - 1));
                for (int k = 0; k < n; k += 2) {
                    const __m128i a
                        = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + size_t(k) * 4));
                    const __m128i b
                        = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + size_t(k + 1) * 4));
                    acc = _mm_add_epi32(
                        acc, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), _mm_set1_epi32(w[k / 2])));
                }
                acc = _mm_srai_epi32(acc, horizontalShift);
                const __m128i packed
                    = _mm_packus_epi16(_mm_packs_epi32(acc, acc), _mm_setzero_si128());
                const int32_t pixel = _mm_cvtsi128_si32(packed);
                std::memcpy(out, &pixel, 4);
            }
            return;
        }
#endif
        for (int x = 0; x < width; ++x, out += 4) {
            const int16_t* wk = &taps.weights[size_t(x) * size_t(taps.stride)];
            const int16_t* in = sums + size_t(taps.first[size_t(x)]) * 4;
            const int n = taps.count[size_t(x)];
            int32_t acc[4] = { 1 << (horizontalShift - 1), 1 << (horizontalShift - 1),
                1 << (horizontalShift - 1), 1 << (horizontalShift - 1) };
            for (int k = 0; k < n; ++k)
                for (int c = 0; c < 4; ++c)
                    acc[c] += int32_t(wk[k]) * in[size_t(k) * 4 + size_t(c)];
            for (int c = 0; c < 4; ++c)
                out[c] = uint8_t(std::clamp(acc[c] >> horizontalShift, 0, 255));
        }
    }

} // namespace

AreaResampler::Taps::Taps(int inSize, int outSize, double extent, bool cellMeans)
{
    extent = std::clamp(extent, std::max(1.0, double(inSize) - 1), double(inSize));
    const double ratio = extent / double(outSize);
    const int margin = cellMeans ? 1 : 0; // a parabola reaches one cell either side
    stride = (int(std::ceil(ratio)) + 2 + 2 * margin) & ~1;
    first.resize(size_t(outSize));
    realCount.resize(size_t(outSize));
    count.resize(size_t(outSize));
    weights.assign(size_t(outSize) * size_t(stride), 0);
    std::vector<double> exact { std::vector<double>(size_t(stride)) };
    for (int i = 0; i < outSize; ++i) {
        const double a = i * ratio, b = std::min(extent, (i + 1) * ratio);
        const int s = std::min(inSize - 1, int(std::floor(a)));
        const int e = std::min(inSize, std::max(s + 1, int(std::ceil(b - 1e-9))));
        const int from = std::max(0, s - margin), to = std::min(inSize, e + margin);
        std::fill(exact.begin(), exact.end(), 0.0);
        for (int cell = s; cell < e; ++cell) {
            // The covered part of the cell, centred on it: [x0, x1] within [-1/2, 1/2].
            const double x0 = std::max(a, double(cell)) - cell - 0.5;
            const double x1 = std::min(b, double(cell + 1)) - cell - 0.5;
            const double length = std::max(0.0, x1 - x0);
            if (!cellMeans) {
                exact[size_t(cell - from)] += length;
                continue;
            }
            // p(x) = u0 − c/12 + b x + c x², b = (u1 − u−1)/2, c = (u1 − 2 u0 + u−1)/2: its mean
            // over each of the three cells is that cell's value. Its integral over [x0, x1]
            // spread over u−1, u0, u1 (an edge cell stands in for its missing neighbour).
            const double linear = (x1 * x1 - x0 * x0) / 2;
            const double square = (x1 * x1 * x1 - x0 * x0 * x0) / 3 - length / 12;
            const int before = std::max(cell - 1, 0), after = std::min(cell + 1, inSize - 1);
            exact[size_t(cell - from)] += length - square;
            exact[size_t(before - from)] += square / 2 - linear / 2;
            exact[size_t(after - from)] += square / 2 + linear / 2;
        }
        int16_t* w = &weights[size_t(i) * size_t(stride)];
        int32_t sum = 0;
        int largest = 0;
        const int n = std::min(to - from, stride);
        for (int k = 0; k < n; ++k) {
            w[k] = int16_t(std::lround(exact[size_t(k)] / ratio * weightOne));
            sum += w[k];
            if (w[k] > w[largest])
                largest = k;
        }
        w[largest] = int16_t(w[largest] + weightOne - sum);
        first[size_t(i)] = from;
        realCount[size_t(i)] = n;
        count[size_t(i)] = (n + 1) & ~1;
    }
    pairs.resize(weights.size() / 2);
    for (size_t p = 0; p < pairs.size(); ++p)
        pairs[p] = int32_t(uint16_t(weights[2 * p])) | int32_t(weights[2 * p + 1]) << 16;
}

void AreaResampler::reduceRow(
    const int16_t* middle, const Taps& horizontal, uint8_t* out, int destinationWidth)
{
    horizontalPass(middle, horizontal, out, destinationWidth);
}

void AreaResampler::reduceRow(const uint8_t* const* rows, int sourceWidth, const Taps& vertical,
    int y, const Taps& horizontal, int16_t* middle, uint8_t* out, int destinationWidth)
{
    verticalPass(rows, &vertical.weights[size_t(y) * size_t(vertical.stride)],
        vertical.count[size_t(y)], middle, size_t(sourceWidth) * 4);
    horizontalPass(middle, horizontal, out, destinationWidth);
}

void AreaResampler::resample(const uint8_t* source, int sourceWidth, int sourceHeight,
    uint8_t* destination, int destinationWidth, int destinationHeight, int threads)
{
    resample(source, sourceWidth, sourceHeight, size_t(sourceWidth) * 4, destination,
        destinationWidth, destinationHeight, threads);
}

void AreaResampler::resample(const uint8_t* source, int sourceWidth, int sourceHeight,
    size_t sourceStride, uint8_t* destination, int destinationWidth, int destinationHeight,
    int threads)
{
    resample(source, sourceWidth, sourceHeight, sourceStride, double(sourceWidth),
        double(sourceHeight), destination, destinationWidth, destinationHeight, threads);
}

void AreaResampler::resample(const uint8_t* source, int sourceWidth, int sourceHeight,
    size_t sourceStride, double sourceExtentX, double sourceExtentY, uint8_t* destination,
    int destinationWidth, int destinationHeight, int threads, bool cellMeans)
{
    const Taps horizontal(sourceWidth, destinationWidth, sourceExtentX, cellMeans);
    const Taps vertical(sourceHeight, destinationHeight, sourceExtentY, cellMeans);
    const size_t sourceRow = size_t(sourceWidth) * 4;
    auto band = [&](int firstOutputRow, int endOutputRow) {
        std::vector<int16_t> sums(sourceRow + 4);
        std::vector<const uint8_t*> rows(size_t(vertical.stride));
        for (int y = firstOutputRow; y < endOutputRow; ++y) {
            const int firstRow = vertical.first[size_t(y)];
            const int n = vertical.count[size_t(y)];
            const int16_t* w = &vertical.weights[size_t(y) * size_t(vertical.stride)];
            for (int k = 0; k < n; ++k)
                rows[size_t(k)]
                    = source + sourceStride * size_t(std::min(firstRow + k, sourceHeight - 1));
            verticalPass(rows.data(), w, n, sums.data(), sourceRow);
            horizontalPass(sums.data(), horizontal,
                destination + size_t(destinationWidth) * 4 * size_t(y), destinationWidth);
        }
    };
    // Threads pay off only for preview-sized work; a thumbnail is done before one would start.
    const int64_t work = int64_t(sourceWidth) * destinationHeight;
    if (threads <= 0)
        threads = int(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
    threads = int(std::min<int64_t>(threads, std::max<int64_t>(1, work / (1 << 20))));
    threads = std::min(threads, std::max(1, destinationHeight / 16));
    if (threads <= 1) {
        band(0, destinationHeight);
        return;
    }
    std::vector<std::thread> workers;
    workers.reserve(size_t(threads - 1));
    const int rowsPerBand = (destinationHeight + threads - 1) / threads;
    try {
        for (int t = 1; t < threads; ++t) {
            const int begin = t * rowsPerBand,
                      end = std::min(destinationHeight, begin + rowsPerBand);
            if (begin < end)
                workers.emplace_back(band, begin, end);
        }
    } catch (const std::system_error&) {
        // No thread to be had: the bands not started run here.
        const int started = int(workers.size());
        band(std::min(destinationHeight, (started + 1) * rowsPerBand), destinationHeight);
    }
    band(0, std::min(destinationHeight, rowsPerBand));
    for (auto& worker : workers)
        worker.join();
}

} // namespace norvane::imageio
