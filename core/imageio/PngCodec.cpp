/*
 * Reads and writes PNG through libpng, with four-byte RGBA rows as the working format. Decoding
 * opens a reader over buffered source bytes, sets up transforms that bring the supported colour
 * types to that format, then streams rows into a RowReducer or, for interlaced files, fills a
 * whole raster. Encoding undoes the premultiplied alpha row by row and appends libpng's output to
 * a string. The job structs carry state between the owning functions, decode and encode, and the
 * small setjmp functions they call. A libpng error ends in one of those as a plain false, so
 * destructors and cleanup in the owners still run.
 */
#include "imageio/PngCodec.h"

#include "imageio/RowReducer.h"
#include "imageio/SourceBytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <png.h>

namespace norvane::imageio {

namespace {

    // Big-endian, as PNG stores its numbers: 00 00 01 2C gives 300. Widening before the shift
    // keeps a top byte of 0x80 or more out of the sign bit of an int.
    uint32_t be32(const uint8_t* p)
    {
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }

    // Buffered reads: libpng asks for a few bytes at a time.
    struct ReadState {
        const SourceBytes* bytes;
        int64_t position; ///< file offset of buffer[0]
        size_t used; ///< bytes of the buffer already handed out
        // Valid bytes in the buffer. When `used` reaches it a refill is due; both start at 0, so
        // the first request reads from the file's start.
        size_t filled;
        uint8_t buffer[1 << 16];
    };

    // libpng's read callback has no way to report a short read: it fills all of `length` or leaves
    // through png_error. A request may straddle refills: for 10 bytes with 4 left it copies 4,
    // refills, then copies 6.
    void readData(png_structp png, png_bytep out, size_t length)
    {
        auto* s = static_cast<ReadState*>(png_get_io_ptr(png));
        while (length > 0) {
            if (s->used == s->filled) {
                // Moves past the previous fill before `filled` is overwritten; on the first call
                // that fill is 0 and the position stays put.
                s->position += int64_t(s->filled);
                s->filled = s->bytes->read(s->position, s->buffer, sizeof s->buffer);
                s->used = 0;
                // Without this exit the loop would spin at the end of the data, since n would be 0
                // each time. png_error does not return.
                if (s->filled == 0)
                    png_error(png, "unexpected end of data");
            }
            const size_t n = std::min(length, s->filled - s->used);
            std::memcpy(out, s->buffer + s->used, n);
            s->used += n;
            out += n;
            length -= n;
        }
    }

    // libpng requires that an error handler not return. The jump lands in the setjmp of whichever
    // helper is running, with the value 1 so that its test is true; the message is dropped.
    void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
    void onWarning(png_structp, png_const_charp) { }

    // libpng reports an ancillary chunk above the chunk limit as a mere warning and then allocates
    // whatever its length field says before reading it: a file of 50 bytes could ask for 2 GiB.
    // Every allocation of the reader goes through here. The largest block libpng needs is one row
    // of a picture at the width limit (1,000,000 pixels of 8 bytes); a larger request fails, which
    // libpng treats as a chunk it cannot keep, and the short file then ends the read.
    constexpr size_t maxChunkBytes = size_t(8) << 20;
    constexpr size_t maxAllocation = size_t(32) << 20;

    // Goes with release(): both are handed to libpng together, so a block from malloc is given
    // back with free.
    png_voidp allocate(png_structp, png_alloc_size_t size)
    {
        return size <= maxAllocation ? std::malloc(size) : nullptr;
    }
    void release(png_structp, png_voidp p) { std::free(p); }

    // Ancillary chunks the decoder never uses are skipped unread, so no text, EXIF or suggested
    // palette is buffered or inflated (EXIF is read elsewhere, from the whole file).
    constexpr png_byte ignoredChunks[] = { 't', 'E', 'X', 't', '\0', 'z', 'T', 'X', 't', '\0', 'i',
        'T', 'X', 't', '\0', 'e', 'X', 'I', 'f', '\0', 's', 'P', 'L', 'T', '\0', 'h', 'I', 'S', 'T',
        '\0', 'b', 'K', 'G', 'D', '\0', 't', 'I', 'M', 'E', '\0', 'p', 'H', 'Y', 's', '\0', 'o',
        'F', 'F', 's', '\0', 'p', 'C', 'A', 'L', '\0', 's', 'C', 'A', 'L', '\0' };

