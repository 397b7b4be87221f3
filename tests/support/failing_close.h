// A close(2) that fails on purpose: the way a network file system or a quota
// reports, only when the file is closed, a write it had accepted. The tests'
// programs carry their own close in front of the C library's, so the run
// time's file layer meets the failure exactly as it would meet the real one.
#pragma once

#include <string>

namespace vela::test {

/// While it lives, every close of a file whose path ends in "/" + `name`
/// closes the file as usual and then reports `error`. Other files close as
/// they always do. One at a time.
class TFailingClose {
public:
    TFailingClose(const std::string& name, int error);
    TFailingClose(const TFailingClose&) = delete;
    TFailingClose& operator=(const TFailingClose&) = delete;
    ~TFailingClose();

    /// How many closes have failed so far.
    int Failures() const noexcept;
};

} // namespace vela::test
