#include "imageio/BmpCodec.h"

#include "imageio/RowReducer.h"
#include "imageio/SourceBytes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

namespace norvane::imageio {

namespace {

    enum Compression : uint32_t { rgb = 0, rle8 = 1, rle4 = 2, bitfields = 3, alphaBitfields = 6 };

    uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
    uint32_t le32(const uint8_t* p)
    {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }

    // One colour field of a packed pixel, scaled to 8 bits.
    struct Channel {
        uint32_t mask = 0;
        int shift = 0;
        uint32_t max = 0;

        static Channel of(uint32_t mask)
        {
            Channel c;
            c.mask = mask;
            if (mask == 0)
                return c;
            c.shift = std::countr_zero(mask);
            const int bits = 32 - std::countl_zero(mask >> c.shift);
            c.max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
            return c;
        }
        uint8_t read(uint32_t pixel, uint8_t absent) const
        {
            if (mask == 0)
                return absent;
            const uint64_t v = (pixel & mask) >> shift;
            return uint8_t((v * 255 + max / 2) / max);
        }
    };

    struct Header {
        int width = 0;
        int height = 0; ///< positive
        bool topDown = false;
        int bits = 0;
        uint32_t compression = rgb;
        uint32_t dataOffset = 0;
        uint32_t dataSize = 0; ///< biSizeImage, 0 when not given
        uint32_t headerSize = 0;
        uint32_t colorsUsed = 0;
        std::array<uint32_t, 4> masks {}; ///< R, G, B, A as stored in the header (V2 and later)
        bool headerHasMasks = false;
    };

    std::optional<Header> readHeader(const SourceBytes& bytes)
    {
        uint8_t b[14 + 124] = {};
        const size_t got = bytes.read(0, b, sizeof b);
        if (got < 26 || b[0] != 'B' || b[1] != 'M')
            return std::nullopt;
        Header h;
        h.dataOffset = le32(b + 10);
        h.headerSize = le32(b + 14);
        if (h.headerSize == 12) { // OS/2 1.x core header: 16-bit sizes
            h.width = le16(b + 18);
            h.height = le16(b + 20);
            h.bits = le16(b + 24);
        } else if (h.headerSize == 40 || h.headerSize == 52 || h.headerSize == 56
            || h.headerSize == 64 || h.headerSize == 108 || h.headerSize == 124) {
            if (got < 14 + h.headerSize)
                return std::nullopt;
            const int32_t width = int32_t(le32(b + 18));
            const int32_t height = int32_t(le32(b + 22));
            if (width <= 0 || height == 0 || height == INT32_MIN)
                return std::nullopt;
            h.width = width;
            h.topDown = height < 0;
            h.height = height < 0 ? -height : height;
            h.bits = le16(b + 28);
            h.compression = le32(b + 30);
            h.dataSize = le32(b + 34);
            h.colorsUsed = le32(b + 46);
            if (h.headerSize >= 52 && h.headerSize != 64) {
                h.headerHasMasks = true;
                h.masks = { le32(b + 54), le32(b + 58), le32(b + 62),
                    h.headerSize >= 56 ? le32(b + 66) : 0 };
            }
            // OS/2 2.x reuses compression codes 3 and 4 for Huffman and RLE24, which are not read.
            if (h.headerSize == 64 && h.compression != rgb && h.compression != rle8
                && h.compression != rle4)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
        if (h.width <= 0 || h.height <= 0)
            return std::nullopt;
        switch (h.compression) {
        case rgb:
            if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24
                && h.bits != 32)
                return std::nullopt;
            break;
        case rle8:
            if (h.bits != 8)
                return std::nullopt;
            break;
        case rle4:
            if (h.bits != 4)
                return std::nullopt;
            break;
        case bitfields:
        case alphaBitfields:
            if (h.bits != 16 && h.bits != 32)
                return std::nullopt;
            break;
        default:
            return std::nullopt; // embedded JPEG/PNG and the rest
        }
        if (h.dataOffset < 14 + h.headerSize || int64_t(h.dataOffset) >= bytes.size())
            return std::nullopt;
        return h;
    }

    struct Decoder {
        Decoder(const SourceBytes& source, const Header& header)
            : bytes(source)
            , h(header)
        {
        }

        const SourceBytes& bytes;
        const Header& h;
        std::array<uint8_t, 4 * 256> palette {}; ///< RGBA
        int paletteCount = 0;
        Channel channels[4];
        bool alpha = false;
        RowReducer* reducer = nullptr;
        std::vector<uint8_t> row; ///< one RGBA row

