// The local clock and the locale's time separator on Windows.
#include "runtime/local_time.h"

#include "runtime/windows/os_text.h"

namespace rt::os {

DateTimeParts LocalDateTimeNow() noexcept {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    DateTimeParts parts;
    parts.year = now.wYear;
    parts.month = now.wMonth;
    parts.day = now.wDay;
    parts.hour = now.wHour;
    parts.minute = now.wMinute;
    parts.second = now.wSecond > 59 ? 59 : now.wSecond;
    parts.millisecond = now.wMilliseconds;
    return parts;
}

char TimeSeparator() noexcept {
    // The user's setting, as the log's time stamp is defined on Windows. The
    // stamp has room for one character; a separator the setting spells
    // longer, or one outside ASCII, gives the colon.
    char separator[8] = {};
    const int length = ::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIME, separator,
                                        static_cast<int>(sizeof separator));
    const unsigned char c = static_cast<unsigned char>(separator[0]);
    if (length != 2 || c <= 32 || c >= 127)
        return ':';
    return separator[0];
}

} // namespace rt::os
