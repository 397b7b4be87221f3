// Error kinds of the run time. Every failure the program reports is one of
// these: the entry prints ClassName() and Message() in its error line, so the
// class names below are part of the program's output and must not change.
#pragma once

#include "ruzAzuruz/export.h"

#include <exception>
#include <string>

namespace rt {

/// The common base of every error the program and the library raise.
class RUZ_API Exception : public std::exception {
public:
    /// An error with the message text.
    explicit Exception(std::string message) noexcept : message_(std::move(message)) {}

    /// The message text, exactly as the entry logs it.
    const std::string& Message() const noexcept { return message_; }
    /// The kind's class name, exactly as the entry logs it.
    virtual const char* ClassName() const noexcept { return "Exception"; }
    /// The message text, for std::exception's callers.
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Each kind only renames its base; a kind that needs data of its own gets a
// full class instead. Kinds of other layers are declared beside their code.
#define VELA_DECLARE_EXCEPTION(Kind, Base)                                                         \
    class RUZ_API Kind : public Base {                                                             \
    public:                                                                                        \
        using Base::Base;                                                                          \
        const char* ClassName() const noexcept override { return #Kind; }                          \
    }

/// Text that does not convert (numbers, dates) and format strings that do not
/// fit their arguments.
VELA_DECLARE_EXCEPTION(EConvertError, Exception);
/// A Variant value that cannot be turned into the requested kind.
VELA_DECLARE_EXCEPTION(EVariantCastError, Exception);
/// Memory could not be had for an operation.
VELA_DECLARE_EXCEPTION(EOutOfMemory, Exception);

/// Stream errors: a short read or a short write on a stream.
VELA_DECLARE_EXCEPTION(EStreamError, Exception);
/// A stream gave fewer bytes than were asked for.
VELA_DECLARE_EXCEPTION(EReadError, EStreamError);
/// A stream took fewer bytes than it was given.
VELA_DECLARE_EXCEPTION(EWriteError, EStreamError);
/// A file that cannot be opened for reading.
VELA_DECLARE_EXCEPTION(EFOpenError, EStreamError);
/// A file that cannot be created or truncated.
VELA_DECLARE_EXCEPTION(EFCreateError, EStreamError);
/// A file that was created but could not be written completely (disk full,
/// I/O error); carries the operating system's text like EFCreateError.
VELA_DECLARE_EXCEPTION(EFWriteError, EStreamError);

} // namespace rt
