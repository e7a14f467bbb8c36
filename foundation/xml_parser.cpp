// The single-pass parser: a byte-class state machine. Each byte is classified, and the pair (state,
// class) decides the effect. Runs of bytes that are simply collected (values, text, names) are copied
// in one go; that is the same machine, only faster.

#include "foundation/xml_arena.h"
#include "foundation/xml_document.h"
#include "foundation/xml_internal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <istream>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace xml_detail {

namespace {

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

// Decodes the six entity references in one left-to-right pass ("&amp;lt;" reads as "&lt;").
void DecodeEntities(std::string_view in, std::string& out) {
    static constexpr struct {
        std::string_view name;
        char ch;
    } kEntities[] = {{"amp;", '&'},   {"lt;", '<'},   {"gt;", '>'},
                     {"apos;", '\''}, {"quot;", '"'}, {"nbsp;", ' '}};
    out.clear();
    size_t i = 0;
    while (i < in.size()) {
        const size_t amp = in.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(in.substr(i));
            break;
        }
        out.append(in.substr(i, amp - i));
        i = amp + 1;
        char decoded = '&';
        for (const auto& e : kEntities) {
            if (in.substr(i, e.name.size()) == e.name) {
                decoded = e.ch;
                i += e.name.size();
                break;
            }
        }
        out += decoded;
    }
}

// Text without xml:space "preserve": runs of blanks and line breaks become one blank, none at the ends.
void NormaliseText(std::string_view in, std::string& out) {
    out.clear();
    bool gap = false;
    for (char c : in) {
        if (c == ' ' || c == '\r' || c == '\n') {
            gap = !out.empty();
            continue;
        }
        if (gap) out += ' ';
        gap = false;
        out += c;
    }
}

// Attribute values: every pair of adjacent blanks becomes one blank, left to right.
bool HalveBlankPairs(std::string_view in, std::string& out) {
    if (in.find("  ") == std::string_view::npos) return false;
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        out += in[i];
        if (in[i] == ' ' && i + 1 < in.size() && in[i + 1] == ' ') ++i;
    }
    return true;
}

} // namespace

class TParser {
public:
    TParser(TKQXMLBase& root, size_t inputSize) : root_(root) {
        if (inputSize >= kSlabThreshold) arena_ = std::make_unique<TSlabArena>();
    }
    int Run(std::string_view input);

private:
    // Kept in the main loop's body: a call per token costs a sixth of the parse time.
    [[gnu::always_inline]] inline const char* FastPath(const char* p, const char* end, bool& done);
    int Step(const char* at);
    const char* CollectPlainText(const char* p, const char* end);
    bool SameName(std::string_view token, const char* cached) const;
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
    int Finish(int rc);
    void NewElement(bool declaration);
    void EndElementName();
    void EndAttributeName();
    void EndValue();
    int OpenElement();
    void StoreText();
    int CloseElement();
    TState ParentState() const { return open_.empty() ? sTop : sText; }
    TKQXMLBase& OpenParent() const { return open_.empty() ? root_ : *open_.back().element; }
    void SetString(TKQXMLStr& dst, std::string_view s, bool shared);
    template <typename T> T* NewNode();

    struct TOpen {
        TKQXMLElement* element;
        size_t textStart; // its region in text_
        bool mayPreserve; // it has an xml:space attribute
    };
    struct TCached {
        uintptr_t block = 0;
        const char* bytes = nullptr;
        size_t length = 0; // 0: unused
        uint64_t generation = 0;
    };
    static constexpr size_t kMaxSharedName = 32;

    TKQXMLBase& root_;
    std::unique_ptr<TSlabArena> arena_;
    const char* inBegin_ = nullptr; // the input being parsed
    const char* inEnd_ = nullptr;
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
    std::string scratch_;
    std::string decoded_, normalised_;
    std::array<TCached, 512> names_{}; // names already placed in the current slab
};

