// Image decoding over arbitrary bytes, for every format the content sniffing picks: open,
// properties, EXIF, and small decodes with and without embedded pictures. Bad input must give a
// null source or a null image, never a crash, a hang or an allocation beyond libFuzzer's limit.
#include "imageio/ImageSource.h"

using namespace norvane;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ImageSource::initializeLibraries();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // Half of the inputs carry a RAW name, which sends TIFF-like bytes to LibRaw first.
    const std::string name = size % 2 ? "input.dng" : "";
    auto source
        = ImageSource::openData(std::string(reinterpret_cast<const char*>(data), size), name);
    if (!source)
        return 0;
    (void)source->properties();
    (void)source->exif();
    DecodeOptions options;
    options.maxPixelSize = 64;
    Image image = source->decode(options);
    if (!image.isNull() && (image.width() > 64 || image.height() > 64))
        std::abort(); // the size asked for is a promise
    options.useEmbeddedThumbnail = true;
    (void)source->decode(options);
    return 0;
}
