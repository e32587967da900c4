// Writes the seed corpora of the harnesses: fuzz_seeds FOLDER makes FOLDER/image/<format>/,
// FOLDER/xmp/, FOLDER/catalog/, FOLDER/luminance/ and FOLDER/presets/. Small pictures keep every
// execution fast; each file is a valid input, so mutations start from the readers' real roads.
#include "Fixtures.h"
#include "platform/Files.h"
#include "presets/PresetStore.h"
#include "presets/XMPPresetCodec.h"
#include "store/CatalogStore.h"
#include "store/LuminanceStore.h"

#include <cstdio>
#include <exception>
#include <functional>

using namespace norvane;
namespace fx = norvane::test;

namespace {

// Creates the folder before handing back its path, so a maker can write into it at once. The name
// may hold several levels, as image/jpeg does.
std::string folderIn(const std::string& root, const std::string& name)
{
    std::string folder = root + "/" + name;
    files::createDirectories(folder);
    return folder;
}

// A maker that fails (libheif without an HEVC encoder) costs one seed, not the run.
void make(const std::string& what, const std::function<void()>& maker)
{
    // The maker has finished by the time make returns, so the lambdas may capture local paths and
    // loop variables by reference. Only exceptions derived from std::exception are caught here.
    try {
        maker();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fuzz_seeds: skipped %s: %s\n", what.c_str(), error.what());
    }
}

// The folders are made outside make, so an exception there ends the whole run through main, while
// a picture that cannot be encoded only leaves its folder with one file fewer.
void imageSeeds(const std::string& root)
{
    const std::string jpeg = folderIn(root, "image/jpeg");
    make("jpeg", [&] { fx::makeJpeg(jpeg + "/plain.jpg", { .width = 24, .height = 16 }); });
    make("jpeg exif", [&] {
        fx::JpegOptions options { .width = 24, .height = 16 };
        // Orientation 6 is a quarter turn in EXIF, so the 24 by 16 pixels stored are meant to be
        // shown as 16 by 24. The negative bias needs a signed value in the file.
        options.exif = { .orientation = 6,
            .make = "Maker",
            .model = "Model",
            .lensModel = "Lens",
            .exposureTime = 0.004,
            .fNumber = 2.8,
            .iso = 200,
            .focalLength = 35,
            .focalLength35mm = 50,
            .exposureBias = -0.7,
            .writeExposureBias = true,
            .meteringMode = 5 };
        // The image harness decodes a second time with useEmbeddedThumbnail, and this seed gives
        // that pass a picture to find. At 16 by 12 its proportions differ from the main image's 24
        // by 16.
        options.thumbnailWidth = 16;
        options.thumbnailHeight = 12;
        fx::makeJpeg(jpeg + "/exif-thumbnail.jpg", options);
    });
    make("jpeg p3", [&] {
        fx::makeJpeg(jpeg + "/p3.jpg", { .width = 16, .height = 16, .displayP3Profile = true });
    });
    // The harness accepts a null source or a null image, so a damaged file is a useful start too:
    // its mutations begin close to those exits.
    make("jpeg truncated",
        [&] { fx::makeBadFile(jpeg + "/truncated.jpg", fx::BadKind::truncatedJpeg); });

    const std::string png = folderIn(root, "image/png");
    make("png", [&] { fx::makePng(png + "/rgb8.png", { .width = 24, .height = 16 }); });
    make("png 16", [&] {
        fx::makePng(
            png + "/rgba16.png", { .width = 24, .height = 16, .bitDepth = 16, .alpha = true });
    });
    make(
        "png huge", [&] { fx::makeBadFile(png + "/huge-header.png", fx::BadKind::hugePngHeader); });

    const std::string tiff = folderIn(root, "image/tiff");
    make("tiff", [&] { fx::makeTiff(tiff + "/rgb8.tif", { .width = 24, .height = 16 }); });
    make("tiff 16", [&] {
        fx::makeTiff(tiff + "/rgb16-oriented.tif",
            { .width = 24, .height = 16, .bitsPerSample = 16, .orientation = 8 });
    });

    const std::string bmp = folderIn(root, "image/bmp");
    const std::pair<fx::BmpKind, const char*> bmpKinds[]
        = { { fx::BmpKind::rgb24, "rgb24" }, { fx::BmpKind::rgb32, "rgb32" },
              { fx::BmpKind::palette8, "palette8" }, { fx::BmpKind::rgb24TopDown, "top-down" } };
    // The text of a pair serves twice: palette8 gives the label "bmp palette8" in a skip message
    // and the file name palette8.bmp.
    for (const auto& entry : bmpKinds) {
        make(std::string("bmp ") + entry.second, [&] {
            fx::makeBmp(bmp + "/" + entry.second + ".bmp",
                { .width = 24, .height = 16, .kind = entry.first });
        });
    }

    const std::string webp = folderIn(root, "image/webp");
    make("webp", [&] { fx::makeWebp(webp + "/lossy.webp", { .width = 24, .height = 16 }); });
    make("webp lossless", [&] {
        fx::makeWebp(webp + "/lossless.webp", { .width = 24, .height = 16, .lossless = true });
    });

    const std::string heif = folderIn(root, "image/heif");
    make("heic", [&] { fx::makeHeic(heif + "/plain.heic", { .width = 32, .height = 24 }); });

    // The harness gets only the bytes, never these file names. It passes the name input.dng when
    // the size is odd and an empty one when it is even, so the byte count of a seed, not its
    // folder, decides which name it is opened under.
    const std::string raw = folderIn(root, "image/raw");
    make("dng", [&] {
        fx::makeDng(raw + "/preview.dng",
            { .width = 32, .height = 24, .previewWidth = 16, .previewHeight = 12 });
    });
    make("dng bare", [&] {
        fx::makeDng(raw + "/cfa-only.dng",
            { .width = 32, .height = 24, .previewWidth = 0, .previewHeight = 0 });
    });
}

PhotoEdit sampleEdit()
{
    PhotoEdit edit;
    edit.exposure = 0.7;
    edit.contrast = -0.25;
    edit.highlights = 0.3;
    edit.temperature = 0.004;
    edit.tint = -0.1;
    // Indexing does not grow a vector, so a default PhotoEdit must already hold at least three hue
    // values and eight luminance values.
    edit.hsl.hue[2] = 0.5;
    edit.hsl.luminance[7] = -1;
    edit.crop.rotation = 4.5;
    edit.crop.scale = 1.2;
    edit.status = PhotoStatus::picked;
    return edit;
}

void xmpSeeds(const std::string& root)
{
    const std::string xmp = folderIn(root, "xmp");
    // The result of parse is dereferenced without a check, so the literal must stay a well-formed
    // UUID.
    const Uuid uuid = *Uuid::parse("01234567-89AB-CDEF-0123-456789ABCDEF");
    // The name holds an ampersand, quotes and angle brackets, characters that XML reserves, so the
    // exporter's escaping ends up in the seed.
    files::writeFileAtomically(xmp + "/exported.xmp",
        XMPPresetCodec::exportData("Warm & \"bright\" <look>", sampleEdit(), uuid));
    // Settings as element text, the name inside a language alternative, and a foreign prefix.
    files::writeFileAtomically(xmp + "/elements.xmp",
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
        "xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" other:Exposure2012=\"+1.50\">"
        "<crs:Temperature>5000</crs:Temperature><crs:IncrementalTint>-12</crs:IncrementalTint>"
        "<crs:HueAdjustmentAqua>40</crs:HueAdjustmentAqua><crs:Name><rdf:Alt><rdf:li "
        "xml:lang=\"x-default\">Alt name</rdf:li></rdf:Alt></crs:Name><crs:Group><![CDATA[My "
        "group]]></crs:Group></rdf:Description></rdf:RDF></x:xmpmeta>");
    files::writeFileAtomically(xmp + "/not-a-preset.xmp",
        "<?xml version=\"1.0\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><crs:Name>Only a "
        "name</crs:Name></x:xmpmeta>");
    // Refused outright: documents that declare entities.
    files::writeFileAtomically(xmp + "/entity.xmp",
        "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]>"
        "<x crs:Exposure2012=\"&b;\"/>");
}

// The current.json files come from the stores themselves and so follow any change of format; the
// older shapes are spelled out by hand and must stay as they are. Nothing here goes through make,
// so an exception ends the run.
void storeSeeds(const std::string& root)
{
    const std::string catalog = folderIn(root, "catalog");
    CatalogSnapshot snapshot;
    snapshot.edits["/photos/a.jpg"] = sampleEdit();
    PhotoEdit rejected;
    rejected.status = PhotoStatus::rejected;
    snapshot.edits["/photos/subfolder/b é.heic"] = rejected;
    snapshot.hiddenPhotoIDs = { "/photos/hidden.png", "/photos/also hidden.tif" };
    CatalogStore(catalog + "/current.json").saveSnapshot(snapshot);
    // The hsl object is incomplete in three ways: hue has two values, saturation is null and
    // luminance is absent.
    files::writeFileAtomically(catalog + "/version1.json",
        "{\"version\":1,\"edits\":{\"/p/x.jpg\":{\"highlights\":0.3,\"hue\":0.2,\"status\":"
        "\"picked\",\"hsl\":{\"hue\":[0.1,0.2],\"saturation\":null}}},\"hiddenPhotoIDs\":[\"/p/"
        "y\"]}");
    files::writeFileAtomically(catalog + "/bare-map.json",
        "{\"/p/x.jpg\":{\"exposure\":1.5,\"crop\":{\"rotation\":-3,\"scale\":1.1}},\"/p/"
        "z.jpg\":{}}");

    const std::string luminance = folderIn(root, "luminance");
    // LuminanceStore::save reports nothing, so a failed write leaves this seed missing without a
    // message and the exit code stays 0. The second date, -1.5, lies a second and a half before
    // the 2001 epoch, which covers negative and fractional times.
    LuminanceStore(luminance + "/current.json")
        .save({ { "/photos/a.jpg", { 0.35, 123456, Date { 725000000.25 } } },
            { "/photos/b.jpg", { 0.9, 42, Date { -1.5 } } } });
    files::writeFileAtomically(luminance + "/bare-map.json",
        "{\"/p/x.jpg\":{\"fileSize\":10,\"luminance\":0.5,\"modifiedAt\":700000000}}");

    const std::string presets = folderIn(root, "presets");
    PresetLibrary library;
    library.folders.push_back(
        PresetFolder { *Uuid::parse("11111111-2222-3333-4444-555555555555"), "Folder",
            { PhotoPreset { *Uuid::parse("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"), "Look",
                sampleEdit().presetSnapshot(), Date { 700000000 } } } });
    // A folder without presets must survive a save and a load as well, since the harness compares
    // whole libraries.
    library.folders.push_back(
        PresetFolder { *Uuid::parse("66666666-7777-8888-9999-000000000000"), "Empty", {} });
    PresetStore(presets + "/current.json").save(library);
}

} // namespace

// Returns 2 for a wrong argument count and 1 when an exception gets past make. Skipped pictures
// still end in 0, so stderr is the place to see that a format has no seed.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    try {
        const std::string root = argv[1];
        imageSeeds(root);
        xmpSeeds(root);
        storeSeeds(root);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