    // Plain C data only: it lives across longjmp.
    struct ReadJob {
        png_structp png;
        png_infop info;
        ReadState* io;
        png_uint_32 width, height;
        // 1 for a plain file, 7 for an interlaced one; decode picks its path by this.
        int passes;
        // True for a colour type with alpha and also for a tRNS chunk, even where its entries are
        // all opaque.
        bool hasAlpha;
        char* icc; ///< owned by libpng's info struct
        png_uint_32 iccLength;
    };

    // Reads everything before the pixel data and fixes the row format. Results go through `job`,
    // which lives in decode, so they do not depend on locals that a jump may leave undefined.
    bool readInfo(ReadJob* job)
    {
        // The target must lie in a frame that is still active, which is why readInfo, readRows and
        // readInterlaced each set their own before calling libpng.
        if (setjmp(png_jmpbuf(job->png)))
            return false;
        png_structp png = job->png;
        png_infop info = job->info;
        png_set_read_fn(png, job->io, readData);
        // These limits and the chunk settings below have to be in place before png_read_info,
        // which already parses the chunks they govern.
        png_set_user_limits(png, 1000000, 1000000);
        png_set_chunk_cache_max(png, 1000);
        // An ICC profile of more than 8 MiB is no real profile.
        png_set_chunk_malloc_max(png, maxChunkBytes);
        // Each name takes five bytes, four letters and a NUL, so the 60 bytes of the table count
        // as 12 chunks.
        png_set_keep_unknown_chunks(
            png, PNG_HANDLE_CHUNK_NEVER, ignoredChunks, int(sizeof ignoredChunks / 5));
        png_read_info(png, info);
        int bitDepth = 0, colorType = 0, interlace = 0;
        png_get_IHDR(png, info, &job->width, &job->height, &bitDepth, &colorType, &interlace,
            nullptr, nullptr);
        // The limits above hold for each side alone; 1,000,000 by 1,000,000 would pass them. This
        // bounds the product before any pixel memory is sized from it.
        if (!pixelCountAllowed(job->width, job->height))
            return false;
        job->hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
        if (colorType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(png);
        if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS)) {
            png_set_tRNS_to_alpha(png);
            job->hasAlpha = true;
        }
        if (bitDepth == 16)
            png_set_scale_16(png);
        if (!(colorType & PNG_COLOR_MASK_COLOR))
            png_set_gray_to_rgb(png);
        // Pictures without alpha get 0xFF as a fourth byte, so they have the same row layout as
        // the others and read as opaque.
        if (!job->hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        // Must precede png_read_update_info, which settles the transforms and the resulting row
        // size.
        job->passes = png_set_interlace_handling(png);
        // An sRGB chunk takes precedence: the profile is then not looked up and `icc` stays null.
        if (!png_get_valid(png, info, PNG_INFO_sRGB)) {
            png_charp name = nullptr;
            int compression = 0;
            png_bytep profile = nullptr;
            png_uint_32 length = 0;
            if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && profile
                && length > 0) {
                job->icc = reinterpret_cast<char*>(profile);
                job->iccLength = length;
            }
        }
        png_read_update_info(png, info);
        // The buffers libpng writes into are sized as width * 4, 400 bytes for 100 pixels. A
        // transformed row of another length is refused here, since a longer one would overrun
        // them.
        return png_get_rowbytes(png, info) == size_t(job->width) * 4;
    }