namespace {

const char* ScanRun(const char* p, const char* end, const std::array<bool, 256>& run) {
    while (p < end && run[static_cast<uint8_t>(*p)])
        ++p;
    return p;
}

bool IsNameStart(char c) {
    return kClass[static_cast<uint8_t>(c)] == cNameStart;
}

// Names are short: compare eight bytes at a time instead of calling memcmp.
bool SameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) return false;
    }
    unsigned diff = 0;
    for (; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

// The common paths of the transition table, taken without going through Step byte by byte. Sets
// `done` when it consumed something and the main loop should look at the state again.
const char* TParser::FastPath(const char* p, const char* end, bool& done) {
    switch (state_) {
    case sText:
        if (!open_.back().mayPreserve) {
            p = CollectPlainText(p, end);
        } else {
            for (;;) {
                const char* q = ScanRun(p, end, kTextRun);
                text_.append(p, static_cast<size_t>(q - p));
                p = q;
                if (p == end) break;
                if (*p == '\n')
                    text_.append("\r\n", 2);
                else if (*p != '\r' && *p != '\t')
                    break;
                ++p;
            }
        }
        if (p + 1 < end && *p == '<') {
            if (IsNameStart(p[1])) {
                NewElement(false);
                TokStart(p + 1, 1);
                state_ = sElemName;
                p += 2;
                done = true;
                return p;
            }
            if (p[1] == '/') {
                StoreText();
                state_ = sCloseStart;
                p += 2;
                done = true;
                return p;
            }
        }
        return p;
    case sValue: {
        const char* q = ScanRun(p, end, kValueRun);
        TokAppend(p, static_cast<size_t>(q - p));
        p = q;
        if (p < end && *p == '"') {
            EndValue();
            state_ = sInTag;
            ++p;
            done = true;
            return p;
        }
        return p;
    }
    case sElemName:
    case sAttrName:
    case sCloseName: {
        const char* q = ScanRun(p, end, kNameRun);
        TokAppend(p, static_cast<size_t>(q - p));
        p = q;
        if (p == end) return p;
        if (state_ == sAttrName && p + 1 < end && p[0] == '=' && p[1] == '"') {
            EndAttributeName();
            TokStart(p + 2, 0);
            state_ = sValue;
            p += 2;
            done = true;
            return p;
        }
        if (state_ == sElemName && *p == ' ') {
            EndElementName();
            state_ = sInTag;
            ++p;
            done = true;
            return p;
        }
        return p;
    }
    case sInTag:
        // Blanks, line feeds, tabs and CRs are all skipped here.
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
        if (p < end && IsNameStart(*p)) {
            TokStart(p, 1);
            state_ = sAttrName;
            ++p;
            done = true;
            return p;
        }
        if (p + 1 < end && p[0] == '/' && p[1] == '>') {
            tagElement_ = nullptr;
            state_ = ParentState();
            p += 2;
            done = true;
            return p;
        }
        return p;
    default:
        return p;
    }
    return p;
}

int TParser::Run(std::string_view input) {
    const char* p = input.data();
    const char* const end = p + input.size();
    inBegin_ = p;
    inEnd_ = end;
    while (p < end) {
        bool done = false;
        p = FastPath(p, end, done);
        if (done) continue;
        if (p == end) break;
        if (const int rc = Step(p++)) return Finish(rc);
    }
    return Finish(kXmlOk);
}
const char* TParser::CollectPlainText(const char* p, const char* end) {
    // Without xml:space the stored text is normalised: runs of blanks and line breaks become one blank
    // and the ends are trimmed. Collecting one blank per run (none at the start) gives the same text
    // without copying indentation. Tab and CR are dropped without separating anything.
    const size_t start = open_.back().textStart;
    while (p < end) {
        bool gap = false;
        for (; p < end; ++p) {
            const char c = *p;
            if (c == ' ' || c == '\n')
                gap = true;
            else if (c != '\r' && c != '\t')
                break;
        }
        if (gap && text_.size() > start && text_.back() != ' ') text_ += ' ';
        const char* q = ScanRun(p, end, kWordRun);
        if (q == p) break;
        text_.append(p, static_cast<size_t>(q - p));
        p = q;
    }
    return p;
}

void TParser::TokStart(const char* p, size_t n) {
    tokPtr_ = p;
    tokLen_ = n;
    tokCopied_ = false;
}

void TParser::TokAppendSlow(const char* p, size_t n) {
    if (n == 0) return;
    if (!tokCopied_) {
        // A skipped byte interrupted the token: from here on it is collected in a buffer.
        scratch_.assign(tokPtr_, tokLen_);
        tokCopied_ = true;
    }
    scratch_.append(p, n);
}

int TParser::Finish(int rc) {
    // An element whose tag was cut off (by the end of the file or an error) keeps the name read so far.
    if (state_ == sElemName) EndElementName();
    return rc;
}

int TParser::Step(const char* at) {
    const uint8_t b = static_cast<uint8_t>(*at);
    const char ch = *at;
    switch (kClass[b]) {
    case cSkip:
        return kXmlOk;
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
        default:
            return kXmlBadBlank;
        }
    case cQuote:
        switch (state_) {
        case sBeforeValue:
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
        default:
            return kXmlOk;
        }
    default: // above 126: kept in values and text only
        if (state_ == sValue) TokAppend(at, 1);
        if (state_ == sText) text_ += ch;
        return kXmlOk;
    }
}

