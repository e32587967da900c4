/*
 * Checks that CatalogWriter saves the latest state in the background without losing or reordering
 * it. A submit queues a job through the function given to the writer, the job writes whatever is
 * newest when it runs, and a second function receives the result with its generation number. Most
 * tests use HeldWriter, which keeps the jobs in a queue so that the test decides when and on which
 * thread they run. The last one starts real threads and checks order and final content under
 * whatever timing occurs.
 */
#include "store/CatalogWriter.h"

#include "TempDir.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace norvane {
namespace {

    // Each count gives a different snapshot, so comparing the file with marked(3) tells which
    // submit was written.
    CatalogSnapshot marked(int count)
    {
        CatalogSnapshot snapshot;
        for (int i = 0; i < count; ++i) {
            PhotoEdit edit;
            edit.status = PhotoStatus::picked;
            snapshot.edits["/photos/" + std::to_string(i) + ".jpg"] = edit;
        }
        return snapshot;
    }

    /// A writer whose jobs wait until the test runs them, and the results it reported.
    struct HeldWriter {
        // Both callbacks capture this, so the object must stay at one address while its writer can
        // call them; the mutex member already rules out copies and moves.
        explicit HeldWriter(const std::string& path)
            : writer(
                CatalogStore(path), CatalogSnapshot(),
                [this](std::function<void()> job) {
                    std::lock_guard lock(mutex);
                    jobs.push_back(std::move(job));
                },
                [this](const CatalogWriter::Result& result) {
                    std::lock_guard lock(mutex);
                    results.push_back(result);
                    // Recorded so that tests can tell a background write from one made by the
                    // caller.
                    threads.push_back(std::this_thread::get_id());
                })
        {
        }

        /// Runs the oldest job on a thread of its own, as a saving thread would.
        void runJobElsewhere()
        {
            // The job is taken out under the lock but run after its release. The result callback
            // locks the same mutex, so running the job inside the block would deadlock.
            std::function<void()> job;
            {
                std::lock_guard lock(mutex);
                ASSERT_FALSE(jobs.empty());
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            // Joining here means that the job's results are complete, and can be read without the
            // lock, once this returns.
            std::thread(job).join();
        }

        std::size_t queued()
        {
            std::lock_guard lock(mutex);
            return jobs.size();
        }

        std::mutex mutex;
        std::deque<std::function<void()>> jobs;
        std::vector<CatalogWriter::Result> results;
        std::vector<std::thread::id> threads;
        // Declared last, so it is built after the mutex and lists its callbacks use and destroyed
        // before them.
        CatalogWriter writer;
    };

    // Three submits before the job runs get generations 1 to 3 but cause a single write, of
    // marked(3), reported as generation 3. The two older snapshots are superseded and have no
    // result of their own.
    TEST(CatalogWriter, OnlyTheNewestWaitingSnapshotIsWrittenOffTheCallersThread)
    {
        test::TempDir dir;
        const std::string path = dir.file("catalog.json");
        HeldWriter held(path);
        EXPECT_EQ(held.writer.submit(marked(1)), 1u);
        EXPECT_EQ(held.writer.submit(marked(2)), 2u);
        EXPECT_EQ(held.writer.submit(marked(3)), 3u);
        EXPECT_EQ(held.queued(), 1u) << "one job serves every waiting snapshot";
        EXPECT_FALSE(files::exists(path)) << "nothing is written on the submitting thread";

        held.runJobElsewhere();
        EXPECT_EQ(CatalogStore(path).loadSnapshot(), marked(3));
        ASSERT_EQ(held.results.size(), 1u);
        EXPECT_EQ(held.results[0].generation, 3u);
        EXPECT_FALSE(held.results[0].error);
        EXPECT_NE(held.threads[0], std::this_thread::get_id());

        // Once the job is done, the next snapshot gets a job of its own.
        held.writer.submit(marked(4));
        // The first job has left the queue, so this one is new.
        EXPECT_EQ(held.queued(), 1u);
    }

