#include "app/suicide_thread.h"

namespace vela {

TSuicideThread::TSuicideThread(rt::os::TWatchedProcess parent)
    : parent_(std::move(parent)), thread_([this] { Execute(); }) {}

TSuicideThread::~TSuicideThread() {
    RequestStop();
    WaitFor();
}

void TSuicideThread::RequestStop() noexcept {
    stopRequested_.store(true);
}

bool TSuicideThread::StopRequested() const noexcept {
    return stopRequested_.load();
}

void TSuicideThread::WaitFor() noexcept {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void TSuicideThread::Execute() noexcept {
    while (!StopRequested()) {
        switch (parent_.WaitForEnd(kWaitPeriod)) {
        case rt::os::WaitResult::Ended:
            // No clean-up on purpose: the host is gone, nobody reads our
            // output, and the main thread may be anywhere.
            rt::os::ExitProcessNow(1);
        case rt::os::WaitResult::TimedOut:
            break;
        case rt::os::WaitResult::Failed:
            // Never spin on a wait that keeps failing; try again after a
            // period, which also keeps stop requests noticed in time.
            std::this_thread::sleep_for(kWaitPeriod);
            break;
        }
    }
}

} // namespace vela
