// The local clock, as log time stamps show it.
#pragma once

#include "runtime/datetime.h"

namespace rt::os {

/// The current local date and time of the machine's time zone.
DateTimeParts LocalDateTimeNow() noexcept;
/// The character the user's locale puts between hours, minutes and seconds.
char TimeSeparator() noexcept;

} // namespace rt::os
