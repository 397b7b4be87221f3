/*
 * Builds the error line in memory and writes it with one call, falling back to separate writes
 * when building it throws.
 */
#include "tools/ruzxml/failure_report.h"

#include "runtime/std_channels.h"

#include <string>

namespace ruzxml {

void ReportFailure(std::string_view file, const std::exception_ptr& failure) noexcept {
    const FailureText text = DescribeFailure(failure);
    const std::string_view pieces[] = {file, ": ", text.kind, ": ", text.message, "\n"};
    try {
        std::string line;
        for (std::string_view piece : pieces)
            line += piece;
        (void)rt::os::WriteStdChannel(rt::os::StdChannel::Error, line);
        // Whatever the write returned, the fallback below is skipped, so the line is not sent
        // twice.
        return;
    } catch (...) {
    }
    // Out of memory: the same line, piece by piece.
    for (std::string_view piece : pieces)
        (void)rt::os::WriteStdChannel(rt::os::StdChannel::Error, piece);
}

} // namespace ruzxml
