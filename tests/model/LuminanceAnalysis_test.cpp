/*
 * Drives LuminanceAnalysis with no threads or files: the tests take the tasks it hands out and
 * feed made-up results back by hand. A run goes through start, which gives the first tasks, then
 * receive per result, which may give a batch to publish, a further task and the news that all are
 * in, and finally complete. Results carry the generation of their task's ticket, which ties them
 * to the run that issued them. The last test covers the static steps around a run: choosing
 * photos, measuring one and storing values.
 */
#include "Norvane/model/LuminanceAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <stdexcept>

namespace norvane::test {
namespace {

    // Counts from 1, so jobs(2) gives p1 with size 1 and date 1.0, then p2 with size 2 and date
    // 2.0. The distinct sizes and dates keep the jobs apart.
    std::vector<LuminanceAnalysis::Job> jobs(int count)
    {
        std::vector<LuminanceAnalysis::Job> list;
        for (int i = 1; i <= count; ++i)
            list.push_back(
                { "p" + std::to_string(i), "/f/p" + std::to_string(i), i, Date { 1.0 * i } });
        return list;
    }

    // Stands in for a successful measurement: the value is fixed, while id, size and date are
    // carried over from the job, as a result must name the file state it was measured from.
    LuminanceAnalysis::Result measured(const LuminanceAnalysis::Job& job)
    {
        return { job.id, 0.25, job.fileSize, job.modifiedAt };
    }

    /// What a whole run published, its results given back in the order the tasks went out.
    struct Publication {
        std::vector<std::size_t> batchSizes;
        std::vector<int64_t> done;
        bool runningAtEachBatch = true;
        std::size_t mostOverlapping = 0;
        std::size_t measured = 0;
    };

    // Plays both the workers and the caller. The deque holds the tasks in flight; the front one
    // answers first, and the task that receive hands back joins the end, so the loop ends when no
    // task is out and none follows.
    Publication runToTheEnd(LuminanceAnalysis& analysis, int count)
    {
        Publication seen;
        std::deque<LuminanceAnalysis::Task> running;
        for (LuminanceAnalysis::Task& task : analysis.start(jobs(count)))
            running.push_back(std::move(task));
        while (!running.empty()) {
            // Sampled before the pop, so the task about to answer still counts as in flight.
            seen.mostOverlapping = std::max(seen.mostOverlapping, running.size());
            const LuminanceAnalysis::Task task = running.front();
            running.pop_front();
            ++seen.measured;
            LuminanceAnalysis::Step step
                = analysis.receive(task.ticket.generation, measured(task.job));
            // Looked at before complete is called below, so that isRunning is read while the last
            // batch is being published. An empty batch means the result was kept back for a later
            // one.
            if (!step.batch.empty()) {
                seen.batchSizes.push_back(step.batch.size());
                seen.done.push_back(analysis.progress().done);
                seen.runningAtEachBatch = seen.runningAtEachBatch && analysis.isRunning();
            }
            if (step.next)
                running.push_back(std::move(*step.next));
            // The last result may bring a batch and allIn in the same step. By then nothing may be
            // in flight, and the run stays open until complete is called.
            if (step.allIn) {
                EXPECT_TRUE(running.empty());
                analysis.complete();
            }
        }
        return seen;
    }

    TEST(LuminanceAnalysis, resultsArePublishedInBatchesWithTheProgress)
    {
        struct Case {
            int photos;
            std::vector<std::size_t> batches;
            std::vector<int64_t> done;
        };
        // Columns are photos, batch sizes and the done count after each batch. With 20 photos the
        // batches are 8, 8 and 4, so done reads 8, 16, 20; 8 photos make one full batch with no
        // empty one after it.
        const std::vector<Case> cases {
            { 1, { 1 }, { 1 } },
            { 5, { 5 }, { 5 } },
            { 8, { 8 }, { 8 } },
            { 9, { 8, 1 }, { 8, 9 } },
            { 20, { 8, 8, 4 }, { 8, 16, 20 } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.photos);
            LuminanceAnalysis analysis;
            const Publication seen = runToTheEnd(analysis, c.photos);
            EXPECT_EQ(seen.batchSizes, c.batches);
            EXPECT_EQ(seen.done, c.done);
            EXPECT_TRUE(seen.runningAtEachBatch) << "the run ends after its last batch";
            // A run smaller than the limit cannot fill it: one photo gives an overlap of 1.
            EXPECT_EQ(seen.mostOverlapping,
                std::min<std::size_t>(c.photos, LuminanceAnalysis::concurrency));
            EXPECT_EQ(seen.measured, static_cast<std::size_t>(c.photos)) << "each photo once";
            // After complete the counts stay at the full total and only the running flag falls.
            EXPECT_EQ(
                analysis.progress(), (LuminanceAnalysis::Progress { false, c.photos, c.photos }));
        }
    }

