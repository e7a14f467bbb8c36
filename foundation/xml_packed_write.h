#pragma once
// Writing a document as it would read after Pack, without the copy that Pack would need: the tree stays
// as it is (its elements may be bound to objects), and the text goes to the file in pieces, so writing
// a large document costs little more memory than the document itself.

#include <string>

namespace qv {

class TKQXMLBase;
class TKQXMLElement;

// The text ToString gives for `doc` after `packed->Pack()`; `packed` is an element of `doc` (or none: the
// plain text).
std::string PackedText(const TKQXMLBase& doc, const TKQXMLElement* packed);
// The same text written through the safe write (on failure `error`, when given, says why).
bool SavePackedToFile(const TKQXMLBase& doc, const TKQXMLElement* packed, const std::string& path,
                      std::string* error = nullptr);

} // namespace qv
