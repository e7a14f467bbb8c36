#pragma once
// The parser's byte classes, states and tables, and the TParser class shared by the xml_parser*.cpp
// files. The token and string-storage members that both the fast paths and Step inline live here.

#include "foundation/xml_arena.h"
#include "foundation/xml_document.h"
#include "foundation/xml_internal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv::xml_detail {

enum TState : uint8_t {
    sTop,           // between top-level elements
    sTagStart,      // after "<"
    sDeclStart,     // after "<?"
    sElemName,      // inside an element name
    sInTag,         // between attributes
    sAttrName,      // inside an attribute name
    sAfterAttrName, // blank seen after an attribute name
    sBeforeValue,   // after "="
    sValue,         // inside the double quotes of a value
    sText,          // element body
    sEmptyEnd,      // after "/" in a tag, or "?" in a declaration
    sCloseStart,    // after "</"
    sCloseName,     // inside the closing name
};

enum TClass : uint8_t {
    cSkip, // tab, CR: dropped everywhere
    cLF,
    cBlank,
    cQuote,
    cSlash,
    cLess,
    cEquals,
    cGreater,
    cQuestion,
    cNameStart, // ":", "A".."Z", "_", "a".."z"
    cNameCont,  // "-", ".", "0".."9"
    cOther,     // any other byte up to 126
    cHigh,      // 127 and above
};

constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = b > 126 ? cHigh : cOther;
    t['\t'] = t['\r'] = cSkip;
    t['\n'] = cLF;
    t[' '] = cBlank;
    t['"'] = cQuote;
    t['/'] = cSlash;
    t['<'] = cLess;
    t['='] = cEquals;
    t['>'] = cGreater;
    t['?'] = cQuestion;
    t[':'] = t['_'] = cNameStart;
    for (int b = 'A'; b <= 'Z'; ++b)
        t[b] = cNameStart;
    for (int b = 'a'; b <= 'z'; ++b)
        t[b] = cNameStart;
    for (int b = '0'; b <= '9'; ++b)
        t[b] = cNameCont;
    t['-'] = t['.'] = cNameCont;
    return t;
}

constexpr std::array<uint8_t, 256> kClass = MakeClasses();

// Bytes a state simply collects; anything else goes through the transition step.
constexpr std::array<bool, 256> MakeSet(int kind) {
    std::array<bool, 256> t{};
    for (int b = 0; b < 256; ++b) {
        const uint8_t c = kClass[b];
        if (kind == 0) t[b] = c != cSkip && c != cLF && c != cQuote;               // value
        if (kind == 1) t[b] = c != cSkip && c != cLF && c != cLess;                // text
        if (kind == 2) t[b] = c == cNameStart || c == cNameCont;                   // names
        if (kind == 3) t[b] = c != cSkip && c != cLF && c != cLess && c != cBlank; // text but blanks
    }
    return t;
}

constexpr std::array<bool, 256> kValueRun = MakeSet(0);
constexpr std::array<bool, 256> kTextRun = MakeSet(1);
constexpr std::array<bool, 256> kNameRun = MakeSet(2);
constexpr std::array<bool, 256> kWordRun = MakeSet(3);

// Below this size the parse uses the heap: a slab would mostly stay empty.
constexpr size_t kSlabThreshold = 64 * 1024;

