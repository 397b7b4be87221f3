// The local clock on Linux.
#include "runtime/local_time.h"

#include <ctime>

namespace rt::os {

DateTimeParts LocalDateTimeNow() noexcept {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    DateTimeParts parts;
    if (::localtime_r(&now.tv_sec, &local) == nullptr)
        return parts;
    parts.year = local.tm_year + 1900;
    parts.month = local.tm_mon + 1;
    parts.day = local.tm_mday;
    parts.hour = local.tm_hour;
    parts.minute = local.tm_min;
    // A leap second shows as the last ordinary second of its minute.
    parts.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    parts.millisecond = static_cast<int>(now.tv_nsec / 1000000);
    return parts;
}

char TimeSeparator() noexcept {
    // A choice, not the locale's: some Linux locales write the time with a
    // period (T_FMT "%H.%M.%S"), but hosts parse the stamp as "[HH:NN:SS]",
    // so the log keeps the colon whatever the locale says.
    return ':';
}

} // namespace rt::os
