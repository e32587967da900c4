/*
 * Exercises PhotoImageLoader as a chain of layers: a request is looked up in memory, then for
 * thumbnails on disk, and only then decoded. The number of decodes is the main evidence of which
 * layer answered. CountingLoader runs the real decoder on real files, while EvictionLoader returns
 * one shared bitmap so that the memory limits can be reached cheaply. Both wait until the loader
 * is idle after each request, because the next step relies on the caches being filled. A second
 * loader on the same folder stands for a restart, since it shares the disk but not the memory.
 */
#include "LoaderTestSupport.h"
#include "TempDir.h"
#include "platform/Files.h"
#include "store/AppIdentity.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace norvane {
namespace {

    using namespace test;
    using namespace std::chrono_literals;

    /// A loader whose decodes are counted; they go through the real decoder. Its helpers wait
    /// until the work is over, disk write included (the answer may come before it).
    struct CountingLoader {
        // The decoder captures this, so the object has to stay where it was built. A failed
        // downsample becomes an empty Image, which the loader reports to the caller as no picture.
        explicit CountingLoader(std::optional<std::string> folder)
            : loader(std::move(folder), [this](const std::string& path, int size, bool embedded) {
                ++decodes;
                return PhotoImageLoader::downsample(path, size, embedded).value_or(Image());
            })
        {
        }
        std::optional<Image> thumbnail(const std::string& path, int size)
        {
            // The ticket returned by the call below is dropped, which does not cancel the request.
            // If no answer arrives in time the expectation fails and count() is 0, so at(0) is not
            // reached.
            Answers answers;
            loader.thumbnail(path, size, answers.completion());
            EXPECT_TRUE(answers.waitFor(1));
            loader.waitUntilAllFinished();
            return answers.count() ? answers.at(0) : std::nullopt;
        }
        std::optional<Image> preview(const std::string& path, int size)
        {
            Answers answers;
            loader.preview(path, size, answers.completion());
            EXPECT_TRUE(answers.waitFor(1));
            loader.waitUntilAllFinished();
            return answers.count() ? answers.at(0) : std::nullopt;
        }
        // Declared before the loader because members are destroyed in reverse order: the counter
        // still exists while the loader finishes its workers. It is atomic since decodes run on
        // those workers.
        std::atomic<int> decodes { 0 };
        PhotoImageLoader loader;
    };

    /// A disk folder whose path clearThumbnailCache() accepts.
    std::string thumbnailFolder(const TempDir& dir)
    {
        // The clearing tests depend on this ending; a folder called "elsewhere" is left alone on
        // disk.
        return dir.path() + "/" + AppIdentity::bundleIdentifier + "/Thumbnails";
    }

    // Moves the time forward from its present value instead of setting it to now. The cache key
    // holds milliseconds, so a touch right after the file was written could otherwise give the
    // same key.
    void touch(const std::string& path)
    {
        auto time = std::filesystem::last_write_time(path);
        std::filesystem::last_write_time(path, time + 5s);
    }

