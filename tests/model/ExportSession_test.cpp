/*
 * Plays whole exports against ExportSession without an engine: the tests supply the times, the
 * progress and the final report themselves. begin() hands out a generation that reportProgress()
 * and finish() must carry, so late reports of an earlier export can be told apart. The session
 * shares an ExportControl with the workers and sets its pause and cancel flags as the user pauses,
 * resumes or cancels. The tests follow the clock, the estimate of the time left, the reset by a
 * new export and the summary that stays after the end.
 */
#include "Norvane/model/ExportSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace norvane::test {
namespace {

    // Tests give times as plain seconds. An export begun at(0) therefore has its wall time since
    // the start equal to the number itself.
    Date at(double seconds) { return Date { seconds }; }

    /// The engine's report at the end: cancelled when the control was.
    ExportReport endReport(const ExportSession& session, int processed)
    {
        // Counts every processed photo as a success and leaves the failures empty.
        ExportReport report;
        report.processed = processed;
        report.successes = processed;
        // Must be read before finish(), which lets go of the control. In a call such as
        // finish(generation, endReport(session, 3), now) this holds, because arguments are
        // evaluated before the function body runs. Without a control the report counts as not
        // cancelled.
        report.cancelled = session.control() && session.control()->isCancelled();
        return report;
    }

    // What can happen to a session at one moment of a table. With sample nothing happens, so the
    // step just reads the clock.
    enum class Act { sample, pause, resume, requestCancel, declineCancel, confirmCancel, finish };

    // Only finish needs the generation; the other acts are the user's and go to whatever export is
    // current. confirmCancel takes no time, as confirming does not start or stop the clock.
    void perform(ExportSession& session, uint64_t generation, Act act, Date now)
    {
        switch (act) {
        case Act::sample:
            break;
        case Act::pause:
            session.pause(now);
            break;
        case Act::resume:
            session.resume(now);
            break;
        case Act::requestCancel:
            session.requestCancel(now);
            break;
        case Act::declineCancel:
            session.declineCancel(now);
            break;
        case Act::confirmCancel:
            session.confirmCancel();
            break;
        case Act::finish:
            session.finish(generation, endReport(session, 3), now);
            break;
        }
    }

    TEST(ExportSessionClock, standsStillWhilePaused)
    {
        using enum Act;
        using enum ExportPhase;
        // One row of a timeline: the act is done at the given second, then the clock and the phase
        // are read at that same second.
        struct Step {
            double at;
            Act act;
            double elapsed; ///< elapsedAt(at) after the act
            ExportPhase phase;
        };
        // Elapsed time is wall time minus paused time. In "several pauses" the export stands still
        // from 10 to 20 and from 30 to 50, so the finish at 70 gives 70 - 30 = 40. The cancel
        // prompt counts as a pause as well: held from 10 to 25, the clock shows 35 - 15 = 20 at
        // second 35.
        const struct {
            const char* name;
            std::vector<Step> steps;
        } cases[] = {
            { "never paused",
                { { 10, sample, 10, running }, { 60, finish, 60, completed },
                    { 500, sample, 60, completed } } },
            { "several pauses",
                { { 10, pause, 10, paused }, { 15, sample, 10, paused },
                    { 20, resume, 10, running }, { 25, sample, 15, running },
                    { 30, pause, 20, paused }, { 45, sample, 20, paused },
                    { 50, resume, 20, running }, { 60, sample, 30, running },
                    { 70, finish, 40, completed }, { 90, sample, 40, completed } } },
            { "a second pause and a lone resume change nothing",
                { { 5, resume, 5, running }, { 10, pause, 10, paused }, { 20, pause, 10, paused },
                    { 30, resume, 10, running }, { 40, sample, 20, running } } },
            { "ending while paused keeps the paused time out",
                { { 10, pause, 10, paused }, { 40, finish, 10, completed },
                    { 90, sample, 10, completed } } },
            { "the cancel prompt holds a running export, declining resumes it",
                { { 10, requestCancel, 10, paused }, { 25, sample, 10, paused },
                    { 25, declineCancel, 10, running }, { 35, sample, 20, running } } },
            { "declining the prompt over a paused export leaves it paused",
                { { 10, pause, 10, paused }, { 20, requestCancel, 10, paused },
                    { 30, declineCancel, 10, paused }, { 40, sample, 10, paused } } },
            { "once cancelling, resume is refused",
                { { 10, requestCancel, 10, paused }, { 15, confirmCancel, 10, paused },
                    { 20, resume, 10, paused }, { 20, declineCancel, 10, paused },
                    { 50, finish, 10, cancelled } } },
        };
        for (const auto& c : cases) {
            // A new session for each case, so no pause or phase carries over from the case before.
            ExportSession session;
            const uint64_t generation
                = session.begin(3, "/out/Out", ExportFormat::jpeg, ExportQualityTier::ultra, at(0));
            for (const Step& step : c.steps) {
                perform(session, generation, step.act, at(step.at));
                // Exact comparison is fine here, since whole seconds of this size are exact in a
                // double.
                EXPECT_EQ(session.elapsedAt(at(step.at)), step.elapsed)
                    << c.name << ", at " << step.at;
                EXPECT_EQ(session.phase(), step.phase) << c.name << ", at " << step.at;
                // The clock stands still, so the value published at the last step holds.
                if (step.phase != running) {
                    // elapsedAt() works out the time for a given moment, elapsed() returns the
                    // last published value. While running, the second may lag behind, so the two
                    // are compared only when the clock stands.
                    EXPECT_EQ(session.elapsed(), step.elapsed)
                        << c.name << ", the published value at " << step.at;
                }
            }
        }
    }

