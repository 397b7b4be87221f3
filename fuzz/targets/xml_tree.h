// Comparing document trees for the XML fuzz targets, through the library's
// public interfaces only. Trees of any depth: the walk keeps its own stack.
#pragma once

#include "ruzAzuruz/ruzAzuruz.h"

#include <string>
#include <string_view>

namespace vela::fuzz {

/// Empty when the two trees hold the same nodes (kind, name, value kind and
/// text, attributes in order with their value kinds and texts, children in
/// order); otherwise where and how they first differ. Attributes of
/// processing instructions (the XML declaration's) count only when
/// `instructionAttributes` is set: a copy of an instruction does not take them.
std::string TreeDifference(ruz::IXmlNode& a, ruz::IXmlNode& b, bool instructionAttributes = true);

/// True when the binary form `image` (signature included) cannot tell its
/// names apart: the form refers to a name by its 32-bit hash, so two names of
/// one hash read back as the first of them, and a name whose hash is 0 (one
/// made of NUL characters) reads back in the place of the empty name.
bool BinaryNamesAmbiguous(std::string_view image);

} // namespace vela::fuzz
