// The single-pass parser: a byte-class state machine. Each byte is classified, and the pair (state,
// class) decides the effect. Runs of bytes that are simply collected (values, text, names) are copied
// in one go, and plain tags (name, blank-separated name="value" pairs) are read in one loop; that is
// the same machine, only faster: whatever the fast paths do not recognise goes through Step.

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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
        const char* block = reinterpret_cast<const char*>(s.p_ & ~uintptr_t{1});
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

namespace {

const char* ScanRun(const char* p, const char* end, const std::array<bool, 256>& run) {
    while (p < end && run[static_cast<uint8_t>(*p)])
        ++p;
    return p;
}

bool IsNameStart(char c) {
    return kClass[static_cast<uint8_t>(c)] == cNameStart;
}

// The run of name bytes (letters, digits, ":", "_", "-", ".").
[[gnu::always_inline]] inline const char* ScanName(const char* p, const char* end) {
#if defined(__SSE2__)
    if (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i zero = _mm_setzero_si128();
        // x in [lo, lo + span] as unsigned bytes: x - lo, saturated down by span, is 0.
        const auto within = [&](__m128i x, char lo, char span) {
            const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(lo));
            return _mm_cmpeq_epi8(_mm_subs_epu8(d, _mm_set1_epi8(span)), zero);
        };
        const __m128i letter = within(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z' - 'a');
        const __m128i digitEtc =
            _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')), within(v, '-', ':' - '-'));
        const __m128i name =
            _mm_or_si128(_mm_or_si128(letter, digitEtc), _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
        const auto other = static_cast<unsigned>(_mm_movemask_epi8(name)) ^ 0xFFFFu;
        if (other != 0) return p + std::countr_zero(other);
        p += 16; // longer names finish below
    }
#endif
    while (p < end && kNameRun[static_cast<uint8_t>(*p)])
        ++p;
    return p;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The run of value bytes up to the closing quote or a byte the machine drops (LF, CR, tab). Sets
// `rewrite` when the run holds "&" or two adjacent blanks, the only things EndValue may change, so
// most values are looked at once.
[[gnu::always_inline]] inline const char* ScanValue(const char* p, const char* end, bool& rewrite) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    const __m128i tab = _mm_set1_epi8('\t'), amp = _mm_set1_epi8('&'), blank = _mm_set1_epi8(' ');
    // 17 readable bytes: the second load looks one byte ahead for a blank pair.
    while (end - p >= 17) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, lf)),
                                          _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, tab)));
        const __m128i odd = _mm_or_si128(_mm_cmpeq_epi8(v, amp),
                                         _mm_and_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(w, blank)));
        const auto stops = static_cast<unsigned>(_mm_movemask_epi8(stop));
        const auto odds = static_cast<unsigned>(_mm_movemask_epi8(odd));
        if (stops != 0) {
            const int n = std::countr_zero(stops);
            rewrite |= (odds & ((1u << n) - 1)) != 0; // a pair's second blank is never a stop byte
            return p + n;
        }
        rewrite |= odds != 0;
        p += 16;
    }
#endif
    for (; p < end && kValueRun[static_cast<uint8_t>(*p)]; ++p)
        rewrite |= *p == '&' || (*p == ' ' && p + 1 < end && p[1] == ' ');
    return p;
}

// Skips blanks, line breaks and tabs: the indentation between tags.
const char* SkipSpace(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' '), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    const __m128i tab = _mm_set1_epi8('\t');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i space = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, lf)),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, tab)));
        const auto other = static_cast<unsigned>(_mm_movemask_epi8(space)) ^ 0xFFFFu;
        if (other != 0) return p + std::countr_zero(other);
        p += 16;
    }
#endif
    while (p < end && IsSpace(*p))
        ++p;
    return p;
}

bool HoldsBlankOrLF(const char* p, const char* end) {
    for (; p < end; ++p)
        if (*p == ' ' || *p == '\n') return true;
    return false;
}

