// ruzAzuruz, the XML document library: include this one header for all of
// it, the error kinds it raises, its values and its streams included.
// Documents, nodes, lists and name tables are held through Ref<>.
#pragma once

#include "ruzAzuruz/exception.h"
#include "ruzAzuruz/stream.h"
#include "ruzAzuruz/variant.h"
#include "ruzAzuruz/xml_interfaces.h"
#include "ruzAzuruz/xml_library.h"
#include "ruzAzuruz/xml_markup.h"
#include "ruzAzuruz/xml_ref.h"
#include "ruzAzuruz/xml_types.h"
#include "ruzAzuruz/xml_values.h"
