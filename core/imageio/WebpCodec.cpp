/*
 * Reads WebP pictures through libwebp. probe() works from the first 64 bytes and, if the header
 * flags EXIF data, walks the chunk headers to the orientation. decode() loads the whole source,
 * takes the profile, orientation and first frame from the demuxer, then lets libwebp scale and
 * write straight into the raster it returns. The demuxer and the frame's bitstream point into the
 * loaded bytes, which must stay unchanged until decoding ends.
 */
#include "imageio/WebpCodec.h"

#include "imageio/ExifScanner.h"
#include "imageio/SourceBytes.h"

#include <cstring>
#include <memory>
#include <webp/decode.h>
#include <webp/demux.h>

namespace norvane::imageio {

namespace {

    uint32_t le32(const uint8_t* p)
    {
        // Each byte is widened before its shift, since p[3] << 24 as an int could reach the sign
        // bit. Bytes 2C 01 00 00 give 300.
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }

    int orientationOfExif(const uint8_t* data, size_t size)
    {
        // Writers disagree on whether the chunk starts with the JPEG-style "Exif\0\0".
        if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) {
            data += 6;
            size -= 6;
        }
        return ExifScanner::scan(data, size).orientation;
    }

    struct DemuxDeleter {
        void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
    };

} // namespace

std::optional<ImageProperties> WebpCodec::probe(SourceBytes& bytes)
{
    const std::string_view head = bytes.head(64);
    int width = 0, height = 0;
    if (!WebPGetInfo(reinterpret_cast<const uint8_t*>(head.data()), head.size(), &width, &height))
        return std::nullopt;
    ImageProperties properties { width, height, 1, ImageFormat::webp };
    // Only the extended layout (VP8X) carries an EXIF chunk; walk the chunk headers to it without
    // reading the picture data in between.
    if (head.size() < 30 || head.compare(12, 4, "VP8X") != 0 || !(uint8_t(head[20]) & 0x08))
        return properties;
    // The first chunk follows the 12-byte RIFF header: "RIFF", the file size and "WEBP".
    int64_t at = 12;
    uint8_t chunk[8];
    // The count bounds the walk through a file made of tiny chunks; a short read at the end stops
    // it earlier.
    for (int i = 0; i < 1000 && bytes.read(at, chunk, 8) == 8; ++i) {
        const uint32_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "EXIF", 4) == 0) {
            // A chunk over 4 MiB is not loaded; the orientation then stays 1 and the probe still
            // succeeds.
            if (size <= (1u << 22))
                if (auto exif = bytes.readExactly(at + 8, size))
                    properties.orientation = orientationOfExif(
                        reinterpret_cast<const uint8_t*>(exif->data()), exif->size());
            break;
        }
        // Payloads are padded to an even length: a chunk at 12 with size 5 puts the next at 12 + 8
        // + 5 + 1 = 26. The sum is 64-bit, so a size near 4 GiB cannot wrap it.
        at += 8 + int64_t(size) + (size & 1);
    }
    return properties;
}

std::optional<DecodedPicture> WebpCodec::decode(SourceBytes& bytes, const DecodeTarget& target)
{
    const std::string* all = bytes.all();
    if (!all)
        return std::nullopt;
    WebPData data { reinterpret_cast<const uint8_t*>(all->data()), all->size() };
    std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&data));
    if (!demux)
        return std::nullopt;

    DecodedPicture picture;
    const uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
    WebPChunkIterator chunk;
    if ((flags & ICCP_FLAG) && WebPDemuxGetChunk(demux.get(), "ICCP", 1, &chunk)) {
        picture.color.iccProfile.assign(
            reinterpret_cast<const char*>(chunk.chunk.bytes), chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    if ((flags & EXIF_FLAG) && WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) {
        picture.orientation = orientationOfExif(chunk.chunk.bytes, chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    // The first frame: for a still picture its bitstream, for an animation the first frame's.
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demux.get(), 1, &frame))
        return std::nullopt;
    const uint8_t* stream = frame.fragment.bytes;
    const size_t streamSize = frame.fragment.size;
    // Releasing the iterator leaves `stream` valid, because it points into the bytes held by the
    // source.
    WebPDemuxReleaseIterator(&frame);

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)
        || WebPGetFeatures(stream, streamSize, &config.input) != VP8_STATUS_OK)
        return std::nullopt;
    const int width = config.input.width, height = config.input.height;
    if (!pixelCountAllowed(width, height))
        return std::nullopt;
    auto [targetWidth, targetHeight] = fitSize(width, height, target.maxPixelSize);
    if (targetWidth != width || targetHeight != height) {
        config.options.use_scaling = 1;
        config.options.scaled_width = targetWidth;
        config.options.scaled_height = targetHeight;
    }
    auto raster = Raster::allocate(targetWidth, targetHeight);
    if (!raster)
        return std::nullopt;
    const bool alpha = config.input.has_alpha != 0;
    // MODE_rgbA is libwebp's premultiplied order. Both flags set on the raster below follow this
    // choice.
    config.output.colorspace = alpha ? MODE_rgbA : MODE_RGBA;
    // libwebp writes into the raster's own pixels, so WebPFreeDecBuffer() does not free them and
    // the raster can be moved out afterwards.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = raster->pixels.data();
    config.output.u.RGBA.stride = int(raster->stride());
    config.output.u.RGBA.size = raster->pixels.size();
    const VP8StatusCode status = WebPDecode(stream, streamSize, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return std::nullopt;
    raster->hasAlpha = alpha;
    raster->premultiplied = alpha;
    picture.raster = std::move(*raster);
    picture.fullWidth = width;
    picture.fullHeight = height;
    return picture;
}

} // namespace norvane::imageio
