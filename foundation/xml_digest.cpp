/*
 * Reduces an XML tree to a 128-bit digest by feeding THasher a stream of words: a kind marker per
 * node; each name, text and attribute as a length-prefixed run of 8-byte words; the attribute
 * count; and a kChildrenEnd marker closing every element's child list. XmlDigest walks the tree in
 * pre-order with an explicit climb through Owner links, so depth costs no stack.
 */
#include "foundation/xml_digest.h"

#include "foundation/xml_document.h"

#include <cstring>
#include <string_view>

namespace qv {

namespace {

// Two independent 64-bit lanes over a stream of words; every field goes in with its length, so no two
// different trees feed the same words.
class THasher {
public:
    void Word(uint64_t w) {
        a_ = Mix(a_ ^ w) * 0x9E3779B97F4A7C15ull;
        b_ = Mix(b_ + w * 0xC2B2AE3D27D4EB4Full) ^ (b_ >> 29);
    }
    void Text(std::string_view s) {
        // The length goes first, so "ab" and "ab" followed by a zero byte feed different words
        // even though both tails pad to the same final word.
        Word(s.size());
        size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            Word(w);
        }
        if (i < s.size()) {
            // The tail of 1 to 7 bytes is zero-padded into one last word.
            uint64_t w = 0;
            std::memcpy(&w, s.data() + i, s.size() - i);
            Word(w);
        }
    }
    TXmlDigest Result() const { return {Mix(a_ ^ (b_ >> 1)), Mix(b_ + 0x165667B19E3779F9ull)}; }

private:
    // Shifts and multiplies so that every input bit affects the whole word.
    static uint64_t Mix(uint64_t x) {
        x ^= x >> 33;
        x *= 0xFF51AFD7ED558CCDull;
        x ^= x >> 33;
        x *= 0xC4CEB9FE1A85EC53ull;
        x ^= x >> 33;
        return x;
    }
    uint64_t a_ = 0x243F6A8885A308D3ull, b_ = 0x13198A2E03707344ull;
};

enum : uint64_t { kDocument = 1, kElement = 2, kDeclaration = 3, kChildrenEnd = 4 };

void Local(THasher& h, const TKQXMLElement& e) {
    h.Word(e.IsDeclaration() ? kDeclaration : kElement);
    h.Text(e.Name());
    h.Text(e.Text());
    uint64_t count = 0;
    for (const TKQXMLAttribute* a = e.FirstAttribute(); a; a = a->Next()) {
        h.Text(a->Name());
        h.Text(a->Value());
        ++count;
    }
    // The count closes the attribute list, so an attribute cannot be read as the next element's
    // name.
    h.Word(count);
}

} // namespace

TXmlDigest XmlDigest(const TKQXMLBase& node) {
    THasher h;
    if (node.IsDocument())
        h.Word(kDocument);
    else
        Local(h, static_cast<const TKQXMLElement&>(node));
    // Pre-order, without recursion: each element, its children, then the end of its children.
    const TKQXMLElement* e = node.FirstChild();
    while (e) {
        Local(h, *e);
        if (e->FirstChild()) {
            e = e->FirstChild();
            continue;
        }
        // A leaf closes its own empty child list; then each ancestor left without a next sibling
        // is closed while climbing. For node R holding A, which holds leaf B, the markers come for
        // B, then A, then R at the end.
        h.Word(kChildrenEnd);
        while (e && !e->Next()) {
            const TKQXMLBase* owner = e->Owner();
            e = owner == &node ? nullptr : static_cast<const TKQXMLElement*>(owner);
            if (e) h.Word(kChildrenEnd);
        }
        if (e) e = e->Next();
    }
    h.Word(kChildrenEnd);
    return h.Result();
}

} // namespace qv
