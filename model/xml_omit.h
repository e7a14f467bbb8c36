#pragma once
// The model's records drop an attribute that holds its default at once, so that an element is written
// without it whether or not the document is packed afterwards.

#include "foundation/xml_document.h"

#include <string_view>

namespace qv {

inline void OmitIfEmpty(TKQXMLElement& element, std::string_view attr) {
    if (const TKQXMLAttribute* a = element.FindAttribute(attr); a && a->Value().empty())
        element.RemoveAttribute(attr);
}

} // namespace qv
