// The dump command's listing: the loaded tree, one line per node in document
// order, indented by two blanks per level, each node's attributes on the
// lines after it, one level deeper.
#pragma once

#include "ruzAzuruz/ruzAzuruz.h"
#include "ruzAzuruz/stream.h"

namespace ruzxml {

/// Writes the listing of the document's tree. Lines:
///   element NAME                     (with a stored value and no children:
///   element NAME = KIND "TEXT")
///   text KIND "TEXT"
///   cdata "TEXT"
///   comment "TEXT"
///   pi TARGET "DATA"
///   @NAME KIND "TEXT"                (an attribute of the line above)
/// The document's own children stand at level 0, its own attributes (which
/// only the binary form carries) at level 0 before them. Works through a tree
/// of any depth without recursion.
void DumpDocument(ruz::IXmlDocument& document, rt::TStream& out);

} // namespace ruzxml
