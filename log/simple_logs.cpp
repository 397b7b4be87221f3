#include "log/simple_logs.h"

#include "runtime/console.h"
#include "runtime/local_time.h"

namespace vela {
namespace {

void AppendTwoDigits(std::string& out, int value) {
    out.push_back(static_cast<char>('0' + value / 10 % 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

// Pushes the whole line into the log file. A short write is retried from
// where it stopped; a failed one drops the rest of the line, as the log file
// is only a copy of the console.
void AppendToLogFile(rt::TFileStream& stream, std::string_view bytes) noexcept {
    try {
        while (!bytes.empty()) {
            std::size_t written = stream.Write(bytes.data(), bytes.size());
            if (written == 0)
                break;
            bytes.remove_prefix(written);
        }
    } catch (...) {
    }
    stream.Flush();
}

} // namespace

std::string_view TSimpleLogger::LevelTag(TLogLevel level) noexcept {
    switch (level) {
    case TLogLevel::DEBX:
        return " [DEBX] ";
    case TLogLevel::LOGX:
        return " [LOGX] ";
    case TLogLevel::PRGX:
        return " [PRGX] ";
    case TLogLevel::WRNX:
        return " [WRNX] ";
    case TLogLevel::ERRX:
        return " [ERRX] ";
    case TLogLevel::VERX:
        return " [VERX] ";
    case TLogLevel::TXTX:
        return " [TXTX] ";
    }
    // A value outside the enumeration still gets a tag of the fixed width.
    return " [????] ";
}

std::string TSimpleLogger::TimeStamp(const rt::DateTimeParts& time) {
    const char separator = rt::os::TimeSeparator();
    std::string stamp;
    stamp.reserve(10);
    stamp.push_back('[');
    AppendTwoDigits(stamp, time.hour);
    stamp.push_back(separator);
    AppendTwoDigits(stamp, time.minute);
    stamp.push_back(separator);
    AppendTwoDigits(stamp, time.second);
    stamp.push_back(']');
    return stamp;
}

std::string TSimpleLogger::FormatLine(TLogLevel level, std::string_view format,
                                      std::span<const rt::FormatArg> args) {
    std::string message = args.empty() ? std::string(format) : rt::Format(format, args);
    std::string line = TimeStamp(rt::os::LocalDateTimeNow());
    line.append(LevelTag(level));
    line.append(message);
    return line;
}

void WriteLog(TLogLevel level, std::string_view format, std::span<const rt::FormatArg> args) {
    std::string line = TSimpleLogger::FormatLine(level, format, args);
    line.append("\r\n");
    // One write per line, so a reader never sees a partial line.
    if (ShowProgressLines || level != TLogLevel::PRGX)
        rt::os::WriteStdOut(line);
    if (LogFileStream != nullptr)
        AppendToLogFile(*LogFileStream, line);
}

} // namespace vela