    TEST(LuminanceAnalysis, resultsOfASupersededRunAreDropped)
    {
        LuminanceAnalysis analysis;
        const std::vector<LuminanceAnalysis::Task> old = analysis.start(jobs(3));
        // Three jobs, but two go out at once; the third would follow a result. Asserted because
        // the lines below index into the list.
        ASSERT_EQ(old.size(), 2u);

        // Started again: the old run's tasks are told to stop, and what they still give back
        // counts for nothing.
        const std::vector<LuminanceAnalysis::Task> current = analysis.start(jobs(1));
        EXPECT_TRUE(old[0].ticket.token.stop_requested());
        LuminanceAnalysis::Step late
            = analysis.receive(old[0].ticket.generation, measured(old[0].job));
        EXPECT_TRUE(late.batch.empty());
        EXPECT_FALSE(late.next);
        EXPECT_FALSE(late.allIn);
        // The total is already that of the new run, 1 rather than 3, and the late result has not
        // raised done.
        EXPECT_EQ(analysis.progress(), (LuminanceAnalysis::Progress { true, 0, 1 }));
        LuminanceAnalysis::Step step
            = analysis.receive(current[0].ticket.generation, measured(current[0].job));
        // A single result is far short of a full batch, yet it is published because it is the last
        // of its run.
        EXPECT_EQ(step.batch.size(), 1u);
        EXPECT_TRUE(step.allIn);
        analysis.complete();

        // Cancelled: the progress goes back to nothing, a late result changes nothing.
        const std::vector<LuminanceAnalysis::Task> cancelled = analysis.start(jobs(2));
        analysis.cancel();
        EXPECT_TRUE(cancelled[1].ticket.token.stop_requested());
        EXPECT_EQ(analysis.progress(), LuminanceAnalysis::Progress());
        step = analysis.receive(cancelled[1].ticket.generation, measured(cancelled[1].job));
        EXPECT_TRUE(step.batch.empty());
        EXPECT_EQ(analysis.progress(), LuminanceAnalysis::Progress());
    }

    TEST(LuminanceAnalysis, onlyUnmeasuredPhotosAreMeasuredAndOnlyValuesAreStored)
    {
        std::vector<PhotoItem> photos;
        for (const char* name : { "/f/a.jpg", "/f/b.jpg", "/f/c.jpg" })
            photos.push_back(PhotoItem(name, 10, Date { 5 }, 0));
        std::vector<std::string> ids;
        // The second photo already has a value, so the first and third remain, in their original
        // order.
        for (const LuminanceAnalysis::Job& job :
            LuminanceAnalysis::unmeasured(photos, { { photos[1].id, 0.4 } }))
            ids.push_back(job.id);
        EXPECT_EQ(ids, (std::vector<std::string> { photos[0].id, photos[2].id }));

        // Covers the three outcomes of a measurement: an exception, no value, and a value.
        auto measure = [](const std::string& url) -> std::optional<double> {
            if (url == "/f/bad")
                throw std::runtime_error("decode");
            if (url == "/f/none")
                return std::nullopt;
            return 0.6;
        };
        const LuminanceAnalysis::Job good { "g", "/f/good", 7, Date { 3 } };
        const LuminanceAnalysis::Result result = LuminanceAnalysis::measure(good, measure);
        EXPECT_EQ(result.value, 0.6);
        // Tests that the optional is empty, not that the number is zero. The exception thrown for
        // this path must end as a missing value and not leave measure.
        EXPECT_FALSE(LuminanceAnalysis::measure({ "b", "/f/bad", 1, Date {} }, measure).value);
        EXPECT_FALSE(LuminanceAnalysis::measure({ "n", "/f/none", 1, Date {} }, measure).value);

        std::unordered_map<std::string, double> luminance;
        std::unordered_map<std::string, LuminanceEntry> cache;
        EXPECT_FALSE(LuminanceAnalysis::store(
            { LuminanceAnalysis::measure({ "n", "/f/none", 1, Date {} }, measure) }, luminance,
            cache))
            << "failures store nothing";
        EXPECT_TRUE(luminance.empty());
        // A mixed batch: the good result is stored and makes store return true, while the failed
        // one beside it leaves no entry in either map.
        EXPECT_TRUE(LuminanceAnalysis::store(
            { result, LuminanceAnalysis::measure({ "b", "/f/bad", 1, Date {} }, measure) },
            luminance, cache));
        EXPECT_EQ(luminance, (std::unordered_map<std::string, double> { { "g", 0.6 } }));
        EXPECT_EQ(cache,
            (std::unordered_map<std::string, LuminanceEntry> {
                { "g", LuminanceEntry { 0.6, 7, Date { 3 } } } }))
            << "the entry keeps the file's size and date as measured";
    }

} // namespace
} // namespace norvane::test
