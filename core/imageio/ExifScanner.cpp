/*
 * Finds the few EXIF and MPF facts wanted by walking TIFF directory tables directly in the
 * caller's buffer. TiffReader settles the byte order first, then serves bounds-checked reads that
 * give 0 outside the buffer, and forEachEntry() hands each 12-byte entry to a lambda. scan()
 * follows IFD0 to IFD1, while mpfImages() reads the first directory alone. Returned ranges are
 * offsets from the TIFF header, not copies of the data.
 */
#include "imageio/ExifScanner.h"

#include <algorithm>

namespace norvane::imageio {

namespace {

    class TiffReader {
    public:
        TiffReader(const uint8_t* data, size_t size)
            : m_data(data)
            , m_size(size)
        {
            if (size >= 8 && data[0] == 'I' && data[1] == 'I')
                m_little = true;
            else if (size >= 8 && data[0] == 'M' && data[1] == 'M')
                m_little = false;
            else
                return;
            // The byte order must be set before this read: under "II" the bytes 2A 00 give 42,
            // under "MM" they would give 10752.
            m_valid = u16(2) == 42;
        }

        bool valid() const { return m_valid; }
        // Subtracting instead of adding avoids wrap-around with huge offsets. With 100 bytes,
        // offset 90 and length 20 fail because 20 > 10.
        bool has(size_t offset, size_t length) const
        {
            return offset <= m_size && length <= m_size - offset;
        }

        uint16_t u16(size_t at) const
        {
            if (!has(at, 2))
                return 0;
            return m_little ? uint16_t(m_data[at] | m_data[at + 1] << 8)
                            : uint16_t(m_data[at] << 8 | m_data[at + 1]);
        }
        // Built from two u16 halves in file order: 01 02 03 04 is 0x04030201 under "II" and
        // 0x01020304 under "MM".
        uint32_t u32(size_t at) const
        {
            if (!has(at, 4))
                return 0;
            return m_little ? uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16
                            : uint32_t(u16(at)) << 16 | uint32_t(u16(at + 2));
        }

        struct Entry {
            uint16_t tag, type;
            uint32_t count;
            size_t valueAt; ///< where the entry's 4-byte value/offset field is
        };

        /// Calls visit for each entry of the IFD at `offset`; returns the next IFD's offset (0 =
        /// none).
        template <typename Visit> uint32_t forEachEntry(uint32_t offset, Visit&& visit) const
        {
            // Offsets below 8 would point into the TIFF header itself.
            if (offset < 8 || !has(offset, 2))
                return 0;
            const uint16_t count = u16(offset);
            // The whole table and the 4-byte link after it must fit, or no entry is visited. An
            // IFD at 8 with two entries has them at 10 and 22 and its link at 34.
            if (!has(size_t(offset) + 2, size_t(count) * 12 + 4))
                return 0;
            for (uint16_t i = 0; i < count; ++i) {
                const size_t at = size_t(offset) + 2 + size_t(i) * 12;
                visit(Entry { u16(at), u16(at + 2), u32(at + 4), at + 8 });
            }
            return u32(size_t(offset) + 2 + size_t(count) * 12);
        }

        /// A SHORT or LONG single value.
        uint32_t scalar(const Entry& e) const
        {
            // A SHORT fills the first two bytes of the field. Reading all four under "MM" would
            // turn 6 into 0x00060000.
            return e.type == 3 ? u16(e.valueAt) : u32(e.valueAt);
        }

    private:
        const uint8_t* m_data;
        size_t m_size;
        bool m_little = true;
        bool m_valid = false;
    };

} // namespace

ExifScanner::Result ExifScanner::scan(const uint8_t* tiff, size_t size)
{
    Result result;
    TiffReader reader(tiff, size);
    if (!reader.valid())
        return result;
    const uint32_t ifd0 = reader.u32(4);
    const uint32_t ifd1 = reader.forEachEntry(ifd0, [&](const TiffReader::Entry& e) {
        if (e.tag == 0x0112 && e.type == 3 && e.count >= 1) {
            const uint16_t value = reader.u16(e.valueAt);
            if (value >= 1 && value <= 8)
                result.orientation = value;
        }
    });
    // No second directory, or one that links back to IFD0, means no thumbnail. The link after IFD1
    // is ignored, so a cyclic chain can't loop.
    if (ifd1 == 0 || ifd1 == ifd0)
        return result;
    // The two tags are separate entries, so the range is checked only after the walk, when both
    // are known.
    uint32_t offset = 0, length = 0;
    reader.forEachEntry(ifd1, [&](const TiffReader::Entry& e) {
        if (e.count != 1 || (e.type != 3 && e.type != 4))
            return;
        if (e.tag == 0x0201)
            offset = reader.scalar(e);
        else if (e.tag == 0x0202)
            length = reader.scalar(e);
    });
    if (offset > 0 && length > 0 && reader.has(offset, length))
        result.thumbnail = ByteRange { offset, length };
    return result;
}

// Picture ranges are returned without being tested against `size`, which covers the index and not
// the pictures it points to.
std::vector<ByteRange> ExifScanner::mpfImages(const uint8_t* tiff, size_t size)
{
    std::vector<ByteRange> images;
    TiffReader reader(tiff, size);
    if (!reader.valid())
        return images;
    reader.forEachEntry(reader.u32(4), [&](const TiffReader::Entry& e) {
        // MPEntry: 16 bytes per image (attributes, size, offset, two dependent-image numbers).
        if (e.tag != 0xB002 || e.type != 7 || e.count < 32 || e.count % 16 != 0)
            return;
        // At 32 bytes or more the table can't fit in the 4-byte field, so the field holds its
        // offset.
        const uint32_t at = reader.u32(e.valueAt);
        if (!reader.has(at, e.count))
            return;
        // Caps the work for a huge count: starting at 1, at most 63 entries are examined.
        const uint32_t entries = std::min<uint32_t>(e.count / 16, 64);
        for (uint32_t i = 1; i < entries; ++i) {
            const size_t entry = size_t(at) + size_t(i) * 16;
            // The low 24 bits of the attributes are the picture's type. Only the two large
            // thumbnail types are previews of the photo; the others (an HDR gain map is
            // "undefined", 0x000000) show something else and would look wrong or measure wrong.
            const uint32_t type = reader.u32(entry) & 0xFFFFFF;
            if (type != 0x010001 && type != 0x010002)
                continue;
            const uint32_t length = reader.u32(entry + 4);
            const uint32_t offset = reader.u32(entry + 8);
            if (offset > 0 && length > 0)
                images.push_back(ByteRange { offset, length });
        }
    });
    return images;
}

} // namespace norvane::imageio