template <typename T> T* TParser::NewNode() {
    if (arena_) {
        if (void* m = arena_->Alloc(sizeof(T), alignof(T))) return new (m) T();
    }
    return nullptr;
}

void TParser::NewElement(bool declaration) {
    TKQXMLElement* e = NewNode<TKQXMLElement>();
    if (e)
        e->flags_ |= TKQXMLBase::kFlagSlab;
    else
        e = new TKQXMLElement();
    if (declaration) e->flags_ |= TKQXMLBase::kFlagDeclaration;
    OpenParent().LinkLast(e);
    tagElement_ = e;
    attribute_ = nullptr;
    tagHasSpace_ = false;
}

void TParser::EndElementName() {
    SetString(tagElement_->name_, Token(), true);
}

void TParser::EndAttributeName() {
    TKQXMLAttribute* a = NewNode<TKQXMLAttribute>();
    if (a)
        a->next_ = 1;
    else
        a = new TKQXMLAttribute();
    const std::string_view name = Token();
    SetString(a->name_, name, true);
    if (name.size() == 9 && name == "xml:space") tagHasSpace_ = true;
    TKQXMLElement& e = *tagElement_;
    if (e.lastAttr_)
        e.lastAttr_->SetNext(a);
    else
        e.firstAttr_ = a;
    e.lastAttr_ = a;
    attribute_ = a;
}

void TParser::EndValue() {
    std::string_view s = Token();
    // Most values need no rewriting; one branch-free pass tells.
    bool entity = !s.empty() && s.back() == '&', pair = false;
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        entity |= s[i] == '&';
        pair |= s[i] == ' ' && s[i + 1] == ' ';
    }
    if (entity) {
        DecodeEntities(s, decoded_);
        s = decoded_;
    }
    // "&nbsp;" may have made new pairs, so look again after decoding.
    if ((pair || entity) && HalveBlankPairs(s, normalised_)) s = normalised_;
    SetString(attribute_->value_, s, false);
}

int TParser::OpenElement() {
    // A declaration has no body: "<?xml ...>" without "?" is an error, not an open element.
    if (tagElement_->IsDeclaration()) return kXmlBadGreater;
    if (open_.size() >= static_cast<size_t>(kXmlMaxDepth)) return kXmlTooDeep;
    open_.push_back({tagElement_, text_.size(), tagHasSpace_});
    tagElement_ = nullptr;
    state_ = sText;
    return kXmlOk;
}

