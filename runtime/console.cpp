// Standard output, the same on every platform: the console log is one more
// writer to the standard channel.
#include "runtime/console.h"

#include "runtime/std_channels.h"

namespace rt::os {

// A log line that cannot be written is lost; the run goes on.
void WriteStdOut(std::string_view bytes) noexcept {
    (void)WriteStdChannel(StdChannel::Output, bytes);
}

} // namespace rt::os