    // Starts with photos 0, 1 and 2. The first change removes 0, adds 7 and hides an id; the
    // second removes 7 again and replaces 1. Written together they must leave 1 and 2 and the
    // hidden id, the same as if each change had been applied in turn.
    TEST(CatalogWriter, ChangesMergeAndApplyToTheWholeStateItHolds)
    {
        test::TempDir dir;
        const std::string path = dir.file("catalog.json");
        HeldWriter held(path);
        held.writer.submit(marked(3));
        held.runJobElsewhere();

        PhotoEdit brighter;
        brighter.exposure = 0.5;
        const auto id = [](int i) { return "/photos/" + std::to_string(i) + ".jpg"; };
        held.writer.submit(CatalogWriter::Change { { { id(0), std::nullopt }, { id(7), brighter } },
            std::unordered_set<std::string> { "/photos/hidden.jpg" } });
        // A nullopt edit removes its id. The empty second member leaves the hidden ids as they
        // are; it does not clear them.
        held.writer.submit(
            CatalogWriter::Change { { { id(7), std::nullopt }, { id(1), brighter } }, {} });
        EXPECT_EQ(held.queued(), 1u);
        held.runJobElsewhere();

        CatalogSnapshot expected = marked(3);
        expected.edits.erase(id(0));
        // A change replaces the edit as a whole, so photo 1 loses its picked status and keeps just
        // the exposure.
        expected.edits[id(1)] = brighter;
        expected.hiddenPhotoIDs = { "/photos/hidden.jpg" };
        EXPECT_EQ(CatalogStore(path).loadSnapshot(), expected);

        // An empty change still writes the file whole.
        files::removeFile(path);
        held.writer.submit(CatalogWriter::Change {});
        held.runJobElsewhere();
        EXPECT_EQ(CatalogStore(path).loadSnapshot(), expected);
        // One snapshot, two changes and the empty change make four submits. Merged submits still
        // use up a generation.
        EXPECT_EQ(held.results.back().generation, 4u);
    }

    // A write made elsewhere reports on that thread; its result reaches the caller's thread only
    // later, so flush() hands it over at once (a save message must tell this write's result).
    TEST(CatalogWriter, FlushReturnsTheNewestResultAlsoOfAWriteMadeElsewhere)
    {
        test::TempDir dir;
        // A file where the catalog's folder belongs: the first write fails.
        files::writeFileAtomically(dir.file("taken"), "not a folder");
        const std::string path = dir.file("taken/catalog.json");
        HeldWriter held(path);
        EXPECT_FALSE(held.writer.flush()) << "nothing written yet";
        held.writer.submit(marked(1));
        held.runJobElsewhere();
        // Nothing waits at this point, so the flush gives back the result of the write already
        // made, with its error.
        auto result = held.writer.flush();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->generation, 1u);
        EXPECT_TRUE(result->error);

