#pragma once
// The program's own XML model: an owning tree of elements with ordered attributes and one decoded text
// body, a single-pass parser for the subset of XML the program's files use, and a writer with a fixed
// layout (CR LF, one blank of indent per level). All program files go through it, so the accepted
// syntax, the text normalisation and the byte layout written here are part of every file format.
//
// Text is UTF-8 in memory and in files; bytes are kept as they are (invalid UTF-8 included).
// Strings handed out as std::string_view stay valid until the node or value they came from changes.
// No operation recurses over the tree, so deep documents cannot exhaust the stack.

#include "foundation/xml_tag.h"

#include <cstdint>
#include <iosfwd>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TKQXMLElement;
class TKQXMLDoc;
namespace xml_detail {
class TParser;
class TTreeOps;
} // namespace xml_detail

// Parse results; the texts are the ones logs show as "XML Error \"%1\".".
enum : int {
    kXmlOk = 0,
    kXmlBadQuestion = 1,
    kXmlBadGreater = 2,
    kXmlBadLess = 3,
    kXmlBadEquals = 4,
    kXmlBadQuote = 5,
    kXmlBadBlank = 6,
    kXmlBadSlash = 7, // its text is "Unknown error"
    kXmlReadError = 8,
    kXmlTagMismatch = 9,
    kXmlBadElementName = 10,
    kXmlBadAttributeName = 11,
    kXmlTooDeep = 12, // more than kXmlMaxDepth elements open at once
};
// A hostile file cannot make the tree deeper than this.
constexpr int kXmlMaxDepth = 1000;
const char* XmlErrorText(int code);

// A string owned by one node: a single tagged pointer to [length][bytes], empty when null.
class TKQXMLStr {
public:
    TKQXMLStr() = default;
    ~TKQXMLStr() { Reset(); }
    TKQXMLStr(const TKQXMLStr&) = delete;
    TKQXMLStr& operator=(const TKQXMLStr&) = delete;

    std::string_view View() const;
    bool Empty() const { return p_ == 0; }
    void Set(std::string_view s);
    void Reset();
    void Swap(TKQXMLStr& other) noexcept { std::swap(p_, other.p_); }

private:
    friend class TKQXMLElement;
    friend class xml_detail::TParser;
    // Low bit set: the block lives in a parser slab. Second bit set: the block lies inside the block of
    // the attribute that holds the string, and goes with it.
    uintptr_t p_ = 0;
};

class TKQXMLAttribute {
public:
    std::string_view Name() const { return name_.View(); }
    std::string_view Value() const { return value_.View(); }
    void SetName(std::string_view name) { name_.Set(name); }
    void SetValue(std::string_view value) { value_.Set(value); }
    TKQXMLAttribute* Next() const { return reinterpret_cast<TKQXMLAttribute*>(next_ & ~uintptr_t{1}); }

private:
    friend class TKQXMLElement;
    friend class xml_detail::TParser;
    friend class xml_detail::TTreeOps;
    TKQXMLAttribute() = default;
    TKQXMLAttribute(const TKQXMLAttribute&) = delete;
    TKQXMLAttribute& operator=(const TKQXMLAttribute&) = delete;
    ~TKQXMLAttribute() = default;
    static void operator delete(TKQXMLAttribute* p, std::destroying_delete_t);
    void SetNext(TKQXMLAttribute* next) { next_ = reinterpret_cast<uintptr_t>(next) | (next_ & 1); }

    uintptr_t next_ = 0; // low bit set: this attribute lives in a parser slab
    TKQXMLStr name_;
    TKQXMLStr value_;
};

// A node holding an ordered list of child elements: the document or an element. The two differ only
// in what they may hold, so there is no virtual dispatch; operations look at the node's kind.
class TKQXMLBase {
public:
    TKQXMLBase(const TKQXMLBase&) = delete;
    TKQXMLBase& operator=(const TKQXMLBase&) = delete;

    // The object this node stands for (not owned).
    TKQXMLTagTarget* Tag() const { return tag_; }
    void SetTag(TKQXMLTagTarget* tag) { tag_ = tag; }
    // The bound object when it is a T, else none.
    template <class T> T* TagAs() const { return dynamic_cast<T*>(tag_); }
    bool IsDocument() const { return (flags_ & kFlagDoc) != 0; }

    TKQXMLElement* FirstChild() const { return first_; }
    TKQXMLElement* LastChild() const { return last_; }

