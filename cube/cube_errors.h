// Error kinds of the cube: the entry prints ClassName() and Message() in its
// error line, so the class names are part of the program's output.
#pragma once

#include "ruzAzuruz/exception.h"

namespace vela {

// The kinds below rename the common base, which the macro names unqualified.
using rt::Exception;

/// Table errors of the cube table.
VELA_DECLARE_EXCEPTION(EDatabaseError, Exception);
/// Errors of the cube table's data-packet writer.
VELA_DECLARE_EXCEPTION(EDSWriter, Exception);
/// The builder's own failures: an unknown data mode, a configuration without
/// elements, impossible word bounds.
VELA_DECLARE_EXCEPTION(EVelaPluginDemoCube, Exception);

} // namespace vela
