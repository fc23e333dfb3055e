/*
 * Runs one update check on a worker thread and posts its result back to the window thread, where
 * the message boxes are shown. StartUpdateCheck, its report and the busy cursor belong to the
 * window thread; the worker only runs the check and posts. Stopping raises the generation, which
 * turns a report still on its way into a no-op.
 */
#include "ui/UpdateUi.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "ui/CoreLink.h"

namespace ui {
namespace {

// The one worker. generation tells a report posted by a check that was stopped from the
// current one's.
struct cUpdateWorker {
    std::mutex lock;
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<unsigned> generation{0};
    bool busyCursor = false;  // window thread only
};

cUpdateWorker& Worker() {
    static cUpdateWorker worker;
    return worker;
}

void JoinThread() {
    cUpdateWorker& worker = Worker();
    std::thread thread;
    {
        std::lock_guard guard(worker.lock);
        // Moved out under the lock but joined outside it, so the wait does not hold the lock.
        thread = std::move(worker.thread);
    }
    if (thread.joinable()) thread.join();
}

void EndBusy() {
    cUpdateWorker& worker = Worker();
    if (worker.busyCursor) {
        EndBusyCursor();
        worker.busyCursor = false;
    }
}

}  // namespace

bool StartUpdateCheck(Window owner, bool notifyWhenNewer, bool manual, std::function<void()> done) {
    if (!IsWindowThread()) return false;
    cUpdateWorker& worker = Worker();
    if (worker.running) return false;
    JoinThread();  // a finished check whose report has run
    worker.running = true;
    const unsigned generation = ++worker.generation;
    if (manual) {
        BeginBusyCursor();
        worker.busyCursor = true;
    }
    auto report = [=](const cUpdateResult& result) {
        cUpdateWorker& w = Worker();
        // The first check has generation 1; a stop makes it 2, so the posted report carrying 1
        // ends here, without calling done.
        if (w.generation != generation) return;  // stopped meanwhile
        // Cleared before done and the boxes run, so a new check can start from there.
        w.running = false;
        JoinThread();
        EndBusy();
        if (done) done();
        Window boxOwner = IsWindow(owner) ? owner : CoreLink().CoreWindow();
        cUpdateBoxes boxes(boxOwner);
        ReportUpdate(boxes, result, notifyWhenNewer, manual, manual);
    };
    try {
        std::lock_guard guard(worker.lock);
        worker.thread = std::thread([report] {
            cUpdateResult result = RunUpdateCheck();
            PostToWindowThread([report, result] { report(result); });
        });
    } catch (const std::system_error&) {
        worker.running = false;
        EndBusy();
        return false;
    }
    return true;
}

bool IsUpdateCheckRunning() {
    return Worker().running;
}

void StopUpdateCheck() {
    cUpdateWorker& worker = Worker();
    // Raised before the join, since the worker may post its report while it is being waited for.
    ++worker.generation;
    JoinThread();
    worker.running = false;
    if (IsWindowThread()) EndBusy();
}

}  // namespace ui
