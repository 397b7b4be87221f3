// The parent-process watchdog (suicideOrphan): keeps the program from
// outliving the host that started it. Once the watched process has ended the
// whole program ends at once with exit code 1, writing nothing more.
#pragma once

#include <cstdint>
#include <memory>

namespace vela {

class TSuicideThread;

class ISuicideOrphan {
public:
    virtual ~ISuicideOrphan() = default;

    /// Starts watching the process `processId` and hands back a new reference
    /// to this watchdog, whatever happens to the watch. An id that is 0 or
    /// cannot be opened (negative, no such process, not visible) starts no
    /// watch and is not reported. Only the first watch started counts: while
    /// one runs, later calls change nothing.
    virtual std::shared_ptr<ISuicideOrphan> StartWatch(std::int32_t processId) = 0;
};

class TSuicideOrphan final : public ISuicideOrphan,
                             public std::enable_shared_from_this<TSuicideOrphan> {
    // StartWatch hands out references to itself, so every watchdog must be
    // owned by a shared_ptr: only Create can make one.
    struct CreateKey {};

public:
    /// A watchdog that watches nothing yet.
    static std::shared_ptr<TSuicideOrphan> Create();

    TSuicideOrphan(const TSuicideOrphan&) = delete;
    TSuicideOrphan& operator=(const TSuicideOrphan&) = delete;
    /// Stops a running watch and waits until its thread has ended, which
    /// takes at most one wait period (500 ms).
    ~TSuicideOrphan() override;

    std::shared_ptr<ISuicideOrphan> StartWatch(std::int32_t processId) override;

    /// Whether a watch thread has been started.
    bool Watching() const noexcept { return watchThread_ != nullptr; }

    explicit TSuicideOrphan(CreateKey) noexcept;

private:
    std::unique_ptr<TSuicideThread> watchThread_;
};

} // namespace vela