    TEST(ExportSessionClock, remainingTimeFollowsTheCountAndTheWorkedTime)
    {
        // One progress report of the engine, with the second at which it arrives.
        struct Report {
            double at;
            int done;
            int total;
        };
        const struct {
            const char* name;
            // Start and end of a single pause, or empty for none. It is played before the reports,
            // so its times must lie before theirs.
            std::optional<std::pair<double, double>> pause;
            std::vector<Report> reports;
            int64_t done;
            // The expected value is worked time * photos left / photos done. After 25 s with 2 of
            // 40 done that is 25 * 38 / 2 = 475 s. With a pause from 10 to 30 and 1 of 3 done at
            // 40, 20 s were worked and 20 * 2 / 1 = 40 s remain. Before the first photo there is
            // no value, which differs from 0 for nothing left.
            std::optional<double> remaining;
        } cases[] = {
            { "none before the first photo", {}, { { 10, 0, 40 } }, 0, std::nullopt },
            { "worked time per photo done, times the photos left", {}, { { 25, 2, 40 } }, 2,
                25.0 * 38 / 2 },
            { "a late smaller count keeps the larger one", {}, { { 25, 2, 40 }, { 30, 1, 40 } }, 2,
                30.0 * 38 / 2 },
            { "nothing left", {}, { { 30, 3, 3 } }, 3, 0.0 },
            { "a count past the total leaves nothing", {}, { { 10, 5, 4 } }, 5, 0.0 },
            { "paused time is not worked time", std::pair(10.0, 30.0), { { 40, 1, 3 } }, 1,
                20.0 * 2 / 1 },
        };
        for (const auto& c : cases) {
            ExportSession session;
            // The export is begun with 3 photos, but the estimate uses the total in the reports,
            // for example 40.
            const uint64_t generation
                = session.begin(3, "/out/Out", ExportFormat::jpeg, ExportQualityTier::ultra, at(0));
            if (c.pause) {
                session.pause(at(c.pause->first));
                session.resume(at(c.pause->second));
            }
            for (const Report& report : c.reports)
                session.reportProgress(generation, report.done, report.total, at(report.at));
            // The count never goes back while reports arrive: a report of 1 after one of 2 leaves
            // 2, yet its later time still raises the estimate from 475 to 30 * 38 / 2 = 570 s.
            EXPECT_EQ(session.done(), c.done) << c.name;
            EXPECT_EQ(session.remainingSeconds(), c.remaining) << c.name;
            session.finish(generation, endReport(session, 3), at(100));
            // Once ended there is no estimate at all, even where it was 0 before.
            EXPECT_FALSE(session.remainingSeconds()) << c.name << ": none once ended";
        }
    }