    // Creates and appends an element; none when this node is a declaration.
    TKQXMLElement* AddElement(std::string_view name, std::string_view text = {});
    // Moves `node` (unlinked first from wherever it is) to the end of, or before `ref` in, this list.
    // Refused (false) for a declaration, for a `ref` that is not a child, and for an ancestor of this.
    bool AppendChild(TKQXMLElement* node);
    bool InsertBefore(TKQXMLElement* node, TKQXMLElement* ref);
    // Unlinks a child; frees it too unless `free` is false (the caller then owns it).
    bool Remove(TKQXMLElement* node, bool free = true);
    // Moves a child of this node to the end of `dest`, or before `ref` (in ref's parent).
    bool MoveTo(TKQXMLElement* node, TKQXMLBase* dest);
    bool MoveBefore(TKQXMLElement* node, TKQXMLElement* ref);
    int ChildCount() const;
    void Clear();

    // The n-th (from 0) child with exactly this name.
    TKQXMLElement* FindChild(std::string_view name, int n = 0) const;
    TKQXMLElement* FindOrAddChild(std::string_view name);
    void ChildrenNamed(std::string_view name, std::vector<TKQXMLElement*>& list) const;
    // First child `name` whose attribute `attrName` equals `value` (a missing attribute reads as "").
    TKQXMLElement* FindChildByAttribute(std::string_view name, std::string_view attrName,
                                        std::string_view value) const;
    TKQXMLElement* FindByTag(const TKQXMLTagTarget* tag) const;

    // Parsing appends the file's elements to this node and returns an error code (0 = success); on an
    // error the tree keeps what was read before it.
    int LoadFromFile(const std::string& path);
    int Parse(std::string_view bytes);
    int Parse(std::istream& in);
    // The document writes its elements at level 0; an element writes itself at `level`.
    void WriteTo(std::string& out, int level = 0) const;
    std::string ToString() const;
    // Written through the safe-write helper, so a failure leaves an existing file untouched.
    // Through the safe write; on failure `error` (when given) says why, with the system's text.
    bool SaveToFile(const std::string& path, std::string* error = nullptr) const;

    // Removes empty attributes, then children left empty, all the way down.
    void Pack();
    // No children, and for an element also no text and no attributes.
    bool IsEmpty() const;
    bool Equals(const TKQXMLBase& other) const;
    // Deep copy; between an element and a document only the children are copied.
    void Assign(const TKQXMLBase& other);

protected:
    enum : uint8_t {
        kFlagDoc = 1,
        kFlagDeclaration = 2,
        kFlagForceOpenClose = 4,
        kFlagTrimLines = 8,
        kFlagSlab = 16,
    };
    explicit TKQXMLBase(uint8_t flags) : flags_(flags) {}
    ~TKQXMLBase() { FreeChildren(); }
    void FreeChildren();
    void LinkLast(TKQXMLElement* node);
    void Unlink(TKQXMLElement* node);

    TKQXMLTagTarget* tag_ = nullptr;
    TKQXMLElement* first_ = nullptr;
    TKQXMLElement* last_ = nullptr;
    uint8_t flags_;

    friend class TKQXMLElement;
    friend class xml_detail::TParser;
    friend class xml_detail::TTreeOps;
};

class TKQXMLElement : public TKQXMLBase {
public:
    explicit TKQXMLElement(std::string_view name = {}, std::string_view text = {});
    // Frees the children and attributes, and unlinks the element if it still has an owner.
    ~TKQXMLElement();
    static void operator delete(TKQXMLElement* p, std::destroying_delete_t);

    std::string_view Name() const { return name_.View(); }
    void SetName(std::string_view name) { name_.Set(name); }
    std::string_view Text() const { return text_.View(); }
    void SetText(std::string_view text) { text_.Set(text); }

    // The owning element; none for a top-level element or a detached one.
    TKQXMLElement* Parent() const;
    TKQXMLBase* Owner() const { return owner_; }
    TKQXMLElement* Next() const { return next_; }

    // A declaration is written "<?name ...?>" and cannot have children: setting the flag frees them.
    bool IsDeclaration() const { return (flags_ & kFlagDeclaration) != 0; }
    void SetDeclaration(bool on);
    // Write "<a></a>" instead of "<a/>" when empty.
    bool ForceOpenClose() const { return (flags_ & kFlagForceOpenClose) != 0; }
    void SetForceOpenClose(bool on) { SetFlag(kFlagForceOpenClose, on); }
    // Trim each text line when writing (on by default).
    bool TrimLines() const { return (flags_ & kFlagTrimLines) != 0; }
    void SetTrimLines(bool on) { SetFlag(kFlagTrimLines, on); }

