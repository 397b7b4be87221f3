// Internal: the name table and the node tree in the binary form. Names are
// written once, in the table's section, and referred to by their NameHash
// everywhere else. Trees of any depth are walked with explicit stacks.
#pragma once

#include "xml/binary/io.h"
#include "xml/internal/node.h"

#include <cstdint>
#include <vector>

namespace ruz {

/// What the name section of a document's image holds besides its table's
/// names: the names cleared from the table (by a binary load of another
/// document on it) that the document's nodes still use, in bucket order.
struct TNamePlan {
    std::vector<XmlNameId> cleared;
};
/// Checks that every name the document's tree uses reads back as itself
/// from the section WriteNames writes, and gathers the cleared ones. Raises
/// "Error writing binary XML: names "%s" and "%s" have the same hash" when a
/// name would read back as another one (the one the reader would take
/// first), before anything is written.
TNamePlan PlanNames(const IXmlNode& document);
/// The name count, then every name bucket by bucket in ascending order and
/// in insertion order within a bucket, the planned cleared names last in
/// theirs.
void WriteNames(const TXmlNameTable& table, const TNamePlan& plan, TBinXmlWriter& writer);
/// Replaces the table's names by those read, interned in the order read;
/// the six fixed names are interned again afterwards (also after a failure),
/// so that the table's fixed ids denote names present in it.
void ReadNames(TXmlNameTable& table, TBinXmlReader& reader);

/// The node's attributes, its child count and its children.
void WriteBody(const IXmlNode& node, TBinXmlWriter& writer);
/// Replaces the node's attributes and reads its children into its child list.
void ReadBody(IXmlNode& node, TBinXmlReader& reader);

/// The nodes of the list with everything below them. Raises "Error writing
/// binary XML: incorrect node-type" for a node of another kind than 1 to 5,
/// after its kind byte.
void WriteNodeList(const TXmlNodeList& list, TBinXmlWriter& writer);
/// Replaces the list's items by `count` nodes read, made in `table`. Raises
/// "Error reading binary XML: incorrect node-type" for an unknown kind byte.
void ReadNodeList(TXmlNodeList& list, std::int32_t count, TXmlNameTable& table,
                  TBinXmlReader& reader);

} // namespace ruz
