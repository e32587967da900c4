/*
 * Covers when and how often a completion runs while requests are cancelled, queued, failing or cut
 * off by the loader's destruction. BlockedLoader holds decodes at a gate, so a test can put each
 * request in a known state, running or still queued, before it acts; opening the gate lets the
 * work finish. The rule behind all of it is one answer for each request, and none of the tests
 * reads a real picture. Answers objects are declared before the loader, so they outlive the
 * workers that write to them.
 */
#include "LoaderTestSupport.h"
#include "TempDir.h"
#include "platform/CpuFeatures.h"
#include "store/AppIdentity.h"

#include <atomic>
#include <memory>
#include <random>
#include <set>
#include <thread>

namespace norvane {
namespace {

    using namespace test;

    const std::string photo = "/virtual/photo.jpg"; // the fake decoders never read it

    /// Decodes wait at the gate and record the size they were asked for.
    struct BlockedLoader {
        explicit BlockedLoader(std::optional<std::string> folder = std::nullopt)
            : loader(std::make_unique<PhotoImageLoader>(
                std::move(folder), [this](const std::string&, int size, bool) {
                    {
                        // The size is recorded before the gate, so once an arrival has been seen
                        // wasDecoded() knows about it. The lock ends before the wait; held any
                        // longer, it would block wasDecoded() and the other workers.
                        std::lock_guard lock(mutex);
                        decoded.insert(size);
                    }
                    gate.pass();
                    return solidImage(4, 2, { 10, 20, 30, 255 });
                }))
        {
        }
        ~BlockedLoader()
        {
            // Destroying the loader joins its workers, and a worker still held at the gate would
            // never return, so the gate opens first.
            gate.open();
            loader.reset();
        }
        bool wasDecoded(int size)
        {
            std::lock_guard lock(mutex);
            return decoded.count(size) != 0;
        }
        Gate gate;
        std::mutex mutex;
        std::set<int> decoded;
        // Held by pointer so that a test can destroy the loader alone while the gate and the
        // record live on.
        std::unique_ptr<PhotoImageLoader> loader;
    };

    /// True when a request for the size is answered from memory, synchronously. Otherwise the
    /// request is cancelled; its work may still be answering on a worker when cancel() returns,
    /// so the completion owns what it writes.
    bool inMemory(PhotoImageLoader& loader, int size, bool preview = false)
    {
        auto answered = std::make_shared<std::atomic<bool>>(false);
        auto note = [answered](std::optional<Image> image) { *answered = image.has_value(); };
        auto ticket
            = preview ? loader.preview(photo, size, note) : loader.thumbnail(photo, size, note);
        // Both parts are needed: an empty ticket alone would also accept an immediate answer
        // without a picture. After a miss the decode may already be running and can still fill the
        // cache, so asking twice for the same size is not a neutral check.
        const bool hit = !ticket && *answered;
        ticket.cancel();
        return hit;
    }

    TEST(RequestCancellation, BeforeTheWorkStartsItNeverRuns)
    {
        Answers running, cancelled; // outlive the loader and its workers
        BlockedLoader blocked;
        // Every thumbnail worker held at the gate.
        const int workers = int(PhotoImageLoader::thumbnailConcurrency);
        // Different sizes give different keys, so each request occupies a worker of its own.
        for (int size = 1; size <= workers; ++size)
            blocked.loader->thumbnail(photo, size, running.completion());
        ASSERT_TRUE(blocked.gate.waitForArrivals(workers));

        auto ticket = blocked.loader->thumbnail(photo, 360, cancelled.completion());
        ASSERT_TRUE(ticket);
        EXPECT_EQ(cancelled.count(), 0u);
        ticket.cancel();
        ASSERT_EQ(cancelled.count(), 1u) << "answered at once, on the cancelling thread";
        EXPECT_FALSE(cancelled.at(0));
        // A second cancel must not answer again; the count is checked once more after all work has
        // ended.
        ticket.cancel();

        blocked.gate.open();
        ASSERT_TRUE(running.waitFor(std::size_t(workers)));
        blocked.loader->waitUntilAllFinished();
        EXPECT_EQ(cancelled.count(), 1u);
        EXPECT_FALSE(blocked.wasDecoded(360));
        EXPECT_EQ(blocked.gate.maxInside(), workers);
        EXPECT_FALSE(inMemory(*blocked.loader, 360));
        EXPECT_TRUE(inMemory(*blocked.loader, 1));
    }

