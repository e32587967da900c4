#include "imageio/JpegCodec.h"

#include "imageio/RowReducer.h"
#include "imageio/SourceBytes.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include <jerror.h>
#include <jpeglib.h>

namespace norvane::imageio {

// ----- header probe --------------------------------------------------------------------------

namespace {

    bool isFrameMarker(uint8_t m)
    {
        return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    }

    uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

} // namespace

std::optional<JpegCodec::Header> JpegCodec::probe(
    const SourceBytes& bytes, int64_t start, int64_t length, bool readIcc)
{
    const int64_t end = std::min(bytes.size(), start + length);
    uint8_t buffer[8];
    if (start < 0 || bytes.read(start, buffer, 3) != 3 || buffer[0] != 0xFF || buffer[1] != 0xD8)
        return std::nullopt;
    Header header;
    bool sawExif = false;
    std::vector<std::string> iccChunks; // by sequence number, 1-based
    int64_t pos = start + 2;
    // Cameras write a dozen segments before the frame header; a bound keeps a hostile file from
    // making the walk long.
    for (int segments = 0; segments < 4096; ++segments) {
        if (pos + 4 > end || bytes.read(pos, buffer, 2) != 2 || buffer[0] != 0xFF)
            return std::nullopt;
        uint8_t marker = buffer[1];
        ++pos;
        while (marker == 0xFF) { // fill bytes
            if (++pos >= end || bytes.read(pos, &marker, 1) != 1)
                return std::nullopt;
        }
        ++pos;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA)
            return std::nullopt; // no frame header before the scan
        if (bytes.read(pos, buffer, 2) != 2)
            return std::nullopt;
        const int segmentLength = be16(buffer) - 2;
        const int64_t payload = pos + 2;
        if (segmentLength < 0 || payload + segmentLength > end)
            return std::nullopt;
        if (isFrameMarker(marker)) {
            if (segmentLength < 6 || bytes.read(payload, buffer, 6) != 6)
                return std::nullopt;
            header.height = be16(buffer + 1);
            header.width = be16(buffer + 3);
            if (header.width == 0 || header.height == 0 || buffer[5] == 0)
                return std::nullopt;
            for (const std::string& chunk : iccChunks) {
                if (chunk.empty()) { // a missing chunk spoils the whole profile
                    header.iccProfile.clear();
                    break;
                }
                header.iccProfile += chunk;
            }
            return header;
        }
        if (marker == 0xE1 && !sawExif && segmentLength > 14) {
            auto segment = bytes.readExactly(payload, size_t(segmentLength));
            if (segment && segment->compare(0, 6, std::string_view("Exif\0\0", 6)) == 0) {
                sawExif = true;
                const auto* tiff = reinterpret_cast<const uint8_t*>(segment->data()) + 6;
                const auto found = ExifScanner::scan(tiff, segment->size() - 6);
                header.orientation = found.orientation;
                if (found.thumbnail)
                    header.exifThumbnail = ByteRange { payload + 6 + found.thumbnail->offset,
                        found.thumbnail->length };
            }
        } else if (marker == 0xE2 && readIcc && segmentLength > 14
            && bytes.read(payload, buffer, 4) == 4 && std::memcmp(buffer, "ICC_", 4) == 0) {
            auto segment = bytes.readExactly(payload, size_t(segmentLength));
            if (segment && segment->compare(0, 12, std::string_view("ICC_PROFILE\0", 12)) == 0) {
                const int sequence = uint8_t((*segment)[12]), count = uint8_t((*segment)[13]);
                if (iccChunks.empty() && count > 0)
                    iccChunks.resize(size_t(count));
                if (sequence >= 1 && size_t(sequence) <= iccChunks.size()
                    && int(iccChunks.size()) == count)
                    iccChunks[size_t(sequence - 1)] = segment->substr(14);
            }
        } else if (marker == 0xE2 && header.mpfImages.empty() && segmentLength > 12) {
            if (bytes.read(payload, buffer, 4) == 4 && std::memcmp(buffer, "MPF\0", 4) == 0) {
                if (auto segment = bytes.readExactly(payload, size_t(segmentLength))) {
                    const auto* tiff = reinterpret_cast<const uint8_t*>(segment->data()) + 4;
                    for (ByteRange range : ExifScanner::mpfImages(tiff, segment->size() - 4)) {
                        range.offset += payload + 4;
                        if (range.offset + range.length <= end)
                            header.mpfImages.push_back(range);
                    }
                }
            }
        }
        pos = payload + segmentLength;
    }
    return std::nullopt;
}

