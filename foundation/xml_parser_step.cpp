// The parser's transition step: the byte-by-byte state machine for whatever the fast paths leave,
// with the actions only it takes.

#include "foundation/xml_parser_internal.h"

namespace qv::xml_detail {

// Reads one input byte: its class picks a case, and state_ within that case decides whether the
// byte joins the current token, joins the open element's text in text_, ends a name or value,
// moves the state on, or yields an error code. kXmlOk means go on with the next byte.
int TParser::Step(const char* at) {
    const uint8_t b = static_cast<uint8_t>(*at);
    const char ch = *at;
    switch (kClass[b]) {
    // Tab and CR are dropped in every state, values and text included. Inside a token this is what
    // breaks its contiguity and makes TokAppend copy it into scratch_.
    case cSkip:
        return kXmlOk;
    // A line feed ends an element name like a blank does, and in text it is stored as CR LF. So
    // "a\nb" and "a\r\nb" in a body both become "a\r\nb", as the CR is skipped. In any other
    // state, a value included, the line feed is dropped.
    case cLF:
        if (state_ == sElemName) {
            EndElementName();
            state_ = sInTag;
        } else if (state_ == sText) {
            text_.append("\r\n");
        }
        return kXmlOk;
    case cBlank:
        switch (state_) {
        case sTop:
        case sInTag:
        case sAfterAttrName:
        case sBeforeValue:
            return kXmlOk;
        case sElemName:
            EndElementName();
            state_ = sInTag;
            return kXmlOk;
        case sAttrName:
            EndAttributeName();
            state_ = sAfterAttrName;
            return kXmlOk;
        case sValue:
            TokAppend(at, 1);
            return kXmlOk;
        case sText:
            text_ += ch;
            return kXmlOk;
        // A blank after "<", "<?" or "</", inside a closing name, or after "/" in a tag is an
        // error.
        default:
            return kXmlBadBlank;
        }
    case cQuote:
        switch (state_) {
        case sBeforeValue:
            // The value token starts just past the opening quote with length 0, so the bytes that
            // follow extend it as a slice of the input.
            TokStart(at + 1, 0);
            state_ = sValue;
            return kXmlOk;
        case sValue:
            EndValue();
            state_ = sInTag;
            return kXmlOk;
        case sText:
            text_ += ch;
            return kXmlOk;
        default:
            return kXmlBadQuote;
        }
    case cSlash:
        switch (state_) {
        case sElemName:
            EndElementName();
            state_ = sEmptyEnd;
            return kXmlOk;
        case sInTag:
            state_ = sEmptyEnd;
            return kXmlOk;
        // At "</" the innermost open element's collected text is decoded, normalised and stored,
        // before its closing name is read.
        case sTagStart:
            StoreText();
            state_ = sCloseStart;
            return kXmlOk;
        case sValue:
            TokAppend(at, 1);
            return kXmlOk;
        case sText:
            text_ += ch;
            return kXmlOk;
        default:
            return kXmlBadSlash;
        }
    case cLess:
        switch (state_) {
        // Entering a tag only changes state. The text gathered so far stays in text_ and is stored
        // only when a closing tag starts.
        case sTop:
        case sText:
            state_ = sTagStart;
            return kXmlOk;
        case sValue:
            TokAppend(at, 1);
            return kXmlOk;
        default:
            return kXmlBadLess;
        }
    case cEquals:
        switch (state_) {
        case sAttrName:
            EndAttributeName();
            state_ = sBeforeValue;
            return kXmlOk;
        case sAfterAttrName:
            state_ = sBeforeValue;
            return kXmlOk;
        case sValue:
            TokAppend(at, 1);
            return kXmlOk;
        case sText:
            text_ += ch;
            return kXmlOk;
        default:
            return kXmlBadEquals;
        }
    case cGreater:
        switch (state_) {
        case sElemName:
            EndElementName();
            return OpenElement();
        case sInTag:
            return OpenElement();
        // After "/>" or "?>" the element is already linked to its parent and is never pushed, so
        // reading resumes in the parent's text or at the top level.
        case sEmptyEnd:
            tagElement_ = nullptr;
            state_ = ParentState();
            return kXmlOk;
        case sCloseName:
            return CloseElement();
        case sValue:
            TokAppend(at, 1);
            return kXmlOk;
        case sText:
            text_ += ch;
            return kXmlOk;
        default:
            return kXmlBadGreater;
        }
    case cQuestion:
        switch (state_) {
        case sTagStart:
            state_ = sDeclStart;
            return kXmlOk;
        case sInTag:
            // "?" inside a tag only ends a declaration; in an ordinary element it is an error.
            if (!tagElement_->IsDeclaration()) return kXmlBadQuestion;
            state_ = sEmptyEnd;
            return kXmlOk;
        case sValue:
            TokAppend(at, 1);
            return kXmlOk;
        case sText:
            text_ += ch;
            return kXmlOk;
        default:
            return kXmlBadQuestion;
        }
    case cNameStart:
    case cNameCont:
        switch (state_) {
        case sTagStart:
        case sDeclStart:
            // A name must begin with a name-start byte, so "<1a>" fails. After "<?" the new
            // element is flagged as a declaration.
            if (kClass[b] == cNameCont) return kXmlBadElementName;
            NewElement(state_ == sDeclStart);
            TokStart(at, 1);
            state_ = sElemName;
            return kXmlOk;
        case sInTag:
            if (kClass[b] == cNameCont) return kXmlBadAttributeName;
            TokStart(at, 1);
            state_ = sAttrName;
            return kXmlOk;
        case sCloseStart:
            TokStart(at, 1);
            state_ = sCloseName;
            return kXmlOk;
        case sElemName:
        case sAttrName:
        case sCloseName:
        case sValue:
            TokAppend(at, 1);
            return kXmlOk;
        case sText:
            text_ += ch;
            return kXmlOk;
        default:
            return kXmlOk; // top level, after attribute name, before value, empty end: ignored
        }
    case cOther:
        switch (state_) {
        case sValue:
            TokAppend(at, 1);
            return kXmlOk;
        case sText:
            text_ += ch;
            return kXmlOk;
        case sTagStart:
        case sDeclStart:
        case sElemName:
        case sCloseStart:
        case sCloseName:
            return kXmlBadElementName;
        case sInTag:
        case sAttrName:
            return kXmlBadAttributeName;
        // Other bytes are ignored at the top level, between an attribute name and "=", before a
        // value's quote, and after "/" or "?" in a tag.
        default:
            return kXmlOk;
        }
    default: // above 126: kept in values and text only
        if (state_ == sValue) TokAppend(at, 1);
        if (state_ == sText) text_ += ch;
        return kXmlOk;
    }
}

// Runs when ">" ends a start tag; the element stays linked under its parent and becomes the
// innermost open one.
int TParser::OpenElement() {
    // A declaration has no body: "<?xml ...>" without "?" is an error, not an open element.
    if (tagElement_->IsDeclaration()) return kXmlBadGreater;
    // Nesting is capped at kXmlMaxDepth open elements. One more opening tag yields kXmlTooDeep
    // instead of growing open_.
    if (open_.size() >= static_cast<size_t>(kXmlMaxDepth)) return kXmlTooDeep;
    PushOpen();
    return kXmlOk;
}

} // namespace qv::xml_detail