    TEST(ThumbnailQueue, IsAsWideAsTheProcessorsButOneAndAtLeastThree)
    {
        // The width is the processor count less one, but at least 3: 4 gives 3 and 5 gives 4. Zero
        // is in the table because subtracting one from an unsigned 0 would wrap to a huge number.
        const std::pair<std::size_t, std::size_t> table[] = { { 0, 3 }, { 1, 3 }, { 2, 3 },
            { 4, 3 }, { 5, 4 }, { 8, 7 }, { 15, 14 }, { 64, 63 } };
        for (auto [processors, width] : table)
            EXPECT_EQ(PhotoImageLoader::thumbnailConcurrencyFor(processors), width) << processors;
        EXPECT_EQ(PhotoImageLoader::thumbnailConcurrency,
            PhotoImageLoader::thumbnailConcurrencyFor(
                std::size_t(CpuFeatures::availableProcessors())));

        // The width is reached: one more decode than the processors allow waits for a free
        // worker, and previews keep a worker of their own.
        Answers answers;
        BlockedLoader blocked;
        const int workers = int(PhotoImageLoader::thumbnailConcurrency);
        for (int size = 1; size <= workers + 1; ++size)
            blocked.loader->thumbnail(photo, size, answers.completion());
        blocked.loader->preview(photo, 1000, answers.completion());
        // The arrivals are one decode for each thumbnail worker plus the preview. With the gate
        // closed none of them can finish, so the last thumbnail stays queued and the check below
        // does not depend on timing.
        ASSERT_TRUE(blocked.gate.waitForArrivals(workers + 1));
        EXPECT_TRUE(blocked.wasDecoded(1000));
        EXPECT_FALSE(blocked.wasDecoded(workers + 1));
        blocked.gate.open();
        // The thumbnails are one more than the workers and the preview adds another, hence plus 2.
        ASSERT_TRUE(answers.waitFor(std::size_t(workers) + 2));
        EXPECT_EQ(blocked.gate.maxInside(), workers + 1);
    }

    TEST(RequestCancellation, WhileRunningItAnswersAtOnceAndStillCaches)
    {
        TempDir dir;
        const std::string folder = dir.path() + "/" + AppIdentity::bundleIdentifier + "/Thumbnails";
        Answers answers;
        BlockedLoader blocked(folder);
        auto ticket = blocked.loader->thumbnail(photo, 360, answers.completion());
        ASSERT_TRUE(blocked.gate.waitForArrivals(1));
        // The worker is inside the decoder and cannot answer, so the answer counted next can only
        // come from cancel() itself.
        ticket.cancel();
        ASSERT_EQ(answers.count(), 1u);
        EXPECT_FALSE(answers.at(0));

        blocked.gate.open();
        blocked.loader->waitUntilAllFinished();
        // The decode has now finished and must not answer the cancelled request again, though its
        // result still goes to memory and disk.
        EXPECT_EQ(answers.count(), 1u);
        EXPECT_TRUE(inMemory(*blocked.loader, 360));
        EXPECT_GT(blocked.loader->thumbnailCacheByteCount(), 0);
    }

    TEST(RequestCancellation, PreviewsDecodeOneAtATime)
    {
        Answers answers;
        BlockedLoader blocked;
        blocked.loader->preview(photo, 1, answers.completion());
        ASSERT_TRUE(blocked.gate.waitForArrivals(1));
        auto queued = blocked.loader->preview(photo, 2, answers.completion());
        // The first preview holds the only preview worker, so this one is still queued and is
        // dropped without being decoded.
        queued.cancel();
        ASSERT_EQ(answers.count(), 1u);
        blocked.gate.open();
        ASSERT_TRUE(answers.waitFor(2));
        blocked.loader->waitUntilAllFinished();
        EXPECT_EQ(blocked.gate.maxInside(), 1);
        EXPECT_FALSE(blocked.wasDecoded(2));
        EXPECT_TRUE(inMemory(*blocked.loader, 1, true));
    }