    TEST(ExportSessionRun, aNewExportStartsCleanWhateverCameBefore)
    {
        const struct {
            const char* name;
            // Brings the session into some earlier state; the checks after the new begin() are the
            // same for every case.
            std::function<void(ExportSession&)> before;
        } cases[] = {
            { "nothing", [](ExportSession&) {} },
            { "a summary with failures, long paused",
                [](ExportSession& s) {
                    const uint64_t g
                        = s.begin(5, "/a/Old", ExportFormat::jpeg, ExportQualityTier::ultra, at(0));
                    s.pause(at(10));
                    // A pause of 890 s. If begin() kept it, the elapsed time of the next export
                    // would be wrong from its first second.
                    s.resume(at(900));
                    s.reportProgress(g, 4, 5, at(920));
                    ExportReport report;
                    report.processed = 5;
                    // Leaves a failure, a message and a byte count behind, each of which the next
                    // begin() has to clear.
                    report.failures = { { "/a/1.jpg", "broken" } };
                    report.totalBytes = 4096;
                    s.finish(g, report, at(930));
                } },
            { "a cancelled export's summary, closed",
                [](ExportSession& s) {
                    const uint64_t g
                        = s.begin(5, "/a/Old", ExportFormat::jpeg, ExportQualityTier::ultra, at(0));
                    s.requestCancel(at(10));
                    s.confirmCancel();
                    s.finish(g, endReport(s, 1), at(20));
                    s.closeSummary();
                } },
        };
        for (const auto& c : cases) {
            ExportSession session;
            c.before(session);
            // Every argument differs from those of the earlier exports, so a value left over from
            // them would show.
            session.begin(7, "/x/Dest", ExportFormat::png, ExportQualityTier::standard, at(1000));
            EXPECT_TRUE(session.isExporting()) << c.name;
            EXPECT_EQ(session.phase(), ExportPhase::running) << c.name;
            EXPECT_FALSE(session.isPaused()) << c.name;
            EXPECT_FALSE(session.isCancelling()) << c.name;
            EXPECT_FALSE(session.showsCancelConfirm()) << c.name;
            EXPECT_EQ(session.done(), 0) << c.name;
            EXPECT_EQ(session.total(), 7) << c.name;
            EXPECT_EQ(session.elapsed(), 0) << c.name;
            EXPECT_FALSE(session.remainingSeconds()) << c.name;
            EXPECT_EQ(session.bytes(), 0) << c.name;
            EXPECT_EQ(session.destination(), "/x/Dest") << c.name;
            // The display name is the last part of the destination path.
            EXPECT_EQ(session.destinationName(), "Dest") << c.name;
            EXPECT_EQ(session.format(), ExportFormat::png) << c.name;
            EXPECT_EQ(session.tier(), ExportQualityTier::standard) << c.name;
            EXPECT_EQ(session.failureCount(), 0) << c.name;
            EXPECT_FALSE(session.failureMessage()) << c.name;
            ASSERT_TRUE(session.control()) << c.name;
            // The control must be a new one or reset: the cancelled case before left its own with
            // the cancel flag set, and workers given that would stop at once.
            EXPECT_FALSE(session.control()->isPaused() || session.control()->isCancelled())
                << c.name;
            // Begun at 1000 and read at 1030, so 30 s, whatever was paused earlier.
            EXPECT_EQ(session.elapsedAt(at(1030)), 30) << c.name << ": no earlier pause counts";
            // Declining without an open prompt must not alter the phase, nor act on a prompt of
            // the earlier export.
            session.declineCancel(at(1030));
            EXPECT_EQ(session.phase(), ExportPhase::running) << c.name << ": no prompt pending";
        }
    }

    TEST(ExportSessionRun, theEndLeavesTheReportsSummary)
    {
        ExportReport failed;
        failed.successes = 1;
        // Of several failures the first one's text becomes the failure message, while the count
        // covers both.
        failed.failures = { { "/a/2.jpg", "first" }, { "/a/3.jpg", "second" } };
        failed.processed = 3;
        failed.totalBytes = 77;
        ExportReport cancelled;
        // One photo done before the stop, with no failures, so this summary must have no message.
        cancelled.successes = 1;
        cancelled.processed = 1;
        cancelled.cancelled = true;
        cancelled.totalBytes = 10;
        const struct {
            const char* name;
            // What happens between begin() and the end; the report is fixed and does not depend on
            // it.
            std::function<void(ExportSession&)> during;
            ExportReport report;
            ExportPhase phase;
            std::optional<std::string> failureMessage;
        } cases[] = {
            { "failures", [](ExportSession&) {}, failed, ExportPhase::completed, "first" },
            { "cancelled while paused",
                [](ExportSession& s) {
                    // Asking already pauses the export, and confirming is done from there, so the
                    // end arrives while the phase is still paused.
                    s.requestCancel(at(5));
                    s.confirmCancel();
                },
                cancelled, ExportPhase::cancelled, std::nullopt },
            { "prompt still up", [](ExportSession& s) { s.requestCancel(at(5)); }, failed,
                ExportPhase::completed, "first" },
        };
        for (const auto& c : cases) {
            ExportSession session;
            const uint64_t generation
                = session.begin(3, "/out/Out", ExportFormat::jpeg, ExportQualityTier::ultra, at(0));
            // Runs before the progress report, so that report also reaches sessions that are held
            // or being cancelled.
            c.during(session);
            // The 2 differs from both final counts, 3 and 1. For the cancelled export the report
            // thus lowers the count, which a progress report could not do.
            session.reportProgress(generation, 2, 3, at(8));
            session.finish(generation, c.report, at(10));
            EXPECT_FALSE(session.isExporting()) << c.name;
            // The report decides between completed and cancelled. With the prompt still open and
            // not confirmed, the export has finished its work and counts as completed, and the
            // prompt goes away.
            EXPECT_EQ(session.phase(), c.phase) << c.name;
            EXPECT_FALSE(session.isPaused()) << c.name;
            EXPECT_FALSE(session.isCancelling()) << c.name;
            EXPECT_FALSE(session.showsCancelConfirm()) << c.name;
            EXPECT_EQ(session.done(), c.report.processed) << c.name << ": the report's count";
            EXPECT_EQ(session.bytes(), c.report.totalBytes) << c.name;
            EXPECT_EQ(session.failureCount(), static_cast<int64_t>(c.report.failures.size()))
                << c.name;
            EXPECT_EQ(session.failureMessage(), c.failureMessage) << c.name;
            EXPECT_EQ(session.destination(), "/out/Out") << c.name;
            // A caller that needs the control after the end has to keep its own shared pointer.
            EXPECT_FALSE(session.control()) << c.name << ": the workers' control is let go";

            // The summary stays until it is closed; closing leaves the counts for the display.
            session.declineCancel(at(20));
            // Pausing an ended export must not turn its summary into a paused one.
            session.pause(at(20));
            EXPECT_EQ(session.phase(), c.phase) << c.name;
            session.closeSummary();
            // Closing changes the phase but keeps the counts, which are cleared by the next
            // begin().
            EXPECT_EQ(session.phase(), ExportPhase::idle) << c.name;
            EXPECT_EQ(session.done(), c.report.processed) << c.name;
        }
    }

