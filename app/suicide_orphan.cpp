/*
 * Owns at most one watch thread, started by the first id that opens and joined on destruction.
 */
#include "app/suicide_orphan.h"

#include "app/suicide_thread.h"

namespace vela {

std::shared_ptr<TSuicideOrphan> TSuicideOrphan::Create() {
    return std::make_shared<TSuicideOrphan>(CreateKey{});
}

TSuicideOrphan::TSuicideOrphan(CreateKey) noexcept {}

TSuicideOrphan::~TSuicideOrphan() {
    if (watchThread_) {
        // Must precede WaitFor, or the join would last as long as the parent.
        watchThread_->RequestStop();
        watchThread_->WaitFor();
    }
}

std::shared_ptr<ISuicideOrphan> TSuicideOrphan::StartWatch(std::int32_t processId) {
    // Still null after a failed open, so a later call can start the watch.
    if (!watchThread_) {
        if (auto parent = rt::os::TWatchedProcess::Open(processId))
            watchThread_ = std::make_unique<TSuicideThread>(std::move(*parent));
    }
    return shared_from_this();
}

} // namespace vela