class TParser {
public:
    TParser(TKQXMLBase& root, size_t inputSize) : root_(root) {
        if (inputSize >= kSlabThreshold) arena_ = std::make_unique<TSlabArena>();
    }
    int Run(std::string_view input);
    // Copies the elements below `src` under the root, placed as a parse of their text would place them.
    void CopyFrom(const TKQXMLBase& src);
    // Copies the elements below `src` under `dst` in document order; `make(source)` returns the new
    // element with its name, text and attributes, and the walk links it in place.
    template <class Make> static void CopyTree(const TKQXMLBase& src, TKQXMLBase& dst, Make make) {
        const TKQXMLElement* s = src.first_;
        TKQXMLBase* d = &dst;
        while (s) {
            TKQXMLElement* copy = make(*s);
            d->LinkLast(copy);
            if (s->first_) {
                s = s->first_;
                d = copy;
                continue;
            }
            while (s && !s->next_) {
                if (s->owner_ == &src) {
                    s = nullptr;
                    break;
                }
                s = static_cast<const TKQXMLElement*>(s->owner_);
                d = static_cast<TKQXMLElement*>(d)->owner_;
            }
            if (s) s = s->next_;
        }
    }

private:
    // Kept in the main loop's body: a call per token costs a sixth of the parse time.
    [[gnu::always_inline]] inline const char* FastPath(const char* p, const char* end, bool& done);
    const char* ReadText(const char* p, const char* end, bool& done);
    const char* ReadTagName(const char* p, const char* end, bool& done);
    const char* ReadAttributes(const char* p, const char* end, bool& done);
    int Step(const char* at);
    const char* CollectPlainText(const char* p, const char* end);
    void TokStart(const char* p, size_t n);
    void TokAppend(const char* p, size_t n) {
        if (!tokCopied_ && tokPtr_ + tokLen_ == p)
            tokLen_ += n;
        else
            TokAppendSlow(p, n);
    }
    void TokAppendSlow(const char* p, size_t n);
    std::string_view Token() const {
        return tokCopied_ ? std::string_view(scratch_) : std::string_view(tokPtr_, tokLen_);
    }
    // TKQXMLStr::View without the call.
    static std::string_view Held(const TKQXMLStr& s) {
        if (s.p_ == 0) return {};
        const char* block = reinterpret_cast<const char*>(s.p_ & ~kStrTagBits);
        uint32_t n;
        std::memcpy(&n, block, sizeof n);
        return {block + sizeof n, n};
    }
    int Finish(int rc);
    void NewElement(bool declaration);
    void EndElementName();
    void EndAttributeName();
    void EndValue();
    int OpenElement();
    void StoreText();
    int CloseElement();
    // The work behind those actions, inlined into the fast paths, where a call per attribute shows in
    // the parse time.
    [[gnu::always_inline]] inline void StartElement(bool declaration);
    [[gnu::always_inline]] inline void NameElement(std::string_view name);
    [[gnu::always_inline]] inline void StartAttribute(std::string_view name);
    [[gnu::always_inline]] inline void SetValue(std::string_view value, bool rewrite);
    void SetRewrittenValue(std::string_view value);
    bool CanOpen() const {
        return !tagElement_->IsDeclaration() && open_.size() < static_cast<size_t>(kXmlMaxDepth);
    }
    void PushOpen();
    bool ClosesInnermost(std::string_view name) const {
        return !open_.empty() && SameBytes(Held(open_.back().element->name_), name);
    }
    void PopOpen();
    TState ParentState() const { return open_.empty() ? sTop : sText; }
    TKQXMLBase& OpenParent() const { return open_.empty() ? root_ : *open_.back().element; }
    [[gnu::always_inline]] inline uintptr_t StoreString(std::string_view s, bool shared);
    [[gnu::always_inline]] inline uintptr_t SlabString(std::string_view s);
    [[gnu::always_inline]] inline uintptr_t SharedName(std::string_view s);
    uint64_t Head(std::string_view s) const;
    // `p` lies in the input with 16 bytes readable from it.
    bool Has16(const char* p) const {
        return reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(inBegin_) < in16_;
    }
    static bool SameBytes(std::string_view a, std::string_view b);

    struct TOpen {
        TKQXMLElement* element;
        size_t textStart; // its region in text_
        bool mayPreserve; // it has an xml:space attribute
    };
    struct TCached {
        uint64_t head = 0; // the first bytes (up to 8) as one word, zero-padded
        uintptr_t block = 0;
        size_t length = 0; // 0: unused
        uint64_t generation = 0;
    };
    static constexpr size_t kMaxSharedName = 32;

    TKQXMLBase& root_;
    std::unique_ptr<TSlabArena> arena_;
    const char* inBegin_ = nullptr; // the input being parsed
    const char* inEnd_ = nullptr;
    size_t in16_ = 0; // positions in the input from which 16 bytes can be read
    TState state_ = sTop;
    TKQXMLElement* tagElement_ = nullptr;  // the element whose tag is being read
    TKQXMLAttribute* attribute_ = nullptr; // the attribute that takes the next value
    bool tagHasSpace_ = false;             // the tag being read has an xml:space attribute
    std::vector<TOpen> open_;
    std::string text_; // the text regions of all open elements, innermost last
    // The name or value being read: a piece of the input, or a copy once a skipped byte split it.
    const char* tokPtr_ = nullptr;
    size_t tokLen_ = 0;
    bool tokCopied_ = false;
    bool valueRewrite_ = false; // the uncopied value token holds "&" or two adjacent blanks
    std::string scratch_;
    std::string decoded_, normalised_;
    std::array<TCached, 512> names_{}; // names already placed in the current slab
};

inline void TParser::TokStart(const char* p, size_t n) {
    tokPtr_ = p;
    tokLen_ = n;
    tokCopied_ = false;
    valueRewrite_ = false;
}

