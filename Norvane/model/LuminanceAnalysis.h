#pragma once

#include "TaskLane.h"

#include "model/PhotoItem.h"
#include "platform/Dates.h"
#include "store/LuminanceEntry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace norvane {

/// One run of the luminance analysis: which photos it measures, how many measurements overlap,
/// when measured values are published (in batches, one change per batch) and the progress it
/// shows. The model runs the tasks it hands out in the background and gives each result back;
/// a result of a superseded run is dropped. Plain state; main thread only (its owner's).
class LuminanceAnalysis {
public:
    /// Images decoded at once.
    static constexpr std::size_t concurrency = 2;
    /// Measured values published together.
    static constexpr std::size_t batchSize = 8;

    struct Job {
        std::string id;
        std::string url;
        int64_t fileSize = 0;
        Date modifiedAt;
    };
    struct Result {
        std::string id;
        std::optional<double> value;
        int64_t fileSize = 0;
        Date modifiedAt;
    };
    /// A job to run in the background, with the ticket its result is given back under.
    struct Task {
        Job job;
        TaskLane::Ticket ticket;
    };
    /// The published progress.
    struct Progress {
        bool isRunning = false;
        int64_t done = 0;
        int64_t total = 0;
        bool operator==(const Progress&) const = default;
    };
    /// What one result given back asks of the model.
    struct Step {
        /// Results to publish now (progress().done counts them already); empty while a batch
        /// fills and for a dropped result.
        std::vector<Result> batch;
        /// The job to start next, so that at most `concurrency` measurements overlap.
        std::optional<Task> next;
        /// Every result of the run is in: the model publishes the batch, then calls complete().
        bool allIn = false;
    };

    /// Photos without a measured value, in list order (a failed measurement left no value, so
    /// such a photo is measured again).
    static std::vector<Job> unmeasured(const std::vector<PhotoItem>& photos,
        const std::unordered_map<std::string, double>& luminance);
    /// Measures one job's photo. Any thread; a measurement that throws gives no value.
    static Result measure(
        const Job& job, const std::function<std::optional<double>(const std::string&)>& measure);
    /// Puts the measured values of a batch into the published values and the cache; failures
    /// leave both alone. True when anything was stored.
    static bool store(const std::vector<Result>& batch,
        std::unordered_map<std::string, double>& luminance,
        std::unordered_map<std::string, LuminanceEntry>& cache);

    const Progress& progress() const { return m_progress; }
    bool isRunning() const { return m_progress.isRunning; }

    /// Starts a run over the jobs (a running one is superseded): running, none done of
    /// jobs.size(). Returns the tasks to start at once.
    std::vector<Task> start(std::vector<Job> jobs);
    /// Takes one result of the run with that generation.
    Step receive(uint64_t generation, Result result);
    /// Ends the run whose results are all in: not running, every job done.
    void complete();
    /// Stops the run, if any: its results arriving later are dropped, the progress goes back to
    /// nothing.
    void cancel();

private:
    struct Run {
        TaskLane::Ticket ticket;
        std::vector<Job> jobs;
        std::size_t next = 0;
        std::size_t received = 0;
        std::vector<Result> batch;
    };
    std::optional<Task> takeNext();

    TaskLane m_lane;
    std::optional<Run> m_run;
    Progress m_progress;
};

} // namespace norvane
