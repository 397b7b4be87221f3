// The suite's texts are written in Windows-1252, the code page the library
// knew alone for most of its life: every test program starts in it, on every
// platform, whatever the machine's default. Tests of another code page set
// it for themselves (ScopedCodePage).
#include "runtime/codepage.h"

namespace {

[[maybe_unused]] const bool kPinned = (rt::SetProcessCodePage(1252), true);

} // namespace
