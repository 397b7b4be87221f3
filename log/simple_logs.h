// The console log (smplLogs): every message of the program becomes one
// time-stamped, level-tagged line on standard output,
//   [HH:NN:SS] [LOGX] message
// followed by CR LF. Hosts parse these lines, so the layout is fixed.
#pragma once

#include "runtime/datetime.h"
#include "runtime/file_stream.h"
#include "runtime/format.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace vela {

enum class TLogLevel : std::uint8_t {
    DEBX = 0,
    LOGX = 1, ///< progress of the run
    PRGX = 2, ///< the only level ShowProgressLines can keep off the console
    WRNX = 3,
    ERRX = 4, ///< the entry's failure line
    VERX = 5,
    TXTX = 6,
};

/// Whether PRGX lines reach the console; initially true.
inline bool ShowProgressLines = true;
/// When set, every line is also appended to this stream, CR LF included, and
/// flushed to the disk before WriteLog returns. Not owned: whoever sets it
/// keeps the stream alive and clears this before the stream goes.
inline rt::TFileStream* LogFileStream = nullptr;

/// Writes one line (FormatLine plus CR LF) to the console and the log file.
/// Only the main thread logs. Console and log-file failures are ignored; a
/// format that does not fit its arguments raises EConvertError.
void WriteLog(TLogLevel level, std::string_view format, std::span<const rt::FormatArg> args);
inline void WriteLog(TLogLevel level, std::string_view format,
                     std::initializer_list<rt::FormatArg> args = {}) {
    WriteLog(level, format, std::span<const rt::FormatArg>(args.begin(), args.size()));
}

class TSimpleLogger {
public:
    TSimpleLogger() = delete;

    /// The line without its line end. With no arguments the format is the
    /// message as it stands (a percent sign in it stays); with arguments it
    /// is formatted by rt::Format.
    static std::string FormatLine(TLogLevel level, std::string_view format,
                                  std::span<const rt::FormatArg> args);
    static std::string FormatLine(TLogLevel level, std::string_view format,
                                  std::initializer_list<rt::FormatArg> args = {}) {
        return FormatLine(level, format, std::span<const rt::FormatArg>(args.begin(), args.size()));
    }

    /// The level's eight-character tag, " [LOGX] " and so on.
    static std::string_view LevelTag(TLogLevel level) noexcept;
    /// The stamp "[HH:NN:SS]" of a time of day, with the locale's separator.
    static std::string TimeStamp(const rt::DateTimeParts& time);
};

} // namespace vela