    // Attributes keep document order; duplicates are allowed and the first one wins on look-up.
    TKQXMLAttribute* FirstAttribute() const { return firstAttr_; }
    TKQXMLAttribute* LastAttribute() const { return lastAttr_; }
    TKQXMLAttribute* AddAttribute(std::string_view name, std::string_view value);
    TKQXMLAttribute* FindAttribute(std::string_view name, bool ignoreCase = false) const;
    TKQXMLAttribute* GetOrAddAttribute(std::string_view name);
    TKQXMLAttribute* SetAttribute(std::string_view name, std::string_view value);
    // Empty when missing.
    std::string_view GetAttribute(std::string_view name) const;
    bool RemoveAttribute(std::string_view name);
    bool RenameAttribute(std::string_view oldName, std::string_view newName);
    int AttributeCount() const;
    // xml:space="preserve" (value compared case-insensitively) keeps the text exactly as read.
    bool IsPreserve() const;
    void SetPreserve(bool on);

    // One call both loads and saves a value. Loading: a missing or empty attribute gives the default,
    // an unparsable one 0. Saving with `omitDefault`: a value whose text equals the default's is stored
    // as an empty attribute, which Pack or the caller's writer then drops.
    void ExchangeStr(std::string_view attr, std::string_view def, bool omitDefault, bool loading,
                     std::string& value);
    void ExchangeInt(std::string_view attr, int32_t def, bool omitDefault, bool loading, int32_t& value);
    void ExchangeInt64(std::string_view attr, int64_t def, bool omitDefault, bool loading, int64_t& value);
    // Fixed point with exactly `decimals` decimals and ".", whatever the locale.
    void ExchangeFloat(std::string_view attr, double def, bool omitDefault, bool loading, double& value,
                       int decimals);
    // Stored as one of the two texts; on load anything but `trueText` (exactly) is false.
    void ExchangeBool(std::string_view attr, bool def, bool omitDefault, bool loading, bool& value,
                      std::string_view falseText = "false", std::string_view trueText = "true");
    // 8 upper-case hexadecimal digits, no prefix.
    void ExchangeHex(std::string_view attr, uint32_t def, bool omitDefault, bool loading, uint32_t& value);
    // The values joined by ", ". Loading keeps the size of `values`: each position takes the stored
    // item, or the default of that position (0 beyond the defaults) when the item is missing.
    void ExchangeIntArray(std::string_view attr, std::span<const int32_t> defaults, bool omitDefault,
                          bool loading, std::vector<int32_t>& values);
    // The text body. Saving sets xml:space "preserve" for a non-empty text when `preserveWhenSet`, and
    // removes it for an empty one when `clearPreserveWhenEmpty`.
    void ExchangeText(bool loading, std::string& value, bool preserveWhenSet = true,
                      bool clearPreserveWhenEmpty = true);
    // The text body as lines, stored verbatim (xml:space "preserve", each line ended by CR LF) so that
    // line breaks survive; loading splits at CR LF, LF or CR.
    void ExchangeLines(bool loading, std::vector<std::string>& lines);

private:
    friend class TKQXMLBase;
    friend class xml_detail::TParser;
    friend class xml_detail::TTreeOps;
    // An empty element with these flags, built inline: the parser makes one per tag.
    struct TBare {
        uint8_t flags;
    };
    explicit TKQXMLElement(TBare bare) : TKQXMLBase(bare.flags) {}
    void SetFlag(uint8_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
    void FreeAttributes();
    TKQXMLAttribute* NewAttribute(std::string_view name, std::string_view value);

    TKQXMLElement* next_ = nullptr;
    TKQXMLBase* owner_ = nullptr;
    TKQXMLAttribute* firstAttr_ = nullptr;
    TKQXMLAttribute* lastAttr_ = nullptr;
    TKQXMLStr name_;
    TKQXMLStr text_;
};

class TKQXMLDoc : public TKQXMLBase {
public:
    TKQXMLDoc() : TKQXMLBase(kFlagDoc) {}
    ~TKQXMLDoc() = default;
    // Appends the declaration every file the program creates starts with:
    // <?xml version="1.0" encoding="UTF-8" standalone="yes"?>
    TKQXMLElement* AddDeclaration();
};

} // namespace qv