        bool loadPalette()
        {
            if (h.bits > 8)
                return true;
            const int entrySize = h.headerSize == 12 ? 3 : 4;
            int count = h.colorsUsed > 0 ? int(std::min<uint32_t>(h.colorsUsed, 256)) : 1 << h.bits;
            count = std::min(count, 1 << h.bits);
            int64_t at = 14 + int64_t(h.headerSize);
            if (h.compression == bitfields && h.headerSize == 40)
                at += 12;
            // A palette must end before the pixels start.
            count = int(std::min<int64_t>(count, (int64_t(h.dataOffset) - at) / entrySize));
            if (count <= 0)
                return false;
            uint8_t raw[4 * 256];
            if (bytes.read(at, raw, size_t(count * entrySize)) != size_t(count * entrySize))
                return false;
            for (int i = 0; i < count; ++i) {
                palette[i * 4] = raw[i * entrySize + 2];
                palette[i * 4 + 1] = raw[i * entrySize + 1];
                palette[i * 4 + 2] = raw[i * entrySize];
                palette[i * 4 + 3] = 255;
            }
            paletteCount = count;
            return true;
        }

        bool loadMasks()
        {
            std::array<uint32_t, 4> masks {};
            if (h.compression == rgb) {
                if (h.bits == 16)
                    masks = { 0x7C00, 0x03E0, 0x001F, 0 };
                else if (h.bits == 32)
                    masks = { 0xFF0000, 0xFF00, 0xFF, 0 };
                else
                    return true;
            } else if (h.headerHasMasks) {
                masks = h.masks;
                if (h.compression == bitfields && h.headerSize < 56)
                    masks[3] = 0;
            } else {
                // A 40-byte header is followed by three masks (four for BI_ALPHABITFIELDS).
                uint8_t raw[16];
                const size_t n = h.compression == alphaBitfields ? 16 : 12;
                if (int64_t(14 + h.headerSize + n) > h.dataOffset
                    || bytes.read(14 + h.headerSize, raw, n) != n)
                    return false;
                masks = { le32(raw), le32(raw + 4), le32(raw + 8), n == 16 ? le32(raw + 12) : 0 };
            }
            if (h.bits == 16)
                for (auto& m : masks)
                    m &= 0xFFFF;
            for (int c = 0; c < 4; ++c)
                channels[c] = Channel::of(masks[c]);
            alpha = masks[3] != 0;
            return masks[0] || masks[1] || masks[2];
        }

        void emit(int fileRow)
        {
            const int y = h.topDown ? fileRow : h.height - 1 - fileRow;
            reducer->addRow(y, row.data());
        }

        void setIndex(int x, unsigned index)
        {
            uint8_t* out = &row[size_t(x) * 4];
            if (int(index) < paletteCount)
                std::memcpy(out, &palette[index * 4], 4);
            else
                out[0] = out[1] = out[2] = 0, out[3] = 255;
        }