        // Putting a real folder in place of the file lets the next write succeed, and the flush
        // must then return generation 2 without the old error.
        files::removeFile(dir.file("taken"));
        files::createDirectories(dir.file("taken"));
        held.writer.submit(marked(2));
        held.runJobElsewhere();
        result = held.writer.flush();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->generation, 2u);
        EXPECT_FALSE(result->error);
    }

    // A flush takes the waiting snapshot from the job that was queued for it. The job stays in the
    // queue and must cope with finding nothing to do.
    TEST(CatalogWriter, FlushWritesWhatWaitsOnTheCallingThreadAndLeavesTheJobNothing)
    {
        test::TempDir dir;
        const std::string path = dir.file("catalog.json");
        HeldWriter held(path);
        held.writer.submit(marked(1));
        held.writer.submit(marked(2));
        held.writer.flush();
        EXPECT_EQ(CatalogStore(path).loadSnapshot(), marked(2));
        ASSERT_EQ(held.results.size(), 1u);
        EXPECT_EQ(held.threads[0], std::this_thread::get_id());

        // With the file gone, a write by the late job would be plain to see.
        files::removeFile(path);
        held.runJobElsewhere();
        EXPECT_FALSE(files::exists(path)) << "the late job found nothing to write";
        EXPECT_EQ(held.results.size(), 1u);
    }

    // A failure reaches the result callback as a text that names the file, and the writer stays
    // usable. Once the folder exists, the next submit reports success.
    TEST(CatalogWriter, AFailedWriteIsReportedAndTheNextOneMayClearIt)
    {
        test::TempDir dir;
        const std::string folder = dir.file("later");
        HeldWriter held(folder + "/catalog.json");
        held.writer.submit(marked(1));
        held.runJobElsewhere();
        ASSERT_EQ(held.results.size(), 1u);
        ASSERT_TRUE(held.results[0].error);
        EXPECT_NE(held.results[0].error->find("catalog.json"), std::string::npos);

        files::createDirectories(folder);
        held.writer.submit(marked(2));
        held.runJobElsewhere();
        ASSERT_EQ(held.results.size(), 2u);
        EXPECT_FALSE(held.results[1].error);
    }

    // Closing writes what is waiting before it returns. From then on a submit writes directly on
    // the calling thread, and the result callback is not called again.
    TEST(CatalogWriter, ClosingWritesTheLastStateAndReportsNothingLater)
    {
        test::TempDir dir;
        const std::string path = dir.file("catalog.json");
        auto held = std::make_unique<HeldWriter>(path);
        held->writer.submit(marked(1));
        held->writer.submit(marked(5));
        held->writer.close();
        EXPECT_EQ(CatalogStore(path).loadSnapshot(), marked(5));
        // Taken after close(), so the later comparison covers both the direct submit and the job
        // that was still queued.
        const std::size_t reported = held->results.size();

        // After closing, a submit is written at once and a job left in a queue does nothing.
        held->writer.submit(marked(6));
        EXPECT_EQ(CatalogStore(path).loadSnapshot(), marked(6));
        held->runJobElsewhere();
        EXPECT_EQ(held->results.size(), reported);

        // A job that outlives its writer does nothing either.
        std::function<void()> orphan;
        {
            HeldWriter other(dir.file("other.json"));
            other.writer.submit(marked(1));
            // A copy of the job, kept beyond the life of the writer that made it. Clearing the
            // queue leaves this as the test's one remaining handle on it.
            orphan = other.jobs.front();
            other.jobs.clear();
        }
        // Removes whatever was written before the writer went away, so a file found afterwards
        // could come only from the orphan.
        files::removeFile(dir.file("other.json"));
        orphan();
        EXPECT_FALSE(files::exists(dir.file("other.json")));
    }

    TEST(CatalogWriter, SnapshotsSubmittedDuringAWriteAreTakenByTheSameJob)
    {
        test::TempDir dir;
        const std::string path = dir.file("catalog.json");
        // A real thread writes while the test keeps submitting: every result is in order and
        // the file ends with the last state.
        std::mutex mutex;
        // This vector, the mutex and the thread list are declared outside the block, so they
        // outlive the writer whose callbacks refer to them.
        std::vector<uint64_t> generations;
        std::vector<std::thread> threads;
        {
            CatalogWriter writer(
                CatalogStore(path), CatalogSnapshot(),
                [&](std::function<void()> job) {
                    std::lock_guard lock(mutex);
                    // The thread starts at once and may write while the loop below is still
                    // submitting.
                    threads.emplace_back(std::move(job));
                },
                [&](const CatalogWriter::Result& result) {
                    std::lock_guard lock(mutex);
                    generations.push_back(result.generation);
                });
            for (int i = 1; i <= 40; ++i)
                writer.submit(marked(i * 10));
            // The flush must also cover a write in progress elsewhere, since the next line expects
            // the last state, 40 * 10 = 400 photos, on disk.
            writer.flush();
            EXPECT_EQ(CatalogStore(path).loadSnapshot(), marked(400));
        }
        // The writer is already gone here, so a late job has to end without it. A std::thread
        // destroyed before it is joined would end the program, hence the join comes before the
        // first assertion that can leave the test.
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_FALSE(generations.empty());
        // There may be fewer than 40 results, because waiting snapshots are merged, but their
        // order must hold and the last must be 40.
        EXPECT_TRUE(std::is_sorted(generations.begin(), generations.end()));
        EXPECT_EQ(generations.back(), 40u);
    }

} // namespace
} // namespace norvane
