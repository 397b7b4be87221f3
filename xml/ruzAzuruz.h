// ruzAzuruz, the XML document library: include this one header for all of
// it. Documents, nodes, lists and name tables are held through Ref<>.
#pragma once

#include "xml/xml_interfaces.h"
#include "xml/xml_library.h"
#include "xml/xml_markup.h"
#include "xml/xml_ref.h"
#include "xml/xml_types.h"
#include "xml/xml_values.h"