        void convertRow(const uint8_t* in)
        {
            uint8_t* out = row.data();
            const int w = h.width;
            switch (h.bits) {
            case 1:
                for (int x = 0; x < w; ++x)
                    setIndex(x, (in[x >> 3] >> (7 - (x & 7))) & 1);
                break;
            case 4:
                for (int x = 0; x < w; ++x)
                    setIndex(x, (in[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
                break;
            case 8:
                for (int x = 0; x < w; ++x)
                    setIndex(x, in[x]);
                break;
            case 24:
                for (int x = 0; x < w; ++x, in += 3, out += 4) {
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                    out[3] = 255;
                }
                break;
            case 16:
            case 32:
                for (int x = 0; x < w; ++x, out += 4) {
                    const uint32_t v = h.bits == 16 ? le16(in) : le32(in);
                    in += h.bits / 8;
                    out[0] = channels[0].read(v, 0);
                    out[1] = channels[1].read(v, 0);
                    out[2] = channels[2].read(v, 0);
                    out[3] = channels[3].read(v, 255);
                }
                break;
            }
        }

        int64_t rowBytes() const { return ((int64_t(h.width) * h.bits + 31) / 32) * 4; }

        /// Uncompressed rows must all be in the file; checked before anything is allocated for
        /// them.
        bool hasAllRows() const
        {
            return rowBytes() * h.height <= bytes.size() - int64_t(h.dataOffset);
        }

        bool readUncompressed()
        {
            const int64_t rowBytes = this->rowBytes();
            // Several rows per read keep the system calls few.
            const int rowsPerRead
                = int(std::clamp<int64_t>((int64_t(1) << 20) / rowBytes, 1, h.height));
            std::vector<uint8_t> chunk(size_t(rowBytes) * size_t(rowsPerRead));
            for (int r = 0; r < h.height; r += rowsPerRead) {
                const int rows = std::min(rowsPerRead, h.height - r);
                const size_t length = size_t(rowBytes) * size_t(rows);
                if (bytes.read(h.dataOffset + rowBytes * r, chunk.data(), length) != length)
                    return false;
                for (int i = 0; i < rows; ++i) {
                    convertRow(chunk.data() + size_t(rowBytes) * size_t(i));
                    emit(r + i);
                }
            }
            return true;
        }

        // Buffered sequential reader for the run data.
        struct Stream {
            Stream(const SourceBytes& source, int64_t start, int64_t stop)
                : bytes(source)
                , position(start)
                , end(stop)
            {
            }

            const SourceBytes& bytes;
            int64_t position;
            int64_t end;
            std::vector<uint8_t> buffer = std::vector<uint8_t>(1 << 16);
            size_t used = 0, filled = 0;

            bool next(uint8_t& out)
            {
                if (used == filled) {
                    if (position >= end)
                        return false;
                    filled = bytes.read(position, buffer.data(),
                        size_t(std::min<int64_t>(int64_t(buffer.size()), end - position)));
                    position += int64_t(filled);
                    used = 0;
                    if (filled == 0)
                        return false;
                }
                out = buffer[used++];
                return true;
            }
        };

        void clearRow() { std::fill(row.begin(), row.end(), 0); }

        bool readRunLength()
        {
            int64_t end = bytes.size();
            if (h.dataSize > 0)
                end = std::min<int64_t>(end, int64_t(h.dataOffset) + h.dataSize);
            Stream in(bytes, h.dataOffset, end);
            const bool four = h.compression == rle4;
            int x = 0, fileRow = 0;
            clearRow();
            // x stops at the row's end: run data may go on past it for millions of bytes, and
            // a counter that kept growing would overflow into a negative (writable) column.
            auto put = [&](unsigned index) {
                if (x < h.width)
                    setIndex(x++, index);
            };
            auto nextRow = [&] {
                emit(fileRow++);
                clearRow();
                x = 0;
                return fileRow < h.height;
            };
            uint8_t count, value;
            while (fileRow < h.height) {
                if (!in.next(count) || !in.next(value))
                    return false; // the data ends before the last row
                if (count > 0) {
                    for (int i = 0; i < count; ++i)
                        put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
                    continue;
                }
                if (value == 0) { // end of line
                    nextRow();
                } else if (value == 1) { // end of bitmap: the rest stays transparent
                    while (nextRow()) { }
                } else if (value == 2) { // delta
                    uint8_t dx, dy;
                    if (!in.next(dx) || !in.next(dy))
                        return false;
                    for (int i = 0; i < dy && fileRow < h.height; ++i) {
                        const int keep = x;
                        nextRow();
                        x = keep;
                    }
                    x = std::min(h.width, x + dx);
                } else { // an absolute run of `value` pixels, padded to a 16-bit boundary
                    const int n = value;
                    const int byteCount = four ? (n + 1) / 2 : n;
                    uint8_t b = 0;
                    for (int i = 0; i < n; ++i) {
                        if (!four || (i & 1) == 0) {
                            if (!in.next(b))
                                return false;
                        }
                        put(four ? ((i & 1) ? b & 15 : b >> 4) : b);
                    }
                    if (byteCount & 1)
                        if (!in.next(b))
                            return false;
                }
            }
            return true;
        }
    };

} // namespace

std::optional<ImageProperties> BmpCodec::probe(SourceBytes& bytes)
{
    auto h = readHeader(bytes);
    if (!h)
        return std::nullopt;
    return ImageProperties { h->width, h->height, 1, ImageFormat::bmp };
}

std::optional<DecodedPicture> BmpCodec::decode(SourceBytes& bytes, const DecodeTarget& target)
{
    auto h = readHeader(bytes);
    if (!h || !pixelCountAllowed(h->width, h->height))
        return std::nullopt;
    Decoder decoder(bytes, *h);
    if (!decoder.loadPalette() || !decoder.loadMasks())
        return std::nullopt;
    const bool runLength = h->compression == rle8 || h->compression == rle4;
    if (!runLength && !decoder.hasAllRows())
        return std::nullopt;
    // Run-length bitmaps are small legacy pictures; a few bytes of skips can claim a canvas of
    // hundreds of megapixels, which would cost seconds and gigabytes to fill with nothing.
    constexpr long long maxRunLengthPixels = 64LL * 1024 * 1024;
    if (runLength && static_cast<long long>(h->width) * h->height > maxRunLengthPixels)
        return std::nullopt;
    const bool alpha = decoder.alpha || runLength;
    const auto [outWidth, outHeight] = fitSize(h->width, h->height, target.maxPixelSize);
    auto reducer = RowReducer::make(h->width, h->height, outWidth, outHeight, alpha, false);
    if (!reducer)
        return std::nullopt;
    decoder.reducer = &*reducer;
    try {
        decoder.row.assign(size_t(h->width) * 4, 0);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (!(runLength ? decoder.readRunLength() : decoder.readUncompressed()))
        return std::nullopt;
    DecodedPicture picture;
    picture.raster = reducer->finish();
    if (picture.raster.isEmpty())
        return std::nullopt;
    picture.fullWidth = h->width;
    picture.fullHeight = h->height;
    return picture;
}

} // namespace norvane::imageio
