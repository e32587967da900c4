#include "RenderTestImages.h"
#include "render/PhotoPipeline.h"

#include <gtest/gtest.h>

namespace norvane {
namespace {

    using namespace test;

    std::vector<uint8_t> bytesOf(const Image& image)
    {
        return { image.bits(), image.bits() + image.byteCount() };
    }

    // The export's road gives up its recipe: colour work may then happen in the source's memory,
    // but only when nobody else can see that memory, and the pixels are those render() makes.
    TEST(RenderConsuming, WorksInPlaceOnlyOnABitmapNobodyElseHolds)
    {
        PhotoEdit colour;
        colour.exposure = 0.4;
        colour.contrast = 0.25;
        colour.hsl.saturation[1] = 0.3;
        PhotoEdit cropped = colour;
        cropped.crop.rotation = 7;
        struct Case {
            const char* name;
            const PhotoEdit* edit;
            bool keepSource; // the caller still holds the source bitmap
            bool inPlace;
        };
        for (const Case& c : { Case { "colour, sole owner", &colour, false, true },
                 Case { "colour, source still held", &colour, true, false },
                 Case { "colour and crop", &cropped, false, false } }) {
            SCOPED_TRACE(c.name);
            Image source = colourfulImage(48, 32);
            const std::vector<uint8_t> before = bytesOf(source);
            const std::vector<uint8_t> expected = bytesOf(*PhotoPipeline::render(
                PhotoPipeline::apply(*c.edit, RenderImage(Image::fromPixels(48, 32, before)))));
            const uint8_t* sourceBits = source.bits();
            RenderImage recipe = PhotoPipeline::apply(*c.edit, RenderImage(source));
            if (!c.keepSource)
                source = Image();
            const std::optional<Image> out = PhotoPipeline::renderConsuming(std::move(recipe), 1);
            ASSERT_TRUE(out);
            EXPECT_EQ(out->bits() == sourceBits, c.inPlace);
            EXPECT_EQ(bytesOf(*out), expected);
            if (c.keepSource) {
                EXPECT_EQ(bytesOf(source), before);
            }
        }
    }

} // namespace
} // namespace norvane