void TParser::StoreText() {
    if (open_.empty()) return;
    const TOpen& o = open_.back();
    std::string_view s(text_.data() + o.textStart, text_.size() - o.textStart);
    if (s.empty()) return;
    if (s.find('&') != std::string_view::npos) {
        DecodeEntities(s, decoded_);
        s = decoded_;
    }
    if (!(o.mayPreserve && o.element->IsPreserve())) {
        NormaliseText(s, normalised_);
        s = normalised_;
    }
    SetString(o.element->text_, s, false);
}

int TParser::CloseElement() {
    if (open_.empty() || !SameBytes(open_.back().element->Name(), Token())) return kXmlTagMismatch;
    text_.resize(open_.back().textStart);
    open_.pop_back();
    state_ = ParentState();
    return kXmlOk;
}

bool TParser::SameName(std::string_view token, const char* cached) const {
    // Both sides may be read 8 bytes at a time: the token when it lies well inside the input, the
    // cached copy because slabs keep 8 bytes of slack at their end.
    if constexpr (std::endian::native == std::endian::little) {
        if (token.size() <= 8 && token.data() >= inBegin_ && token.data() + 8 <= inEnd_) {
            uint64_t x, y;
            std::memcpy(&x, token.data(), 8);
            std::memcpy(&y, cached, 8);
            const uint64_t mask = token.size() == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * token.size())) - 1;
            return ((x ^ y) & mask) == 0;
        }
    }
    return SameBytes(token, std::string_view(cached, token.size()));
}

void TParser::SetString(TKQXMLStr& dst, std::string_view s, bool shared) {
    if (!dst.Empty()) dst.Reset();
    if (s.empty()) return;
    if (!arena_) {
        dst.p_ = MakeHeapString(s);
        return;
    }
    // Element and attribute names repeat all over a file: one copy per slab serves them all.
    TCached* slot = nullptr;
    if (shared && s.size() <= kMaxSharedName) {
        const size_t h = s.size() * 131 + static_cast<uint8_t>(s[0]) * 31 +
                         static_cast<uint8_t>(s.back()) * 7 + static_cast<uint8_t>(s[s.size() / 2]);
        slot = &names_[h % names_.size()];
        if (slot->length == s.size() && slot->generation == arena_->Generation() &&
            SameName(s, slot->bytes)) {
            arena_->AddRef();
            dst.p_ = slot->block | 1;
            return;
        }
    }
    void* m = arena_->Alloc(sizeof(uint32_t) + s.size(), alignof(uint32_t));
    if (!m) {
        dst.p_ = MakeHeapString(s);
        return;
    }
    const uint32_t n = static_cast<uint32_t>(s.size());
    std::memcpy(m, &n, sizeof n);
    char* bytes = static_cast<char*>(m) + sizeof n;
    std::memcpy(bytes, s.data(), s.size());
    dst.p_ = reinterpret_cast<uintptr_t>(m) | 1;
    if (slot) *slot = {reinterpret_cast<uintptr_t>(m), bytes, n, arena_->Generation()};
}

} // namespace xml_detail

int TKQXMLBase::Parse(std::string_view bytes) {
    // A declaration cannot hold elements.
    if (!IsDocument() && (flags_ & kFlagDeclaration)) return kXmlBadSlash;
    xml_detail::TParser parser(*this, bytes.size());
    return parser.Run(bytes);
}

int TKQXMLBase::Parse(std::istream& in) {
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return kXmlReadError;
    return Parse(bytes);
}

int TKQXMLBase::LoadFromFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kXmlReadError;
    std::string bytes;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (ok) {
        if (got == bytes.size()) bytes.resize(bytes.size() + 4096); // the file may have grown
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (!ok) return kXmlReadError;
    bytes.resize(got);
    return Parse(bytes);
}

} // namespace qv
