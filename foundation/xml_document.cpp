/*
 * Implements the XML model's nodes. Strings are one tagged pointer to a [uint32 length][bytes]
 * block that lives on the heap, in a parser slab, or inside an attribute's own block. Child and
 * attribute lists are singly linked with owner back-pointers, and the tree-wide operations (free,
 * pack, compare, copy) are loops that follow first_, next_ and owner_ instead of recursing. String
 * reset, attribute delete and element delete each read the slab mark before destroying, then
 * either release the slab reference or return the block to the heap.
 */
#include "foundation/xml_document.h"

#include "foundation/xml_arena.h"
#include "foundation/xml_internal.h"
#include "foundation/xml_parser_internal.h"

#include <cstring>
#include <stdexcept>

namespace qv {

using xml_detail::SameTextIgnoreCase;

const char* XmlErrorText(int code) {
    switch (code) {
    case kXmlOk:
        return "Ok";
    case kXmlBadQuestion:
        return "Invalid \"?\" position";
    case kXmlBadGreater:
        return "Invalid \">\" position";
    case kXmlBadLess:
        return "Invalid \"<\" position";
    case kXmlBadEquals:
        return "Invalid \"=\" position";
    case kXmlBadQuote:
        return "Invalid \" position";
    case kXmlBadBlank:
        return "Invalid \" \" position";
    case kXmlReadError:
        return "File read error";
    case kXmlTagMismatch:
        return "Tag mismatch";
    case kXmlBadElementName:
        return "Invalid element name";
    case kXmlBadAttributeName:
        return "Invalid attribute name";
    case kXmlTooDeep:
        return "Elements nested too deeply";
    // kXmlBadSlash has no case of its own and lands here.
    default:
        return "Unknown error";
    }
}

namespace xml_detail {

uintptr_t MakeHeapString(std::string_view s) {
    // A null pointer stands for the empty string, so empty text allocates nothing.
    if (s.empty()) return 0;
    // The length prefix is 32 bits; a longer string cannot be stored.
    if (s.size() > UINT32_MAX) throw std::length_error("XML string too long");
    char* block = static_cast<char*>(::operator new(sizeof(uint32_t) + s.size()));
    const uint32_t n = static_cast<uint32_t>(s.size());
    std::memcpy(block, &n, sizeof n);
    std::memcpy(block + sizeof n, s.data(), s.size());
    return reinterpret_cast<uintptr_t>(block);
}

std::string_view BlockView(const char* block) {
    uint32_t n;
    // memcpy reads the prefix without assuming the block is aligned for uint32_t.
    std::memcpy(&n, block, sizeof n);
    return {block + sizeof n, n};
}

bool SameTextIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Only ASCII letters are folded; bytes of 0x80 and above compare exactly, so multibyte
        // UTF-8 is left untouched.
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Appends to `lines` without clearing it. CR LF, a lone CR and a lone LF each end one line, and a
// final terminator adds no empty line: "a\r\n\r\nb" gives "a", "", "b", while "a\n" gives just
// "a".
void SplitLines(std::string_view s, std::vector<std::string_view>& lines) {
    size_t i = 0;
    while (i < s.size()) {
        size_t j = i;
        while (j < s.size() && s[j] != '\r' && s[j] != '\n')
            ++j;
        lines.push_back(s.substr(i, j - i));
        if (j < s.size() && s[j] == '\r') ++j;
        if (j < s.size() && s[j] == '\n') ++j;
        i = j;
    }
}

} // namespace xml_detail

// ---- strings -------------------------------------------------------------------------------------

std::string_view TKQXMLStr::View() const {
    if (p_ == 0) return {};
    // The tag bits are masked off to reach the block.
    return xml_detail::BlockView(reinterpret_cast<const char*>(p_ & ~xml_detail::kStrTagBits));
}

void TKQXMLStr::Set(std::string_view s) {
    // The new string always goes to the heap, whatever kind of block it replaces.
    const uintptr_t fresh = xml_detail::MakeHeapString(s); // before Reset: `s` may be our own bytes
    Reset();
    p_ = fresh;
}

void TKQXMLStr::Reset() {
    if (p_ == 0) return;
    if (p_ & xml_detail::kStrEmbedded) {
        // The bytes sit inside the attribute's allocation, so only the pointer is dropped.
        p_ = 0; // freed with the attribute's block
        return;
    }
    void* block = reinterpret_cast<void*>(p_ & ~xml_detail::kStrTagBits);
    if (p_ & xml_detail::kStrSlab)
        xml_detail::SlabRelease(block);
    else
        ::operator delete(block);
    p_ = 0;
}

void TKQXMLAttribute::operator delete(TKQXMLAttribute* p, std::destroying_delete_t) {
    // The slab mark must be read before the destructor runs; the block then holds the attribute
    // together with any embedded strings.
    const bool slab = (p->next_ & 1) != 0;
    p->~TKQXMLAttribute();
    if (slab)
        xml_detail::SlabRelease(p);
    else
        ::operator delete(p);
}

// ---- child lists ---------------------------------------------------------------------------------

void TKQXMLBase::LinkLast(TKQXMLElement* node) {
    // The node is not removed from a former owner here; callers unlink it first.
    node->owner_ = this;
    node->next_ = nullptr;
    if (last_)
        last_->next_ = node;
    else
        first_ = node;
    last_ = node;
}

// The list has no back links, so finding the predecessor takes a scan from first_. `node` must be
// in this list.
void TKQXMLBase::Unlink(TKQXMLElement* node) {
    TKQXMLElement* prev = nullptr;
    for (TKQXMLElement* c = first_; c && c != node; c = c->next_)
        prev = c;
    if (prev)
        prev->next_ = node->next_;
    else
        first_ = node->next_;
    if (last_ == node) last_ = prev;
    node->next_ = nullptr;
    node->owner_ = nullptr;
}

void TKQXMLBase::FreeChildren() {
    // Flatten instead of recursing: a node's children are spliced in right after it before it is
    // freed, so any depth is freed in one loop.
    TKQXMLElement* n = first_;
    if (!n) return;
    // The list is emptied up front, so destructors running below see no children on this node.
    first_ = last_ = nullptr;
    xml_detail::TSlabReleaseBatch batch;
    while (n) {
        // Splicing children in after their parent: for A holding B and C, followed by D, the list
        // becomes A, B, C, D, and A is deleted with no children left.
        if (n->first_) {
            n->last_->next_ = n->next_;
            n->next_ = n->first_;
            n->first_ = n->last_ = nullptr;
        }
        TKQXMLElement* next = n->next_;
        // With owner_ cleared, the element destructor skips Unlink on a list already taken apart.
        n->owner_ = nullptr;
        delete n;
        n = next;
    }
}

TKQXMLElement* TKQXMLBase::AddElement(std::string_view name, std::string_view text) {
    // A document never carries the declaration flag, so it always accepts.
    if (flags_ & kFlagDeclaration) return nullptr;
    auto* e = new TKQXMLElement(name, text);
    LinkLast(e);
    return e;
}

namespace {

// Whether `node` may become a child of `parent`: not into a declaration, not into itself or below.
bool CanAdopt(const TKQXMLBase* parent, const TKQXMLElement* node) {
    if (!node) return false;
    if (!parent->IsDocument() && static_cast<const TKQXMLElement*>(parent)->IsDeclaration()) return false;
    // Climbs from the new parent to the document or a detached root; finding `node` on the way
    // means it is the parent itself or one of its ancestors.
    for (const TKQXMLBase* b = parent; b && !b->IsDocument();
         b = static_cast<const TKQXMLElement*>(b)->Owner())
        if (b == node) return false;
    return true;
}

} // namespace

bool TKQXMLBase::AppendChild(TKQXMLElement* node) {
    if (!CanAdopt(this, node)) return false;
    // The old owner may be this node, in which case the node simply moves to the end.
    if (node->owner_) node->owner_->Unlink(node);
    LinkLast(node);
    return true;
}

bool TKQXMLBase::InsertBefore(TKQXMLElement* node, TKQXMLElement* ref) {
    if (!ref) return AppendChild(node);
    // Refusals happen before anything is unlinked, so a refused node stays where it was.
    if (ref->owner_ != this || !CanAdopt(this, node)) return false;
    if (node == ref) return true;
    if (node->owner_) node->owner_->Unlink(node);
    TKQXMLElement* prev = nullptr;
    // The scan runs after Unlink, so `prev` can never be `node`; last_ needs no update because
    // `ref` still follows.
    for (TKQXMLElement* c = first_; c != ref; c = c->next_)
        prev = c;
    node->owner_ = this;
    node->next_ = ref;
    if (prev)
        prev->next_ = node;
    else
        first_ = node;
    return true;
}

bool TKQXMLBase::Remove(TKQXMLElement* node, bool free) {
    if (!node || node->owner_ != this) return false;
    Unlink(node);
    // With `free` false, Unlink has cleared owner_ and the caller now owns a detached node.
    if (free) delete node;
    return true;
}

bool TKQXMLBase::MoveTo(TKQXMLElement* node, TKQXMLBase* dest) {
    if (!node || node->owner_ != this || !dest) return false;
    // When dest refuses, AppendChild has not unlinked, so the node stays a child of this.
    return dest->AppendChild(node);
}

bool TKQXMLBase::MoveBefore(TKQXMLElement* node, TKQXMLElement* ref) {
    if (!node || node->owner_ != this || !ref || !ref->owner_) return false;
    return ref->owner_->InsertBefore(node, ref);
}

// Counting walks the whole list.
int TKQXMLBase::ChildCount() const {
    int n = 0;
    for (const TKQXMLElement* c = first_; c; c = c->next_)
        ++n;
    return n;
}

void TKQXMLBase::Clear() {
    FreeChildren();
}

TKQXMLElement* TKQXMLBase::FindChild(std::string_view name, int n) const {
    for (TKQXMLElement* c = first_; c; c = c->next_)
        if (c->Name() == name && n-- == 0) return c;
    return nullptr;
}

TKQXMLElement* TKQXMLBase::FindOrAddChild(std::string_view name) {
    // On a declaration, both find and add give nothing.
    if (TKQXMLElement* c = FindChild(name)) return c;
    return AddElement(name);
}

// Appends to `list` without clearing it.
void TKQXMLBase::ChildrenNamed(std::string_view name, std::vector<TKQXMLElement*>& list) const {
    for (TKQXMLElement* c = first_; c; c = c->next_)
        if (c->Name() == name) list.push_back(c);
}

TKQXMLElement* TKQXMLBase::FindChildByAttribute(std::string_view name, std::string_view attrName,
                                                std::string_view value) const {
    for (TKQXMLElement* c = first_; c; c = c->next_)
        if (c->Name() == name && c->GetAttribute(attrName) == value) return c;
    return nullptr;
}

TKQXMLElement* TKQXMLBase::FindByTag(const TKQXMLTagTarget* tag) const {
    // Matching is by pointer over direct children only; a null tag returns the first untagged
    // child.
    for (TKQXMLElement* c = first_; c; c = c->next_)
        if (c->tag_ == tag) return c;
    return nullptr;
}

bool TKQXMLBase::IsEmpty() const {
    if (first_) return false;
    // A document is empty when it has no children; its kind has no text or attributes.
    if (IsDocument()) return true;
    const auto* e = static_cast<const TKQXMLElement*>(this);
    return e->text_.Empty() && !e->firstAttr_;
}

// ---- Pack, Equals, Assign: loops over the tree, never recursion ------------------------------------

namespace xml_detail {

// Friend of the node classes, so these helpers can reach the lists and flags directly.
class TTreeOps {
public:
    static void PackOne(TKQXMLBase& node);
    static bool SameLocal(const TKQXMLElement& a, const TKQXMLElement& b);
    static void CopyLocal(TKQXMLElement& dst, const TKQXMLElement& src);
    static void CopyChildren(TKQXMLBase& dst, const TKQXMLBase& src);
    static void TakeLocal(TKQXMLElement& dst, TKQXMLElement& src);
};

// Packs one node's own level only. Its children must already be packed, so that a child emptied by
// packing is dropped here.
void TTreeOps::PackOne(TKQXMLBase& node) {
    if (!node.IsDocument()) {
        auto& e = static_cast<TKQXMLElement&>(node);
        TKQXMLAttribute* prev = nullptr;
        for (TKQXMLAttribute* a = e.firstAttr_; a;) {
            TKQXMLAttribute* next = a->Next();
            if (a->Value().empty()) {
                if (prev)
                    prev->SetNext(next);
                else
                    e.firstAttr_ = next;
                if (e.lastAttr_ == a) e.lastAttr_ = prev;
                delete a;
            } else {
                prev = a;
            }
            a = next;
        }
    }
    TKQXMLElement* prev = nullptr;
    for (TKQXMLElement* c = node.first_; c;) {
        TKQXMLElement* next = c->next_;
        if (c->IsEmpty()) {
            if (prev)
                prev->next_ = next;
            else
                node.first_ = next;
            if (node.last_ == c) node.last_ = prev;
            // The child was already unlinked by hand, so owner_ is cleared to keep its destructor
            // from unlinking again.
            c->owner_ = nullptr;
            delete c;
        } else {
            prev = c;
        }
        c = next;
    }
}

// Attributes are compared pair by pair in order, so duplicates and their order count. Of the
// flags, only the declaration flag takes part.
bool TTreeOps::SameLocal(const TKQXMLElement& a, const TKQXMLElement& b) {
    if (a.IsDeclaration() != b.IsDeclaration() || a.Name() != b.Name() || a.Text() != b.Text()) return false;
    const TKQXMLAttribute* x = a.firstAttr_;
    const TKQXMLAttribute* y = b.firstAttr_;
    for (; x && y; x = x->Next(), y = y->Next())
        if (x->Name() != y->Name() || x->Value() != y->Value()) return false;
    return !x && !y;
}

void TTreeOps::CopyLocal(TKQXMLElement& dst, const TKQXMLElement& src) {
    dst.name_.Set(src.Name());
    dst.text_.Set(src.Text());
    // dst keeps its own document and slab flags; the slab flag tells delete how to free dst's
    // memory.
    const uint8_t copied =
        TKQXMLBase::kFlagDeclaration | TKQXMLBase::kFlagTrimLines | TKQXMLBase::kFlagForceOpenClose;
    dst.flags_ = static_cast<uint8_t>((dst.flags_ & ~copied) | (src.flags_ & copied));
    // These are appended after any attributes dst already has, so dst is expected to have none.
    for (const TKQXMLAttribute* a = src.firstAttr_; a; a = a->Next())
        dst.AddAttribute(a->Name(), a->Value());
}

void TTreeOps::CopyChildren(TKQXMLBase& dst, const TKQXMLBase& src) {
    // A large tree is copied into slabs, as its parse would be: a node on the heap costs about twice as
    // much, and a package's copy of its saved state is as large as the package.
    constexpr int kSlabNodes = 1024;
    int nodes = 0;
    // Counts nodes in pre-order and stops at kSlabNodes, so small trees are never walked in full.
    for (const TKQXMLElement* n = src.first_; n && nodes < kSlabNodes;) {
        ++nodes;
        if (n->first_) {
            n = n->first_;
            continue;
        }
        while (n && !n->next_)
            n = n->owner_ == &src ? nullptr : static_cast<const TKQXMLElement*>(n->owner_);
        if (n) n = n->next_;
    }
    if (nodes >= kSlabNodes) {
        TParser copier(dst, kSlabThreshold);
        copier.CopyFrom(src);
        return;
    }
    // A small tree is copied node by node onto the heap.
    TParser::CopyTree(src, dst, [](const TKQXMLElement& s) {
        auto* copy = new TKQXMLElement();
        CopyLocal(*copy, s);
        return copy;
    });
}

// src receives dst's old strings and attribute list, and frees them when it is destroyed.
void TTreeOps::TakeLocal(TKQXMLElement& dst, TKQXMLElement& src) {
    dst.name_.Swap(src.name_);
    dst.text_.Swap(src.text_);
    std::swap(dst.firstAttr_, src.firstAttr_);
    std::swap(dst.lastAttr_, src.lastAttr_);
    const uint8_t copied =
        TKQXMLBase::kFlagDeclaration | TKQXMLBase::kFlagTrimLines | TKQXMLBase::kFlagForceOpenClose;
    dst.flags_ = static_cast<uint8_t>((dst.flags_ & ~copied) | (src.flags_ & copied));
}

} // namespace xml_detail

using xml_detail::TTreeOps;

void TKQXMLBase::Pack() {
    // Post-order: every node is packed after its children, then may itself be dropped by its parent.
    TKQXMLElement* n = first_;
    // Starts at the deepest first descendant, the first node in post-order.
    while (n && n->first_)
        n = n->first_;
    while (n) {
        // `next` is either the leftmost leaf below the next sibling or the owner, never a child of
        // n. n itself is deleted only later, by its owner's PackOne, after the walk has left it.
        // For R holding A (which holds B) and C, the order is B, A, C, then R.
        TKQXMLElement* next = nullptr;
        if (n->next_) {
            next = n->next_;
            while (next->first_)
                next = next->first_;
        } else if (n->owner_ != this) {
            next = static_cast<TKQXMLElement*>(n->owner_);
        }
        TTreeOps::PackOne(*n);
        n = next;
    }
    // The node Pack was called on keeps its place; only its empty attributes and children go.
    TTreeOps::PackOne(*this);
}

bool TKQXMLBase::Equals(const TKQXMLBase& other) const {
    if (IsDocument() != other.IsDocument()) return false;
    if (!IsDocument() && !TTreeOps::SameLocal(static_cast<const TKQXMLElement&>(*this),
                                              static_cast<const TKQXMLElement&>(other)))
        return false;
    // Walk both trees in step, pre-order; shapes must match at every step.
    const TKQXMLElement* a = first_;
    const TKQXMLElement* b = other.first_;
    while (a || b) {
        if (!a || !b || !TTreeOps::SameLocal(*a, *b)) return false;
        // Both nodes must have children, or neither must.
        if ((a->first_ == nullptr) != (b->first_ == nullptr)) return false;
        if (a->first_) {
            a = a->first_;
            b = b->first_;
            continue;
        }
        while (true) {
            if ((a->next_ == nullptr) != (b->next_ == nullptr)) return false;
            if (a->next_) {
                a = a->next_;
                b = b->next_;
                break;
            }
            // Back at the starting node's children with no sibling left: both walks have ended
            // together.
            if (a->owner_ == this) return true;
            a = static_cast<const TKQXMLElement*>(a->owner_);
            b = static_cast<const TKQXMLElement*>(b->owner_);
        }
    }
    return true;
}

void TKQXMLBase::Assign(const TKQXMLBase& other) {
    if (&other == this) return;
    // Build the copy aside first: `other` may live inside this node.
    TKQXMLElement copy;
    // Between a document and an element, only children are copied; tag_ is never copied.
    const bool local = !IsDocument() && !other.IsDocument();
    if (local) TTreeOps::CopyLocal(copy, static_cast<const TKQXMLElement&>(other));
    TTreeOps::CopyChildren(copy, other);
    FreeChildren();
    if (local) {
        auto& self = static_cast<TKQXMLElement&>(*this);
        // Freed first so TakeLocal hands the copy an empty attribute list; this node's old name
        // and text go to the copy and are freed with it.
        self.FreeAttributes();
        TTreeOps::TakeLocal(self, copy);
    }
    for (TKQXMLElement* c = copy.first_; c; c = c->next_)
        c->owner_ = this;
    first_ = copy.first_;
    last_ = copy.last_;
    // Cleared so the copy's destructor does not free the adopted children.
    copy.first_ = copy.last_ = nullptr;
}

// ---- elements ------------------------------------------------------------------------------------

TKQXMLElement::TKQXMLElement(std::string_view name, std::string_view text) : TKQXMLBase(kFlagTrimLines) {
    // Empty arguments leave the strings null, so nothing is allocated.
    if (!name.empty()) name_.Set(name);
    if (!text.empty()) text_.Set(text);
}

TKQXMLElement::~TKQXMLElement() {
    // Unlinking keeps the owner's list valid when a still-owned element is deleted directly; the
    // base destructor then frees the children.
    if (owner_) owner_->Unlink(this);
    FreeAttributes();
}

void TKQXMLElement::operator delete(TKQXMLElement* p, std::destroying_delete_t) {
    // Read before destruction, because the destructor ends the object holding the flag.
    const bool slab = (p->flags_ & kFlagSlab) != 0;
    p->~TKQXMLElement();
    if (slab)
        xml_detail::SlabRelease(p);
    else
        ::operator delete(p);
}

TKQXMLElement* TKQXMLElement::Parent() const {
    // Elements owned by a document report no parent.
    return owner_ && !owner_->IsDocument() ? static_cast<TKQXMLElement*>(owner_) : nullptr;
}

void TKQXMLElement::SetDeclaration(bool on) {
    SetFlag(kFlagDeclaration, on);
    // Turning the flag off does not bring back children.
    if (on) FreeChildren();
}

void TKQXMLElement::FreeAttributes() {
    for (TKQXMLAttribute* a = firstAttr_; a;) {
        TKQXMLAttribute* next = a->Next();
        delete a;
        a = next;
    }
    firstAttr_ = lastAttr_ = nullptr;
}

namespace {

// Strings inside an attribute's block start on a multiple of 4 (the tag bits stay free); an empty one
// takes no room.
size_t EmbeddedStart(size_t offset) {
    // Rounds up to a multiple of 4: 30 becomes 32.
    return (offset + alignof(uint32_t) - 1) & ~(alignof(uint32_t) - 1);
}

size_t EmbeddedEnd(size_t at, std::string_view s) {
    // An empty string takes no bytes and its pointer stays 0.
    return s.empty() ? at : at + sizeof(uint32_t) + s.size();
}

// Writes [length][bytes] at `at` and returns the tagged pointer to it.
uintptr_t Embed(char* block, size_t at, std::string_view s) {
    if (s.empty()) return 0;
    const uint32_t n = static_cast<uint32_t>(s.size());
    std::memcpy(block + at, &n, sizeof n);
    std::memcpy(block + at + sizeof n, s.data(), s.size());
    return reinterpret_cast<uintptr_t>(block + at) | xml_detail::kStrEmbedded;
}

} // namespace

// Attributes made here live on the heap with next_'s slab bit clear. Duplicate names are not
// checked, and the new attribute goes last.
TKQXMLAttribute* TKQXMLElement::NewAttribute(std::string_view name, std::string_view value) {
    // One block for the attribute and its two strings: the attributes a program adds to a large document
    // (a value written out where the file had none) then cost one allocation each instead of three.
    if (name.size() > UINT32_MAX || value.size() > UINT32_MAX) throw std::length_error("XML string too long");
    const size_t nameAt = EmbeddedStart(sizeof(TKQXMLAttribute));
    // With a 24-byte attribute, name "id" and value "7": the name starts at 24 and ends at 30, the
    // value starts at 32, and 37 bytes are allocated.
    const size_t valueAt = EmbeddedStart(EmbeddedEnd(nameAt, name));
    char* block = static_cast<char*>(::operator new(EmbeddedEnd(valueAt, value)));
    auto* a = new (block) TKQXMLAttribute();
    a->name_.p_ = Embed(block, nameAt, name);
    a->value_.p_ = Embed(block, valueAt, value);
    if (lastAttr_)
        lastAttr_->SetNext(a);
    else
        firstAttr_ = a;
    lastAttr_ = a;
    return a;
}

TKQXMLAttribute* TKQXMLElement::AddAttribute(std::string_view name, std::string_view value) {
    return NewAttribute(name, value);
}

TKQXMLAttribute* TKQXMLElement::FindAttribute(std::string_view name, bool ignoreCase) const {
    for (TKQXMLAttribute* a = firstAttr_; a; a = a->Next())
        if (ignoreCase ? SameTextIgnoreCase(a->Name(), name) : a->Name() == name) return a;
    return nullptr;
}

TKQXMLAttribute* TKQXMLElement::GetOrAddAttribute(std::string_view name) {
    if (TKQXMLAttribute* a = FindAttribute(name)) return a;
    // The new attribute has an empty value, which Pack would drop.
    return NewAttribute(name, {});
}

TKQXMLAttribute* TKQXMLElement::SetAttribute(std::string_view name, std::string_view value) {
    TKQXMLAttribute* a = FindAttribute(name);
    if (!a) return NewAttribute(name, value);
    // An equal value keeps its block, so views into it stay valid and a slab or embedded string is
    // not moved to the heap.
    if (a->Value() != value) a->SetValue(value);
    return a;
}

std::string_view TKQXMLElement::GetAttribute(std::string_view name) const {
    const TKQXMLAttribute* a = FindAttribute(name);
    // A missing attribute and an empty one both read as empty.
    return a ? a->Value() : std::string_view{};
}

// Only the first attribute with this name is removed; matching is case-sensitive.
bool TKQXMLElement::RemoveAttribute(std::string_view name) {
    TKQXMLAttribute* prev = nullptr;
    for (TKQXMLAttribute* a = firstAttr_; a; prev = a, a = a->Next()) {
        if (a->Name() != name) continue;
        if (prev)
            prev->SetNext(a->Next());
        else
            firstAttr_ = a->Next();
        if (lastAttr_ == a) lastAttr_ = prev;
        delete a;
        return true;
    }
    return false;
}

bool TKQXMLElement::RenameAttribute(std::string_view oldName, std::string_view newName) {
    TKQXMLAttribute* a = FindAttribute(oldName);
    if (!a) return false;
    // Only the first match is renamed.
    a->SetName(newName);
    return true;
}

int TKQXMLElement::AttributeCount() const {
    int n = 0;
    for (const TKQXMLAttribute* a = firstAttr_; a; a = a->Next())
        ++n;
    return n;
}

bool TKQXMLElement::IsPreserve() const {
    // The name must match exactly; only the value ignores case.
    const TKQXMLAttribute* a = FindAttribute("xml:space");
    return a && SameTextIgnoreCase(a->Value(), "preserve");
}

void TKQXMLElement::SetPreserve(bool on) {
    if (on) {
        SetAttribute("xml:space", "preserve");
    } else {
        // Repeats so that duplicate xml:space attributes go too.
        while (RemoveAttribute("xml:space")) {
        }
    }
}

TKQXMLElement* TKQXMLDoc::AddDeclaration() {
    // The document never refuses an element, so decl is never null.
    TKQXMLElement* decl = AddElement("xml");
    decl->SetDeclaration(true);
    decl->AddAttribute("version", "1.0");
    decl->AddAttribute("encoding", "UTF-8");
    decl->AddAttribute("standalone", "yes");
    return decl;
}

} // namespace qv