    TEST(ExportSessionRun, anEarlierExportsReportsChangeNothing)
    {
        ExportSession session;
        const uint64_t first
            = session.begin(3, "/out/A", ExportFormat::jpeg, ExportQualityTier::ultra, at(0));
        // Keeps the first control alive and reachable, because the second begin() puts another one
        // in its place.
        const std::shared_ptr<ExportControl> firstControl = session.control();
        // A new export while one runs supersedes it: its workers are told to stop.
        const uint64_t second
            = session.begin(4, "/out/B", ExportFormat::jpeg, ExportQualityTier::ultra, at(10));
        // Generations must differ between exports; they are the only mark by which a report is
        // matched to its export.
        EXPECT_NE(first, second);
        EXPECT_TRUE(firstControl->isCancelled());
        EXPECT_FALSE(session.control()->isCancelled());
        EXPECT_TRUE(session.isCurrent(second));
        EXPECT_FALSE(session.isCurrent(first));

        // The superseded workers may still report while they wind down. Their count of 3 must not
        // appear in the second export.
        session.reportProgress(first, 3, 3, at(20));
        EXPECT_EQ(session.done(), 0);
        // A late end of the first export is dropped as well; if it were taken, the second one
        // would close while its workers still run.
        session.finish(first, endReport(session, 3), at(20));
        EXPECT_TRUE(session.isExporting());
        EXPECT_EQ(session.phase(), ExportPhase::running);

        session.reportProgress(second, 1, 4, at(20));
        EXPECT_EQ(session.done(), 1);
        // The final report sets the count to 4. The generation stays the same after the end, so
        // the later report of 2 has to be refused because the export is over, not because of its
        // number.
        session.finish(second, endReport(session, 4), at(30));
        EXPECT_EQ(session.done(), 4);
        // A report of the same export after its end.
        session.reportProgress(second, 2, 4, at(40));
        EXPECT_EQ(session.done(), 4);
        EXPECT_FALSE(session.remainingSeconds());
    }

    TEST(ExportSessionRun, theWorkersControlFollowsPauseResumeAndCancel)
    {
        ExportSession session;
        session.begin(3, "/out/Out", ExportFormat::jpeg, ExportQualityTier::ultra, at(0));
        // The same object is read throughout, as the workers would: the session changes its flags
        // and does not swap it during an export.
        const std::shared_ptr<ExportControl> control = session.control();
        session.requestCancel(at(1));
        EXPECT_TRUE(control->isPaused()) << "the prompt holds the workers";
        // Declining clears the pause flag, since the prompt alone had set it. After an explicit
        // pause() it would stay set.
        session.declineCancel(at(2));
        EXPECT_FALSE(control->isPaused());
        session.pause(at(3));
        EXPECT_TRUE(control->isPaused());
        // Here cancelling is confirmed without a prompt, out of a plain pause. The pause flag has
        // to be cleared along with setting the cancel flag, or workers waiting for the pause to
        // end would not get on to stop.
        session.confirmCancel();
        EXPECT_TRUE(control->isCancelled());
        EXPECT_FALSE(control->isPaused()) << "cancelling releases paused workers";

        ExportSession abandoned;
        abandoned.begin(3, "/out/Out", ExportFormat::jpeg, ExportQualityTier::ultra, at(0));
        // Sets the cancel flag directly, with no prompt and no confirmation. The session does not
        // let go of the control here, so it can still be read afterwards.
        abandoned.cancelWorkers();
        EXPECT_TRUE(abandoned.control()->isCancelled());
    }

} // namespace
} // namespace norvane::test