// ----- decoding ------------------------------------------------------------------------------

namespace {

    // A progressive file keeps every coefficient in memory; this bounds what one decode may take.
    constexpr long maxDecoderMemory = 1L << 30;
    // Progressive files normally have about ten scans; thousands are only ever an attack on time.
    constexpr int maxScans = 1000;

    struct ErrorManager {
        jpeg_error_mgr pub;
        jmp_buf jump;
    };

    void errorExit(j_common_ptr cinfo)
    {
        longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
    }

    bool isRestartMarker(int marker) { return marker >= 0xD0 && marker <= 0xD7; }

    void emitMessage(j_common_ptr cinfo, int level)
    {
        if (level >= 0)
            return;
        // libjpeg recovers from damaged data (a bad code, a broken restart marker) and says so
        // with a warning; the picture comes back with the damaged part filled as libjpeg fills
        // it, as other decoders show it. Data that has run out is another matter: libjpeg pads
        // all the rest, and a mostly grey picture is no success.
        const int code = cinfo->err->msg_code;
        const auto* d
            = cinfo->is_decompressor ? reinterpret_cast<j_decompress_ptr>(cinfo) : nullptr;
        if (code == JWRN_JPEG_EOF && d) {
            // The end of a file whose one scan holds every component, reached by the decoder's
            // read-ahead, only means the EOI marker is missing (picture data that is missing
            // says JWRN_HIT_MARKER as well).
            if (!d->progressive_mode && d->input_scan_number == 1
                && d->comps_in_scan == d->num_components) {
                cinfo->err->num_warnings++;
                return;
            }
        }
        if (code == JWRN_HIT_MARKER && d && d->restart_interval > 0) {
            // A segment of the scan ended early. At a restart marker, or at a byte pair that
            // only looks like a marker (below SOF0, which libjpeg skips when it resynchronises),
            // decoding picks up again at the next restart: only the damaged rows are lost. At a
            // real marker (the end of the picture, another scan) the rest of the data is gone.
            const int marker = d->unread_marker;
            if (isRestartMarker(marker) || (marker > 0 && marker < 0xC0)) {
                cinfo->err->num_warnings++;
                return;
            }
        }
        if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)
            longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
        cinfo->err->num_warnings++;
    }

    void silentOutput(j_common_ptr) { }

    void progressMonitor(j_common_ptr cinfo)
    {
        if (cinfo->is_decompressor
            && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > maxScans)
            longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
    }

    void installErrorManager(jpeg_common_struct* cinfo, ErrorManager* err)
    {
        cinfo->err = jpeg_std_error(&err->pub);
        err->pub.error_exit = errorExit;
        err->pub.emit_message = emitMessage;
        err->pub.output_message = silentOutput;
    }

    // Plain C data only: it lives across longjmp.
    struct DecompressJob {
        jpeg_decompress_struct cinfo;
        ErrorManager err;
        jpeg_progress_mgr progress;
        JOCTET* icc;
        unsigned iccLength;
    };

    bool readHeader(DecompressJob* job, const uint8_t* data, size_t size)
    {
        if (setjmp(job->err.jump))
            return false;
        jpeg_create_decompress(&job->cinfo);
        job->cinfo.mem->max_memory_to_use = maxDecoderMemory;
        job->progress.progress_monitor = progressMonitor;
        job->cinfo.progress = &job->progress;
        jpeg_mem_src(&job->cinfo, data, static_cast<unsigned long>(size));
        jpeg_save_markers(&job->cinfo, JPEG_APP0 + 2, 0xFFFF);
        if (jpeg_read_header(&job->cinfo, TRUE) != JPEG_HEADER_OK)
            return false;
        if (!jpeg_read_icc_profile(&job->cinfo, &job->icc, &job->iccLength)) {
            job->icc = nullptr;
            job->iccLength = 0;
        }
        return true;
    }

    bool calculateOutput(DecompressJob* job)
    {
        if (setjmp(job->err.jump))
            return false;
        jpeg_calc_output_dimensions(&job->cinfo);
        return true;
    }

    bool readPixels(DecompressJob* job, uint8_t* pixels, size_t stride)
    {
        if (setjmp(job->err.jump))
            return false;
        jpeg_start_decompress(&job->cinfo);
        JSAMPROW rows[16];
        while (job->cinfo.output_scanline < job->cinfo.output_height) {
            const JDIMENSION y = job->cinfo.output_scanline;
            const JDIMENSION count = std::min<JDIMENSION>(16, job->cinfo.output_height - y);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = pixels + stride * (y + i);
            if (jpeg_read_scanlines(&job->cinfo, rows, count) == 0)
                return false;
        }
        jpeg_finish_decompress(&job->cinfo);
        return true;
    }

    struct DecompressGuard {
        DecompressJob* job;
        ~DecompressGuard()
        {
            jpeg_destroy_decompress(&job->cinfo);
            std::free(job->icc);
        }
    };

    // CMYK as Adobe writes it (inverted: 255 = no ink) or as the standard has it.
    void cmykToRgba(uint8_t* p, size_t pixels, bool inverted)
    {
        for (size_t i = 0; i < pixels; ++i, p += 4) {
            unsigned c = p[0], m = p[1], y = p[2], k = p[3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            p[0] = uint8_t((c * k + 127) / 255);
            p[1] = uint8_t((m * k + 127) / 255);
            p[2] = uint8_t((y * k + 127) / 255);
            p[3] = 255;
        }
    }

    constexpr int bandRows = 16;

    // Source rows [first, end) at full scale into the reducer; earlier rows are skipped (their
    // data is still entropy-decoded, but nothing else is done with it). `rows` holds bandRows
    // rows of RGBA.
    bool readRowsInto(
        DecompressJob* job, int first, int end, RowReducer* reducer, uint8_t* rows, bool cmyk)
    {
        if (setjmp(job->err.jump))
            return false;
        jpeg_decompress_struct& cinfo = job->cinfo;
        jpeg_start_decompress(&cinfo);
        const size_t stride = size_t(cinfo.output_width) * 4;
        if (first > 0 && jpeg_skip_scanlines(&cinfo, JDIMENSION(first)) != JDIMENSION(first))
            return false;
        JSAMPROW pointers[bandRows];
        for (int i = 0; i < bandRows; ++i)
            pointers[i] = rows + stride * size_t(i);
        while (cinfo.output_scanline < JDIMENSION(end)) {
            const int y = int(cinfo.output_scanline);
            const JDIMENSION count = JDIMENSION(std::min(bandRows, end - y));
            const JDIMENSION read = jpeg_read_scanlines(&cinfo, pointers, count);
            if (read == 0)
                return false;
            for (JDIMENSION i = 0; i < read; ++i) {
                if (cmyk)
                    cmykToRgba(pointers[i], cinfo.output_width, cinfo.saw_Adobe_marker);
                reducer->addRow(y + int(i), pointers[i]);
            }
        }
        // The band that reaches the end reads on to the end of the picture (a file cut after its
        // last row still fails there); the others stop.
        if (cinfo.output_scanline == cinfo.output_height)
            jpeg_finish_decompress(&cinfo);
        else
            jpeg_abort_decompress(&cinfo);
        return true;
    }

    // The scale n/8 to decode at for a w × h reduction to tw × th. A scaled decode gives the
    // means (1/8) or smoothed samples (2/8, 4/8) of cells of the picture, and an edge inside a
    // cell is lost: the exact area reduction after it stays true to the whole picture when each
    // output pixel takes at least two cells. 3/8, 5/8, 6/8 and 7/8 have no SIMD in libjpeg-turbo
    // and cost more than a full decode.
    int dctScaleFor(int width, int height, int targetWidth, int targetHeight, bool small)
    {
        // A large target (a preview) settles for 1¼ cells per pixel from 2/8 and 4/8, whose
        // samples are smoother than 1/8's means: a full decode of a large photo costs a fifth
        // more. It softens a hard edge inside a cell by a few levels.
        const int margin = small ? 8 : 5;
        // Whether n/8 gives at least `quarters` / 4 cells per output pixel on both sides.
        auto covers = [&](int n, int quarters) {
            return (int64_t(width) * n + 7) / 8 * 4 >= int64_t(targetWidth) * quarters
                && (int64_t(height) * n + 7) / 8 * 4 >= int64_t(targetHeight) * quarters;
        };
        if (covers(1, 8))
            return 1;
        for (int n : { 2, 4 })
            if (covers(n, margin))
                return n;
        return 8;
    }

    // Band ends (fractions of the picture, top down) that let every band finish at once: a band
    // also pays for the entropy decoding of all rows above it, `entropy` of a row's cost (about
    // 60 % at full scale, more when scaled).
    std::vector<double> bandEnds(int bands, double entropy)
    {
        const double rest = 1 - entropy;
        auto endsFor = [&](double latency) {
            std::vector<double> ends;
            double start = 0;
            for (int k = 0; k < bands; ++k) {
                const double end = (latency + rest * start) / (entropy + rest);
                ends.push_back(end);
                start = end;
            }
            return ends;
        };
        double low = 0, high = 1;
        for (int i = 0; i < 40; ++i) {
            const double mid = (low + high) / 2;
            (endsFor(mid).back() < 1 ? low : high) = mid;
        }
        std::vector<double> ends = endsFor(high);
        ends.back() = 1;
        return ends;
    }

} // namespace

