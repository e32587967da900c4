/*
 * Runs a list of photos through overlapping background measurements and gathers the results into
 * batches. start() hands out the first tasks, and each receive() then releases at most one more,
 * so the overlap stays within what start() allowed. The jobs and counters live in m_run, while the
 * lane's generation decides whether a result still belongs to it. After a step with allIn set the
 * owner calls complete(); cancel() can end a run earlier.
 */
#include "LuminanceAnalysis.h"

#include <algorithm>

namespace norvane {

std::vector<LuminanceAnalysis::Job> LuminanceAnalysis::unmeasured(
    const std::vector<PhotoItem>& photos, const std::unordered_map<std::string, double>& luminance)
{
    std::vector<Job> jobs;
    for (const PhotoItem& photo : photos) {
        if (!luminance.contains(photo.id))
            jobs.push_back({ photo.id, photo.url, photo.fileSize, photo.modifiedAt });
    }
    return jobs;
}

LuminanceAnalysis::Result LuminanceAnalysis::measure(
    const Job& job, const std::function<std::optional<double>(const std::string&)>& measure)
{
    // Size and date are the job's, not read afresh from the file; store() puts them beside the
    // value in the cache entry.
    Result result { job.id, std::nullopt, job.fileSize, job.modifiedAt };
    try {
        result.value = measure(job.url);
    } catch (...) {
        // An image that cannot be decoded has no value.
    }
    return result;
}

bool LuminanceAnalysis::store(const std::vector<Result>& batch,
    std::unordered_map<std::string, double>& luminance,
    std::unordered_map<std::string, LuminanceEntry>& cache)
{
    bool changed = false;
    for (const Result& result : batch) {
        if (!result.value)
            continue;
        luminance[result.id] = *result.value;
        cache[result.id] = LuminanceEntry { *result.value, result.fileSize, result.modifiedAt };
        changed = true;
    }
    return changed;
}

std::vector<LuminanceAnalysis::Task> LuminanceAnalysis::start(std::vector<Job> jobs)
{
    Run run;
    run.ticket = m_lane.begin();
    run.jobs = std::move(jobs);
    m_run = std::move(run);
    // An empty job list still shows as running but yields no task, so no receive() will report
    // allIn; complete() or cancel() has to end it.
    m_progress = Progress { true, 0, static_cast<int64_t>(m_run->jobs.size()) };

    std::vector<Task> tasks;
    const std::size_t first = std::min(m_run->jobs.size(), concurrency);
    // `first` is at most the job count and `next` starts at zero, so takeNext() has a task on each
    // pass and may be dereferenced.
    for (std::size_t i = 0; i < first; ++i)
        tasks.push_back(*takeNext());
    return tasks;
}

std::optional<LuminanceAnalysis::Task> LuminanceAnalysis::takeNext()
{
    if (!m_run || m_run->next >= m_run->jobs.size())
        return std::nullopt;
    return Task { m_run->jobs[m_run->next++], m_run->ticket };
}

LuminanceAnalysis::Step LuminanceAnalysis::receive(uint64_t generation, Result result)
{
    Step step;
    // A stale result gets no next task either, so a superseded run dies out as its last
    // measurements return.
    if (!m_lane.isCurrent(generation) || !m_run)
        return step;
    Run& run = *m_run;
    ++run.received;
    run.batch.push_back(std::move(result));
    // Failed measurements count too; otherwise a run with an undecodable photo would never end.
    step.allIn = run.received >= run.jobs.size();
    // The next job starts only once this result is handled, so that measurements overlap no
    // more than the first start allowed.
    if (run.batch.size() < batchSize && !step.allIn) {
        step.next = takeNext();
        return step;
    }
    // With 20 jobs, batches leave after results 8, 16 and 20, the last holding four, and the shown
    // progress moves only at those points.
    step.batch = std::move(run.batch);
    run.batch.clear();
    m_progress.done = static_cast<int64_t>(run.received);
    if (!step.allIn)
        step.next = takeNext();
    return step;
}

void LuminanceAnalysis::complete()
{
    m_lane.finish();
    m_run.reset();
    m_progress.isRunning = false;
    m_progress.done = m_progress.total;
}

void LuminanceAnalysis::cancel()
{
    m_lane.supersede();
    m_run.reset();
    m_progress = Progress();
}

} // namespace norvane