    // One pass, top to bottom, with the same row buffer used again for each line. The reducer and
    // the buffer belong to decode, so a jump back here skips no destructor of theirs.
    bool readRows(ReadJob* job, RowReducer* reducer, uint8_t* row)
    {
        if (setjmp(png_jmpbuf(job->png)))
            return false;
        for (png_uint_32 y = 0; y < job->height; ++y) {
            png_read_row(job->png, row, nullptr);
            reducer->addRow(int(y), row);
        }
        return true;
    }

    // Each pass goes over all rows again and libpng adds only that pass's pixels, so the same
    // memory must be offered every time. With 7 passes a picture 100 rows high takes 700 calls.
    bool readInterlaced(ReadJob* job, uint8_t* pixels, size_t stride)
    {
        if (setjmp(png_jmpbuf(job->png)))
            return false;
        for (int pass = 0; pass < job->passes; ++pass)
            for (png_uint_32 y = 0; y < job->height; ++y)
                png_read_row(job->png, pixels + stride * y, nullptr);
        return true;
    }

} // namespace

// Works on fixed offsets: 8 signature bytes, 4 of length, 4 of type, then width at 16 and height
// at 20. The 13 data bytes and a 4-byte CRC bring the total to 33; the CRC is not compared.
std::optional<PngCodec::Header> PngCodec::probe(std::string_view head)
{
    static const uint8_t signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    if (head.size() < 33 || std::memcmp(head.data(), signature, 8) != 0)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uint8_t*>(head.data());
    if (be32(p + 8) != 13 || std::memcmp(p + 12, "IHDR", 4) != 0)
        return std::nullopt;
    const uint32_t width = be32(p + 16), height = be32(p + 20);
    // The upper bound keeps the casts to int in range. The pixel cap is not applied here but in
    // decode.
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return std::nullopt;
    return Header { int(width), int(height) };
}

