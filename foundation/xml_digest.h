#pragma once
// A 128-bit fingerprint of an XML tree: two trees that Equals calls equal have the same digest, and two
// that differ have different ones but for a chance of about 2^-128. Lets an owner remember what a large
// document looked like when it was saved without keeping a copy of it.

#include <cstdint>

namespace qv {

class TKQXMLBase;

struct TXmlDigest {
    uint64_t low = 0, high = 0;
    bool operator==(const TXmlDigest&) const = default;
};

// Covers what Equals compares: whether the node is a document, and for every element (the node itself
// when it is one, then its descendants in order) the declaration flag, the name, the text, the attributes
// in order and where the children begin and end.
TXmlDigest XmlDigest(const TKQXMLBase& node);

} // namespace qv