    TEST(CacheKey, FollowsTheKeyFormatAndHashesIntoTheFileName)
    {
        struct Case {
            std::string path;
            PhotoImageLoader::FileSignature signature;
            int size;
            std::string key;
        };
        // A key is the normalised path, the byte count, the modification time in milliseconds and
        // the requested size. The time is divided from nanoseconds: 1'500'000'000 gives 1500, and
        // -1'500'000 gives -1, where rounding down would give -2. The paths do not exist, so
        // "/p/./q/../a.jpg" has to be resolved from its text alone.
        const Case cases[] = {
            { "/p/a.jpg", { 900, 1'500'000'000 }, 360, "/p/a.jpg|900|1500|360" },
            { "/p/./q/../a.jpg", { 900, 1'500'000'000 }, 360, "/p/a.jpg|900|1500|360" },
            { "/p/a.jpg", { 1, 1'999'999 }, 10, "/p/a.jpg|1|1|10" }, // milliseconds truncated
            { "/p/a.jpg", { 1, -1'500'000 }, 2400, "/p/a.jpg|1|-1|2400" }, // toward zero
            { "/p/a.jpg", {}, 360, "/p/a.jpg|0|0|360" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(PhotoImageLoader::cacheKey(c.path, c.signature, c.size), c.key) << c.path;

        // The name is written out in full because files already on disk are found by it; a
        // different hash or key format would turn all of them into misses.
        EXPECT_EQ(PhotoImageLoader::diskCacheFileName("/p/a.jpg|900|1500|360"),
            "9cb1e7beaa15512198f330ab78e4149f6e7eca06d3c8b3514dfb163fb000388e.jpg");
    }

    TEST(CacheKey, SignatureReadsSizeAndTimeOrZeros)
    {
        TempDir dir;
        const std::string path = dir.file("a.bin");
        // The temporary stream is closed at the end of the statement, so the five bytes are in the
        // file before stat reads it.
        std::ofstream(path) << "12345";
        auto stat = files::stat(path);
        ASSERT_TRUE(stat);
        EXPECT_EQ(PhotoImageLoader::signature(path),
            (PhotoImageLoader::FileSignature { 5, stat->modifiedNs }));
        EXPECT_EQ(
            PhotoImageLoader::signature(dir.file("missing")), PhotoImageLoader::FileSignature {});
    }

    TEST(PhotoImageLoaderShared, IsOneInstanceWithTheCachesFolder)
    {
        PhotoImageLoader* seen[2] = {};
        // Two threads may make the first call at the same moment and must still get one object.
        // Each writes its own array element, and join() makes the other thread's write visible
        // before the comparison.
        std::thread other([&] { seen[1] = &PhotoImageLoader::shared(); });
        seen[0] = &PhotoImageLoader::shared();
        other.join();
        EXPECT_EQ(seen[0], seen[1]);
        ASSERT_TRUE(seen[0]->diskCacheDirectory());
        EXPECT_EQ(*seen[0]->diskCacheDirectory(), *AppIdentity::cachesDirectory() + "/Thumbnails");
        EXPECT_TRUE(files::isDirectory(*seen[0]->diskCacheDirectory()));
    }

    TEST(PhotoImageLoader, AnswersASecondRequestFromMemoryAtOnce)
    {
        TempDir dir;
        const std::string path = makeJpeg(dir.file("a.jpg"), jpegOfSize(200, 100));
        // Without a disk folder, a repeated request that causes no decode can only have been
        // answered from memory.
        CountingLoader counting(std::nullopt);
        auto first = counting.thumbnail(path, 360);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->width(), 200); // never enlarged
        EXPECT_TRUE(showsPattern(*first));

        std::optional<Image> again;
        bool answered = false;
        auto ticket = counting.loader.thumbnail(path, 360, [&](std::optional<Image> image) {
            answered = true;
            again = std::move(image);
        });
        EXPECT_TRUE(answered) << "a memory hit answers before the call returns";
        // An empty ticket marks a request that is already answered, with nothing left to cancel.
        // The tests below use this as the sign of a memory hit.
        EXPECT_FALSE(ticket);
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->isSameAs(*first));
        EXPECT_EQ(counting.decodes, 1);

        // Another size is another key; a preview has its own cache.
        EXPECT_TRUE(counting.thumbnail(path, 100));
        EXPECT_TRUE(counting.preview(path, 360));
        // One decode for the first thumbnail, one for size 100 and one for the preview. The
        // preview has the same path and size as the first thumbnail, so a shared cache would have
        // left the count at 2.
        EXPECT_EQ(counting.decodes, 3);
    }

    TEST(PhotoImageLoader, FailuresGiveNothingAndAreNotCached)
    {
        TempDir dir;
        CountingLoader counting(thumbnailFolder(dir));
        const std::string bad = makeBadFile(dir.file("bad.jpg"), BadKind::randomBytes);
        EXPECT_FALSE(counting.thumbnail(bad, 360));
        EXPECT_FALSE(counting.thumbnail(bad, 360));
        // The second request decodes again, so a file that was unreadable once gets another
        // chance. The count is checked before the missing file is requested and therefore says
        // nothing about whether that one reaches the decoder.
        EXPECT_EQ(counting.decodes, 2);
        EXPECT_FALSE(counting.thumbnail(dir.file("missing.jpg"), 360));
        EXPECT_EQ(counting.loader.thumbnailCacheByteCount(), 0);
    }

    TEST(PhotoImageLoader, ThumbnailUsesTheEmbeddedPictureAndPreviewNever)
    {
        TempDir dir;
        JpegOptions options = jpegOfSize(800, 600);
        options.thumbnailWidth = 400; // solid magenta
        options.thumbnailHeight = 300;
        const std::string path = makeJpeg(dir.file("t.jpg"), options);
        CountingLoader counting(thumbnailFolder(dir));

        auto thumbnail = counting.thumbnail(path, 360);
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(thumbnail->width(), 360);
        EXPECT_TRUE(pixelNear(*thumbnail, 180, 135, { 255, 0, 255, 255 }));

        const int64_t diskBytes = counting.loader.thumbnailCacheByteCount();
        EXPECT_GT(diskBytes, 0);
        // Size 360 is already cached as a magenta thumbnail, so a preview that looked in the
        // thumbnail cache would show magenta. Size 300 has no such entry, but the 400-pixel
        // embedded picture would be large enough for it; the pattern proves it was not used.
        for (int size : { 360, 300 }) {
            auto preview = counting.preview(path, size);
            ASSERT_TRUE(preview);
            EXPECT_EQ(preview->width(), size);
            EXPECT_TRUE(showsPattern(*preview)) << size;
        }
        EXPECT_EQ(counting.loader.thumbnailCacheByteCount(), diskBytes) << "previews stay off disk";
    }

    TEST(PhotoImageLoader, TinyRequestsDecodeAt16UnderTheirOwnKey)
    {
        TempDir dir;
        const std::string path = makeJpeg(dir.file("a.jpg"), jpegOfSize(1000, 500));
        CountingLoader counting(thumbnailFolder(dir));
        auto image = counting.thumbnail(path, 10);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), 16);
        EXPECT_EQ(image->height(), 8);
        // The key keeps the 10 that was asked for, although the picture is decoded at 16. Building
        // it from the clamped size would look for a file that is not there.
        const std::string key
            = PhotoImageLoader::cacheKey(path, PhotoImageLoader::signature(path), 10);
        EXPECT_TRUE(key.ends_with("|10"));
        EXPECT_TRUE(files::isRegularFile(*counting.loader.diskCachePath(key)));
    }

    TEST(PhotoImageLoaderDisk, ANewLoaderReadsTheDiskWithoutDecoding)
    {
        TempDir dir;
        const std::string folder = thumbnailFolder(dir);
        const std::string path = makeJpeg(dir.file("a.jpg"), jpegOfSize(640, 480));
        {
            // The inner scope destroys the first loader and its memory cache, which leaves the
            // disk as the only place the second one can find the picture.
            CountingLoader first(folder);
            ASSERT_TRUE(first.thumbnail(path, 360));
            EXPECT_EQ(first.decodes, 1);
        }
        const std::string key
            = PhotoImageLoader::cacheKey(path, PhotoImageLoader::signature(path), 360);
        EXPECT_EQ(
            filesIn(folder), std::vector<std::string> { PhotoImageLoader::diskCacheFileName(key) });

        CountingLoader second(folder);
        auto stored = second.thumbnail(path, 360);
        ASSERT_TRUE(stored);
        EXPECT_EQ(second.decodes, 0);
        EXPECT_EQ(stored->width(), 360);
        EXPECT_EQ(stored->height(), 270);
        EXPECT_TRUE(showsPattern(*stored));
    }

    TEST(PhotoImageLoaderDisk, TouchingTheFileMakesANewKeyAndASecondFile)
    {
        TempDir dir;
        const std::string folder = thumbnailFolder(dir);
        const std::string path = makeJpeg(dir.file("a.jpg"));
        CountingLoader counting(folder);
        ASSERT_TRUE(counting.thumbnail(path, 360));
        // The signature is read again for each request, so the new time leads to a new key and a
        // second decode. The file stored under the old key is not removed, hence two files.
        touch(path);
        ASSERT_TRUE(counting.thumbnail(path, 360));
        EXPECT_EQ(counting.decodes, 2);
        EXPECT_EQ(filesIn(folder).size(), 2u);
    }

    TEST(PhotoImageLoaderDisk, ATornFileIsAMissAndIsRewritten)
    {
        TempDir dir;
        const std::string folder = thumbnailFolder(dir);
        const std::string path = makeJpeg(dir.file("a.jpg"), jpegOfSize(640, 480));
        {
            CountingLoader first(folder);
            ASSERT_TRUE(first.thumbnail(path, 360));
        }
        const std::string key
            = PhotoImageLoader::cacheKey(path, PhotoImageLoader::signature(path), 360);
        const std::string file = folder + "/" + PhotoImageLoader::diskCacheFileName(key);
        // Taken before the file is cut, so that the rewritten file can be compared with the whole
        // one. Equal length works as a check because the same picture is reduced and encoded again
        // in the same way.
        const auto size = std::filesystem::file_size(file);
        std::filesystem::resize_file(file, size / 2);

        CountingLoader second(folder);
        auto image = second.thumbnail(path, 360);
        ASSERT_TRUE(image);
        EXPECT_TRUE(showsPattern(*image));
        EXPECT_EQ(second.decodes, 1);
        EXPECT_EQ(std::filesystem::file_size(file), size) << "rewritten whole";

        // Length alone does not show that the new file can be read; a third loader that answers
        // without decoding does.
        CountingLoader third(folder);
        EXPECT_TRUE(third.thumbnail(path, 360));
        EXPECT_EQ(third.decodes, 0);
    }

    TEST(PhotoImageLoaderDisk, ByteCountAddsTheFilesAndSkipsHiddenOnes)
    {
        TempDir dir;
        const std::string folder = thumbnailFolder(dir);
        // The loader has to come first: nothing in the test creates the folder before the first
        // write into it, and an ofstream does not create directories.
        CountingLoader counting(folder);
        EXPECT_EQ(counting.loader.thumbnailCacheByteCount(), 0);
        std::ofstream(folder + "/a.jpg") << std::string(100, 'x');
        std::filesystem::create_directories(folder + "/sub");
        std::ofstream(folder + "/sub/b.jpg") << std::string(20, 'x');
        std::ofstream(folder + "/.a.jpg.tmp") << std::string(1000, 'x'); // an unfinished write
        // 100 bytes plus 20 from the subfolder; the 1000 bytes in the file whose name starts with
        // a dot are left out.
        EXPECT_EQ(counting.loader.thumbnailCacheByteCount(), 120);
    }

    TEST(PhotoImageLoaderDisk, ClearEmptiesMemoryAndDisk)
    {
        TempDir dir;
        const std::string folder = thumbnailFolder(dir);
        const std::string path = makeJpeg(dir.file("a.jpg"));
        CountingLoader counting(folder);
        ASSERT_TRUE(counting.thumbnail(path, 360));
        ASSERT_TRUE(counting.preview(path, 2400));
        EXPECT_GT(counting.loader.thumbnailCacheByteCount(), 0);

        counting.loader.clearThumbnailCache();
        EXPECT_EQ(counting.loader.thumbnailCacheByteCount(), 0);
        EXPECT_TRUE(files::isDirectory(folder)) << "created again";
        ASSERT_TRUE(counting.thumbnail(path, 360));
        ASSERT_TRUE(counting.preview(path, 2400));
        // Two decodes before the clear and two after it. The thumbnail would have stayed at one
        // decode if either its memory entry or its file had survived, and the preview if its
        // memory entry had.
        EXPECT_EQ(counting.decodes, 4);
        EXPECT_GT(counting.loader.thumbnailCacheByteCount(), 0);
    }

    TEST(PhotoImageLoaderDisk, ClearNeverRemovesAFolderThatIsNotTheThumbnailFolder)
    {
        TempDir dir;
        // This path does not end in the bundle identifier and Thumbnails, so clearing may empty
        // the memory but must not touch the folder.
        const std::string folder = dir.path() + "/elsewhere";
        const std::string path = makeJpeg(dir.file("a.jpg"));
        CountingLoader counting(folder);
        ASSERT_TRUE(counting.thumbnail(path, 360));
        std::ofstream(folder + "/keep.txt") << "mine";

        counting.loader.clearThumbnailCache();
        EXPECT_TRUE(files::isRegularFile(folder + "/keep.txt"));
        ASSERT_TRUE(counting.thumbnail(path, 360)); // memory was emptied; the disk still answers
        EXPECT_EQ(counting.decodes, 1);
    }

    TEST(PhotoImageLoaderDisk, WithoutAFolderThumbnailsStillLoad)
    {
        TempDir dir;
        const std::string path = makeJpeg(dir.file("a.jpg"));
        CountingLoader counting(std::nullopt);
        EXPECT_FALSE(counting.loader.diskCacheDirectory());
        EXPECT_FALSE(counting.loader.diskCachePath("k"));
        ASSERT_TRUE(counting.thumbnail(path, 360));
        EXPECT_EQ(counting.loader.thumbnailCacheByteCount(), 0);
        counting.loader.clearThumbnailCache();
        ASSERT_TRUE(counting.thumbnail(path, 360));
        // With no disk behind it, clearing the memory is enough to force the second decode.
        EXPECT_EQ(counting.decodes, 2);
    }

    TEST(PhotoImageLoaderDisk, AFolderThatCannotBeCreatedOnlyTurnsTheDiskCacheIntoMisses)
    {
        TempDir dir;
        // A regular file stands where the parent folder would have to be, so creating the folder
        // fails whatever rights the test runs with, which removing write permission would not
        // ensure.
        const std::string blocker = dir.file("file");
        std::ofstream(blocker) << "x";
        const std::string path = makeJpeg(dir.file("a.jpg"));
        CountingLoader counting(blocker + "/Thumbnails");
        ASSERT_TRUE(counting.thumbnail(path, 360));
        counting.loader.clearThumbnailCache();
        ASSERT_TRUE(counting.thumbnail(path, 360));
        EXPECT_EQ(counting.decodes, 2);
        EXPECT_EQ(counting.loader.thumbnailCacheByteCount(), 0);
    }

    /// Requests that differ only in size have different keys; this decoder hands out one shared
    /// bitmap for all of them, so a large cost costs the test little memory.
    struct EvictionLoader {
        // The decoder runs on worker threads, so the list of sizes is guarded by the mutex. The
        // loader is the last member and is destroyed first, while the bitmap, the mutex and the
        // list still exist.
        explicit EvictionLoader(Image image)
            : shared(std::move(image))
            , loader(std::nullopt, [this](const std::string&, int size, bool) {
                std::lock_guard lock(mutex);
                decoded.push_back(size);
                return shared;
            })
        {
        }
        /// Loads the sizes one after the other, so that the order of use is known.
        void load(PhotoImageLoader::Ticket (PhotoImageLoader::*kind)(
                      const std::string&, int, PhotoImageLoader::Completion),
            const std::vector<int>& sizes)
        {
            for (int size : sizes) {
                Answers answers;
                (loader.*kind)("/virtual/a.jpg", size, answers.completion());
                ASSERT_TRUE(answers.waitFor(1));
                // Waiting here puts the picture in the cache before the next size is requested,
                // and no worker can still be using this round's Answers when it goes out of scope.
                loader.waitUntilAllFinished();
            }
        }
        // Hands over the list and empties it, so each check sees only the decodes since the
        // previous one. Memory hits never appear in it.
        std::vector<int> takeDecoded()
        {
            std::lock_guard lock(mutex);
            return std::exchange(decoded, {});
        }
        Image shared;
        std::mutex mutex;
        std::vector<int> decoded;
        PhotoImageLoader loader;
    };

    std::vector<int> range(int first, int last)
    {
        std::vector<int> values;
        for (int v = first; v <= last; ++v)
            values.push_back(v);
        return values;
    }

    TEST(PhotoImageLoaderMemory, EvictsTheLeastRecentlyUsedByCount)
    {
        // One pixel costs 4 bytes, so 700 entries come to 2800 bytes and only the count limit can
        // cause an eviction.
        EvictionLoader eviction(solidImage(1, 1, { 1, 2, 3, 255 }));
        eviction.load(&PhotoImageLoader::thumbnail, range(1, 700));
        ASSERT_EQ(eviction.takeDecoded().size(), 700u);

        // Size 1 is used again, so 2 is now the oldest and goes when the 701st arrives.
        Answers sink;
        ASSERT_FALSE(eviction.loader.thumbnail("/virtual/a.jpg", 1, sink.completion()));
        eviction.load(&PhotoImageLoader::thumbnail, { 701 });
        // The missing size has to come last. Loading 2 evicts the oldest entry to make room; had
        // it come before 3, it would have pushed out 3 and caused another decode.
        eviction.load(&PhotoImageLoader::thumbnail, { 1, 3, 2 });
        EXPECT_EQ(eviction.takeDecoded(), (std::vector<int> { 701, 2 }));

        eviction.load(&PhotoImageLoader::preview, range(1, 6));
        eviction.takeDecoded();
        // Loading 1 to 6 evicted 1. It is requested last for the same reason as above: asked for
        // first, it would evict 2.
        eviction.load(&PhotoImageLoader::preview, { 6, 2, 1 }); // five previews at most
        EXPECT_EQ(eviction.takeDecoded(), (std::vector<int> { 1 }));
    }

    TEST(PhotoImageLoaderMemory, EvictsByCostOfWidthTimesHeightTimesFour)
    {
        // 4096 × 4096 × 4 = 64 MiB: three fit in the thumbnails' 220 MiB, two in the previews' 180.
        EvictionLoader eviction(solidImage(4096, 4096, { 0, 0, 0, 255 }));
        eviction.load(&PhotoImageLoader::thumbnail, { 1, 2, 3 });
        // All three are hits, which shows that 192 MiB fit, and the reversed order makes 3 the
        // oldest.
        eviction.load(&PhotoImageLoader::thumbnail, { 3, 2, 1 });
        EXPECT_EQ(eviction.takeDecoded(), (std::vector<int> { 1, 2, 3 }));
        // A fourth entry would make 256 MiB, so 3 goes. Using 1 then leaves 2 as the oldest, and
        // loading 3 again evicts 2, so only 4 and 3 are decoded.
        eviction.load(&PhotoImageLoader::thumbnail, { 4 }); // 3 was the oldest use
        eviction.load(&PhotoImageLoader::thumbnail, { 1 });
        eviction.load(&PhotoImageLoader::thumbnail, { 3 });
        EXPECT_EQ(eviction.takeDecoded(), (std::vector<int> { 4, 3 }));

        eviction.load(&PhotoImageLoader::preview, { 1, 2 });
        // Using 1 makes 2 the oldest. Loading 3 would bring the total to 192 MiB, above 180, so 2
        // goes; afterwards 1 is still a hit and 2 is decoded a second time.
        eviction.load(&PhotoImageLoader::preview, { 1 });
        eviction.load(&PhotoImageLoader::preview, { 3 });
        eviction.load(&PhotoImageLoader::preview, { 1, 2 });
        EXPECT_EQ(eviction.takeDecoded(), (std::vector<int> { 1, 2, 3, 2 }));
    }

} // namespace
} // namespace norvane