    TEST(RequestCancellation, DestroyingTheLoaderAnswersWaitersBeforeJoining)
    {
        Answers answers;
        auto blocked = std::make_unique<BlockedLoader>();
        blocked->loader->preview(photo, 1, answers.completion()); // running, held at the gate
        ASSERT_TRUE(blocked->gate.waitForArrivals(1));
        blocked->loader->preview(photo, 2, answers.completion()); // queued

        // Destruction blocks until the held decode returns, so it needs a thread of its own while
        // this one watches the answers arrive.
        std::thread destroyer([&] { blocked->loader.reset(); });
        ASSERT_TRUE(answers.waitFor(2)) << "both answered while the running decode is still held";
        EXPECT_FALSE(answers.at(0));
        EXPECT_FALSE(answers.at(1));
        // Must come before join(): the destroyer waits for the worker, and the worker waits for
        // the gate.
        blocked->gate.open();
        destroyer.join();
        EXPECT_EQ(answers.count(), 2u);
        EXPECT_FALSE(blocked->wasDecoded(2));
    }

    TEST(RequestCancellation, AThrowingDecoderStillAnswers)
    {
        Answers answers;
        // The return type is spelled out because a lambda that only throws would be deduced as
        // returning void.
        PhotoImageLoader loader(std::nullopt, [](const std::string&, int, bool) -> Image {
            throw std::runtime_error("decoder failed");
        });
        loader.thumbnail(photo, 360, answers.completion());
        ASSERT_TRUE(answers.waitFor(1));
        EXPECT_FALSE(answers.at(0));
    }

    // Many requests and cancels from several threads, some keys shared so that memory hits, queue
    // hits and cancels race; then the loader is destroyed with work in flight. Every completion
    // must run exactly once. Meant to be run under ThreadSanitizer too.
    TEST(RequestCancellation, EveryRequestIsAnsweredExactlyOnce)
    {
        constexpr int threads = 6;
        constexpr int perThread = 300;
        // One counter for each request, 6 × 300 = 1800 in all. A single total could hide one
        // request answered twice and another never.
        std::vector<std::atomic<int>> calls(threads * perThread);
        std::atomic<int> decodes { 0 };
        auto loader = std::make_unique<PhotoImageLoader>(
            std::nullopt, [&](const std::string&, int size, bool) {
                ++decodes;
                // Sizes 7, 14, 21, 28 and 35 fail to decode, so requests that end without a
                // picture take part in the races.
                return size % 7 == 0 ? Image() : solidImage(2, 2, { 1, 1, 1, 255 });
            });

        std::vector<std::thread> workers;
        std::mutex ticketsMutex;
        std::vector<PhotoImageLoader::Ticket> tickets;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                // A fixed seed for each thread repeats the same requests and choices in every run;
                // only the interleaving differs.
                std::minstd_rand random(unsigned(t + 1));
                for (int i = 0; i < perThread; ++i) {
                    const int index = t * perThread + i;
                    const int size = int(random() % 40) + 1;
                    auto completion = [&calls, index](std::optional<Image>) { ++calls[index]; };
                    auto ticket = (random() % 3 == 0) ? loader->preview(photo, size, completion)
                                                      : loader->thumbnail(photo, size, completion);
                    switch (random() % 4) {
                    case 0:
                        ticket.cancel();
                        break;
                    case 1: { // cancelled later, perhaps from another thread
                        std::lock_guard lock(ticketsMutex);
                        tickets.push_back(ticket);
                        break;
                    }
                    default:
                        break;
                    }
                    if (i % 50 == 0) {
                        // The completions run inside cancel(), on this thread and under this lock.
                        // They only add to a counter; one that took ticketsMutex would deadlock.
                        std::lock_guard lock(ticketsMutex);
                        for (auto& pending : tickets)
                            pending.cancel();
                        tickets.clear();
                    }
                }
            });
        }
        for (auto& worker : workers)
            worker.join();
        // Many of these requests have been answered already, and cancelling them must not add a
        // second call.
        for (auto& pending : tickets)
            pending.cancel();
        // Answers whatever is still waiting and joins the workers, so the counters are final when
        // they are read below.
        loader.reset();

        for (std::size_t i = 0; i < calls.size(); ++i)
            ASSERT_EQ(calls[i].load(), 1) << "request " << i;
        EXPECT_GT(decodes.load(), 0);
    }

} // namespace
} // namespace norvane