std::optional<DecodedPicture> PngCodec::decode(const SourceBytes& bytes, const DecodeTarget& target)
{
    // On the heap because the state holds a 64 KiB buffer.
    auto io = std::make_unique<ReadState>();
    io->bytes = &bytes;
    io->position = 0;
    io->used = io->filled = 0;
    // Zeroed, so that the guard and the later test of `icc` see null for whatever was never set.
    ReadJob job {};
    job.io = io.get();
    job.png = png_create_read_struct_2(
        PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning, nullptr, allocate, release);
    if (!job.png)
        return std::nullopt;
    job.info = png_create_info_struct(job.png);
    // Frees libpng's structs on every return below, including those that follow a libpng error.
    // Declared after `io`, it runs before the read state is destroyed.
    struct Guard {
        ReadJob* job;
        ~Guard() { png_destroy_read_struct(&job->png, job->info ? &job->info : nullptr, nullptr); }
    } guard { &job };
    if (!job.info || !readInfo(&job))
        return std::nullopt;

    const int width = int(job.width), height = int(job.height);
    DecodedPicture picture;
    picture.fullWidth = width;
    picture.fullHeight = height;
    // Copied now, because the profile's memory goes away with the info struct when the guard runs.
    if (job.icc)
        picture.color.iccProfile.assign(job.icc, job.iccLength);
    // This path returns the picture at full size; target.maxPixelSize is used only by the
    // streaming path below.
    if (job.passes > 1) {
        // Interlaced rows only come together at the last pass, so the picture is read whole.
        auto raster = Raster::allocate(width, height);
        if (!raster || !readInterlaced(&job, raster->pixels.data(), raster->stride()))
            return std::nullopt;
        raster->hasAlpha = job.hasAlpha;
        picture.raster = std::move(*raster);
        return picture;
    }
    const auto [outWidth, outHeight] = fitSize(width, height, target.maxPixelSize);
    auto reducer = RowReducer::make(width, height, outWidth, outHeight, job.hasAlpha, false);
    if (!reducer)
        return std::nullopt;
    std::vector<uint8_t> row;
    // Running out of memory for the row becomes the same empty result as a damaged file.
    try {
        row.resize(size_t(width) * 4);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (!readRows(&job, &*reducer, row.data()))
        return std::nullopt;
    picture.raster = reducer->finish();
    if (picture.raster.isEmpty())
        return std::nullopt;
    return picture;
}

// ----- encoding ------------------------------------------------------------------------------

namespace {

    struct WriteJob {
        png_structp png;
        png_infop info;
        std::string* out;
    };

    // An exception must not travel through libpng's C frames, and a longjmp must not leave a catch
    // block. Hence the flag: the handler finishes first, then png_error jumps.
    void writeData(png_structp png, png_bytep data, size_t length)
    {
        auto* job = static_cast<WriteJob*>(png_get_io_ptr(png));
        bool ok = true;
        try {
            job->out->append(reinterpret_cast<const char*>(data), length);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        if (!ok)
            png_error(png, "out of memory");
    }

    // Has to exist although it does nothing: given no flush function, libpng falls back to one
    // that treats the io pointer as a FILE.
    void flushData(png_structp) { }

    // Rounded division by alpha: 64 at alpha 128 gives (16320 + 64) / 128 = 128. A colour above
    // its alpha is capped at 255, and alpha 0 gives black instead of a division by zero.
    void unpremultiplyRow(const uint8_t* in, uint8_t* out, int width, bool keepAlpha)
    {
        for (int x = 0; x < width; ++x, in += 4) {
            const unsigned a = in[3];
            for (int c = 0; c < 3; ++c)
                out[c] = a == 255 ? in[c]
                    : a == 0      ? 0
                                  : uint8_t(std::min(255u, (in[c] * 255u + a / 2) / a));
            if (keepAlpha) {
                out[3] = uint8_t(a);
                out += 4;
            } else {
                out += 3;
            }
        }
    }

    // The scratch row comes from encode, since a vector created here could be skipped by a jump.
    // The image's own pixels are only read.
    bool writeImage(WriteJob* job, const uint8_t* bits, size_t stride, int width, int height,
        bool alpha, uint8_t* row, int level)
    {
        if (setjmp(png_jmpbuf(job->png)))
            return false;
        png_set_write_fn(job->png, job, writeData, flushData);
        png_set_IHDR(job->png, job->info, png_uint_32(width), png_uint_32(height), 8,
            alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
            PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Only a tag: no colour is converted here, so the pixels must already be sRGB. It has to
        // be set before png_write_info writes the header chunks.
        png_set_sRGB(job->png, job->info, PNG_sRGB_INTENT_PERCEPTUAL);
        png_set_compression_level(job->png, level);
        png_write_info(job->png, job->info);
        for (int y = 0; y < height; ++y) {
            unpremultiplyRow(bits + stride * size_t(y), row, width, alpha);
            png_write_row(job->png, row);
        }
        png_write_end(job->png, job->info);
        return true;
    }

} // namespace

// Picks RGB or RGBA by looking at the pixels. `out` is emptied first and may hold the beginning of
// a file when the result is false.
bool PngCodec::encode(const Image& image, int compressionLevel, std::string& out)
{
    if (image.isNull())
        return false;
    // One pixel below 255 settles the question and ends both loops; a fully opaque image is
    // written with three bytes per pixel.
    bool opaque = true;
    for (int y = 0; y < image.height() && opaque; ++y) {
        const uint8_t* p = image.row(y);
        for (int x = 0; x < image.width(); ++x)
            if (p[4 * x + 3] != 255) {
                opaque = false;
                break;
            }
    }
    std::vector<uint8_t> row(size_t(image.width()) * 4);
    out.clear();
    WriteJob job { nullptr, nullptr, &out };
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!job.png)
        return false;
    job.info = png_create_info_struct(job.png);
    bool ok = job.info
        && writeImage(&job, image.bits(), image.stride(), image.width(), image.height(), !opaque,
            row.data(), compressionLevel);
    // Reached after success and failure alike, because writeImage turns a jump into an ordinary
    // return.
    png_destroy_write_struct(&job.png, job.info ? &job.info : nullptr);
    return ok;
}

} // namespace norvane::imageio