bool NeedsRewrite(std::string_view s) {
    return s.find('&') != std::string_view::npos || s.find("  ") != std::string_view::npos;
}

} // namespace

// Names are short: compare eight bytes at a time instead of calling memcmp.
bool TParser::SameBytes(std::string_view a, std::string_view b) {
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

// The common paths of the transition table, taken without going through Step byte by byte. Sets
// `done` when it consumed something and the main loop should look at the state again; otherwise Step
// takes the byte at the returned position in the current state.
const char* TParser::FastPath(const char* p, const char* end, bool& done) {
    switch (state_) {
    case sText:
        return ReadText(p, end, done);
    case sInTag:
        return ReadAttributes(p, end, done);
    case sValue: {
        const char* q = ScanValue(p, end, valueRewrite_);
        TokAppend(p, static_cast<size_t>(q - p));
        p = q;
        if (p < end && *p == '"') {
            EndValue();
            state_ = sInTag;
            ++p;
            done = true;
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
            done = true;
            return p + 2;
        }
        if (state_ == sElemName && *p == ' ') {
            EndElementName();
            state_ = sInTag;
            done = true;
            return p + 1;
        }
        return p;
    }
    default:
        return p;
    }
}

// An element body: its text, then the tag that ends the text run.
const char* TParser::ReadText(const char* p, const char* end, bool& done) {
    const TOpen& o = open_.back();
    if (!o.mayPreserve) {
        // Mostly indentation up to the next tag, with no text before it: nothing to collect.
        const char* q = SkipSpace(p, end);
        p = q < end && *q == '<' && text_.size() == o.textStart ? q : CollectPlainText(p, end);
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
    if (end - p >= 2 && *p == '<') return ReadTagName(p, end, done);
    return p;
}

// "<" followed by a name start or "/": an opening or closing tag. The name is taken in one run; a
// blank after an opening name goes on with the attributes, a ">" opens or closes the element when
// that cannot fail.
const char* TParser::ReadTagName(const char* p, const char* end, bool& done) {
    if (IsNameStart(p[1])) {
        StartElement(false);
        const char* q = ScanName(p + 2, end);
        TokStart(p + 1, static_cast<size_t>(q - p - 1));
        done = true;
        if (q == end || (*q != ' ' && *q != '>')) {
            state_ = sElemName;
            return q;
        }
        NameElement({p + 1, static_cast<size_t>(q - p - 1)});
        state_ = sInTag;
        if (*q == ' ') return ReadAttributes(q + 1, end, done);
        if (!CanOpen()) return q; // Step reports the error
        PushOpen();
        return q + 1;
    }
    if (p[1] == '/') {
        StoreText();
        done = true;
        const char* q = ScanName(p + 2, end);
        if (q == p + 2) {
            state_ = sCloseStart;
            return q;
        }
        const std::string_view name(p + 2, static_cast<size_t>(q - p - 2));
        if (q < end && *q == '>' && ClosesInnermost(name)) {
            PopOpen();
            return q + 1;
        }
        TokStart(name.data(), name.size());
        state_ = sCloseName;
        return q;
    }
    return p;
}

// Between attributes: whole name="value" pairs are read while they are plain; the first unusual byte
// leaves the machine in the state the byte-by-byte walk would have reached there.
const char* TParser::ReadAttributes(const char* p, const char* end, bool& done) {
    for (;;) {
        // Blanks, line feeds, tabs and CRs are all skipped here; mostly it is a single blank.
        if (p < end && *p == ' ') ++p;
        if (p < end && IsSpace(*p)) p = SkipSpace(p, end);
        if (p == end || !IsNameStart(*p)) break;
        const char* q = ScanName(p + 1, end);
        done = true;
        if (end - q < 2 || q[0] != '=' || q[1] != '"') {
            TokStart(p, static_cast<size_t>(q - p));
            state_ = sAttrName;
            return q;
        }
        StartAttribute({p, static_cast<size_t>(q - p)});
        p = q + 2;
        bool rewrite = false;
        q = ScanValue(p, end, rewrite);
        if (q == end || *q != '"') {
            TokStart(p, static_cast<size_t>(q - p));
            valueRewrite_ = rewrite;
            state_ = sValue;
            return q;
        }
        SetValue({p, static_cast<size_t>(q - p)}, rewrite);
        p = q + 1;
    }
    if (end - p < 2) return p;
    if (p[0] == '/' && p[1] == '>') {
        tagElement_ = nullptr;
        state_ = ParentState();
        done = true;
        return p + 2;
    }
    if (p[0] == '>' && CanOpen()) {
        PushOpen();
        done = true;
        return p + 1;
    }
    return p;
}

int TParser::Run(std::string_view input) {
    const char* p = input.data();
    const char* const end = p + input.size();
    inBegin_ = p;
    inEnd_ = end;
    in16_ = input.size() >= 16 ? input.size() - 15 : 0;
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
        const char* q = SkipSpace(p, end);
        if (text_.size() > start && text_.back() != ' ' && HoldsBlankOrLF(p, q)) text_ += ' ';
        p = q;
        q = ScanRun(p, end, kWordRun);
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
    valueRewrite_ = false;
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

void TParser::SetRewrittenValue(std::string_view s) {
    bool entity = false, pair = false;
    for (size_t i = 0; i < s.size(); ++i) {
        entity |= s[i] == '&';
        pair |= s[i] == ' ' && i + 1 < s.size() && s[i + 1] == ' ';
    }
    if (entity) {
        DecodeEntities(s, decoded_);
        s = decoded_;
    }
    // "&nbsp;" may have made new pairs, so look again after decoding.
    if ((pair || entity) && HalveBlankPairs(s, normalised_)) s = normalised_;
    SetValue(s, false);
}

void TParser::NewElement(bool declaration) {
    StartElement(declaration);
}

void TParser::EndElementName() {
    NameElement(Token());
}

void TParser::EndAttributeName() {
    StartAttribute(Token());
}

void TParser::EndValue() {
    // A value read in one piece was checked while it was scanned; one that a dropped byte split is
    // looked at whole, as a blank pair may form across the gap.
    const std::string_view s = Token();
    SetValue(s, tokCopied_ ? NeedsRewrite(s) : valueRewrite_);
}

int TParser::OpenElement() {
    // A declaration has no body: "<?xml ...>" without "?" is an error, not an open element.
    if (tagElement_->IsDeclaration()) return kXmlBadGreater;
    if (open_.size() >= static_cast<size_t>(kXmlMaxDepth)) return kXmlTooDeep;
    PushOpen();
    return kXmlOk;
}

void TParser::PushOpen() {
    open_.push_back({tagElement_, text_.size(), tagHasSpace_});
    tagElement_ = nullptr;
    state_ = sText;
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
    TKQXMLStr& dst = o.element->text_;
    if (!dst.Empty()) dst.Reset();
    dst.p_ = StoreString(s, false);
}

int TParser::CloseElement() {
    if (!ClosesInnermost(Token())) return kXmlTagMismatch;
    PopOpen();
    return kXmlOk;
}

void TParser::PopOpen() {
    text_.resize(open_.back().textStart);
    open_.pop_back();
    state_ = ParentState();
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

// The first min(8, size) bytes as one word, zero-padded. Names hold no zero byte, so for names of up to
// 8 bytes the word and the length identify the name.
uint64_t TParser::Head(std::string_view s) const {
    uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        if (Has16(s.data())) {
            std::memcpy(&word, s.data(), 8);
            return word & (~uint64_t{0} >> (64 - 8 * std::min<size_t>(s.size(), 8))); // size >= 1
        }
    }
    std::memcpy(&word, s.data(), std::min<size_t>(s.size(), 8));
    return word;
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