inline void TParser::TokAppendSlow(const char* p, size_t n) {
    if (n == 0) return;
    if (!tokCopied_) {
        // A skipped byte interrupted the token: from here on it is collected in a buffer.
        scratch_.assign(tokPtr_, tokLen_);
        tokCopied_ = true;
    }
    scratch_.append(p, n);
}

void TParser::StartElement(bool declaration) {
    TKQXMLElement* e = nullptr;
    void* m = arena_ ? arena_->Alloc(sizeof(TKQXMLElement), alignof(TKQXMLElement)) : nullptr;
    if (m)
        e = new (m) TKQXMLElement(TKQXMLElement::TBare{TKQXMLBase::kFlagTrimLines | TKQXMLBase::kFlagSlab});
    else
        e = new TKQXMLElement();
    if (declaration) e->flags_ |= TKQXMLBase::kFlagDeclaration;
    OpenParent().LinkLast(e);
    tagElement_ = e;
    attribute_ = nullptr;
    tagHasSpace_ = false;
}

void TParser::NameElement(std::string_view name) {
    TKQXMLStr& dst = tagElement_->name_;
    if (!dst.Empty()) dst.Reset();
    dst.p_ = StoreString(name, true);
}

void TParser::StartAttribute(std::string_view name) {
    TKQXMLAttribute* a = nullptr;
    if (void* m = arena_ ? arena_->Alloc(sizeof(TKQXMLAttribute), alignof(TKQXMLAttribute)) : nullptr) {
        a = new (m) TKQXMLAttribute();
        a->next_ = 1;
    } else {
        a = new TKQXMLAttribute();
    }
    a->name_.p_ = StoreString(name, true);
    if (name.size() == 9 && name == "xml:space") tagHasSpace_ = true;
    TKQXMLElement& e = *tagElement_;
    if (e.lastAttr_)
        e.lastAttr_->SetNext(a);
    else
        e.firstAttr_ = a;
    e.lastAttr_ = a;
    attribute_ = a;
}

// `rewrite`: the value may hold an entity or a blank pair.
void TParser::SetValue(std::string_view value, bool rewrite) {
    if (rewrite) return SetRewrittenValue(value);
    TKQXMLStr& dst = attribute_->value_;
    if (!dst.Empty()) dst.Reset();
    dst.p_ = StoreString(value, false);
}

// A block for a TKQXMLStr; 0 for an empty string.
uintptr_t TParser::StoreString(std::string_view s, bool shared) {
    if (s.empty()) return 0;
    if (!arena_) return MakeHeapString(s);
    if (shared && s.size() <= kMaxSharedName) return SharedName(s);
    return SlabString(s);
}

// A tagged block in the current slab (or on the heap when `s` does not fit one).
uintptr_t TParser::SlabString(std::string_view s) {
    void* m = arena_->Alloc(sizeof(uint32_t) + s.size(), alignof(uint32_t));
    if (!m) return MakeHeapString(s);
    const uint32_t n = static_cast<uint32_t>(s.size());
    std::memcpy(m, &n, sizeof n);
    char* bytes = static_cast<char*>(m) + sizeof n;
    // Short strings from the input move as one 16-byte word: the bytes past the string land in the
    // slab's free space or its slack, which nothing else uses yet.
    if (s.size() <= 16 && Has16(s.data()))
        std::memcpy(bytes, s.data(), 16);
    else
        std::memcpy(bytes, s.data(), s.size());
    return reinterpret_cast<uintptr_t>(m) | 1;
}

// Element and attribute names repeat all over a file: one copy per slab serves them all.
uintptr_t TParser::SharedName(std::string_view s) {
    const uint64_t head = Head(s);
    TCached& slot = names_[((head ^ s.size()) * 0x9E3779B97F4A7C15ull) >> 55];
    static_assert(std::tuple_size_v<decltype(names_)> == 512);
    if (slot.head == head && slot.length == s.size() && slot.generation == arena_->Generation()) {
        const char* cached = reinterpret_cast<const char*>(slot.block) + sizeof(uint32_t);
        if (s.size() <= 8 || SameBytes(s.substr(8), std::string_view(cached + 8, s.size() - 8))) {
            arena_->AddRef();
            return slot.block | 1;
        }
    }
    const uintptr_t block = SlabString(s);
    if (block & 1) slot = {head, block & ~uintptr_t{1}, s.size(), arena_->Generation()};
    return block;
}

} // namespace qv::xml_detail