std::optional<DecodedPicture> JpegCodec::decode(
    const uint8_t* data, size_t size, const DecodeTarget& target)
{
    if (!data || size < 4)
        return std::nullopt;
    auto job = std::make_unique<DecompressJob>();
    std::memset(job.get(), 0, sizeof(DecompressJob));
    installErrorManager(reinterpret_cast<jpeg_common_struct*>(&job->cinfo), &job->err);
    DecompressGuard guard { job.get() };
    if (!readHeader(job.get(), data, size))
        return std::nullopt;
    jpeg_decompress_struct& cinfo = job->cinfo;
    const int width = int(cinfo.image_width), height = int(cinfo.image_height);
    if (!pixelCountAllowed(width, height))
        return std::nullopt;

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // Plain names, not a structured binding: the band lambdas below capture them.
    const auto fitted = fitSize(width, height, target.maxPixelSize);
    const int targetWidth = fitted.first, targetHeight = fitted.second;
    const bool reduced = targetWidth < width || targetHeight < height;
    const int scale
        = reduced ? dctScaleFor(width, height, targetWidth, targetHeight, target.fast()) : 8;
    auto configure = [&](jpeg_decompress_struct& info) {
        info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
        info.scale_num = unsigned(scale);
        info.scale_denom = 8;
        if (target.fast()) {
            info.do_fancy_upsampling = FALSE;
            info.do_block_smoothing = FALSE;
        }
    };
    configure(cinfo);
    if (!calculateOutput(job.get()) || cinfo.output_components != 4)
        return std::nullopt;

    DecodedPicture picture;
    picture.fullWidth = width;
    picture.fullHeight = height;
    // A CMYK file's profile is for CMYK, which the naive conversion has already left.
    if (job->icc && !cmyk)
        picture.color.iccProfile.assign(reinterpret_cast<const char*>(job->icc), job->iccLength);

    if (!reduced) {
        auto raster = Raster::allocate(int(cinfo.output_width), int(cinfo.output_height));
        if (!raster || !readPixels(job.get(), raster->pixels.data(), raster->stride()))
            return std::nullopt;
        if (cmyk)
            cmykToRgba(raster->pixels.data(), size_t(raster->width) * size_t(raster->height),
                cinfo.saw_Adobe_marker);
        picture.raster = std::move(*raster);
        return picture;
    }

    // Reduced exactly while the rows come. A DCT-scaled decode gives cell means, and the last
    // block of a side that is no whole number of blocks is only partly picture: the reduction
    // covers exactly the picture, so its edges stay in place. The entropy decoding cannot be
    // split, the rest can: bands of the picture decode on threads of their own, each skipping
    // to its rows. A progressive file decodes all its scans before the first row, so it stays on
    // one.
    RowReducer::Source source { int(cinfo.output_width), int(cinfo.output_height) };
    if (scale < 8) {
        source.extentX = width * scale / 8.0;
        source.extentY = height * scale / 8.0;
        source.cellMeans = true;
    }
    auto shared = Raster::allocate(targetWidth, targetHeight);
    if (!shared)
        return std::nullopt;
    int bands = target.maxThreads > 0
        ? target.maxThreads
        : int(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
    if (cinfo.progressive_mode || int64_t(width) * height < (int64_t(4) << 20))
        bands = 1;
    bands = std::clamp(bands, 1, std::max(1, targetHeight / 16));
    const std::vector<double> ends = bandEnds(bands, scale < 8 ? 0.75 : 0.6);
    struct Band {
        int firstOutput, endOutput;
        bool ok = false;
    };
    std::vector<Band> plan;
    int begin = 0;
    for (int k = 0; k < bands; ++k) {
        const int end = k + 1 == bands
            ? targetHeight
            : std::clamp(int(std::lround(ends[size_t(k)] * targetHeight)), begin + 1,
                targetHeight - (bands - k - 1));
        plan.push_back({ begin, end });
        begin = end;
    }
    // Nothing may leave a band: a band thread that throws would end the process, and the first
    // band throwing here would leave the others unjoined. A band that fails only says so.
    auto decodeBand = [&](Band& band, DecompressJob* own) {
        try {
            auto reducer = RowReducer::makeBand(
                source, *shared, band.firstOutput, band.endOutput, false, true);
            if (!reducer)
                return;
            const auto [first, end]
                = RowReducer::sourceRowsOf(source, targetHeight, band.firstOutput, band.endOutput);
            std::vector<uint8_t> rows(size_t(source.width) * 4 * bandRows);
            band.ok = readRowsInto(own, first, end, &*reducer, rows.data(), cmyk)
                && reducer->complete();
        } catch (...) {
            band.ok = false;
        }
    };
    // Each band but the first reads the file with a decoder of its own.
    auto run = [&](Band& band) {
        try {
            auto own = std::make_unique<DecompressJob>();
            std::memset(own.get(), 0, sizeof(DecompressJob));
            installErrorManager(reinterpret_cast<jpeg_common_struct*>(&own->cinfo), &own->err);
            DecompressGuard ownGuard { own.get() };
            if (!readHeader(own.get(), data, size))
                return;
            configure(own->cinfo);
            if (calculateOutput(own.get()))
                decodeBand(band, own.get());
        } catch (...) {
            band.ok = false;
        }
    };
    std::vector<std::thread> workers;
    try {
        workers.reserve(plan.size());
        for (size_t k = 1; k < plan.size(); ++k)
            workers.emplace_back(run, std::ref(plan[k]));
    } catch (...) {
        // No thread to be had: the bands not started run here.
        for (size_t k = workers.size() + 1; k < plan.size(); ++k)
            run(plan[k]);
    }
    decodeBand(plan[0], job.get());
    for (auto& worker : workers)
        worker.join();
    for (const Band& band : plan)
        if (!band.ok)
            return std::nullopt;
    picture.raster = std::move(*shared);
    return picture;
}

// ----- encoding ------------------------------------------------------------------------------

namespace {

    struct StringDestination {
        jpeg_destination_mgr pub;
        std::string* out;
        bool failed;
        /// The buffer never grows past limit + 1 bytes; filling that much ends the encode.
        size_t limit;
        bool overLimit;
    };

    size_t capped(const StringDestination* dest, size_t size)
    {
        return dest->limit < SIZE_MAX ? std::min(size, dest->limit + 1) : size;
    }

    bool growOutput(StringDestination* dest, size_t used)
    {
        try {
            dest->out->resize(capped(dest, std::max<size_t>(dest->out->size() * 2, 1 << 16)));
        } catch (const std::bad_alloc&) {
            return false;
        }
        dest->pub.next_output_byte = reinterpret_cast<JOCTET*>(dest->out->data()) + used;
        dest->pub.free_in_buffer = dest->out->size() - used;
        return true;
    }

    void initDestination(j_compress_ptr cinfo)
    {
        auto* dest = reinterpret_cast<StringDestination*>(cinfo->dest);
        dest->out->resize(
            capped(dest, dest->out->capacity() > (1 << 16) ? dest->out->capacity() : (1 << 16)));
        dest->pub.next_output_byte = reinterpret_cast<JOCTET*>(dest->out->data());
        dest->pub.free_in_buffer = dest->out->size();
    }

    boolean emptyOutputBuffer(j_compress_ptr cinfo)
    {
        auto* dest = reinterpret_cast<StringDestination*>(cinfo->dest);
        // libjpeg's contract: the whole buffer is full when this is called.
        if (dest->out->size() > dest->limit) {
            dest->overLimit = true; // longer than wanted: the rest need not be encoded
            ERREXIT(cinfo, JERR_BUFFER_SIZE);
        }
        if (!growOutput(dest, dest->out->size()))
            ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
        return TRUE;
    }

    void termDestination(j_compress_ptr cinfo)
    {
        auto* dest = reinterpret_cast<StringDestination*>(cinfo->dest);
        dest->out->resize(dest->out->size() - dest->pub.free_in_buffer);
    }

    struct CompressJob {
        jpeg_compress_struct cinfo;
        ErrorManager err;
        StringDestination dest;
    };

    bool compress(CompressJob* job, const uint8_t* bits, size_t stride, int width, int height,
        int scaleFactor, bool fullChroma)
    {
        if (setjmp(job->err.jump))
            return false;
        jpeg_create_compress(&job->cinfo);
        jpeg_compress_struct& cinfo = job->cinfo;
        job->dest.pub.init_destination = initDestination;
        job->dest.pub.empty_output_buffer = emptyOutputBuffer;
        job->dest.pub.term_destination = termDestination;
        cinfo.dest = &job->dest.pub;
        cinfo.image_width = JDIMENSION(width);
        cinfo.image_height = JDIMENSION(height);
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_EXT_RGBX;
        jpeg_set_defaults(&cinfo);
        jpeg_set_linear_quality(&cinfo, scaleFactor, TRUE);
        const int sampling = fullChroma ? 1 : 2;
        cinfo.comp_info[0].h_samp_factor = sampling;
        cinfo.comp_info[0].v_samp_factor = sampling;
        cinfo.comp_info[1].h_samp_factor = cinfo.comp_info[1].v_samp_factor = 1;
        cinfo.comp_info[2].h_samp_factor = cinfo.comp_info[2].v_samp_factor = 1;
        // The standard Huffman tables: optimised ones save about 4 % of the bytes but cost a second
        // entropy pass without libjpeg-turbo's SIMD coder, nearly tripling the encode time, and an
        // export makes up to a dozen encodes. The accurate DCT costs nothing more with SIMD.
        cinfo.optimize_coding = FALSE;
        cinfo.dct_method = JDCT_ISLOW;
        jpeg_start_compress(&cinfo, TRUE);
        JSAMPROW rows[16];
        while (cinfo.next_scanline < cinfo.image_height) {
            const JDIMENSION y = cinfo.next_scanline;
            const JDIMENSION count = std::min<JDIMENSION>(16, cinfo.image_height - y);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = const_cast<JSAMPROW>(bits + stride * (y + i));
            jpeg_write_scanlines(&cinfo, rows, count);
        }
        jpeg_finish_compress(&cinfo);
        return true;
    }

} // namespace

bool JpegCodec::encode(
    const Image& image, int scaleFactor, bool fullChroma, std::string& out, size_t limit)
{
    if (image.isNull())
        return false;
    auto job = std::make_unique<CompressJob>();
    std::memset(job.get(), 0, sizeof(CompressJob));
    job->dest.out = &out;
    job->dest.limit = limit;
    out.clear();
    installErrorManager(reinterpret_cast<jpeg_common_struct*>(&job->cinfo), &job->err);
    const bool ok = compress(job.get(), image.bits(), image.stride(), image.width(), image.height(),
        scaleFactor, fullChroma);
    jpeg_destroy_compress(&job->cinfo);
    return ok || job->dest.overLimit;
}

} // namespace norvane::imageio
